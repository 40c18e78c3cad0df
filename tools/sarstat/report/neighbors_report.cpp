// neighbors' report: the nearest-neighbour distances and each query's
// neighbours.
#include <fmt/format.h>

#include "plots.hpp"
#include "reports.hpp"
#include "text_table.hpp"

namespace sarstat_cli {

namespace {

using Json = nlohmann::ordered_json;

// A limit for the plot only; the table still lists each query.
constexpr std::size_t kMostQueriesPlotted = 60;  // the plot of each query's neighbours

}  // namespace

ReportPage NeighborsReport(const Json& results) {
  const Json& data = results["data"];
  // The presence of this key switches the whole report between two modes: separate queries against
  // the data, or the compounds among themselves. It sets the wording and decides whether the
  // second plot is drawn.
  const bool query = results.contains("queries");
  ReportPage page;
  page.command = "neighbors";
  page.title = "sarstat neighbors: " + data.value("file", std::string());
  page.facts = DataFacts(data, &results["scaling"]);
  if (query) page.facts.emplace_back("Queries", results["queries"].value("file", std::string()));
  page.facts.emplace_back(
      "Neighbours",
      fmt::format("k = {}, {} distance{}", results["k"].get<int>(),
                  results["metric"].get<std::string>(),
                  results["exact"].get<bool>() ? ", exactly k (ties by row order)"
                                               : ", ties at the k-th distance included"));

  // Each listed compound's nearest neighbour, and every pair listed.
  Json nearest = Json::array(), pairs = Json::array();
  ReportTable table{query ? "Neighbours of each query" : "Neighbours of each compound",
                    {query ? "query" : "compound", "neighbours (distance), nearest first"},
                    {}};
  for (const Json& c : results["compounds"]) {
    const Json& list = c["neighbors"];
    // A compound without neighbours adds nothing to the histogram but still gets a table row with
    // an empty cell. Taking element 0 as the nearest relies on the list being sorted by distance.
    if (!list.empty()) {
      nearest.push_back(
          {{"name", c["name"]}, {"neighbor", list[0]["name"]}, {"distance", list[0]["distance"]}});
    }
    std::string cell;
    // The rank is the position in the list, so ties get different ranks: distances 0.5, 0.5 and
    // 0.9 are ranked 1, 2 and 3.
    int rank = 0;
    for (const Json& nb : list) {
      // The cell is empty only before the first neighbour, which keeps a comma from leading the
      // list.
      cell += fmt::format("{}{} ({})", cell.empty() ? "" : ", ", nb["name"].get<std::string>(),
                          Number(nb["distance"].get<double>()));
      pairs.push_back({{"name", c["name"]},
                       {"neighbor", nb["name"]},
                       {"rank", ++rank},
                       {"distance", nb["distance"]}});
    }
    table.rows.push_back({c["name"], cell});
  }
  ReportSection distances{"Distances", {}, {}, {}};
  Json histogram =
      plots::Histogram(nearest, {"distance", "distance to the nearest neighbour"}, 30, 480, 240);
  // The tooltip bins the distances again, so its maxbins must equal the 30 passed to Histogram;
  // otherwise the range shown on hover would not be the bar's.
  histogram["encoding"]["tooltip"] =
      Json::array({{{"field", "distance"}, {"bin", {{"maxbins", 30}}}, {"title", "distance"}},
                   {{"aggregate", "count"}, {"title", "compounds"}}});
  distances.plots.push_back(
      {"nearest",
       query ? "Distance of each query to its nearest neighbour"
             : "Distance of each compound to its nearest neighbour",
       "A compound far from every other stands alone in the descriptor space.", histogram});
  if (query) {
    Json shown = Json::array();
    std::vector<std::string> order;
    for (const Json& p : pairs) {
      // The pairs of one query stand together, so a change of name marks the next query. The limit
      // is tested only at such a change: the loop stops at the first pair of a 61st query, and the
      // 60th keeps all its neighbours.
      if (order.empty() || order.back() != p["name"].get<std::string>()) {
        if (order.size() == kMostQueriesPlotted) break;
        order.push_back(p["name"].get<std::string>());
      }
      shown.push_back(p);
    }
    // The height is given per query, so the plot grows with their number. Sorting by order keeps
    // the queries as listed, where Vega-Lite would otherwise sort the names.
    Json spec = {
        {"$schema", "https://vega.github.io/schema/vega-lite/v6.json"},
        {"width", 460},
        {"height", {{"step", 18}}},
        {"data", {{"values", shown}}},
        {"mark", {{"type", "point"}, {"filled", true}, {"size", 50}}},
        {"encoding",
         {{"y", {{"field", "name"}, {"type", "nominal"}, {"title", "query"}, {"sort", order}}},
          {"x",
           {{"field", "distance"},
            {"type", "quantitative"},
            {"title", "distance"},
            {"scale", {{"zero", true}}}}},
          {"color",
           {{"field", "rank"},
            {"type", "ordinal"},
            {"title", "rank"},
            {"scale", {{"scheme", "viridis"}}}}},
          {"tooltip", Json::array({{{"field", "name"}, {"title", "query"}},
                                   {{"field", "neighbor"}, {"title", "neighbour"}},
                                   {{"field", "rank"}, {"title", "rank"}},
                                   {{"field", "distance"}, {"title", "distance"}}})}}}};
    distances.plots.push_back(
        {"queries", "Neighbours of each query",
         order.size() == kMostQueriesPlotted
             ? fmt::format("The first {} queries; all are in the table below.", order.size())
             : std::string("Hover a point for the neighbour's name."),
         spec});
  }
  // The table is moved only now, after both plots, and holds all compounds even when the plot was
  // cut short.
  distances.tables.push_back(std::move(table));
  page.sections.push_back(std::move(distances));
  return page;
}

}  // namespace sarstat_cli
