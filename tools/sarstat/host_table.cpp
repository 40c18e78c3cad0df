#include "host_table.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "engine/common/matrix_view.hpp"

#include "input_error.hpp"
#include "text_table.hpp"

namespace sarstat_cli {

using sarstat::engine::ColumnSpan;
using sarstat::engine::MatrixView;

namespace {

std::string Plural(std::size_t n, const char* one, const char* many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

// "a, b and c", or the first `shown` of them and "and N more".
std::string FirstFew(const std::vector<std::string>& items, std::size_t shown) {
  std::string out;
  const std::size_t n = std::min(items.size(), shown);
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) out += (i + 1 == n && n == items.size()) ? " and " : ", ";
    out += items[i];
  }
  if (items.size() > n) out += fmt::format(" and {} more", items.size() - n);
  return out;
}

std::string Lines(const std::vector<long>& lines, std::size_t shown) {
  std::vector<std::string> text;
  for (long l : lines) text.push_back(std::to_string(l));
  return (lines.size() == 1 ? "line " : "lines ") + FirstFew(text, shown);
}

// Warnings about the names of the rows taken: empty ones, and names that
// more than one row has.
std::vector<std::string> NameWarnings(const CsvTable& table, std::size_t idColumn, bool defaulted,
                                      const std::vector<std::size_t>& rows) {
  std::vector<long> empty;
  // The line of each name's first row; the lines of a name are gathered only
  // once it repeats, so that a table of distinct names costs one entry a row.
  std::unordered_map<std::string_view, long> first;
  first.reserve(rows.size());
  std::unordered_map<std::string_view, std::vector<long>> lines;
  std::vector<std::string> order;  // repeated names in order of first appearance
  for (std::size_t r : rows) {
    const CsvRecord& record = table.rows[r];
    const std::string& name = record.fields[idColumn];
    if (name.empty()) {
      empty.push_back(record.line);
      continue;
    }
    const auto [seen, fresh] = first.emplace(name, record.line);
    if (fresh) continue;
    std::vector<long>& at = lines[name];
    if (at.empty()) {
      at.push_back(seen->second);
      order.push_back(name);
    }
    at.push_back(record.line);
  }
  const std::string column = ColumnLabel(idColumn, table.header[idColumn]);
  std::vector<std::string> warnings;
  if (!empty.empty()) {
    warnings.push_back(fmt::format("{} an empty name in {} ({})",
                                   Plural(empty.size(), "row has", "rows have"), column,
                                   Lines(empty, 5)));
  }
  if (!order.empty()) {
    std::vector<std::string> named;
    for (const std::string& name : order) {
      named.push_back(fmt::format("\"{}\" ({})", name, Lines(lines[name], 3)));
    }
    warnings.push_back(fmt::format("{} in {} {} given to more than one row: {}",
                                   Plural(order.size(), "name", "names"), column,
                                   order.size() == 1 ? "is" : "are", FirstFew(named, 5)));
  }
  // Said once, after the last warning: the names may come from the wrong column.
  if (defaulted && !warnings.empty()) {
    warnings.back() += fmt::format(
        "; {} names the compounds unless --id names another, and --id none numbers the rows",
        column);
  }
  for (std::string& w : warnings) w = Located(table.file, 0, w);
  return warnings;
}

LabelColumn ReadLabelColumn(const CsvTable& table, std::size_t column,
                            const std::vector<std::size_t>& rows, const MissingTokens& missing,
                            bool numeric) {
  LabelColumn label;
  label.name = table.header[column];
  label.headerColumn = column;
  if (numeric) label.values = ReadCells(table, {column}, rows, missing).cells.front();
  for (std::size_t r : rows) {
    const std::string& cell = table.rows[r].fields[column];
    label.cells.push_back(missing.Matches(cell) ? std::string() : cell);
  }
  return label;
}

std::string DroppedText(const DroppedColumn& d) {
  const std::string label = ColumnLabel(d.headerColumn, d.name);
  switch (d.reason) {
    case DroppedColumn::Reason::Empty: return label + ": empty (no value)";
    case DroppedColumn::Reason::Constant:
      return fmt::format("{}: constant (every value {})", label, d.value);
    case DroppedColumn::Reason::NearConstant:
      return fmt::format("{}: near-constant ({} in {:.1f}% of its values)", label, d.value,
                         100.0 * d.fraction);
    case DroppedColumn::Reason::Duplicate:
      return fmt::format("{}: duplicate of {}", label,
                         ColumnLabel(d.duplicateOf, d.duplicateOfName));
    case DroppedColumn::Reason::ConstantInRowsUsed:
      return fmt::format("{}: constant over the rows used (every value {})", label, d.value);
  }
  return label;
}

// The CompleteRows layout: the rows with a value in every column kept, in the
// data array, and (with the rules that drop constant columns) the columns
// constant over those rows dropped too. The grid's last `responses` columns
// are responses: they choose rows like the others, but stay out of the data
// array. Returns the rows kept.
std::vector<std::size_t> FillCompleteRows(HostTable& t, const CsvTable& table, const CellGrid& grid,
                                          const std::vector<std::string>& names,
                                          const ColumnRules& rules, std::size_t responses) {
  Extraction x = CompleteRows(table, grid, names);
  x.values.resize(x.RowCount() * (x.ColumnCount() - responses));
  x.columnNames.resize(x.ColumnCount() - responses);
  x.headerColumns.resize(x.columnNames.size());
  if (rules.dropConstant || rules.nearConstant > 0.0) {
    for (DroppedColumn& d : DropConstantColumns(x)) t.dropped.push_back(std::move(d));
  }
  for (const EliminatedRow& row : x.eliminated) t.results.AddToRowsEliminated(row.name);
  t.results.SetNumCellsEliminated(static_cast<std::int32_t>(x.missingCells));
  const auto nRows = static_cast<std::int32_t>(x.RowCount());
  const auto nColumns = static_cast<std::int32_t>(x.ColumnCount());
  // The array gets its shape in place (a table of no columns, then the
  // columns inserted) rather than by assigning a finished table, which would
  // copy every column once more.
  t.data = CompleteDataArray(nRows, 0);
  t.data.InsertColumns(nColumns, 0);
  const MatrixView<const double> values(x.values.data(), nRows);
  std::vector<double> column;
  for (std::int32_t c = 0; c < nColumns; ++c) {
    const ColumnSpan<const double> cells = values.col(c + 1);
    column.assign(cells.begin(), cells.end());
    t.data.SetColumnData(c, &column);
    t.data.SetColumnHeading(c, x.columnNames[static_cast<std::size_t>(c)]);
  }
  t.data.SetRowsUsed(&x.rowNames);
  t.data.SetColumnsUsed(&x.columnNames);
  t.headerColumns = x.headerColumns;
  t.rowNames = x.rowNames;
  t.eliminated = std::move(x.eliminated);
  return x.rows;
}

// The ColumnValues layout: every column with the values it has; a missing
// cell is eliminated from its own column only. Returns the rows (all of the
// grid's).
std::vector<std::size_t> FillColumnValues(HostTable& t, const CsvTable& table, const CellGrid& grid,
                                          const std::vector<std::string>& names) {
  const auto nColumns = static_cast<std::int32_t>(grid.cells.size());
  t.columnValues = IncompleteDataArray(nColumns);
  std::vector<std::string> headings;
  std::int32_t missingCells = 0;
  for (std::int32_t c = 0; c < nColumns; ++c) {
    const std::vector<double>& cells = grid.cells[std::size_t(c)];
    std::vector<double> values;
    for (double v : cells) {
      if (!std::isnan(v)) values.push_back(v);
    }
    missingCells += static_cast<std::int32_t>(cells.size() - values.size());
    t.columnValues.SetColumnData(c, &values);
    std::string heading = table.header[grid.headerColumns[std::size_t(c)]];
    t.columnValues.SetColumnHeading(c, heading);
    headings.push_back(heading);
  }
  t.columnValues.SetColumnsUsed(&headings);
  t.results.SetNumCellsEliminated(missingCells);
  t.headerColumns = grid.headerColumns;
  for (std::size_t r : grid.rows) t.rowNames.push_back(names[r]);
  return grid.rows;
}

}  // namespace

ReadingRules TableOptions::Rules() const {
  ReadingRules rules;
  for (const std::string& token : naTokens) rules.missing.Add(token);
  rules.drop = drop;
  return rules;
}

HostTable ExtractHostTable(const CsvTable& table, const ColumnSelection& roles,
                           StatsDataInput input, const ReadingRules& rules) {
  HostTable t{std::move(input)};
  const StatsDataInput& asked = t.input;
  t.layout = asked.GetArrayType() == kColumnValuesArray ? TableLayout::ColumnValues
                                                        : TableLayout::CompleteRows;
  t.file = table.file;
  t.encoding = table.encoding;
  t.numberedRows = !roles.id;
  t.idColumn = roles.id ? table.header[*roles.id] : "row";
  StatsDataFactoryResults& results = t.results;
  results.SetStudyGUID(asked.GetGridGUID());
  results.SetSheetUsed(asked.GetSheet());

  std::vector<std::string> requested;
  asked.GetColumns(&requested);
  results.AddToColumnsRequested(requested);
  // Each name requested is looked up once in an index of the header (its
  // first column of that name), not searched for along the header.
  std::unordered_map<std::string_view, std::size_t> headerIndex;
  headerIndex.reserve(table.header.size());
  for (std::size_t c = 0; c < table.header.size(); ++c) headerIndex.emplace(table.header[c], c);
  std::vector<std::size_t> columns;
  columns.reserve(requested.size());
  for (const std::string& name : requested) {
    auto it = headerIndex.find(name);
    if (it == headerIndex.end()) {
      results.AddToColumnsMissing(name);
    } else {
      columns.push_back(it->second);
    }
  }

  asked.GetRows(&requested);
  results.AddToRowsRequested(requested);
  // Only membership is asked of these: hashed sets, not ordered ones.
  const std::unordered_set<std::string_view> wanted(requested.begin(), requested.end());
  const std::vector<std::string> names = RowNames(table, roles);
  std::vector<std::size_t> rows;
  std::unordered_set<std::string_view> present;
  present.reserve(names.size());
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    present.insert(names[r]);
    if (wanted.count(names[r])) rows.push_back(r);
  }
  for (const std::string& name : requested) {
    if (!present.count(name)) results.AddToRowsMissing(name);
  }
  if (roles.id) t.warnings = NameWarnings(table, *roles.id, roles.idByDefault, rows);

  CellGrid grid = ReadCells(table, columns, rows, rules.missing);
  t.dropped = DropColumns(table, grid, rules.drop);
  // Responses that a row must have join the grid after the drops.
  std::vector<std::size_t> responses;
  if (roles.response) responses.push_back(*roles.response);
  responses.insert(responses.end(), roles.moreResponses.begin(), roles.moreResponses.end());
  const bool needed = rules.needResponses && t.layout == TableLayout::CompleteRows;
  if (needed && !responses.empty()) {
    CellGrid cells = ReadCells(table, responses, rows, rules.missing);
    grid.headerColumns.insert(grid.headerColumns.end(), responses.begin(), responses.end());
    for (std::vector<double>& c : cells.cells) grid.cells.push_back(std::move(c));
  }

  const std::vector<std::size_t> rowsUsed =
      t.layout == TableLayout::CompleteRows
          ? FillCompleteRows(t, table, grid, names, rules.drop, needed ? responses.size() : 0)
          : FillColumnValues(t, table, grid, names);
  results.AddToRowsExtracted(t.rowNames);

  std::vector<std::string> kept;
  for (std::size_t c : t.headerColumns) kept.push_back(table.header[c]);
  for (const DroppedColumn& d : t.dropped) results.AddToColumnsEliminated(d.name);
  results.AddToColumnsExtracted(kept);
  results.AddToColumnHeadings(kept);

  if (kept.empty() && !t.dropped.empty()) {
    std::string which;
    for (const DroppedColumn& d : t.dropped) {
      which += (which.empty() ? "" : "; ") + DroppedText(d);
    }
    throw InputError(
        Located(table.file, 0, "no data column is left once every column is dropped: " + which));
  }

  if (roles.response) {
    t.response = ReadLabelColumn(table, *roles.response, rowsUsed, rules.missing, true);
  }
  for (std::size_t c : roles.moreResponses) {
    t.moreResponses.push_back(ReadLabelColumn(table, c, rowsUsed, rules.missing, true));
  }
  if (roles.classes) {
    t.classes = ReadLabelColumn(table, *roles.classes, rowsUsed, rules.missing, false);
  }
  return t;
}

HostTable MakeHostTable(const CsvTable& table, const ColumnRequest& request,
                        const ReadingRules& rules, TableLayout layout) {
  ColumnSelection selection = ResolveColumns(table, request);
  std::vector<std::string> columns;
  for (std::size_t c : selection.columns) columns.push_back(table.header[c]);
  // The file stands for the host's data grid; a CSV file has one sheet.
  StatsDataInput input(table.file, 1, columns, RowNames(table, selection));
  bool first = false, second = true;
  StatsDataInput::BadItemBehavior badItems{};
  StatsDataInput::DataArrayType arrayType{};
  input.GetBehavior(first, second, badItems, arrayType);
  input.SetBehavior(first, second, badItems,
                    layout == TableLayout::ColumnValues ? kColumnValuesArray : kCompleteRowsArray);
  return ExtractHostTable(table, selection, std::move(input), rules);
}

HostTable LoadHostTable(const std::string& path, const ColumnRequest& request,
                        const ReadingRules& rules, TableLayout layout) {
  return MakeHostTable(ReadCsvTable(path), request, rules, layout);
}

void WriteWarnings(const HostTable& table, std::ostream& err) {
  // A path given on the command line may be any bytes; the rest is UTF-8.
  for (const std::string& w : table.warnings) {
    err << "sarstat: warning: ";
    WriteOnOneLine(err, w);
    err << '\n';
  }
}

HostTable ReadTable(const TableOptions& options, TableLayout layout, std::ostream& err) {
  HostTable table = LoadHostTable(options.file, options.columns, options.Rules(), layout);
  WriteWarnings(table, err);
  return table;
}

void RequireRows(const HostTable& table, std::int64_t minimum, const std::string& command) {
  const auto rows = static_cast<std::int64_t>(table.rowNames.size());
  if (rows >= minimum) return;
  const std::size_t dropped = table.eliminated.size();
  std::string why;
  if (dropped > 0) {
    // Name the columns that hold the missing values, so that the user can
    // leave out one that is empty throughout.
    const std::size_t examined = static_cast<std::size_t>(rows) + dropped;
    // The descriptors, then the responses (a row may lack those too).
    std::vector<std::pair<std::size_t, std::string>> columns;
    for (std::int32_t c = 0; c < table.data.ColumnCount(); ++c) {
      columns.emplace_back(table.headerColumns[std::size_t(c)], table.data.GetColumnHeading(c));
    }
    if (table.response) columns.emplace_back(table.response->headerColumn, table.response->name);
    for (const LabelColumn& r : table.moreResponses) columns.emplace_back(r.headerColumn, r.name);
    std::string where;
    for (const auto& [headerColumn, name] : columns) {
      std::size_t count = 0;
      for (const EliminatedRow& row : table.eliminated) {
        count += static_cast<std::size_t>(
            std::count(row.missingColumns.begin(), row.missingColumns.end(), name));
      }
      if (count == 0) continue;
      where += fmt::format("{}{} in {}", where.empty() ? "" : ", ", ColumnLabel(headerColumn, name),
                           count == examined ? "every row" : Plural(count, "row", "rows"));
    }
    why = fmt::format(" after {} with missing values {} dropped (missing: {})",
                      Plural(dropped, "row", "rows"), dropped == 1 ? "was" : "were", where);
  }
  throw InputError(Located(table.file, 0,
                           fmt::format("{} needs at least {}, {} {} left{}", command,
                                       Plural(std::size_t(minimum), "row", "rows"), rows,
                                       rows == 1 ? "is" : "are", why)));
}

ColumnStatistics DescribeValues(const std::string& name, std::size_t headerColumn,
                                const std::vector<double>& values) {
  ColumnStatistics s;
  s.name = name;
  s.headerColumn = headerColumn;
  s.n = static_cast<std::int32_t>(values.size());
  if (s.n == 0) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    s.range = s.maximum = s.minimum = s.mean = s.sd = s.variance = s.mad = s.skewness = s.kurtosis =
        nan;
    return s;
  }
  StatsCalcUtils::UnivariateStatistics(values, s.n, s.range, s.maximum, s.minimum, s.mean, s.sd,
                                       s.variance, s.mad, s.skewness, s.kurtosis);
  return s;
}

std::vector<ColumnStatistics> DescribeColumns(const HostTable& table) {
  const StatsDataArray& array = table.layout == TableLayout::ColumnValues
                                    ? static_cast<const StatsDataArray&>(table.columnValues)
                                    : table.data;
  std::vector<ColumnStatistics> out;
  std::vector<double> values;
  for (std::int32_t c = 0; c < array.ColumnCount(); ++c) {
    array.GetColumnData(c, &values);
    out.push_back(
        DescribeValues(array.GetColumnHeading(c), table.headerColumns[std::size_t(c)], values));
  }
  return out;
}

void RequireComputable(const HostTable& table, const std::vector<ColumnStatistics>& stats) {
  struct Fault {
    std::string label;
    std::string problem;  // what the values do: "are too large", ...
    std::string detail;   // why that is so
  };
  std::vector<Fault> faults;
  for (const ColumnStatistics& s : stats) {
    if (s.n == 0) continue;
    const std::string label = ColumnLabel(s.headerColumn, s.name);
    const double largest = std::max(std::abs(s.minimum), std::abs(s.maximum));
    const double all[] = {s.range, s.mean, s.sd, s.variance, s.mad, s.skewness, s.kurtosis};
    if (!std::all_of(std::begin(all), std::end(all), [](double x) { return std::isfinite(x); })) {
      faults.push_back({label, largest >= 1.0 ? "are too large" : "are too small",
                        fmt::format("the largest magnitude is {}", largest)});
    } else if (s.sd == 0.0 && s.range > 0.0) {
      faults.push_back({label, "differ by too little", "the standard deviation underflows to 0"});
    }
  }
  if (faults.empty()) return;
  const Fault& first = faults.front();
  if (faults.size() == 1) {
    throw InputError(Located(table.file, 0,
                             fmt::format("{}: its values {} to compute with ({})", first.label,
                                         first.problem, first.detail)));
  }
  std::string list;
  for (const Fault& f : faults) {
    list +=
        fmt::format("{}{}: values {} ({})", list.empty() ? "" : "; ", f.label, f.problem, f.detail);
  }
  throw InputError(Located(table.file, 0,
                           fmt::format("{} columns have values that cannot be computed with in "
                                       "double precision: {}",
                                       faults.size(), list)));
}

void RequireComputable(const HostTable& table) {
  RequireComputable(table, DescribeColumns(table));
}

void RequireVariance(const HostTable& table) {
  const std::vector<std::vector<double>>& columns = table.data.GetData();
  std::vector<std::pair<std::string, double>> flat;  // label, the one value
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const std::vector<double>& v = columns[c];
    if (v.empty()) continue;
    if (std::all_of(v.begin(), v.end(), [&](double x) { return x == v.front(); })) {
      flat.emplace_back(ColumnLabel(table.headerColumns[c],
                                    table.data.GetColumnHeading(static_cast<std::int32_t>(c))),
                        v.front() == 0.0 ? 0.0 : v.front());
    }
  }
  if (flat.empty()) return;
  if (flat.size() == 1) {
    throw InputError(Located(
        table.file, 0,
        fmt::format("{} has no variance: every row used holds {} (leave it out with --exclude, or "
                    "every such column with --drop-constant)",
                    flat.front().first, flat.front().second)));
  }
  std::string list;
  for (const auto& [label, value] : flat) {
    list += fmt::format("{}{} (every row used holds {})", list.empty() ? "" : ", ", label, value);
  }
  throw InputError(Located(table.file, 0,
                           fmt::format("{} columns have no variance: {} (leave them out with "
                                       "--exclude, or all of them with --drop-constant)",
                                       flat.size(), list)));
}

namespace {

std::string NameList(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

std::string RoleText(const HostTable& t) {
  std::string out;
  if (t.response && t.moreResponses.empty()) {
    out += fmt::format("  response: {} (kept apart from the descriptors)\n",
                       ColumnLabel(t.response->headerColumn, t.response->name));
  } else if (t.response) {
    std::string names = ColumnLabel(t.response->headerColumn, t.response->name);
    for (const LabelColumn& r : t.moreResponses) {
      names += ", " + ColumnLabel(r.headerColumn, r.name);
    }
    out += fmt::format("  responses: {} (kept apart from the descriptors)\n", names);
  }
  if (t.classes) {
    out += fmt::format("  classes:  {} (kept apart from the descriptors)\n",
                       ColumnLabel(t.classes->headerColumn, t.classes->name));
  }
  return out;
}

}  // namespace

std::string DataSectionText(const HostTable& t) {
  const StatsDataFactoryResults& r = t.results;
  std::string out = fmt::format("Data: {}\n", t.file);
  if (t.encoding == TextEncoding::Windows1252) {
    out += "  text: not UTF-8, read as Windows-1252 and converted to UTF-8\n";
  } else if (t.encoding != TextEncoding::Utf8) {
    out +=
        fmt::format("  text: {} (byte-order mark), converted to UTF-8\n", EncodingName(t.encoding));
  }
  if (t.numberedRows) {
    out += "  compounds numbered by row (--id none)\n";
  } else {
    out += fmt::format("  compounds named by column \"{}\"\n", t.idColumn);
  }
  out += RoleText(t);
  out += fmt::format("  columns: {} requested, {} extracted, {} missing, {} eliminated\n",
                     r.NumColumnsRequested(), r.NumColumnsExtracted(), r.NumColumnsMissing(),
                     r.NumColumnsEliminated());
  if (!t.dropped.empty()) {
    out += fmt::format("  {} eliminated:\n", Plural(t.dropped.size(), "column", "columns"));
    for (const DroppedColumn& d : t.dropped) out += "    " + DroppedText(d) + "\n";
  }
  out += fmt::format("  rows:    {} requested, {} extracted, {} missing, {} eliminated\n",
                     r.NumRowsRequested(), r.NumRowsExtracted(), r.NumRowsMissing(),
                     r.NumRowsEliminated());
  if (!t.eliminated.empty()) {
    out += fmt::format("  {} eliminated for {}:\n", Plural(t.eliminated.size(), "row", "rows"),
                       Plural(static_cast<std::size_t>(r.NumCellsEliminated()), "missing value",
                              "missing values"));
    // A row missing many columns lists them over several lines, each
    // continued line indented past the rows' own.
    constexpr std::size_t kContinued = 6;
    for (const EliminatedRow& row : t.eliminated) {
      const std::string first = fmt::format("    line {}: {} (missing ", row.line, row.name);
      const std::vector<std::string> lines = WrapAfterCommas(
          NameList(row.missingColumns) + ")",
          kLineWidth > first.size() ? kLineWidth - first.size() : 1, kLineWidth - kContinued);
      out += first + lines.front() + '\n';
      for (std::size_t l = 1; l < lines.size(); ++l) {
        out += std::string(kContinued, ' ') + lines[l] + '\n';
      }
    }
  } else if (t.layout == TableLayout::ColumnValues && r.NumCellsEliminated() > 0) {
    out += fmt::format("  {}, each left out of its own column only\n",
                       Plural(static_cast<std::size_t>(r.NumCellsEliminated()), "missing value",
                              "missing values"));
  }
  return out;
}

nlohmann::ordered_json DataSectionJson(const HostTable& t) {
  const StatsDataFactoryResults& r = t.results;
  auto list = [](auto getter) {
    std::vector<std::string> v;
    getter(&v);
    return v;
  };
  nlohmann::ordered_json eliminated = nlohmann::ordered_json::array();
  for (const EliminatedRow& row : t.eliminated) {
    eliminated.push_back(
        {{"name", row.name}, {"line", row.line}, {"missing_columns", row.missingColumns}});
  }
  nlohmann::ordered_json dropped = nlohmann::ordered_json::array();
  for (const DroppedColumn& d : t.dropped) {
    nlohmann::ordered_json e = {
        {"name", d.name}, {"column", d.headerColumn + 1}, {"reason", ReasonName(d.reason)}};
    switch (d.reason) {
      case DroppedColumn::Reason::Empty: break;
      case DroppedColumn::Reason::NearConstant: e["fraction"] = d.fraction; [[fallthrough]];
      case DroppedColumn::Reason::Constant:
      case DroppedColumn::Reason::ConstantInRowsUsed: e["value"] = d.value; break;
      case DroppedColumn::Reason::Duplicate: e["duplicate_of"] = d.duplicateOf + 1; break;
    }
    dropped.push_back(e);
  }
  auto role = [](const std::optional<LabelColumn>& c) {
    return c ? nlohmann::ordered_json(c->name) : nlohmann::ordered_json(nullptr);
  };
  nlohmann::ordered_json j;
  j["file"] = t.file;
  j["encoding"] = EncodingName(t.encoding);
  j["id_column"] =
      t.numberedRows ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(t.idColumn);
  j["response_column"] = role(t.response);
  if (!t.moreResponses.empty()) {
    std::vector<std::string> names{t.response->name};
    for (const LabelColumn& r : t.moreResponses) names.push_back(r.name);
    j["response_columns"] = names;
  }
  j["classes_column"] = role(t.classes);
  j["columns"] = {
      {"requested", list([&](auto* v) { r.GetColumnsRequested(v); })},
      {"extracted", list([&](auto* v) { r.GetColumnsExtracted(v); })},
      {"missing", list([&](auto* v) { r.GetColumnsMissing(v); })},
      {"eliminated", dropped},
  };
  j["rows"] = {
      {"requested", r.NumRowsRequested()},
      {"extracted", r.NumRowsExtracted()},
      {"missing", list([&](auto* v) { r.GetRowsMissing(v); })},
      {"eliminated", eliminated},
  };
  j["cells_eliminated"] = r.NumCellsEliminated();
  j["warnings"] = t.warnings;
  return j;
}

std::vector<std::string> LabelHeadings(const HostTable& t) {
  std::vector<std::string> out;
  if (t.response) out.push_back(t.response->name);
  for (const LabelColumn& r : t.moreResponses) out.push_back(r.name);
  if (t.classes) out.push_back(t.classes->name);
  return out;
}

std::vector<std::string> LabelCells(const HostTable& t, std::size_t row) {
  return LabelCells(t, row, t);
}

std::vector<std::string> LabelCells(const HostTable& t, std::size_t row, const HostTable& like) {
  std::vector<std::string> out;
  if (like.response) out.push_back(t.response ? t.response->cells[row] : std::string());
  for (std::size_t k = 0; k < like.moreResponses.size(); ++k) {
    out.push_back(k < t.moreResponses.size() ? t.moreResponses[k].cells[row] : std::string());
  }
  if (like.classes) out.push_back(t.classes ? t.classes->cells[row] : std::string());
  return out;
}

void AddLabelsJson(const HostTable& t, std::size_t row, nlohmann::ordered_json& entry) {
  if (t.response) {
    const double v = t.response->values[row];
    entry["response"] = std::isnan(v) ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(v);
  }
  if (t.classes) {
    const std::string& label = t.classes->cells[row];
    entry["class"] =
        label.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(label);
  }
}

}  // namespace sarstat_cli
