#include "extraction.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>

#include <fmt/format.h>

#include "engine/common/matrix_view.hpp"

#include "input_error.hpp"

namespace sarstat_cli {

using sarstat::engine::ColumnSpan;
using sarstat::engine::MatrixView;

namespace {

std::string_view TrimmedView(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// A whole number from 1 written in digits only, or nothing.
std::optional<std::size_t> ColumnNumber(std::string_view text) {
  std::size_t n = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, n);
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front())) ||
      error != std::errc() || stop != end || n == 0) {
    return std::nullopt;
  }
  return n;
}

std::optional<std::size_t> FindName(const CsvTable& table, std::string_view name) {
  auto it = std::find(table.header.begin(), table.header.end(), name);
  if (it == table.header.end()) return std::nullopt;
  return static_cast<std::size_t>(it - table.header.begin());
}

[[noreturn]] void NotAColumn(const CsvTable& table, const char* option, std::string_view item,
                             const std::string& more = "") {
  throw InputError(Located(
      table.file, table.headerLine,
      fmt::format("{} names \"{}\", which is not a column of the header{}", option, item, more)));
}

std::size_t NumberedColumn(const CsvTable& table, const char* option, std::size_t n) {
  if (n > table.header.size()) {
    throw InputError(Located(table.file, table.headerLine,
                             fmt::format("{} names column {}, but the header has {} columns",
                                         option, n, table.header.size())));
  }
  return n - 1;
}

// One item of a column list, as written: quoted items are names only.
struct ListItem {
  std::string text;
  bool quoted = false;
};

std::vector<ListItem> SplitList(const CsvTable& table, const char* option,
                                const std::string& value) {
  std::vector<ListItem> items;
  std::size_t pos = 0;
  for (;;) {
    ListItem item;
    while (pos < value.size() && (value[pos] == ' ' || value[pos] == '\t')) ++pos;
    if (pos < value.size() && value[pos] == '"') {
      item.quoted = true;
      ++pos;
      for (;;) {
        if (pos >= value.size()) {
          throw InputError(Located(
              table.file, 0, fmt::format("{} {}: a quoted name is never closed", option, value)));
        }
        const char c = value[pos++];
        if (c == '"') {
          if (pos < value.size() && value[pos] == '"') {
            item.text.push_back('"');
            ++pos;
            continue;
          }
          break;
        }
        item.text.push_back(c);
      }
      while (pos < value.size() && (value[pos] == ' ' || value[pos] == '\t')) ++pos;
      if (pos < value.size() && value[pos] != ',') {
        throw InputError(
            Located(table.file, 0,
                    fmt::format("{} {}: unexpected text after a closing quote", option, value)));
      }
    } else {
      const std::size_t comma = std::min(value.find(',', pos), value.size());
      item.text = std::string(TrimmedView(std::string_view(value).substr(pos, comma - pos)));
      pos = comma;
    }
    items.push_back(std::move(item));
    if (pos >= value.size()) break;
    ++pos;  // the comma
  }
  return items;
}

// When an unquoted item is no column but joined with its unquoted neighbours
// it spells a column's name, say how to name that column.
std::string CommaHint(const CsvTable& table, const char* option, const std::vector<ListItem>& items,
                      std::size_t at) {
  for (std::size_t first = 0; first <= at; ++first) {
    for (std::size_t last = std::max(first, at); last < items.size(); ++last) {
      if (first == last) continue;
      std::string joined;
      bool plain = true;
      for (std::size_t k = first; k <= last; ++k) {
        plain = plain && !items[k].quoted;
        joined += (k == first ? "" : ",") + items[k].text;
      }
      if (!plain) continue;
      if (auto c = FindName(table, joined)) {
        return fmt::format(
            "; to name {}, which holds a comma, give it as an {} of its own or in double quotes "
            "within the list ('\"{}\"' in a shell)",
            ColumnLabel(*c, joined), option, joined);
      }
    }
  }
  return "";
}

// The columns that one value of --columns or --exclude names, in order.
std::vector<std::size_t> ListedColumns(const CsvTable& table, const char* option,
                                       const std::string& value) {
  if (auto whole = FindName(table, value)) return {*whole};
  const std::vector<ListItem> items = SplitList(table, option, value);
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ListItem& item = items[i];
    if (auto c = FindName(table, item.text)) {
      out.push_back(*c);
      continue;
    }
    if (!item.quoted) {
      if (auto n = ColumnNumber(item.text)) {
        out.push_back(NumberedColumn(table, option, *n));
        continue;
      }
      const std::size_t dash = item.text.find('-');
      if (dash != std::string::npos) {
        auto from = ColumnNumber(std::string_view(item.text).substr(0, dash));
        auto to = ColumnNumber(std::string_view(item.text).substr(dash + 1));
        if (from && to) {
          if (*from > *to) {
            throw InputError(Located(
                table.file, 0,
                fmt::format("{} names the range {}, which runs backwards", option, item.text)));
          }
          NumberedColumn(table, option, *to);
          for (std::size_t n = *from; n <= *to; ++n) out.push_back(n - 1);
          continue;
        }
      }
    }
    NotAColumn(table, option, item.text, CommaHint(table, option, items, i));
  }
  return out;
}

std::optional<std::size_t> OptionalColumn(const CsvTable& table, const std::string& value,
                                          const char* option) {
  if (value.empty()) return std::nullopt;
  return FindColumn(table, value, option);
}

}  // namespace

MissingTokens::MissingTokens()
    : tokens_(std::begin(kDefaultMissingTokens), std::end(kDefaultMissingTokens)) {}

void MissingTokens::Add(std::string_view token) {
  token = TrimmedView(token);
  if (!token.empty()) tokens_.emplace_back(token);
}

bool MissingTokens::Matches(std::string_view cell) const {
  cell = TrimmedView(cell);
  if (cell.empty()) return true;
  return std::any_of(tokens_.begin(), tokens_.end(),
                     [&](const std::string& t) { return EqualsIgnoringCase(cell, t); });
}

std::size_t FindColumn(const CsvTable& table, const std::string& value, const char* option) {
  if (auto c = FindName(table, value)) return *c;
  if (auto n = ColumnNumber(value)) return NumberedColumn(table, option, *n);
  NotAColumn(table, option, value);
}

ColumnSelection ResolveColumns(const CsvTable& table, const ColumnRequest& request) {
  ColumnSelection selection;
  if (request.idColumn != kNumberedRows) {
    selection.id = request.idColumn.empty() ? 0 : FindColumn(table, request.idColumn, "--id");
    selection.idByDefault = request.idColumn.empty();
  }
  selection.response = OptionalColumn(table, request.response, "--response");
  selection.classes = OptionalColumn(table, request.classes, "--classes");
  for (const std::string& value : request.moreResponses) {
    selection.moreResponses.push_back(FindColumn(table, value, "--response"));
  }

  // Each column has at most one role.
  struct Role {
    const char* option;
    std::optional<std::size_t> column;
  };
  std::vector<Role> roles = {
      {"--id", selection.id}, {"--response", selection.response}, {"--classes", selection.classes}};
  for (std::size_t c : selection.moreResponses) roles.push_back({"--response", c});
  for (std::size_t a = 0; a < roles.size(); ++a) {
    for (std::size_t b = 0; b < a; ++b) {
      if (!roles[a].column || roles[a].column != roles[b].column) continue;
      const std::size_t c = *roles[a].column;
      const std::string label = ColumnLabel(c, table.header[c]);
      if (std::strcmp(roles[a].option, roles[b].option) == 0) {
        throw InputError(Located(table.file, table.headerLine,
                                 fmt::format("{} names {} twice", roles[a].option, label)));
      }
      const bool defaultId = b == 0 && request.idColumn.empty();
      throw InputError(Located(
          table.file, table.headerLine,
          fmt::format("{} names {}, which is {}", roles[a].option, label,
                      defaultId ? "the identifier column (name another with --id, or number the "
                                  "rows with --id none)"
                                : fmt::format("the {} column", roles[b].option))));
    }
  }
  auto role = [&](std::size_t c) -> const char* {
    for (const Role& r : roles) {
      if (r.column == c) return r.option;
    }
    return nullptr;
  };

  std::set<std::size_t> excluded;
  for (const std::string& value : request.exclude) {
    for (std::size_t c : ListedColumns(table, "--exclude", value)) excluded.insert(c);
  }

  if (request.columns.empty()) {
    for (std::size_t c = 0; c < table.header.size(); ++c) {
      if (!role(c) && !excluded.count(c)) selection.columns.push_back(c);
    }
  } else {
    std::set<std::size_t> listed;
    for (const std::string& value : request.columns) {
      for (std::size_t c : ListedColumns(table, "--columns", value)) {
        const std::string& name = table.header[c];
        if (const char* option = role(c)) {
          const std::string what = std::strcmp(option, "--id") == 0
                                       ? std::string("the identifier column")
                                       : fmt::format("the {} column", option);
          throw InputError(Located(table.file, table.headerLine,
                                   fmt::format("--columns names \"{}\", which is {}", name, what)));
        }
        if (!listed.insert(c).second) {
          throw InputError(
              Located(table.file, 0, fmt::format("--columns names \"{}\" twice", name)));
        }
        if (!excluded.count(c)) selection.columns.push_back(c);
      }
    }
  }

  if (selection.columns.empty()) {
    throw InputError(
        Located(table.file, 0,
                selection.id ? fmt::format("no data column is left besides the identifier {}",
                                           ColumnLabel(*selection.id, table.header[*selection.id]))
                             : std::string("no data column is left")));
  }
  return selection;
}

std::vector<std::string> RowNames(const CsvTable& table, const ColumnSelection& selection) {
  std::vector<std::string> names;
  names.reserve(table.rows.size());
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    names.push_back(selection.id ? table.rows[r].fields[*selection.id] : std::to_string(r + 1));
  }
  return names;
}

CellKind ParseCell(std::string_view text, double& value, const MissingTokens& missing) {
  if (missing.Matches(text)) return CellKind::Missing;
  text = TrimmedView(text);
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

CellGrid ReadCells(const CsvTable& table, const std::vector<std::size_t>& columns,
                   const std::vector<std::size_t>& rows, const MissingTokens& missing) {
  CellGrid grid;
  grid.headerColumns = columns;
  grid.rows = rows;
  grid.cells.assign(columns.size(), std::vector<double>(rows.size()));
  constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CsvRecord& record = table.rows[rows[i]];
    for (std::size_t k = 0; k < columns.size(); ++k) {
      const std::size_t c = columns[k];
      double& cell = grid.cells[k][i];
      switch (ParseCell(record.fields[c], cell, missing)) {
        case CellKind::Number: break;
        case CellKind::Missing: cell = kMissing; break;
        case CellKind::Invalid:
          throw InputError(
              Located(table.file, record.line,
                      fmt::format("{}: \"{}\" is not a number (--na reads such cells as "
                                  "missing; a column of labels is named with "
                                  "--classes or left out with --exclude)",
                                  ColumnLabel(c, table.header[c]), record.fields[c])));
        case CellKind::OutOfRange:
          throw InputError(
              Located(table.file, record.line,
                      fmt::format("{}: \"{}\" is a number too large or too small to hold in double "
                                  "precision",
                                  ColumnLabel(c, table.header[c]), record.fields[c])));
      }
    }
  }
  return grid;
}

const char* ReasonName(DroppedColumn::Reason reason) {
  switch (reason) {
    case DroppedColumn::Reason::Empty: return "empty";
    case DroppedColumn::Reason::Constant: return "constant";
    case DroppedColumn::Reason::NearConstant: return "near-constant";
    case DroppedColumn::Reason::Duplicate: return "duplicate";
    case DroppedColumn::Reason::ConstantInRowsUsed: return "constant-in-rows-used";
  }
  return "";
}

namespace {

// The most frequent value present in a column and how many cells hold it
// (the smallest such value on a tie); count 0 when none is present.
std::pair<double, std::size_t> Mode(const std::vector<double>& cells, std::size_t& present) {
  std::vector<double> values;
  for (double v : cells) {
    if (!std::isnan(v)) values.push_back(v == 0.0 ? 0.0 : v);  // -0 counts as 0
  }
  present = values.size();
  std::sort(values.begin(), values.end());
  double best = 0.0;
  std::size_t bestCount = 0;
  for (std::size_t i = 0; i < values.size();) {
    std::size_t j = i;
    while (j < values.size() && values[j] == values[i]) ++j;
    if (j - i > bestCount) {
      best = values[i];
      bestCount = j - i;
    }
    i = j;
  }
  return {best, bestCount};
}

bool SameCells(const std::vector<double>& a, const std::vector<double>& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::isnan(a[i]) != std::isnan(b[i])) return false;
    if (!std::isnan(a[i]) && a[i] != b[i]) return false;
  }
  return true;
}

// A hash under which equal columns (SameCells) collide.
std::size_t CellsHash(const std::vector<double>& cells) {
  std::size_t h = 1469598103934665603u;
  for (double v : cells) {
    std::uint64_t bits = 0;
    if (std::isnan(v)) {
      bits = 0x7ff8dead0000beefu;
    } else {
      const double canonical = v == 0.0 ? 0.0 : v;
      std::memcpy(&bits, &canonical, sizeof bits);
    }
    h = (h ^ static_cast<std::size_t>(bits)) * 1099511628211u;
  }
  return h;
}

}  // namespace

std::vector<DroppedColumn> DropColumns(const CsvTable& table, CellGrid& grid,
                                       const ColumnRules& rules) {
  std::vector<DroppedColumn> dropped;
  if (!rules.Any()) return dropped;
  const bool byValue = rules.dropConstant || rules.nearConstant > 0.0;
  std::vector<bool> keep(grid.cells.size(), true);
  std::unordered_map<std::size_t, std::vector<std::size_t>> kept;  // hash -> kept columns
  for (std::size_t k = 0; k < grid.cells.size(); ++k) {
    const std::vector<double>& cells = grid.cells[k];
    DroppedColumn d;
    d.headerColumn = grid.headerColumns[k];
    d.name = table.header[d.headerColumn];
    if (byValue) {
      std::size_t present = 0;
      const auto [value, count] = Mode(cells, present);
      d.value = value;
      d.fraction = present > 0 ? double(count) / double(present) : 0.0;
      if (present == 0) {
        d.reason = DroppedColumn::Reason::Empty;
        keep[k] = false;
      } else if (count == present) {
        d.reason = DroppedColumn::Reason::Constant;
        keep[k] = false;
      } else if (rules.nearConstant > 0.0 && d.fraction >= rules.nearConstant) {
        d.reason = DroppedColumn::Reason::NearConstant;
        keep[k] = false;
      }
    }
    if (keep[k] && rules.dropDuplicates) {
      std::vector<std::size_t>& same = kept[CellsHash(cells)];
      for (std::size_t earlier : same) {
        if (!SameCells(cells, grid.cells[earlier])) continue;
        d.reason = DroppedColumn::Reason::Duplicate;
        d.duplicateOf = grid.headerColumns[earlier];
        d.duplicateOfName = table.header[d.duplicateOf];
        keep[k] = false;
        break;
      }
      if (keep[k]) same.push_back(k);
    }
    if (!keep[k]) dropped.push_back(std::move(d));
  }

  CellGrid left;
  left.rows = std::move(grid.rows);
  for (std::size_t k = 0; k < grid.cells.size(); ++k) {
    if (!keep[k]) continue;
    left.headerColumns.push_back(grid.headerColumns[k]);
    left.cells.push_back(std::move(grid.cells[k]));
  }
  grid = std::move(left);
  return dropped;
}

Extraction CompleteRows(const CsvTable& table, const CellGrid& grid,
                        const std::vector<std::string>& names) {
  Extraction out;
  out.headerColumns = grid.headerColumns;
  for (std::size_t c : grid.headerColumns) out.columnNames.push_back(table.header[c]);

  const std::size_t nColumns = grid.cells.size();
  std::vector<std::size_t> kept;
  kept.reserve(grid.rows.size());
  out.rows.reserve(grid.rows.size());
  out.rowNames.reserve(grid.rows.size());
  out.rowLines.reserve(grid.rows.size());
  for (std::size_t i = 0; i < grid.rows.size(); ++i) {
    const std::size_t r = grid.rows[i];
    EliminatedRow missing;
    for (std::size_t k = 0; k < nColumns; ++k) {
      if (std::isnan(grid.cells[k][i])) missing.missingColumns.push_back(out.columnNames[k]);
    }
    if (!missing.missingColumns.empty()) {
      missing.name = names[r];
      missing.line = table.rows[r].line;
      out.missingCells += static_cast<long>(missing.missingColumns.size());
      out.eliminated.push_back(std::move(missing));
      continue;
    }
    kept.push_back(i);
    out.rows.push_back(r);
    out.rowNames.push_back(names[r]);
    out.rowLines.push_back(table.rows[r].line);
  }

  out.values.reserve(kept.size() * nColumns);
  for (std::size_t k = 0; k < nColumns; ++k) {
    for (std::size_t i : kept) out.values.push_back(grid.cells[k][i]);
  }
  return out;
}

std::vector<DroppedColumn> DropConstantColumns(Extraction& x) {
  std::vector<DroppedColumn> dropped;
  const std::size_t n = x.RowCount();
  if (n == 0) return dropped;
  Extraction left = x;
  left.columnNames.clear();
  left.headerColumns.clear();
  left.values.clear();
  const MatrixView<const double> values(x.values.data(), static_cast<std::int32_t>(n));
  for (std::size_t k = 0; k < x.ColumnCount(); ++k) {
    const ColumnSpan<const double> column = values.col(static_cast<std::int32_t>(k) + 1);
    const double v = column(1);
    if (std::all_of(column.begin(), column.end(), [&](double y) { return y == v; })) {
      DroppedColumn d;
      d.headerColumn = x.headerColumns[k];
      d.name = x.columnNames[k];
      d.reason = DroppedColumn::Reason::ConstantInRowsUsed;
      d.value = v == 0.0 ? 0.0 : v;
      dropped.push_back(std::move(d));
      continue;
    }
    left.columnNames.push_back(x.columnNames[k]);
    left.headerColumns.push_back(x.headerColumns[k]);
    left.values.insert(left.values.end(), column.begin(), column.end());
  }
  x = std::move(left);
  return dropped;
}

Extraction ExtractColumns(const CsvTable& table, const ColumnSelection& selection,
                          const std::set<std::string>* rows, const MissingTokens& missing) {
  const std::vector<std::string> names = RowNames(table, selection);
  std::vector<std::size_t> wanted;
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    if (!rows || rows->count(names[r])) wanted.push_back(r);
  }
  return CompleteRows(table, ReadCells(table, selection.columns, wanted, missing), names);
}

}  // namespace sarstat_cli
