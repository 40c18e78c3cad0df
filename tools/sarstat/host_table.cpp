#include "host_table.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "input_error.hpp"

namespace sarstat_cli {

namespace {

std::string Plural(std::size_t n, const char* one, const char* many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

}  // namespace

HostTable ExtractHostTable(const CsvTable& table, std::size_t idColumn, StatsDataInput input) {
  StatsDataFactoryResults results;
  results.SetStudyGUID(input.GetGridGUID());
  results.SetSheetUsed(input.GetSheet());

  std::vector<std::string> requested;
  input.GetColumns(&requested);
  results.AddToColumnsRequested(requested);
  ColumnSelection selection{idColumn, {}};
  for (const std::string& name : requested) {
    auto it = std::find(table.header.begin(), table.header.end(), name);
    if (it == table.header.end()) {
      results.AddToColumnsMissing(name);
    } else {
      selection.columns.push_back(static_cast<std::size_t>(it - table.header.begin()));
    }
  }

  input.GetRows(&requested);
  results.AddToRowsRequested(requested);
  const std::set<std::string> wanted(requested.begin(), requested.end());
  std::set<std::string> present;
  for (const CsvRecord& record : table.rows) present.insert(record.fields[idColumn]);
  for (const std::string& name : requested) {
    if (!present.count(name)) results.AddToRowsMissing(name);
  }

  Extraction x = ExtractColumns(table, selection, &wanted);
  results.AddToRowsExtracted(x.rowNames);
  for (const EliminatedRow& row : x.eliminated) results.AddToRowsEliminated(row.name);
  results.AddToColumnsExtracted(x.columnNames);
  results.AddToColumnHeadings(x.columnNames);
  results.SetNumCellsEliminated(static_cast<std::int32_t>(x.missingCells));

  const auto rows = static_cast<std::int32_t>(x.RowCount());
  const auto columns = static_cast<std::int32_t>(x.ColumnCount());
  CompleteDataArray data(rows, columns);
  for (std::int32_t c = 0; c < columns; ++c) {
    std::vector<double> column(x.values.begin() + std::ptrdiff_t(c) * rows,
                               x.values.begin() + std::ptrdiff_t(c + 1) * rows);
    data.SetColumnData(c, &column);
    std::string heading = x.columnNames[static_cast<std::size_t>(c)];
    data.SetColumnHeading(c, heading);
  }
  data.SetRowsUsed(&x.rowNames);
  data.SetColumnsUsed(&x.columnNames);

  return HostTable{
      std::move(input),       std::move(results), std::move(data),         table.file,
      table.header[idColumn], selection.columns,  std::move(x.eliminated), table.encoding};
}

HostTable MakeHostTable(const CsvTable& table, const ColumnRequest& request) {
  ColumnSelection selection = ResolveColumns(table, request);
  std::vector<std::string> columns;
  for (std::size_t c : selection.columns) columns.push_back(table.header[c]);
  std::vector<std::string> rows;
  for (const CsvRecord& record : table.rows) rows.push_back(record.fields[selection.id]);
  // The file stands for the host's data grid; a CSV file has one sheet.
  return ExtractHostTable(table, selection.id, StatsDataInput(table.file, 1, columns, rows));
}

HostTable LoadHostTable(const std::string& path, const ColumnRequest& request) {
  return MakeHostTable(ReadCsvTable(path), request);
}

void RequireRows(const HostTable& table, std::int64_t minimum, const std::string& command) {
  const std::int32_t rows = table.data.RowCount();
  if (rows >= minimum) return;
  const std::size_t dropped = table.eliminated.size();
  std::string why;
  if (dropped > 0) {
    // Name the columns that hold the missing values, so that the user can
    // leave out one that is empty throughout.
    const std::size_t examined = static_cast<std::size_t>(rows) + dropped;
    std::string where;
    for (std::int32_t c = 0; c < table.data.ColumnCount(); ++c) {
      const std::string name = table.data.GetColumnHeading(c);
      std::size_t count = 0;
      for (const EliminatedRow& row : table.eliminated) {
        count += static_cast<std::size_t>(
            std::count(row.missingColumns.begin(), row.missingColumns.end(), name));
      }
      if (count == 0) continue;
      where += fmt::format("{}{} in {}", where.empty() ? "" : ", ",
                           ColumnLabel(table.headerColumns[std::size_t(c)], name),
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

std::vector<ColumnStatistics> DescribeColumns(const HostTable& table) {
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

void RequireComputable(const HostTable& table, const std::vector<ColumnStatistics>& stats) {
  const std::vector<std::vector<double>>& columns = table.data.GetData();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c].empty()) continue;
    const ColumnStatistics& s = stats[c];
    const std::string label = ColumnLabel(
        table.headerColumns[c], table.data.GetColumnHeading(static_cast<std::int32_t>(c)));
    const double largest = std::max(std::abs(s.minimum), std::abs(s.maximum));
    for (double x : {s.range, s.mean, s.sd, s.variance, s.mad, s.skewness, s.kurtosis}) {
      if (std::isfinite(x)) continue;
      throw InputError(Located(
          table.file, 0,
          fmt::format("{}: its values are too {} to compute with (the largest magnitude is {})",
                      label, largest >= 1.0 ? "large" : "small", largest)));
    }
    if (s.sd == 0.0 && s.range > 0.0) {
      throw InputError(Located(table.file, 0,
                               fmt::format("{}: its values differ by too little to compute with "
                                           "(the standard deviation underflows to 0)",
                                           label)));
    }
  }
}

void RequireComputable(const HostTable& table) {
  RequireComputable(table, DescribeColumns(table));
}

void RequireVariance(const HostTable& table) {
  const std::vector<std::vector<double>>& columns = table.data.GetData();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const std::vector<double>& v = columns[c];
    if (v.empty()) continue;
    if (std::all_of(v.begin(), v.end(), [&](double x) { return x == v.front(); })) {
      throw InputError(Located(
          table.file, 0,
          fmt::format("{} has no variance: every row used holds {} (leave it out with --exclude)",
                      ColumnLabel(table.headerColumns[c],
                                  table.data.GetColumnHeading(static_cast<std::int32_t>(c))),
                      v.front())));
    }
  }
}

namespace {

std::string NameList(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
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
  out += fmt::format("  compounds named by column \"{}\"\n", t.idColumn);
  out += fmt::format("  columns: {} requested, {} extracted, {} missing, {} eliminated\n",
                     r.NumColumnsRequested(), r.NumColumnsExtracted(), r.NumColumnsMissing(),
                     r.NumColumnsEliminated());
  out += fmt::format("  rows:    {} requested, {} extracted, {} missing, {} eliminated\n",
                     r.NumRowsRequested(), r.NumRowsExtracted(), r.NumRowsMissing(),
                     r.NumRowsEliminated());
  if (!t.eliminated.empty()) {
    out += fmt::format("  {} eliminated for {}:\n", Plural(t.eliminated.size(), "row", "rows"),
                       Plural(static_cast<std::size_t>(r.NumCellsEliminated()), "missing value",
                              "missing values"));
    for (const EliminatedRow& row : t.eliminated) {
      out += fmt::format("    line {}: {} (missing {})\n", row.line, row.name,
                         NameList(row.missingColumns));
    }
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
  nlohmann::ordered_json j;
  j["file"] = t.file;
  j["encoding"] = EncodingName(t.encoding);
  j["id_column"] = t.idColumn;
  j["columns"] = {
      {"requested", list([&](auto* v) { r.GetColumnsRequested(v); })},
      {"extracted", list([&](auto* v) { r.GetColumnsExtracted(v); })},
      {"missing", list([&](auto* v) { r.GetColumnsMissing(v); })},
      {"eliminated", list([&](auto* v) { r.GetColumnsEliminated(v); })},
  };
  j["rows"] = {
      {"requested", r.NumRowsRequested()},
      {"extracted", r.NumRowsExtracted()},
      {"missing", list([&](auto* v) { r.GetRowsMissing(v); })},
      {"eliminated", eliminated},
  };
  j["cells_eliminated"] = r.NumCellsEliminated();
  return j;
}

}  // namespace sarstat_cli
