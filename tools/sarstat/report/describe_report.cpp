// describe's report: the statistics, each column's histogram and the
// correlation matrix.
#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "input_error.hpp"
#include "plots.hpp"
#include "reports.hpp"

namespace sarstat_cli {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kMostHeatmapLabels = 25;   // beyond this the cells carry no numbers
constexpr std::size_t kMostDiscreteValues = 30;  // whole numbers with a bar for each value

// The first string of each pair is a key in the statistics JSON and the second is the heading
// shown for it. DescribeReport uses this for the columns and again for the response, so both
// tables keep the same layout.
ReportTable StatisticsTable(const std::string& caption, const Json& stats) {
  return TableOf(caption, stats,
                 {{"name", "column"},
                  {"n", "n"},
                  {"mean", "mean"},
                  {"sd", "sd"},
                  {"minimum", "min"},
                  {"maximum", "max"},
                  {"mean_absolute_deviation", "mean abs dev"},
                  {"skewness", "skewness"},
                  {"excess_kurtosis", "kurtosis"},
                  {"skewness_adjusted", "G1"},
                  {"excess_kurtosis_adjusted", "G2"}});
}

// Pearson's r of two columns of equal length; NaN when either is constant.
double Correlation(const std::vector<double>& x, const std::vector<double>& y) {
  // Works in two passes: the means first, then the centred sums. The usual 1/n factors are left
  // out because they cancel in the ratio. y is read at x's indices, so it must be at least as long
  // as x.
  const double n = double(x.size());
  double mx = 0, my = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    mx += x[i];
    my += y[i];
  }
  mx /= n;
  my /= n;
  double sxy = 0, sxx = 0, syy = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sxy += (x[i] - mx) * (y[i] - my);
    sxx += (x[i] - mx) * (x[i] - mx);
    syy += (y[i] - my) * (y[i] - my);
  }
  // A zero sum of squares would make the quotient 0/0. DescribeReport turns the NaN returned here
  // into a null cell.
  if (sxx == 0.0 || syy == 0.0) return std::nan("");
  // Rounding can push the quotient just past 1 in size, hence the clamp. For x = 1, 2, 3 and y =
  // 2, 4, 6 the sums are sxy = 4, sxx = 2 and syy = 8, so r = 4 / sqrt(16) = 1.
  return std::clamp(sxy / std::sqrt(sxx * syy), -1.0, 1.0);
}

}  // namespace

ReportPage DescribeReport(const Json& results, const HostTable& table,
                          const TableOptions& options) {
  ReportPage page;
  page.command = "describe";
  page.title = "sarstat describe: " + results["data"].value("file", std::string());
  page.facts = DataFacts(results["data"]);

  // Histograms: every value each column has, as describe counted them.
  Json values = Json::array();
  std::vector<std::string> names;
  std::vector<bool> discrete;
  // The vector is taken by value because it is sorted below, while the caller's column must keep
  // its order. An empty column passes the test with 0 distinct values and counts as discrete.
  const auto isDiscrete = [](std::vector<double> v) {
    if (!std::all_of(v.begin(), v.end(), [](double x) { return x == std::round(x); })) {
      return false;
    }
    std::sort(v.begin(), v.end());
    // Sorting puts equal values side by side, so unique leaves one of each and the distance is the
    // number of distinct values: 3, 1, 3, 2 gives 3. Exactly 30 distinct values still count as
    // discrete, 31 do not.
    return std::size_t(std::unique(v.begin(), v.end()) - v.begin()) <= kMostDiscreteValues;
  };
  const Json& stats = results["statistics"];
  for (std::int32_t c = 0; c < table.columnValues.ColumnCount(); ++c) {
    // The name comes from the statistics by position, so that array must hold an entry for each
    // table column, in the same order.
    const std::string name = stats[std::size_t(c)]["name"].get<std::string>();
    names.push_back(name);
    std::vector<double> column;
    table.columnValues.GetColumnData(c, &column);
    // One row per value, tagged with its column, lets a single data set feed all the small
    // histograms. names and discrete run in parallel and must grow together.
    for (double v : column) values.push_back({{"column", name}, {"value", v}});
    discrete.push_back(isDiscrete(column));
  }
  if (table.response) {
    names.push_back(table.response->name);
    std::vector<double> column;
    for (double v : table.response->values) {
      // A missing response value is NaN. It has to go before isDiscrete sees it, because NaN never
      // equals its own rounding and one gap would make a whole-number response look continuous.
      if (!std::isnan(v)) column.push_back(v);
    }
    for (double v : column) values.push_back({{"column", table.response->name}, {"value", v}});
    discrete.push_back(isDiscrete(column));
  }
  ReportSection distributions{"Distributions", {}, {}, {}};
  distributions.notes.push_back(
      "One histogram per column, each over the values it has and on its own scale; hover a bar "
      "for its range and count.");
  distributions.plots.push_back(
      {"histograms", "Histograms of the columns", "",
       plots::SmallHistograms(values, {"value", "value"}, "column", names, discrete, 4)});
  distributions.tables.push_back(StatisticsTable("Univariate statistics", stats));
  // The response's statistics are a single object, so they are wrapped in an array to give a table
  // of one row.
  if (results.contains("response")) {
    distributions.tables.push_back(
        StatisticsTable("The response column", Json::array({results["response"]})));
  }
  if (results.contains("classes")) {
    const Json& c = results["classes"];
    distributions.tables.push_back(
        TableOf(fmt::format("Classes of column {}: {} labelled, {} without a class",
                            c["name"].get<std::string>(), c["n"].get<std::int64_t>(),
                            c["unlabelled"].get<std::int64_t>()),
                c["classes"], {{"label", "class"}, {"n", "n"}}));
  }
  page.sections.push_back(std::move(distributions));

  // The correlation matrix needs rows with every value.
  ReportSection correlations{"Correlations", {}, {}, {}};
  // Stays empty when the load below throws InputError. That makes n 0 and ends in the note instead
  // of a failed report; other exceptions still leave the function.
  std::optional<HostTable> complete;
  try {
    complete =
        LoadHostTable(options.file, options.columns, options.Rules(), TableLayout::CompleteRows);
  } catch (const InputError&) {
  }
  const std::int32_t n = complete ? complete->data.RowCount() : 0;
  // The response joins the descriptors: how each relates to it matters most.
  std::vector<std::vector<double>> columns;
  std::vector<std::string> order;
  // With two rows r can only be 1, -1 or undefined, so at least three are needed. Otherwise
  // columns stays empty and p is 0.
  if (n >= 3) {
    for (std::int32_t c = 0; c < complete->data.ColumnCount(); ++c) {
      columns.emplace_back();
      complete->data.GetColumnData(c, &columns.back());
      order.push_back(complete->data.GetColumnHeading(c));
    }
    if (complete->response) {
      std::vector<double> y = complete->response->values;
      // The response joins only if it has a value in each of these rows. A single NaN would spread
      // through the means and blank its whole row and column of the matrix.
      if (std::none_of(y.begin(), y.end(), [](double v) { return std::isnan(v); })) {
        columns.push_back(std::move(y));
        order.push_back(complete->response->name);
      }
    }
  }
  const std::int32_t p = std::int32_t(columns.size());
  // Past this test n is at least 3, which means complete holds a table; the else branch relies on
  // that when it dereferences it.
  if (n < 3 || p < 2) {
    correlations.notes.push_back(
        "No correlation matrix: fewer than 3 rows have a value in every column, or fewer than 2 "
        "columns are left.");
  } else {
    Json cells = Json::array();
    for (std::int32_t a = 0; a < p; ++a) {
      // Both triangles and the diagonal are written, since the heatmap draws one cell per entry: 3
      // columns give 9 cells.
      for (std::int32_t b = 0; b < p; ++b) {
        const double r = Correlation(columns[std::size_t(a)], columns[std::size_t(b)]);
        cells.push_back({{"row", order[std::size_t(a)]},
                         {"column", order[std::size_t(b)]},
                         {"r", std::isnan(r) ? Json(nullptr) : Json(r)}});
      }
    }
    // order is longer than the descriptor count only when the response was appended above, so the
    // lengths tell whether to mention it.
    correlations.notes.push_back(fmt::format(
        "Pearson correlation of every pair of columns{} over the {} rows that have a value in "
        "every column.",
        order.size() > std::size_t(complete->data.ColumnCount()) ? ", the response last," : "", n));
    plots::HeatmapOptions o;
    o.correlation = true;
    o.text = std::size_t(p) <= kMostHeatmapLabels;
    // Cells shrink as columns are added, using integer division: 15 columns get 40, 16 get 37, 40
    // get 15, and from 75 on the size stays at 8.
    o.cell = p <= 15 ? 40 : std::max(8, 600 / p);
    correlations.plots.push_back(
        {"correlations", "Correlation matrix", "Red: positive, blue: negative.",
         plots::Heatmap(cells, {"column", ""}, {"row", ""}, {"r", "r"}, order, o)});
  }
  page.sections.push_back(std::move(correlations));
  return page;
}

}  // namespace sarstat_cli
