// pls's report: R² and Q² against the number of components, observed
// against cross-validated values and the coefficients.
#include <fmt/format.h>

#include "plots.hpp"
#include "reports.hpp"
#include "text_table.hpp"

namespace sarstat_cli {

namespace {

using Json = nlohmann::ordered_json;
using report_detail::CsvRows;

// Beyond this many descriptors the coefficients are drawn as a line (a
// spectrum) rather than as bars.
constexpr std::size_t kMostBars = 30;

}  // namespace

// Builds the page from the results, with one section per response. Keys read with [] have to
// exist, since the JSON is const and a lookup cannot add them; those tested with contains or read
// with value may be absent. An empty `predictionsCsv` leaves out the scatter plots.
ReportPage PlsReport(const Json& results, const std::string& predictionsCsv) {
  const Json& data = results["data"];
  // Labels the compound's name in the tooltips; a null id column gives the label `row`.
  const std::string id = data["id_column"].is_null() ? "row" : data["id_column"].get<std::string>();
  const Json& validation = results["validation"];
  const bool interrupted = !validation["completed"].get<bool>();
  ReportPage page;
  page.command = "pls";
  page.title = "sarstat pls: " + data.value("file", std::string());
  page.facts = DataFacts(data, &results["scaling"]);
  // With 20 cycles, seed 7 and a stop after 12 cycles, the text after the method reads ", 20
  // cycles, seed 7 (interrupted after 12)". The conditionals also guard the lookups: the seed and
  // the completed cycles are read just when they are printed.
  page.facts.emplace_back(
      "Validation", fmt::format("{}, {} cycles{}{}", validation["method"].get<std::string>(),
                                validation["cycles"].get<int>(),
                                validation.contains("seed")
                                    ? fmt::format(", seed {}", validation["seed"].get<int>())
                                    : "",
                                interrupted ? fmt::format(" (interrupted after {})",
                                                          validation["cycles_completed"].get<int>())
                                            : ""));
  // components_retained may be null, and get<int> on null throws, so the null test has to come
  // before it. sig_limit is read just when the number of components was chosen by significance.
  page.facts.emplace_back(
      "Components",
      fmt::format("{} extracted, {}{}", results["components_extracted"].get<int>(),
                  results["components_retained"].is_null()
                      ? std::string("none retained (interrupted)")
                      : fmt::format("{} retained", results["components_retained"].get<int>()),
                  results["components_chosen"].get<bool>()
                      ? fmt::format(" (chosen at significance {})",
                                    Number(results["sig_limit"].get<double>()))
                      : ""));

  for (const Json& r : results["responses"]) {
    const std::string name = r["name"].get<std::string>();
    ReportSection s{"Response " + name, {}, {}, {}};
    // Taken before this section is pushed at the end of the loop, so the first response gets r1
    // and the second r2. RenderReport turns the plot ids into element ids, which must differ
    // across the page; numbers do so whatever the responses are called.
    const std::string key =
        "r" + std::to_string(page.sections.size() + 1);  // ids apart per response
    // The plot marks the retained number of components and its note prints it as an integer, so a
    // completed validation must supply one.
    if (!interrupted) {
      Json curve = Json::array();
      for (const Json& c : r["components"]) {
        // Long format: each number of components gives two rows, one per statistic, so 3
        // components make 6 rows. `statistic` then splits them into two coloured lines.
        curve.push_back({{"components", c["components"]}, {"statistic", "R²"}, {"value", c["r2"]}});
        curve.push_back({{"components", c["components"]}, {"statistic", "Q²"}, {"value", c["q2"]}});
      }
      Json spec = plots::Lines(curve, {"components", "components"}, {"value", "value"},
                               {"statistic", "statistic"});
      // A dashed rule at the number of components retained.
      Json line = {{"mark", spec["mark"]}, {"encoding", spec["encoding"]}};
      // A layered view has no mark of its own, so the mark and encoding, already copied into
      // `line`, leave the top level. Erasing them before that copy would lose them. The data stay
      // at the top, where the line layer inherits them.
      spec.erase("mark");
      spec.erase("encoding");
      // The rule brings its own single row. Its x has the same field and type as that of the line,
      // so a retained number of 2 falls on the category 2.
      spec["layer"] = Json::array(
          {line,
           {{"data", {{"values", Json::array({{{"components", results["components_retained"]}}})}}},
            {"mark", {{"type", "rule"}, {"color", "#888"}, {"strokeDash", {4, 4}}}},
            {"encoding", {{"x", {{"field", "components"}, {"type", "ordinal"}}}}}}});
      s.plots.push_back({key + "-r2q2", "R² and Q² against the number of components",
                         fmt::format("The dashed line marks the {} components retained.",
                                     results["components_retained"].get<int>()),
                         spec});
    }
    if (!predictionsCsv.empty()) {
      // Cells that are empty or not numeric become null. CsvRows leaves out the key of a column
      // the file lacks, and the lookups on const rows below need theirs, so the `_cv` heading has
      // to be there, and the `_fitted` one when fitted values are plotted.
      Json rows = CsvRows(predictionsCsv,
                          {{name, "observed"}, {name + "_fitted", "fitted"}, {name + "_cv", "cv"}});
      // One cross-validated number in any row is enough to plot those values instead of the fitted
      // ones.
      bool withCv = false;
      for (const Json& row : rows) withCv |= !row["cv"].is_null();
      const plots::Field observed{"observed", name + " observed"},
          predicted = withCv ? plots::Field{"cv", name + " cross-validated"}
                             : plots::Field{"fitted", name + " fitted"};
      plots::ScatterOptions o;
      // With both axes over one range the line y = x is the diagonal, and a point's distance from
      // it shows the error of its prediction.
      o.identityLine = true;
      o.sameScale = true;
      o.tooltip = {{"name", id}, observed, {"fitted", name + " fitted"}};
      // The fitted value is in the tooltip already; adding `predicted` without this test would
      // list it twice.
      if (withCv) o.tooltip.push_back(predicted);
      // Rows without a value to plot are dropped before Scatter works out the common range, so
      // their observed values cannot stretch the axes.
      Json shown = Json::array();
      for (const Json& row : rows) {
        if (!row[predicted.field].is_null()) shown.push_back(row);
      }
      s.plots.push_back(
          {key + "-predicted",
           withCv ? "Observed against cross-validated" : "Observed against fitted",
           withCv ? fmt::format("With the {} components retained, each compound predicted by "
                                "the model fitted without its validation group; the dashed "
                                "line is y = x.",
                                results["components_retained"].get<int>())
                  : std::string("Random validation gives no single cross-validated prediction "
                                "per compound, so the fitted values are shown."),
           plots::Scatter(shown, predicted, observed, o)});
    }
    if (r.contains("coefficients")) {
      Json coefficients = Json::array();
      for (const Json& c : r["coefficients"]) {
        // Both have to be numbers, as get<double> throws on null. A coefficient of 0.40 with a
        // deviation of 0.05 gives the ends 0.35 and 0.45.
        const double b = c["coefficient"].get<double>(), sd = c["jackknife_sd"].get<double>();
        coefficients.push_back({{"descriptor", c["name"]},
                                {"coefficient", b},
                                {"low", b - sd},
                                {"high", b + sd},
                                {"sd", sd}});
      }
      // 30 descriptors still give bars, 31 give the line and the wider plot.
      const bool wide = coefficients.size() > kMostBars;
      // Filled by position, so the values must follow the order of the members of BarOptions.
      plots::BarOptions b{
          "low",
          "high",
          wide,
          {{"descriptor", "descriptor"}, {"coefficient", "coefficient"}, {"sd", "jackknife sd"}},
          wide ? 900 : 460,
          300};
      s.plots.push_back({key + "-coefficients", "Coefficients",
                         wide ? "In the units of the table; the band is one jackknife standard "
                                "deviation either side."
                              : "In the units of the table; error bars: one jackknife standard "
                                "deviation either side.",
                         plots::Bars(coefficients, {"descriptor", "descriptor"},
                                     {"coefficient", "coefficient"}, b)});
      // The table reads the results themselves and not the plotted rows, so it has no columns for
      // the ends of the error bars.
      s.tables.push_back(TableOf("Coefficients", r["coefficients"],
                                 {{"name", "descriptor"},
                                  {"coefficient", "coefficient"},
                                  {"jackknife_sd", "jackknife sd"}}));
    }
    // Inserted at the front, so the components come before the coefficients although that table
    // was added first.
    s.tables.insert(
        s.tables.begin(),
        TableOf(fmt::format("Components (SST {})", Number(r["sst"].get<double>())), r["components"],
                {{"components", "components"},
                 {"r2", "R²"},
                 {"q2", "Q²"},
                 {"press", "PRESS"},
                 {"rss", "RSS"},
                 {"prediction_ratio", "sqrt(PRESS/RSS)"},
                 {"retained", "retained"}}));
    // Pushing the section also moves on the count from which the next response takes its key.
    page.sections.push_back(std::move(s));
  }
  return page;
}

}  // namespace sarstat_cli
