#include "text_table.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace sarstat_cli {

namespace {

// Display width of UTF-8 text: continuation bytes take no column.
std::size_t Width(const std::string& s) {
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

std::string TextTable::Render(int indent) const {
  std::vector<std::size_t> widths(header_.size(), 0);
  auto widen = [&](const std::vector<std::string>& cells) {
    for (std::size_t c = 0; c < cells.size() && c < widths.size(); ++c) {
      widths[c] = std::max(widths[c], Width(cells[c]));
    }
  };
  widen(header_);
  for (const auto& row : rows_) widen(row);

  std::string out;
  auto line = [&](const std::vector<std::string>& cells) {
    std::string text(static_cast<std::size_t>(indent), ' ');
    for (std::size_t c = 0; c < widths.size(); ++c) {
      const std::string cell = c < cells.size() ? cells[c] : std::string();
      const std::string pad(widths[c] - Width(cell), ' ');
      if (c > 0) text += "  ";
      text += c < leftColumns_ ? cell + pad : pad + cell;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out += text + '\n';
  };
  line(header_);
  for (const auto& row : rows_) line(row);
  return out;
}

std::string Number(double value) {
  if (std::isnan(value)) return "NaN";
  if (value == 0.0) return "0";  // also for -0
  return fmt::format("{:.6g}", value);
}

}  // namespace sarstat_cli
