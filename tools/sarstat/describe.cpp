// describe: univariate statistics of every column used, each over the values
// it has, and the response and classes columns apart.
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "commands.hpp"
#include "host_table.hpp"
#include "output.hpp"
#include "reports.hpp"
#include "text_table.hpp"

namespace sarstat_cli {

namespace {

constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

// What the report shows of a column's statistics. The library's sd is 0 for
// one value, and its skewness and kurtosis 0 for sd 0; none of them is
// defined there, so they become NaN, printed "–" and null. A constant column
// (range 0) has mean, sd, variance and mean absolute deviation known exactly,
// whereas the library's sum of n equal values divided by n can differ from
// the value in the last bit (3 × 0.1 / 3) and leave rounding noise in every
// deviation; its skewness and kurtosis are undefined.
//
// G1 and G2 are the adjusted (sample) skewness and excess kurtosis that
// pandas and spreadsheets give: with b1 = m3 / s^3 and b2 = m4 / s^4 - 3
// from the library (s the n - 1 standard deviation), g1 = m3 / m2^1.5 =
// b1 (n/(n-1))^1.5 and g2 = m4 / m2^2 - 3 = (b2 + 3) (n/(n-1))^2 - 3, so that
//   G1 = g1 sqrt(n (n-1)) / (n-2) = b1 n^2 / ((n-1)(n-2))          (n >= 3)
//   G2 = ((n+1) g2 + 6) (n-1) / ((n-2)(n-3))                       (n >= 4).
struct Shown {
  double mean, sd, variance, mad, skewness, kurtosis, g1, g2;
};

Shown ShownStatistics(const ColumnStatistics& s) {
  const double n = s.n;
  const bool constant = s.n > 0 && s.range == 0.0;
  const bool spread = s.n > 1 && !constant && s.sd > 0.0;
  Shown out{s.mean,
            s.sd,
            s.variance,
            s.mad,
            spread ? s.skewness : kUndefined,
            spread ? s.kurtosis : kUndefined,
            kUndefined,
            kUndefined};
  if (constant) {
    out.mean = s.minimum;
    out.sd = out.variance = out.mad = 0.0;
  }
  if (s.n < 2) out.sd = kUndefined;
  if (spread && s.n >= 3) out.g1 = s.skewness * n * n / ((n - 1) * (n - 2));
  if (spread && s.n >= 4) {
    const double ratio = n / (n - 1);
    const double g2 = (s.kurtosis + 3.0) * ratio * ratio - 3.0;
    out.g2 = ((n + 1) * g2 + 6.0) * (n - 1) / ((n - 2) * (n - 3));
  }
  return out;
}

nlohmann::ordered_json Value(double v) {
  return std::isnan(v) ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(v);
}

// A statistic in its column's format, or "–" (an en dash) where undefined.
TextTable::Cell StatisticCell(double v) {
  return std::isnan(v) ? TextTable::Cell("\xE2\x80\x93") : TextTable::Cell(v);
}

nlohmann::ordered_json StatisticsJson(const ColumnStatistics& s) {
  const Shown shown = ShownStatistics(s);
  return {{"name", s.name},
          {"n", s.n},
          {"mean", Value(shown.mean)},
          {"sd", Value(shown.sd)},
          {"minimum", Value(s.minimum)},
          {"maximum", Value(s.maximum)},
          {"range", Value(s.range)},
          {"variance_n", Value(shown.variance)},
          {"mean_absolute_deviation", Value(shown.mad)},
          {"skewness", Value(shown.skewness)},
          {"excess_kurtosis", Value(shown.kurtosis)},
          {"skewness_adjusted", Value(shown.g1)},
          {"excess_kurtosis_adjusted", Value(shown.g2)}};
}

std::string StatisticsText(const std::vector<ColumnStatistics>& stats) {
  TextTable t({"column", "n", "mean", "sd", "min", "max", "mean abs dev", "skewness", "kurtosis",
               "G1", "G2"});
  // When the table is paged, the shape statistics go together.
  t.StartGroup(7);
  for (const ColumnStatistics& s : stats) {
    const Shown shown = ShownStatistics(s);
    t.AddRow({s.name, std::to_string(s.n), StatisticCell(shown.mean), StatisticCell(shown.sd),
              StatisticCell(s.minimum), StatisticCell(s.maximum), StatisticCell(shown.mad),
              StatisticCell(shown.skewness), StatisticCell(shown.kurtosis), StatisticCell(shown.g1),
              StatisticCell(shown.g2)});
  }
  return t.Render();
}

constexpr const char* kDefinitions =
    "  sd: standard deviation, divisor n - 1; mean abs dev: the mean of |x - mean|;\n"
    "  skewness b1 = m3 / sd^3 and kurtosis b2 = m4 / sd^4 - 3, mk the mean of (x - mean)^k;\n"
    "  G1, G2: the adjusted skewness and excess kurtosis that pandas and spreadsheets print;\n"
    "  \xE2\x80\x93: not defined (too few values, or every value the same)\n";

struct ClassCount {
  std::string label;
  std::int32_t n = 0;
};

// The classes of the labelled rows in order of first appearance, and the
// number of rows without a label.
std::vector<ClassCount> CountClasses(const LabelColumn& classes, std::size_t& unlabelled) {
  std::vector<std::string> labels;
  for (const std::string& cell : classes.cells) {
    if (!cell.empty()) labels.push_back(cell);
  }
  unlabelled = classes.cells.size() - labels.size();
  std::vector<std::int32_t> codes;
  std::vector<std::string> categories;
  StatsCalcUtils::ConvertToUniqueCategories(labels, codes, categories);
  std::vector<ClassCount> out(categories.size());
  for (std::size_t k = 0; k < categories.size(); ++k) out[k].label = categories[k];
  for (std::int32_t code : codes) ++out[std::size_t(code - 1)].n;
  return out;
}

}  // namespace

void RunDescribe(const DescribeOptions& options, std::ostream& out, std::ostream& err) {
  std::optional<OutputFile> report = OpenReportFile(options.table.report, {options.table.file});
  HostTable table = ReadTable(options.table, TableLayout::ColumnValues, err);
  RequireRows(table, 2, "describe");
  const std::vector<ColumnStatistics> stats = DescribeColumns(table);
  RequireComputable(table, stats);
  std::vector<ColumnStatistics> response;
  if (table.response) {
    std::vector<double> values;
    for (double v : table.response->values) {
      if (!std::isnan(v)) values.push_back(v);
    }
    response.push_back(DescribeValues(table.response->name, table.response->headerColumn, values));
    RequireComputable(table, response);
  }
  std::size_t unlabelled = 0;
  const std::vector<ClassCount> classes =
      table.classes ? CountClasses(*table.classes, unlabelled) : std::vector<ClassCount>();

  if (options.table.json || report) {
    nlohmann::ordered_json columns = nlohmann::ordered_json::array();
    for (const ColumnStatistics& s : stats) columns.push_back(StatisticsJson(s));
    nlohmann::ordered_json j;
    j["command"] = "describe";
    j["data"] = DataSectionJson(table);
    j["statistics"] = columns;
    if (table.response) j["response"] = StatisticsJson(response.front());
    if (table.classes) {
      nlohmann::ordered_json counts = nlohmann::ordered_json::array();
      for (const ClassCount& c : classes) counts.push_back({{"label", c.label}, {"n", c.n}});
      j["classes"] = {{"name", table.classes->name},
                      {"n", table.classes->cells.size() - unlabelled},
                      {"unlabelled", unlabelled},
                      {"classes", counts}};
    }
    if (report) WriteReport(*report, DescribeReport(j, table, options.table));
    if (options.table.json) {
      out << JsonText(j) << '\n';
      return;
    }
  }

  out << DataSectionText(table) << '\n'
      << "Univariate statistics, each column over the values it has (n):\n"
      << kDefinitions << StatisticsText(stats);
  if (table.response) {
    out << fmt::format("\nResponse column \"{}\", over the values it has:\n", table.response->name)
        << StatisticsText(response);
  }
  if (table.classes) {
    const std::size_t labelled = table.classes->cells.size() - unlabelled;
    out << fmt::format("\nClasses of column \"{}\": {} {}, {} {} labelled, {} without a class\n",
                       table.classes->name, classes.size(),
                       classes.size() == 1 ? "class" : "classes", labelled,
                       labelled == 1 ? "row" : "rows", unlabelled);
    TextTable t({"class", "n"});
    for (const ClassCount& c : classes) t.AddRow({c.label, std::to_string(c.n)});
    out << t.Render();
  }
}

}  // namespace sarstat_cli
