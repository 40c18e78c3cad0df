// Turning a parsed CSV table into the numbers of a computation: which column
// names the compounds, which columns are used, which cells are numbers and
// which are missing, and which rows are dropped for missing values. Nothing
// here depends on the library; host_table.hpp hands the outcome over to it.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "csv_table.hpp"

namespace sarstat_cli {

// The user's choice of columns, by name. An empty idColumn means the first
// column; empty `columns` means every column except the identifier.
struct ColumnRequest {
  std::string idColumn;
  std::vector<std::string> columns;
  std::vector<std::string> exclude;
};

// Column indices (0-based, into the header) resolved from a request.
struct ColumnSelection {
  std::size_t id = 0;
  std::vector<std::size_t> columns;
};

// Resolves the request against the table's header. Throws InputError for a
// name that is not in the header (naming the option), for the identifier
// column listed among the data columns, for a name listed twice and for a
// selection that leaves no column.
ColumnSelection ResolveColumns(const CsvTable& table, const ColumnRequest& request);

enum class CellKind { Number, Missing, Invalid, OutOfRange };

// Reads one cell. Empty cells and NA / NaN (any letter case) are missing;
// anything else must be a finite decimal number, optionally signed, with
// surrounding spaces allowed; a number written correctly but beyond the range
// of a double (1e400, 1e-400) is OutOfRange. `value` is set only for a number.
CellKind ParseCell(std::string_view text, double& value);

struct EliminatedRow {
  std::string name;
  long line = 0;
  std::vector<std::string> missingColumns;  // names of its missing cells
};

struct Extraction {
  std::vector<std::string> columnNames;  // the selected columns, in order
  std::vector<std::string> rowNames;     // names of the rows kept
  std::vector<long> rowLines;            // file line of each kept row
  std::vector<double> values;            // kept rows × columns, column-major
  std::vector<EliminatedRow> eliminated;
  long missingCells = 0;  // over every eliminated row

  std::size_t RowCount() const { return rowNames.size(); }
  std::size_t ColumnCount() const { return columnNames.size(); }
  double At(std::size_t row, std::size_t column) const {
    return values[column * rowNames.size() + row];
  }
};

// Reads the selected columns of every row, or only of the rows whose name is
// in `rows` when it is given. A row with a missing cell in any selected column
// is left out and recorded in `eliminated`. Throws InputError naming file,
// line and column for a cell that is neither a number nor missing.
Extraction ExtractColumns(const CsvTable& table, const ColumnSelection& selection,
                          const std::set<std::string>* rows = nullptr);

}  // namespace sarstat_cli
