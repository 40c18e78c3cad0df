// The host's side of a computation: the user's choice of columns described
// with StatsDataInput, the extraction recorded with StatsDataFactoryResults,
// and the numbers handed to the library in a CompleteDataArray.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sarstat/sarstat.hpp>

#include "extraction.hpp"

namespace sarstat_cli {

struct HostTable {
  StatsDataInput input;             // what was asked for
  StatsDataFactoryResults results;  // what the extraction produced
  CompleteDataArray data;           // rows kept × columns used, with row names
  std::string file;
  std::string idColumn;
  std::vector<std::size_t> headerColumns;      // header index (0-based) of each column used
  std::vector<EliminatedRow> eliminated;       // why each eliminated row was dropped
  TextEncoding encoding = TextEncoding::Utf8;  // what the file's bytes were read as
};

// Reads the CSV file and extracts the requested columns. Throws InputError for
// every fault of the file or the request.
HostTable LoadHostTable(const std::string& path, const ColumnRequest& request);

// Builds the host table from a table already parsed: the request becomes a
// StatsDataInput naming every row of the file, which ExtractHostTable serves.
HostTable MakeHostTable(const CsvTable& table, const ColumnRequest& request);

// The host's data extraction: takes the columns and rows that `input` names
// from the table (the compounds named by header column `idColumn`), records
// requested, extracted, missing and eliminated rows and columns, and fills
// the data array with the rows kept.
HostTable ExtractHostTable(const CsvTable& table, std::size_t idColumn, StatsDataInput input);

// Refuses a table with fewer than `minimum` rows left for `command`.
void RequireRows(const HostTable& table, std::int64_t minimum, const std::string& command);

// The library's univariate statistics of one column.
struct ColumnStatistics {
  std::string name;  // the column's heading
  double range = 0, maximum = 0, minimum = 0, mean = 0, sd = 0, variance = 0, mad = 0, skewness = 0,
         kurtosis = 0;
};

// The statistics of every column of the data array, in column order.
std::vector<ColumnStatistics> DescribeColumns(const HostTable& table);

// Refuses a column whose statistics cannot be computed in double precision:
// values so large that a sum of squares or fourth powers overflows, or values
// so close together that their standard deviation underflows to 0. The first
// form takes the statistics DescribeColumns gave for the table.
void RequireComputable(const HostTable& table, const std::vector<ColumnStatistics>& stats);
void RequireComputable(const HostTable& table);

// Refuses a column whose values are all equal over the rows used.
void RequireVariance(const HostTable& table);

// The report's account of the data: what was requested, extracted, missing
// and eliminated, for rows and columns, and the encoding the file was read in
// (the text says it only when that was not UTF-8; the JSON always does).
std::string DataSectionText(const HostTable& table);
nlohmann::ordered_json DataSectionJson(const HostTable& table);

}  // namespace sarstat_cli
