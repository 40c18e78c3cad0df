// Turning a parsed CSV table into the numbers of a computation: which column
// names the compounds, which columns are used, which cells are numbers and
// which are missing, which columns are dropped as constant or duplicate, and
// which rows are dropped for missing values. Nothing here depends on the
// library; host_table.hpp hands the outcome over to it.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "csv_table.hpp"

namespace sarstat_cli {

// The texts that stand for a missing value in a cell.
class MissingTokens {
 public:
  // The defaults: an empty cell and every token of kDefaultMissingTokens.
  MissingTokens();
  // Adds a token (surrounding spaces and tabs trimmed). An empty token adds
  // nothing: an empty cell is always missing.
  void Add(std::string_view token);
  // Whether the cell, trimmed of spaces and tabs, is empty or one of the
  // tokens, in any ASCII letter case.
  bool Matches(std::string_view cell) const;

 private:
  std::vector<std::string> tokens_;
};

// The tokens read as missing without --na, as the help lists them.
inline constexpr const char* kDefaultMissingTokens[] = {"NA",   "NaN", "#N/A", "N/A",
                                                        "NULL", "?",   "-"};

// The user's choice of columns. idColumn: empty for the first column, "none"
// to number the rows instead, else a column (see FindColumn). `columns` and
// `exclude` hold the values of their options as given, one entry per use of
// the option (see ResolveColumns); empty `columns` means every column except
// the identifier, the response and the classes. `response` and `classes`
// name the columns kept apart from the descriptors (empty: none).
struct ColumnRequest {
  std::string idColumn;
  std::vector<std::string> columns;
  std::vector<std::string> exclude;
  std::string response{};  // (initialised, so that a request may be written {id, columns, exclude})
  std::string classes{};
};

// The idColumn that numbers the rows instead of naming them from a column.
inline constexpr std::string_view kNumberedRows = "none";

// Column indices (0-based, into the header) resolved from a request.
struct ColumnSelection {
  std::optional<std::size_t> id;  // none: the rows are numbered 1, 2, ...
  std::vector<std::size_t> columns;
  bool idByDefault = false;  // the first column names the rows for want of --id
  std::optional<std::size_t> response{};
  std::optional<std::size_t> classes{};
};

// The column that an option naming one column means: the column with exactly
// that name, else, for a whole number N from 1, column N. Throws InputError
// naming the option otherwise.
std::size_t FindColumn(const CsvTable& table, const std::string& value, const char* option);

// Resolves the request against the table's header. Each value of --columns
// and --exclude is one column when the whole value is a column's name;
// otherwise it is a comma-separated list whose items are names, names in
// double quotes (which may hold commas; "" is a quote), column numbers N or
// ranges N-M (1-based, as messages number them; a name always wins over a
// number). Throws InputError for an item that is no column (naming the
// option, and the quoting that a name with a comma needs when the item is
// part of one), for a column taken by two roles (identifier, response,
// classes) or listed among the data columns while it has a role, for a
// column listed twice and for a selection that leaves no column.
ColumnSelection ResolveColumns(const CsvTable& table, const ColumnRequest& request);

// The name of each row: the identifier column's cell, or the row's number
// (1 for the first row after the header) when the rows are numbered.
std::vector<std::string> RowNames(const CsvTable& table, const ColumnSelection& selection);

enum class CellKind { Number, Missing, Invalid, OutOfRange };

// Reads one cell. A cell that `missing` matches is Missing; anything else must
// be a finite decimal number, optionally signed, with surrounding spaces
// allowed; a number written correctly but beyond the range of a double
// (1e400, 1e-400) is OutOfRange. `value` is set only for a number.
CellKind ParseCell(std::string_view text, double& value,
                   const MissingTokens& missing = MissingTokens());

// Every cell of some columns over some rows, parsed: the numbers a
// computation may use before anything is dropped.
struct CellGrid {
  std::vector<std::size_t> headerColumns;  // header index of each column
  std::vector<std::size_t> rows;           // index into table.rows of each row
  std::vector<std::vector<double>> cells;  // per column, one per row; NaN where missing
};

// Reads the columns over the rows (indices into table.rows). Throws
// InputError naming file, line and column for a cell that is neither a number
// nor missing.
CellGrid ReadCells(const CsvTable& table, const std::vector<std::size_t>& columns,
                   const std::vector<std::size_t>& rows, const MissingTokens& missing);

// Which columns the user asked to leave out for what their values are.
struct ColumnRules {
  bool dropConstant = false;  // every value present is the same one, or none is present
  // Above 0: drop a column whose most frequent value makes up at least this
  // fraction of the values present (a constant column makes up 1).
  double nearConstant = 0.0;
  bool dropDuplicates = false;  // the same as an earlier column kept, cell for cell

  bool Any() const { return dropConstant || nearConstant > 0.0 || dropDuplicates; }
};

struct DroppedColumn {
  enum class Reason {
    Empty,               // no value present
    Constant,            // one value throughout
    NearConstant,        // one value in at least the fraction asked for
    Duplicate,           // equal to column duplicateOf in every row
    ConstantInRowsUsed,  // one value in the rows left once rows with missing values went
  };
  std::size_t headerColumn = 0;
  std::string name;
  Reason reason = Reason::Constant;
  double value = 0.0;           // the value of a (near-)constant column
  double fraction = 1.0;        // the share of the values that are `value`
  std::size_t duplicateOf = 0;  // header index of the column it repeats
  std::string duplicateOfName;
};

// The reason as a short word for JSON: "empty", "constant", "near-constant",
// "duplicate", "constant-in-rows-used".
const char* ReasonName(DroppedColumn::Reason reason);

// Applies the rules to each column's values present in the grid, in column
// order: an empty or constant column goes with dropConstant or nearConstant,
// a near-constant one with nearConstant, and a column equal in every row
// (missing in the same rows, the same number elsewhere) to an earlier column
// still kept with dropDuplicates. Removes the dropped columns from the grid
// and returns them.
std::vector<DroppedColumn> DropColumns(const CsvTable& table, CellGrid& grid,
                                       const ColumnRules& rules);

struct EliminatedRow {
  std::string name;
  long line = 0;
  std::vector<std::string> missingColumns;  // names of its missing cells
};

struct Extraction {
  std::vector<std::string> columnNames;    // the selected columns, in order
  std::vector<std::size_t> headerColumns;  // header index of each
  std::vector<std::string> rowNames;       // names of the rows kept
  std::vector<std::size_t> rows;           // index into table.rows of each row kept
  std::vector<long> rowLines;              // file line of each kept row
  std::vector<double> values;              // kept rows × columns, column-major
  std::vector<EliminatedRow> eliminated;
  long missingCells = 0;  // over every eliminated row

  std::size_t RowCount() const { return rowNames.size(); }
  std::size_t ColumnCount() const { return columnNames.size(); }
  double At(std::size_t row, std::size_t column) const {
    return values[column * rowNames.size() + row];
  }
};

// Keeps the rows of the grid that have a number in every column; a row with
// a missing cell is left out and recorded in `eliminated`. `names` holds the
// name of every row of the table (RowNames).
Extraction CompleteRows(const CsvTable& table, const CellGrid& grid,
                        const std::vector<std::string>& names);

// Removes from the extraction the columns whose values are all equal over
// the rows it kept, and returns them (reason ConstantInRowsUsed).
std::vector<DroppedColumn> DropConstantColumns(Extraction& x);

// Reads the selected columns of every row, or only of the rows whose name is
// in `rows` when it is given, and keeps the complete rows (CompleteRows).
Extraction ExtractColumns(const CsvTable& table, const ColumnSelection& selection,
                          const std::set<std::string>* rows = nullptr,
                          const MissingTokens& missing = MissingTokens());

}  // namespace sarstat_cli
