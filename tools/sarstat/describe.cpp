// describe: univariate statistics of every column used.
#include <fmt/format.h>

#include "commands.hpp"
#include "host_table.hpp"
#include "text_table.hpp"

namespace sarstat_cli {

namespace {

struct ColumnStatistics {
  std::string name;
  double range = 0, maximum = 0, minimum = 0, mean = 0, sd = 0, variance = 0, mad = 0, skewness = 0,
         kurtosis = 0;
};

std::vector<ColumnStatistics> Describe(const HostTable& table) {
  std::vector<ColumnStatistics> out;
  const std::int32_t rows = table.data.RowCount();
  std::vector<double> values;
  for (std::int32_t c = 0; c < table.data.ColumnCount(); ++c) {
    table.data.GetColumnData(c, &values);
    ColumnStatistics s;
    s.name = table.data.GetColumnHeading(c);
    StatsCalcUtils::UnivariateStatistics(values, rows, s.range, s.maximum, s.minimum, s.mean, s.sd,
                                         s.variance, s.mad, s.skewness, s.kurtosis);
    out.push_back(s);
  }
  return out;
}

}  // namespace

void RunDescribe(const DescribeOptions& options, std::ostream& out) {
  HostTable table = LoadHostTable(options.table.file, options.table.columns);
  RequireRows(table, 2, "describe");
  RequireComputable(table);
  const std::vector<ColumnStatistics> stats = Describe(table);
  const std::int32_t rows = table.data.RowCount();

  if (options.table.json) {
    nlohmann::ordered_json columns = nlohmann::ordered_json::array();
    for (const ColumnStatistics& s : stats) {
      columns.push_back({{"name", s.name},
                         {"n", rows},
                         {"mean", s.mean},
                         {"sd", s.sd},
                         {"minimum", s.minimum},
                         {"maximum", s.maximum},
                         {"range", s.range},
                         {"variance_n", s.variance},
                         {"mean_absolute_deviation", s.mad},
                         {"skewness", s.skewness},
                         {"excess_kurtosis", s.kurtosis}});
    }
    nlohmann::ordered_json j;
    j["command"] = "describe";
    j["data"] = DataSectionJson(table);
    j["statistics"] = columns;
    out << j.dump(2) << '\n';
    return;
  }

  TextTable t({"column", "n", "mean", "sd", "min", "max", "mean abs dev", "skewness", "kurtosis"});
  for (const ColumnStatistics& s : stats) {
    t.AddRow({s.name, std::to_string(rows), Number(s.mean), Number(s.sd), Number(s.minimum),
              Number(s.maximum), Number(s.mad), Number(s.skewness), Number(s.kurtosis)});
  }
  out << DataSectionText(table) << '\n'
      << "Univariate statistics (sd with divisor n - 1; kurtosis is excess kurtosis):\n"
      << t.Render();
}

}  // namespace sarstat_cli
