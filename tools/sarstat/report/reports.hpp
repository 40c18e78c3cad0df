// The report page of each command, built from what the command itself
// reports: its JSON results (the object --json prints) and, for one row per
// compound, the text of the CSV file that its --scores, --predictions or
// --distances option writes. The page therefore shows the same numbers as
// the text and JSON reports and those files.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host_table.hpp"
#include "report_page.hpp"

namespace sarstat_cli {

// describe: the statistics tables, a histogram of each column's values (from
// the table read for describe, each column over the values it has) and the
// correlation matrix of the columns over the rows that have a value in every
// one (read again from `options` in that layout; left out, with a note, when
// no such rows remain).
ReportPage DescribeReport(const nlohmann::ordered_json& results, const HostTable& table,
                          const TableOptions& options);

// pca: scree plot, scores of components 1-2 and 1-3 from `scoresCsv` (the
// --scores file), coloured by the classes or else the response, loadings of
// the same components, and with `projectionCsv` (the --project-csv file;
// empty: none) the new compounds on the same axes and their distances to the
// model.
ReportPage PcaReport(const nlohmann::ordered_json& results, const std::string& scoresCsv,
                     const std::string& projectionCsv);

// neighbors: the distribution of each compound's nearest-neighbour distance,
// and with queries each query's neighbours.
ReportPage NeighborsReport(const nlohmann::ordered_json& results);

// mlr: observed against fitted and cross-validated values and residuals
// against fitted, from `predictionsCsv` (the --predictions file), the
// coefficients with error bars, and the selection history.
ReportPage MlrReport(const nlohmann::ordered_json& results, const std::string& predictionsCsv);

// pls: R² and Q² against the number of components, observed against
// cross-validated (or, without them, fitted) values from `predictionsCsv`,
// and the coefficients with their jackknife error bars.
ReportPage PlsReport(const nlohmann::ordered_json& results, const std::string& predictionsCsv);

// da: the classification tables as heat maps, the compounds of `table` on
// the first two discriminant functions coloured by class, and their distances
// to the class means from `distancesCsv` (the --distances file).
ReportPage DaReport(const nlohmann::ordered_json& results, const HostTable& table,
                    const std::string& distancesCsv);

namespace report_detail {

// One value of a CSV file written by the program: the number, or null for an
// empty field or text that is no number.
nlohmann::ordered_json CsvNumber(const std::string& field);

// A column of a CSV file written by the program: its heading, the key it
// gets in the plot data, and whether it holds numbers.
struct CsvColumn {
  std::string heading, key;
  bool numeric = true;
};

// The rows of such a file: "name" from the first column, then each field
// found in the header under its key (a number or null where `numeric`, else
// the text); a field whose heading is absent is left out.
nlohmann::ordered_json CsvRows(const std::string& text, const std::vector<CsvColumn>& fields);

// A component's title: "PC1 (42.1 %)".
std::string Percent(double fraction);

}  // namespace report_detail

}  // namespace sarstat_cli
