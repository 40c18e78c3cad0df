// The host's side of a computation: the user's choice of columns described
// with StatsDataInput, the extraction recorded with StatsDataFactoryResults,
// and the numbers handed to the library in a CompleteDataArray (rows with a
// missing value dropped) or an IncompleteDataArray (each column with the
// values it has). Every command reads its table through ReadTable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <sarstat/sarstat.hpp>

#include "extraction.hpp"
#include "text_encoding.hpp"

namespace sarstat_cli {

// How the numbers are laid out for the library. CompleteRows: the rows that
// have a value in every column used, in a CompleteDataArray (what the
// analyses need). ColumnValues: every column with all the values it has, in
// an IncompleteDataArray (what describe needs: each column's own n).
enum class TableLayout { CompleteRows, ColumnValues };

// The layouts as the host's array types of StatsDataInput.
inline constexpr StatsDataInput::DataArrayType kCompleteRowsArray{0};
inline constexpr StatsDataInput::DataArrayType kColumnValuesArray{1};

// How the cells are read: what stands for a missing value and which columns
// are left out for their values. With needResponses (a model of the
// responses, in the CompleteRows layout), a row without a value in every
// response column is eliminated as one without a value in every descriptor
// is; the response columns are never dropped.
struct ReadingRules {
  MissingTokens missing;
  ColumnRules drop;
  bool needResponses = false;
};

// The options that every command takes for reading its table.
struct TableOptions {
  std::string file;
  ColumnRequest columns;
  std::vector<std::string> naTokens;  // --na: read as missing besides the defaults
  ColumnRules drop;
  bool json = false;
  std::string report;  // --report: the HTML report's path; empty: none

  ReadingRules Rules() const;
};

// A column kept apart from the descriptors (--response, --classes): one cell
// for each row of HostTable::rowNames.
struct LabelColumn {
  std::string name;
  std::size_t headerColumn = 0;
  std::vector<std::string> cells;  // as read, trimmed; empty where missing
  std::vector<double> values;      // --response only: the number, NaN where missing
};

struct HostTable {
  explicit HostTable(StatsDataInput asked) : input(std::move(asked)) {}

  StatsDataInput input;             // what was asked for
  StatsDataFactoryResults results;  // what the extraction produced
  TableLayout layout = TableLayout::CompleteRows;
  CompleteDataArray data{0, 0};         // CompleteRows: rows kept × columns used, row names
  IncompleteDataArray columnValues{0};  // ColumnValues: the values each column has
  std::string file;
  std::string idColumn;       // the identifier column's name; "row" when the rows are numbered
  bool numberedRows = false;  // --id none
  std::vector<std::size_t> headerColumns;  // header index (0-based) of each column used
  std::vector<std::string> rowNames;       // the rows: kept (CompleteRows) or all extracted
  std::vector<EliminatedRow> eliminated;   // why each eliminated row was dropped
  std::vector<DroppedColumn> dropped;      // columns left out for their values
  std::optional<LabelColumn> response;
  std::optional<LabelColumn> classes;
  std::vector<LabelColumn> moreResponses;      // the responses after the first (pls)
  std::vector<std::string> warnings;           // about the compound names: empty or repeated ones
  TextEncoding encoding = TextEncoding::Utf8;  // what the file's bytes were read as
};

// Reads the table as every command does: the options' columns and rules in
// the layout given. Its warnings are written to `err` (WriteWarnings).
// Throws InputError for every fault of the file or the request.
HostTable ReadTable(const TableOptions& options, TableLayout layout, std::ostream& err);

// Writes each of the table's warnings to `err` as one line
// "sarstat: warning: ...".
void WriteWarnings(const HostTable& table, std::ostream& err);

// Reads the CSV file and extracts the requested columns.
HostTable LoadHostTable(const std::string& path, const ColumnRequest& request,
                        const ReadingRules& rules = {},
                        TableLayout layout = TableLayout::CompleteRows);

// Builds the host table from a table already parsed: the request becomes a
// StatsDataInput naming every row of the file, with the layout as its array
// type, which ExtractHostTable serves.
HostTable MakeHostTable(const CsvTable& table, const ColumnRequest& request,
                        const ReadingRules& rules = {},
                        TableLayout layout = TableLayout::CompleteRows);

// The host's data extraction: takes the columns and rows that `input` names
// from the table (its array type choosing the layout; the rows named as
// RowNames names them), with the identifier, response and classes columns
// of `roles` (whose own list of columns is not used). Records requested,
// extracted, missing and eliminated rows and columns, drops the columns that
// `rules` leave out (and, in the CompleteRows layout with dropConstant or
// nearConstant, those constant over the rows kept), warns of empty and
// repeated compound names, and fills the data array. Throws InputError when
// no column is left.
HostTable ExtractHostTable(const CsvTable& table, const ColumnSelection& roles,
                           StatsDataInput input, const ReadingRules& rules = {});

// Refuses a table with fewer than `minimum` rows left for `command`.
void RequireRows(const HostTable& table, std::int64_t minimum, const std::string& command);

// The library's univariate statistics of one column's values (n of them).
// With n = 0 every statistic is NaN; the library's conventions otherwise
// (sd 0 for n = 1; skewness and kurtosis 0 for sd 0).
struct ColumnStatistics {
  std::string name;  // the column's heading
  std::size_t headerColumn = 0;
  std::int32_t n = 0;
  double range = 0, maximum = 0, minimum = 0, mean = 0, sd = 0, variance = 0, mad = 0, skewness = 0,
         kurtosis = 0;
};

ColumnStatistics DescribeValues(const std::string& name, std::size_t headerColumn,
                                const std::vector<double>& values);

// The statistics of every column of the table (its data array, or each
// column's own values in the ColumnValues layout), in column order.
std::vector<ColumnStatistics> DescribeColumns(const HostTable& table);

// Refuses, naming every one of them, the columns whose statistics cannot be
// computed in double precision: values so large that a sum of squares or
// fourth powers overflows, or values so close together that their standard
// deviation underflows to 0. The first form takes the statistics
// DescribeColumns gave for the table.
void RequireComputable(const HostTable& table, const std::vector<ColumnStatistics>& stats);
void RequireComputable(const HostTable& table);

// Refuses, naming every one of them, the columns whose values are all equal
// over the rows used.
void RequireVariance(const HostTable& table);

// The report's account of the data: what was requested, extracted, missing
// and eliminated, for rows and columns, with the reason each column was
// dropped, and the encoding the file was read in (the text says it only when
// that was not UTF-8; the JSON always does). The JSON also holds the warnings.
std::string DataSectionText(const HostTable& table);
nlohmann::ordered_json DataSectionJson(const HostTable& table);

// The --response and --classes columns for the outputs that carry them, in
// that order (nothing when neither was given; every response, when there are
// several): their names, and their cells for row `row` of table.rowNames.
std::vector<std::string> LabelHeadings(const HostTable& table);
std::vector<std::string> LabelCells(const HostTable& table, std::size_t row);
// The same under the headings of `like` (LabelHeadings(like)): a table of new
// compounds may lack the response or classes column of the table analysed,
// and its cells there are empty.
std::vector<std::string> LabelCells(const HostTable& table, std::size_t row, const HostTable& like);
// Adds "response" (a number, or null where missing; the first response when
// there are several) and "class" (the label, or null) for row `row` to a JSON
// object, each only when its column was given.
void AddLabelsJson(const HostTable& table, std::size_t row, nlohmann::ordered_json& entry);

}  // namespace sarstat_cli
