#include "extraction.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "engine/common/matrix_view.hpp"

#include "input_error.hpp"

namespace sarstat_cli {

using sarstat::engine::MatrixView;

namespace {

std::size_t FindColumn(const CsvTable& table, const std::string& name, const char* option) {
  auto it = std::find(table.header.begin(), table.header.end(), name);
  if (it == table.header.end()) {
    throw InputError(
        Located(table.file, table.headerLine,
                fmt::format("{} names \"{}\", which is not a column of the header", option, name)));
  }
  return static_cast<std::size_t>(it - table.header.begin());
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

}  // namespace

ColumnSelection ResolveColumns(const CsvTable& table, const ColumnRequest& request) {
  ColumnSelection selection;
  selection.id = request.idColumn.empty() ? 0 : FindColumn(table, request.idColumn, "--id");

  std::set<std::size_t> excluded;
  for (const std::string& name : request.exclude) {
    excluded.insert(FindColumn(table, name, "--exclude"));
  }

  if (request.columns.empty()) {
    for (std::size_t c = 0; c < table.header.size(); ++c) {
      if (c != selection.id && !excluded.count(c)) selection.columns.push_back(c);
    }
  } else {
    std::set<std::size_t> listed;
    for (const std::string& name : request.columns) {
      std::size_t c = FindColumn(table, name, "--columns");
      if (c == selection.id) {
        throw InputError(
            Located(table.file, table.headerLine,
                    fmt::format("--columns names \"{}\", which is the identifier column", name)));
      }
      if (!listed.insert(c).second) {
        throw InputError(Located(table.file, 0, fmt::format("--columns names \"{}\" twice", name)));
      }
      if (!excluded.count(c)) selection.columns.push_back(c);
    }
  }

  if (selection.columns.empty()) {
    throw InputError(Located(table.file, 0,
                             fmt::format("no data column is left besides the identifier {}",
                                         ColumnLabel(selection.id, table.header[selection.id]))));
  }
  return selection;
}

CellKind ParseCell(std::string_view text, double& value) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty() || EqualsIgnoringCase(text, "NA") || EqualsIgnoringCase(text, "NaN")) {
    return CellKind::Missing;
  }
  // One optional sign, then a digit or a point. from_chars takes '-' but not
  // '+', and would also read "inf" and "nan(...)", which are not numbers here.
  std::string_view digits = text;
  std::size_t signs = 0;
  if (digits.front() == '+') {
    digits.remove_prefix(1);
  } else if (digits.front() == '-') {
    signs = 1;
  }
  if (digits.size() <= signs) return CellKind::Invalid;
  const char first = digits[signs];
  if (!(std::isdigit(static_cast<unsigned char>(first)) || first == '.')) return CellKind::Invalid;
  double parsed = 0.0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
  const bool whole = end == digits.data() + digits.size();
  if (error == std::errc::result_out_of_range && whole) return CellKind::OutOfRange;
  if (error != std::errc() || !whole || !std::isfinite(parsed)) {
    return CellKind::Invalid;
  }
  value = parsed;
  return CellKind::Number;
}

Extraction ExtractColumns(const CsvTable& table, const ColumnSelection& selection,
                          const std::set<std::string>* rows) {
  Extraction out;
  for (std::size_t c : selection.columns) out.columnNames.push_back(table.header[c]);

  const std::size_t nColumns = selection.columns.size();
  std::vector<double> rowMajor;
  rowMajor.reserve(table.rows.size() * nColumns);
  std::vector<double> row(nColumns);
  for (const CsvRecord& record : table.rows) {
    if (rows && !rows->count(record.fields[selection.id])) continue;
    EliminatedRow missing;
    for (std::size_t k = 0; k < nColumns; ++k) {
      const std::size_t c = selection.columns[k];
      switch (ParseCell(record.fields[c], row[k])) {
        case CellKind::Number: break;
        case CellKind::Missing: missing.missingColumns.push_back(table.header[c]); break;
        case CellKind::Invalid:
          throw InputError(Located(table.file, record.line,
                                   fmt::format("{}: \"{}\" is not a number",
                                               ColumnLabel(c, table.header[c]), record.fields[c])));
        case CellKind::OutOfRange:
          throw InputError(
              Located(table.file, record.line,
                      fmt::format("{}: \"{}\" is a number too large or too small to hold in double "
                                  "precision",
                                  ColumnLabel(c, table.header[c]), record.fields[c])));
      }
    }
    if (!missing.missingColumns.empty()) {
      missing.name = record.fields[selection.id];
      missing.line = record.line;
      out.missingCells += static_cast<long>(missing.missingColumns.size());
      out.eliminated.push_back(std::move(missing));
      continue;
    }
    out.rowNames.push_back(record.fields[selection.id]);
    out.rowLines.push_back(record.line);
    rowMajor.insert(rowMajor.end(), row.begin(), row.end());
  }

  const std::size_t nRows = out.rowNames.size();
  out.values.resize(nRows * nColumns);
  // Column r of byRow is row r of the table.
  const MatrixView<const double> byRow(rowMajor.data(), static_cast<std::int32_t>(nColumns));
  const MatrixView<double> values(out.values.data(), static_cast<std::int32_t>(nRows));
  for (std::int32_t r = 1; r <= static_cast<std::int32_t>(nRows); ++r) {
    for (std::int32_t k = 1; k <= static_cast<std::int32_t>(nColumns); ++k)
      values(r, k) = byRow(k, r);
  }
  return out;
}

}  // namespace sarstat_cli
