// Times CreateNeighborLists on a table from a file, for bench/neighbors_peer.py.
//
//   neighbors_time DATA METRIC K THREADS REPEATS LISTS
//
// DATA holds n and p as two 32-bit integers and then the n x p values as
// doubles, variable by variable (each variable's n values together); METRIC
// is "euclidean" or "tanimoto". The lists are computed REPEATS times; the
// program prints the seconds of each run on one line and writes the lists of
// the last run to LISTS: for each sample its neighbour count and then the
// neighbours, all as 32-bit integers.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "sarstat/cluster/stats_cluster_utils.hpp"

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s DATA METRIC K THREADS REPEATS LISTS\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::int32_t n = 0, p = 0;
  in.read(reinterpret_cast<char*>(&n), sizeof n);
  in.read(reinterpret_cast<char*>(&p), sizeof p);
  if (!in || n < 0 || p < 0) {
    std::fprintf(stderr, "%s: not a data file\n", argv[1]);
    return 1;
  }
  std::vector<std::vector<double>> data(static_cast<std::size_t>(p),
                                        std::vector<double>(static_cast<std::size_t>(n)));
  for (auto& column : data) {
    in.read(reinterpret_cast<char*>(column.data()),
            static_cast<std::streamsize>(column.size() * sizeof(double)));
  }
  if (!in) {
    std::fprintf(stderr, "%s: too short\n", argv[1]);
    return 1;
  }
  const auto metric = std::string(argv[2]) == "tanimoto" ? StatsDistanceUtils::STATS_DIST_TANIMOTO
                                                         : StatsDistanceUtils::STATS_DIST_EUCLIDEAN;
  const auto k = static_cast<std::int32_t>(std::atoi(argv[3]));
  const auto threads = static_cast<std::int32_t>(std::atoi(argv[4]));
  const int repeats = std::atoi(argv[5]);

  std::vector<std::vector<std::int32_t>> lists;
  for (int r = 0; r < repeats; ++r) {
    const auto start = std::chrono::steady_clock::now();
    StatsClusterUtils::CreateNeighborLists(data, n, metric, k, false, lists, threads);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%s%.6f", r == 0 ? "" : " ", elapsed.count());
  }
  std::printf("\n");

  std::ofstream out(argv[6], std::ios::binary);
  for (const auto& list : lists) {
    const auto count = static_cast<std::int32_t>(list.size());
    out.write(reinterpret_cast<const char*>(&count), sizeof count);
    out.write(reinterpret_cast<const char*>(list.data()),
              static_cast<std::streamsize>(list.size() * sizeof(std::int32_t)));
  }
  return out ? 0 : 1;
}
