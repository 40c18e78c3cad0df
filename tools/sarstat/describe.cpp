// describe: univariate statistics of every column used.
#include <fmt/format.h>

#include "commands.hpp"
#include "host_table.hpp"
#include "output.hpp"
#include "text_table.hpp"

namespace sarstat_cli {

void RunDescribe(const DescribeOptions& options, std::ostream& out) {
  HostTable table = LoadHostTable(options.table.file, options.table.columns);
  RequireRows(table, 2, "describe");
  const std::vector<ColumnStatistics> stats = DescribeColumns(table);
  RequireComputable(table, stats);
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
    out << JsonText(j) << '\n';
    return;
  }

  TextTable t({"column", "n", "mean", "sd", "min", "max", "mean abs dev", "skewness", "kurtosis"});
  for (const ColumnStatistics& s : stats) {
    t.AddRow({s.name, std::to_string(rows), s.mean, s.sd, s.minimum, s.maximum, s.mad, s.skewness,
              s.kurtosis});
  }
  out << DataSectionText(table) << '\n'
      << "Univariate statistics (sd with divisor n - 1; kurtosis is excess kurtosis):\n"
      << t.Render();
}

}  // namespace sarstat_cli
