// mlr's report: observed against fitted and cross-validated values, the
// residuals, the coefficients and the selection history.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "plots.hpp"
#include "reports.hpp"
#include "text_table.hpp"

namespace sarstat_cli {

namespace {

using Json = nlohmann::ordered_json;
using report_detail::CsvRows;

}  // namespace

// results is const, so operator[] cannot add a missing key and needs each key it is given to
// exist. Parts that may be absent, such as fit, interrupted, anova and the seed, are tested with
// contains first. An empty predictionsCsv means there are no predictions to plot.
ReportPage MlrReport(const Json& results, const std::string& predictionsCsv) {
  const Json& data = results["data"];
  const std::string response = results["response"].get<std::string>();
  // Used as the tooltip's title for a point's name; without an id column the points are titled by
  // row.
  const std::string id = data["id_column"].is_null() ? "row" : data["id_column"].get<std::string>();
  ReportPage page;
  page.command = "mlr";
  page.title = "sarstat mlr: " + response + " in " + data.value("file", std::string());
  page.facts = DataFacts(data, &results["scaling"]);
  const Json& settings = results["settings"];
  const Json& v = settings["validation"];
  // Only the start value "all" reads as every descriptor; any other value is shown as none.
  page.facts.emplace_back(
      "Selection",
      fmt::format("stepwise from {}, F-to-enter {}, F-to-remove {}, at most {} steps, "
                  "|r| between descriptors at most {}",
                  settings["start"] == "all" ? "every descriptor" : "none",
                  Number(settings["f_in"].get<double>()), Number(settings["f_out"].get<double>()),
                  settings["max_steps"].get<int>(), Number(settings["max_corr"].get<double>())));
  page.facts.emplace_back(
      "Validation",
      fmt::format("{} over {} cycles{}", v["kind"].get<std::string>(), v["cycles"].get<int>(),
                  v.contains("seed") ? fmt::format(", seed {}", v["seed"].get<int>()) : ""));
  page.facts.emplace_back("Model", results["model"]["equation"].get<std::string>());
  // When fit is present, the validation's q2 key must be there too, though its value may be null.
  if (results.contains("fit")) {
    const Json& f = results["fit"];
    const Json& q2 = results["validation"]["q2"];
    page.facts.emplace_back(
        "Fit", fmt::format("r² {}, s {}, F {}, q² {}", Number(f["r_squared"].get<double>()),
                           Number(f["std_error"].get<double>()), Number(f["f"].get<double>()),
                           q2.is_null() ? "not available" : Number(q2.get<double>())));
  }
  if (results.contains("interrupted")) {
    page.facts.emplace_back("Interrupted",
                            fmt::format("after {} validation cycles; no predictions",
                                        results["interrupted"]["cycles_completed"].get<int>()));
  }

  ReportSection predictions{"Observed and predicted", {}, {}, {}};
  // The empty text alone selects the interrupted note below; the interrupted key read above is not
  // consulted again.
  if (!predictionsCsv.empty()) {
    // The names on the right are the fields the plots use, so the cross_validated column is called
    // cv from here on. They must match the Field definitions below.
    const Json rows = CsvRows(predictionsCsv, {{"observed", "observed"},
                                               {"fitted", "fitted"},
                                               {"residual", "residual"},
                                               {"cross_validated", "cv"}});
    const plots::Field observed{"observed", response + " observed"},
        fitted{"fitted", response + " fitted"}, cv{"cv", response + " cross-validated"},
        residual{"residual", "residual"}, name{"name", id};
    // These options serve both the fitted and the cross-validated plot. The two axes show the same
    // quantity, so a common scale lets distance from the y = x line be read directly.
    plots::ScatterOptions o;
    o.identityLine = true;
    o.sameScale = true;
    o.tooltip = {name, observed, fitted, cv};
    predictions.plots.push_back({"fitted", "Observed against fitted",
                                 "One point per compound; the dashed line is y = x.",
                                 plots::Scatter(rows, fitted, observed, o)});
    // Rows without a cross-validated value are left out of the second plot only. If some rows have
    // one, just those are drawn and no note is added; the note appears when none has.
    Json withCv = Json::array();
    for (const Json& r : rows) {
      if (!r["cv"].is_null()) withCv.push_back(r);
    }
    if (!withCv.empty()) {
      predictions.plots.push_back(
          {"cross-validated", "Observed against cross-validated",
           "Each compound predicted by the model selected and fitted without it (its validation "
           "group).",
           plots::Scatter(withCv, cv, observed, o)});
    } else {
      predictions.notes.push_back(
          "No cross-validated predictions: random validation leaves each compound out of several "
          "subsets, so it has no single prediction.");
    }
    // A fresh set of options, because residuals centre on zero and share no scale with the fitted
    // values. An observed 5.2 against a fitted 5.0 lies 0.2 above the zero line.
    plots::ScatterOptions r;
    r.zeroLine = true;
    r.tooltip = {name, observed, fitted, residual};
    predictions.plots.push_back({"residuals", "Residuals against fitted",
                                 "Residual = observed - fitted.",
                                 plots::Scatter(rows, fitted, residual, r)});
  } else {
    predictions.notes.push_back("The validation was interrupted, so there are no predictions.");
  }
  page.sections.push_back(std::move(predictions));

  // The coefficients on the scaled descriptors, comparable between
  // descriptors; t is the same in any units, so coefficient / t is the
  // standard error on that scale too.
  ReportSection model{"Model", {}, {}, {}};
  Json coefficients = Json::array();
  for (const Json& t : results["model"]["coefficients"]) {
    Json c = {{"descriptor", t["descriptor"]}, {"coefficient", t["coefficient_scaled"]}};
    // Without a usable t the bar is kept but gets no low, high or t. A null t would make
    // get<double> throw, and a zero t would divide by zero.
    if (t.contains("t") && t["t"].is_number() && t["t"].get<double>() != 0.0) {
      const double b = t["coefficient_scaled"].get<double>();
      // A scaled coefficient of -0.6 with t = -3 gives a standard error of 0.2, so the bar runs
      // from -0.8 to -0.4. fabs keeps low below high whatever the signs.
      const double se = std::fabs(b / t["t"].get<double>());
      c["low"] = b - se;
      c["high"] = b + se;
      c["t"] = t["t"];
    }
    coefficients.push_back(c);
  }
  // A model without coefficients gets no bar chart, while the coefficient table further down is
  // added regardless.
  if (!coefficients.empty()) {
    // The options are filled by position, so these values must follow the order in which
    // BarOptions declares its members. The first two name the low and high fields set in the loop
    // above.
    plots::BarOptions b{
        "low", "high",
        false, {{"descriptor", "descriptor"}, {"coefficient", "coefficient (scaled)"}, {"t", "t"}},
        420,   280};
    model.plots.push_back({"coefficients", "Coefficients on the scaled descriptors",
                           "Error bars: one standard error either side.",
                           plots::Bars(coefficients, {"descriptor", "descriptor"},
                                       {"coefficient", "coefficient (scaled)"}, b)});
  }
  Json steps = Json::array();
  for (const Json& s : results["selection"]["steps"]) {
    // The step number keeps each label distinct, so a descriptor that enters, leaves and enters
    // again has three bars instead of one merged category. Any action other than "entered" gets
    // the minus sign that the axis title also uses.
    steps.push_back({{"step", fmt::format("{} {}{}", s["step"].get<int>(),
                                          s["action"] == "entered" ? "+" : "\xE2\x88\x92",
                                          s["descriptor"].get<std::string>())},
                     {"s", s["s"]},
                     {"f", s["f"]},
                     {"t_squared", s["t_squared"]}});
  }
  if (!steps.empty()) {
    // The first two options are empty because these bars have no error range. The spec is kept in
    // a variable so that it can be adjusted before it joins the section.
    Json spec = plots::Bars(steps, {"step", "step (+ entered, − removed)"},
                            {"s", "standard error of the model"},
                            {"",
                             "",
                             true,
                             {{"step", "step"}, {"s", "s"}, {"f", "F"}, {"t_squared", "partial F"}},
                             420,
                             280});
    // These edits reach into the layout plots::Bars returns, with the bars in layer 0. operator[]
    // on a non-const object creates a missing key silently, so a change of that layout would make
    // them miss without an error. Turning labelOverlap off keeps a label on each step, and the
    // slant makes room for them.
    spec["layer"][0]["encoding"]["x"]["axis"] = {{"labelAngle", -40}, {"labelOverlap", false}};
    // Leaves 34 per step once the steps need more than the default: 12 steps stay at 420, 13 give
    // 442 and 20 give 680.
    spec["width"] = std::max(420, 34 * int(steps.size()));
    // The standard error often changes little from step to step, and an axis forced to start at
    // zero would flatten those changes.
    spec["layer"][0]["encoding"]["y"]["scale"]["zero"] = false;
    model.plots.push_back({"selection", "Selection history",
                           "The model's standard error after each step of the selection.", spec});
  }
  // Reads the model's own entries, not the rows built for the chart, so this table shows unscaled
  // coefficients beside a plot of scaled ones.
  model.tables.push_back(TableOf("Coefficients in original units", results["model"]["coefficients"],
                                 {{"descriptor", "descriptor"},
                                  {"coefficient", "coefficient"},
                                  {"std_error", "std error"},
                                  {"t", "t"},
                                  {"p", "p"},
                                  {"jackknife_se", "jackknife se"}}));
  model.tables.push_back(TableOf("Selection history", results["selection"]["steps"],
                                 {{"step", "step"},
                                  {"action", "action"},
                                  {"descriptor", "descriptor"},
                                  {"t_squared", "partial F"},
                                  {"f", "F"},
                                  {"s", "s"}}));
  if (results.contains("anova")) {
    Json anova = Json::array();
    // The names are both the keys to read and the order of the rows. Each entry is copied because
    // results is const and the row needs an added source field to label it.
    for (const char* row : {"regression", "residual", "total"}) {
      Json r = results["anova"][row];
      r["source"] = row;
      anova.push_back(r);
    }
    model.tables.push_back(TableOf("Analysis of variance", anova,
                                   {{"source", "source"},
                                    {"df", "df"},
                                    {"sum_of_squares", "sum of squares"},
                                    {"mean_square", "mean square"},
                                    {"f", "F"},
                                    {"p", "p"}}));
  }
  // Added even when the validation was interrupted, so selection_counts must be present in that
  // case as well.
  model.tables.push_back(TableOf(
      "Descriptors chosen by the validation cycles' selections", results["selection_counts"],
      {{"descriptor", "descriptor"}, {"cycles", "cycles"}, {"in_model", "in the model"}}));
  page.sections.push_back(std::move(model));
  return page;
}

}  // namespace sarstat_cli
