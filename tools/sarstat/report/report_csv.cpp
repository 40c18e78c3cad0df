// Reading back the CSV files the program writes, for the reports' plots.
#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "csv_table.hpp"
#include "reports.hpp"

namespace sarstat_cli::report_detail {

// The whole field has to be a number: "1.5" gives 1.5, while "1.5x", " 2", an empty field and a
// value out of range give null. from_chars ignores the locale, so the decimal sign is always a
// point.
nlohmann::ordered_json CsvNumber(const std::string& field) {
  double v = 0.0;
  const char* end = field.data() + field.size();
  const auto [stop, error] = std::from_chars(field.data(), end, v);
  if (field.empty() || error != std::errc() || stop != end) return nullptr;
  return v;
}

nlohmann::ordered_json CsvRows(const std::string& text, const std::vector<CsvColumn>& fields) {
  const CsvTable csv = ParseCsvTable(text, "report");
  std::vector<std::ptrdiff_t> at;
  for (const CsvColumn& f : fields) {
    const auto it = std::find(csv.header.begin(), csv.header.end(), f.heading);
    // -1 marks a heading the file lacks; its key is then left out of the rows. Of two equal
    // headings the first counts.
    at.push_back(it == csv.header.end() ? -1 : it - csv.header.begin());
  }
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (const CsvRecord& r : csv.rows) {
    // The first column names the row, so each record needs at least one field.
    nlohmann::ordered_json row = {{"name", r.fields.front()}};
    for (std::size_t k = 0; k < fields.size(); ++k) {
      if (at[k] < 0) continue;
      const std::string& cell = r.fields[std::size_t(at[k])];
      row[fields[k].key] = fields[k].numeric ? CsvNumber(cell) : nlohmann::ordered_json(cell);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Takes a fraction: 0.256 gives "25.6 %".
std::string Percent(double fraction) {
  return fmt::format("{:.1f} %", 100.0 * fraction);
}

}  // namespace sarstat_cli::report_detail
