// neighbors: each compound's nearest neighbours through CreateNeighborLists,
// or the nearest compounds of the table to each query compound.
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "engine/common/matrix_view.hpp"

#include "commands.hpp"
#include "host_table.hpp"
#include "new_compounds.hpp"
#include "output.hpp"
#include "reports.hpp"
#include "scaling.hpp"
#include "text_table.hpp"

namespace sarstat_cli {

using sarstat::engine::ColumnSpan;
using sarstat::engine::MatrixView;

namespace {

struct Neighbor {
  std::int32_t index;  // row of the table
  double distance;
};

using NeighborLists = std::vector<std::vector<Neighbor>>;

StatsDistanceUtils::STATS_DIST_TYPE Metric(const std::string& name) {
  return name == "tanimoto" ? StatsDistanceUtils::STATS_DIST_TANIMOTO
                            : StatsDistanceUtils::STATS_DIST_EUCLIDEAN;
}

// Distances that agree to this relative difference are one distance written
// twice with different rounding: the same widening CreateNeighborLists gives
// the k-th distance without an exact count.
constexpr double kTieWidening = 1.00000000001;

// NaN ranks after every distance.
bool Nearer(double a, double b) {
  return std::isnan(b) ? !std::isnan(a) : a < b;
}

// The neighbours among `candidates` (every candidate, or at least every one
// within kTieWidening of the k-th distance): nearest first, with distances
// that agree to a relative 1e-11 taken as equal and ranked by row. Tie
// classes are formed from the nearest distance up: a class holds the
// distances up to its first one times kTieWidening. With `exact` the first k
// are kept; otherwise every candidate within kTieWidening of the k-th distance.
std::vector<Neighbor> Rank(std::vector<Neighbor> candidates, std::int32_t k, bool exact) {
  auto byDistance = [](const Neighbor& a, const Neighbor& b) {
    if (Nearer(a.distance, b.distance)) return true;
    if (Nearer(b.distance, a.distance)) return false;
    return a.index < b.index;
  };
  std::sort(candidates.begin(), candidates.end(), byDistance);
  const std::size_t kth = std::min(std::size_t(k), candidates.size());
  if (kth == 0) return {};
  const double limit = candidates[kth - 1].distance * kTieWidening;
  candidates.erase(std::find_if(candidates.begin() + std::ptrdiff_t(kth), candidates.end(),
                                [&](const Neighbor& n) { return !(n.distance <= limit); }),
                   candidates.end());

  std::vector<std::pair<std::size_t, Neighbor>> classed;  // (first of its class, neighbour)
  std::size_t first = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (!(candidates[i].distance <= candidates[first].distance * kTieWidening)) first = i;
    classed.push_back({first, candidates[i]});
  }
  std::sort(classed.begin(), classed.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second.index < b.second.index;
  });
  std::vector<Neighbor> out;
  for (const auto& c : classed) out.push_back(c.second);
  if (exact) out.resize(kth);
  return out;
}

std::vector<std::vector<double>> Columns(const std::vector<double>& values, std::int32_t n,
                                         std::int32_t p) {
  std::vector<std::vector<double>> data(static_cast<std::size_t>(p));
  const MatrixView<const double> table(values.data(), n);
  for (std::int32_t c = 0; c < p; ++c) {
    const ColumnSpan<const double> column = table.col(c + 1);
    data[std::size_t(c)].assign(column.begin(), column.end());
  }
  return data;
}

// Each compound's neighbours among the others. CreateNeighborLists gives the
// candidates (every compound within the widened k-th distance), which Rank
// orders.
NeighborLists OwnNeighbors(const ScaledColumns& scaled, std::int32_t n, std::int32_t p,
                           const NeighborOptions& options) {
  const std::vector<std::vector<double>> data = Columns(scaled.values, n, p);
  const auto metric = Metric(options.metric);
  std::vector<std::vector<std::int32_t>> lists;
  StatsClusterUtils::CreateNeighborLists(data, n, metric, options.k, false, lists, options.threads);

  NeighborLists out(lists.size());
  for (std::size_t i = 0; i < lists.size(); ++i) {
    std::vector<Neighbor> candidates;
    for (std::int32_t j : lists[i]) {
      candidates.push_back(
          {j, StatsDistanceUtils::CalculateDistance(data, std::int32_t(i), j, metric)});
    }
    out[i] = Rank(std::move(candidates), options.k, options.exact);
  }
  return out;
}

// Each query compound's neighbours among every compound of the table.
NeighborLists QueryNeighbors(const ScaledColumns& scaled, std::int32_t n, std::int32_t p,
                             const std::vector<double>& queries, std::int32_t queryRows,
                             const NeighborOptions& options) {
  const std::vector<std::vector<double>> data = Columns(scaled.values, n, p);
  const auto metric = Metric(options.metric);
  NeighborLists out(static_cast<std::size_t>(queryRows));
  std::vector<double> point(static_cast<std::size_t>(p));
  const MatrixView<const double> query(queries.data(), queryRows);
  for (std::int32_t q = 0; q < queryRows; ++q) {
    for (std::int32_t c = 0; c < p; ++c) point[std::size_t(c)] = query(q + 1, c + 1);
    std::vector<Neighbor> candidates;
    for (std::int32_t j = 0; j < n; ++j) {
      candidates.push_back({j, StatsDistanceUtils::CalculateDistance(data, j, point, metric)});
    }
    out[std::size_t(q)] = Rank(std::move(candidates), options.k, options.exact);
  }
  return out;
}

std::vector<std::string> RowNames(const HostTable& table) {
  std::vector<std::string> names;
  table.data.GetRowsUsed(&names);
  return names;
}

}  // namespace

void RunNeighbors(const NeighborOptions& options, std::ostream& out, std::ostream& err) {
  const bool query = !options.queryFile.empty();
  std::optional<OutputFile> csvFile =
      OpenOutputFile(options.csvFile, {options.table.file, options.queryFile}, "--csv");
  std::optional<OutputFile> report =
      OpenReportFile(options.table.report, {options.table.file, options.queryFile});
  HostTable table = ReadTable(options.table, TableLayout::CompleteRows, err);
  RequireRows(table, std::int64_t{options.k} + (query ? 0 : 1),
              fmt::format("neighbors with -k {}", options.k));
  RequireComputable(table);
  RequireVariance(table);
  const ScaledColumns scaled = ScaleColumns(table, ParseScaling(options.scale));
  const std::int32_t n = table.data.RowCount(), p = table.data.ColumnCount();

  // The compounds whose neighbours are listed: the table's own, or the queries.
  std::optional<HostTable> queries;
  NeighborLists lists;
  if (query) {
    queries = LoadNewCompounds(options.queryFile, table, options.table, "neighbors --query", err);
    lists = QueryNeighbors(scaled, n, p, ScaleLikeReference(*queries, scaled, table.file),
                           queries->data.RowCount(), options);
  } else {
    lists = OwnNeighbors(scaled, n, p, options);
  }
  const HostTable& listed = query ? *queries : table;
  const std::vector<std::string> names = RowNames(listed), neighborNames = RowNames(table);

  if (csvFile) {
    // The response and classes of the compound (empty where a query file
    // lacks the column) and of its neighbour follow.
    std::string csv = fmt::format("{},rank,neighbor,distance", CsvField(listed.idColumn));
    for (const std::string& label : LabelHeadings(table)) {
      csv += fmt::format(",{},{}", CsvField(label), CsvField("neighbor_" + label));
    }
    csv += '\n';
    for (std::size_t i = 0; i < lists.size(); ++i) {
      const std::vector<std::string> labels = LabelCells(listed, i, table);
      for (std::size_t r = 0; r < lists[i].size(); ++r) {
        const std::size_t j = std::size_t(lists[i][r].index);
        csv += fmt::format("{},{},{},{}", CsvField(names[i]), r + 1, CsvField(neighborNames[j]),
                           lists[i][r].distance);
        const std::vector<std::string> theirs = LabelCells(table, j);
        for (std::size_t l = 0; l < labels.size(); ++l) {
          csv += fmt::format(",{},{}", CsvField(labels[l]), CsvField(theirs[l]));
        }
        csv += '\n';
      }
    }
    csvFile->Commit(csv);
  }

  const std::string ties = options.exact ? "exactly k, ties broken by row order"
                                         : "ties at the k-th distance all included";
  if (options.table.json || report) {
    nlohmann::ordered_json compounds = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < lists.size(); ++i) {
      nlohmann::ordered_json neighbors = nlohmann::ordered_json::array();
      for (const Neighbor& nb : lists[i]) {
        nlohmann::ordered_json entry = {{"name", neighborNames[std::size_t(nb.index)]},
                                        {"distance", nb.distance}};
        AddLabelsJson(table, std::size_t(nb.index), entry);
        neighbors.push_back(entry);
      }
      nlohmann::ordered_json compound = {{"name", names[i]}};
      AddLabelsJson(listed, i, compound);
      compound["neighbors"] = neighbors;
      compounds.push_back(compound);
    }
    nlohmann::ordered_json j;
    j["command"] = "neighbors";
    j["data"] = DataSectionJson(table);
    j["scaling"] = ScalingSectionJson(table, scaled);
    if (query) j["queries"] = DataSectionJson(*queries);
    j["k"] = options.k;
    j["metric"] = options.metric;
    j["exact"] = options.exact;
    j["tie_tolerance"] = 1e-11;
    j["compounds"] = compounds;
    if (report) WriteReport(*report, NeighborsReport(j));
    if (options.table.json) {
      out << JsonText(j) << '\n';
      return;
    }
  }

  out << DataSectionText(table) << '\n' << ScalingSectionText(table, scaled) << '\n';
  if (query) out << "Queries, scaled as above:\n" << DataSectionText(*queries) << '\n';
  out << fmt::format("Nearest neighbours{}: k = {}, {} distance, {}\n",
                     query ? " of each query" : "", options.k, options.metric, ties);
  out << "  (distances that agree to a relative 1e-11 are ties, ranked in row order)\n";
  // One format for every distance listed, so that equal precision reads alike.
  std::vector<double> distances;
  for (const auto& list : lists) {
    for (const Neighbor& nb : list) distances.push_back(nb.distance);
  }
  const NumberFormat format = ChooseFormat(distances);
  TextTable t({listed.idColumn, "neighbours (distance), nearest first"}, 2);
  for (std::size_t i = 0; i < lists.size(); ++i) {
    std::string cell;
    for (const Neighbor& nb : lists[i]) {
      cell += fmt::format("{}{} ({})", cell.empty() ? "" : ", ",
                          neighborNames[std::size_t(nb.index)], FormatNumber(nb.distance, format));
    }
    t.AddRow({names[i], cell});
  }
  out << t.Render();
  if (!options.csvFile.empty())
    out << fmt::format("\nNeighbour lists written to {}\n", options.csvFile);
}

}  // namespace sarstat_cli
