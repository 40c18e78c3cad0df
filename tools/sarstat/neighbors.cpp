// neighbors: each compound's nearest neighbours through CreateNeighborLists.
#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "commands.hpp"
#include "host_table.hpp"
#include "output.hpp"
#include "scaling.hpp"
#include "text_table.hpp"

namespace sarstat_cli {

namespace {

struct Neighbor {
  std::int32_t index;
  double distance;
};

using NeighborLists = std::vector<std::vector<Neighbor>>;

StatsDistanceUtils::STATS_DIST_TYPE Metric(const std::string& name) {
  return name == "tanimoto" ? StatsDistanceUtils::STATS_DIST_TANIMOTO
                            : StatsDistanceUtils::STATS_DIST_EUCLIDEAN;
}

// Each sample's neighbours with their distances, nearest first (ties in
// sample order).
NeighborLists Compute(const ScaledColumns& scaled, std::int32_t n, std::int32_t p,
                      const NeighborOptions& options) {
  std::vector<std::vector<double>> data(static_cast<std::size_t>(p));
  for (std::int32_t c = 0; c < p; ++c) {
    auto first = scaled.values.begin() + std::ptrdiff_t(c) * n;
    data[std::size_t(c)].assign(first, first + n);
  }
  const auto metric = Metric(options.metric);
  std::vector<std::vector<std::int32_t>> lists;
  StatsClusterUtils::CreateNeighborLists(data, n, metric, options.k, options.exact, lists);

  NeighborLists out(lists.size());
  for (std::size_t i = 0; i < lists.size(); ++i) {
    for (std::int32_t j : lists[i]) {
      out[i].push_back(
          {j, StatsDistanceUtils::CalculateDistance(data, std::int32_t(i), j, metric)});
    }
    std::stable_sort(out[i].begin(), out[i].end(),
                     [](const Neighbor& a, const Neighbor& b) { return a.distance < b.distance; });
  }
  return out;
}

}  // namespace

void RunNeighbors(const NeighborOptions& options, std::ostream& out) {
  std::optional<OutputFile> csvFile = OpenOutputFile(options.csvFile, options.table.file, "--csv");
  HostTable table = LoadHostTable(options.table.file, options.table.columns);
  RequireRows(table, std::int64_t{options.k} + 1, fmt::format("neighbors with -k {}", options.k));
  RequireComputable(table);
  RequireVariance(table);
  const ScaledColumns scaled = ScaleColumns(table, ParseScaling(options.scale));
  const NeighborLists lists =
      Compute(scaled, table.data.RowCount(), table.data.ColumnCount(), options);
  std::vector<std::string> names;
  table.data.GetRowsUsed(&names);

  if (csvFile) {
    std::string csv = fmt::format("{},rank,neighbor,distance\n", CsvField(table.idColumn));
    for (std::size_t i = 0; i < lists.size(); ++i) {
      for (std::size_t r = 0; r < lists[i].size(); ++r) {
        csv += fmt::format("{},{},{},{}\n", CsvField(names[i]), r + 1,
                           CsvField(names[std::size_t(lists[i][r].index)]), lists[i][r].distance);
      }
    }
    csvFile->Commit(csv);
  }

  const std::string ties = options.exact ? "exactly k, ties broken by row order"
                                         : "ties at the k-th distance all included";
  if (options.table.json) {
    nlohmann::ordered_json compounds = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < lists.size(); ++i) {
      nlohmann::ordered_json neighbors = nlohmann::ordered_json::array();
      for (const Neighbor& nb : lists[i]) {
        neighbors.push_back({{"name", names[std::size_t(nb.index)]}, {"distance", nb.distance}});
      }
      compounds.push_back({{"name", names[i]}, {"neighbors", neighbors}});
    }
    nlohmann::ordered_json j;
    j["command"] = "neighbors";
    j["data"] = DataSectionJson(table);
    j["scaling"] = ScalingSectionJson(table, scaled);
    j["k"] = options.k;
    j["metric"] = options.metric;
    j["exact"] = options.exact;
    j["compounds"] = compounds;
    out << JsonText(j) << '\n';
    return;
  }

  out << DataSectionText(table) << '\n' << ScalingSectionText(table, scaled) << '\n';
  out << fmt::format("Nearest neighbours: k = {}, {} distance, {}\n", options.k, options.metric,
                     ties);
  TextTable t({table.idColumn, "neighbours (distance), nearest first"}, 2);
  for (std::size_t i = 0; i < lists.size(); ++i) {
    std::string cell;
    for (const Neighbor& nb : lists[i]) {
      cell += fmt::format("{}{} ({})", cell.empty() ? "" : ", ", names[std::size_t(nb.index)],
                          Number(nb.distance));
    }
    t.AddRow({names[i], cell});
  }
  out << t.Render();
  if (!options.csvFile.empty())
    out << fmt::format("\nNeighbour lists written to {}\n", options.csvFile);
}

}  // namespace sarstat_cli
