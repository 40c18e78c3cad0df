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

int DecimalExponent(double magnitude) {
  return static_cast<int>(std::floor(std::log10(magnitude)));
}

// Splits text after each ", " into pieces that a line may end after.
std::vector<std::string> BreakAfterCommas(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t at = text.find(", "); at != std::string::npos; at = text.find(", ", start)) {
    pieces.push_back(text.substr(start, at + 2 - start));
    start = at + 2;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace

std::vector<std::string> WrapAfterCommas(const std::string& text, std::size_t firstWidth,
                                         std::size_t width) {
  if (Width(text) <= firstWidth) return {text};
  std::vector<std::string> lines{""};
  for (const std::string& piece : BreakAfterCommas(text)) {
    std::string trimmed = piece;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    std::string& last = lines.back();
    const std::size_t room = lines.size() == 1 ? firstWidth : width;
    if (!last.empty() && Width(last) + Width(trimmed) > room) {
      while (!last.empty() && last.back() == ' ') last.pop_back();
      lines.push_back(piece);
    } else {
      last += piece;
    }
  }
  return lines;
}

NumberFormat ChooseFormat(const std::vector<double>& values) {
  double largest = 0.0;
  bool whole = true;
  for (double v : values) {
    if (!std::isfinite(v)) continue;
    largest = std::max(largest, std::abs(v));
    whole = whole && v == std::trunc(v);
  }
  if (largest == 0.0 || (whole && largest < 1e7)) return {false, 0};
  if (largest >= 1e7 || largest < 1e-4) return {true, 5};

  double smallest = largest;
  for (double v : values) {
    if (std::isfinite(v) && std::abs(v) >= 1e-6 * largest)
      smallest = std::min(smallest, std::abs(v));
  }
  const int top = DecimalExponent(largest);
  return {false, std::max({0, 5 - top, 2 - DecimalExponent(smallest)})};
}

std::string FormatNumber(double value, const NumberFormat& format) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  std::string text = format.scientific ? fmt::format("{:.{}e}", value, format.decimals)
                                       : fmt::format("{:.{}f}", value, format.decimals);
  // -0.0000 and -0.00000e+00: a value rounded to zero has no sign.
  if (text.front() == '-') {
    const std::size_t mantissaEnd = format.scientific ? text.find('e') : text.size();
    if (text.find_first_of("123456789") >= mantissaEnd) text.erase(0, 1);
  }
  return text;
}

std::string TextTable::Render(int indent, std::size_t width) const {
  const std::size_t columns = header_.size();
  // Every numeric cell in its column's format.
  std::vector<NumberFormat> formats(columns);
  for (std::size_t c = 0; c < columns; ++c) {
    if (auto it = formats_.find(c); it != formats_.end()) {
      formats[c] = it->second;
      continue;
    }
    std::vector<double> values;
    for (const auto& row : rows_) {
      if (c < row.size() && row[c].number) values.push_back(row[c].value);
    }
    formats[c] = ChooseFormat(values);
  }
  std::vector<std::vector<std::string>> lines{header_};
  for (const auto& row : rows_) {
    std::vector<std::string> cells(columns);
    for (std::size_t c = 0; c < columns && c < row.size(); ++c) {
      cells[c] = row[c].number ? FormatNumber(row[c].value, formats[c]) : row[c].text;
    }
    lines.push_back(std::move(cells));
  }

  std::vector<std::size_t> widths(columns, 0);
  for (const auto& cells : lines) {
    for (std::size_t c = 0; c < columns; ++c) widths[c] = std::max(widths[c], Width(cells[c]));
  }

  // Pages: the name columns, then as many of the others as fit in the width;
  // a group that fits on a page of its own is not split across two.
  const std::size_t names = std::min(leftColumns_, columns);
  std::size_t nameWidth = static_cast<std::size_t>(indent);
  for (std::size_t c = 0; c < names; ++c) nameWidth += (c > 0 ? 2 : 0) + widths[c];
  auto groupWidth = [&](std::size_t first) {
    std::size_t w = 0;
    for (std::size_t c = first; c < columns && (c == first || !groupStarts_.count(c)); ++c) {
      w += 2 + widths[c];
    }
    return w;
  };
  std::vector<std::vector<std::size_t>> pages;
  for (std::size_t c = names; c < columns;) {
    std::vector<std::size_t> page;
    std::size_t used = nameWidth;
    while (c < columns && (page.empty() || used + 2 + widths[c] <= width)) {
      if (!page.empty() && groupStarts_.count(c)) {
        const std::size_t group = groupWidth(c);
        if (used + group > width && nameWidth + group <= width) break;
      }
      used += 2 + widths[c];
      page.push_back(c++);
    }
    pages.push_back(std::move(page));
  }
  if (pages.empty()) pages.emplace_back();

  std::string out;
  const std::string margin(static_cast<std::size_t>(indent), ' ');
  for (std::size_t p = 0; p < pages.size(); ++p) {
    if (p > 0) out += '\n';
    std::vector<std::size_t> shown(names);
    for (std::size_t c = 0; c < names; ++c) shown[c] = c;
    shown.insert(shown.end(), pages[p].begin(), pages[p].end());
    for (const auto& cells : lines) {
      std::string text = margin;
      for (std::size_t s = 0; s < shown.size(); ++s) {
        const std::size_t c = shown[s];
        if (s > 0) text += "  ";
        if (c >= names) {
          text.append(widths[c] - Width(cells[c]), ' ').append(cells[c]);
        } else if (s + 1 < shown.size()) {
          text.append(cells[c]).append(widths[c] - Width(cells[c]), ' ');
        } else {
          // The last column is a name column: wrap it, continuing under it.
          const std::size_t start = Width(text);
          const std::size_t room = width > start ? width - start : 1;
          const std::vector<std::string> wrapped = WrapAfterCommas(cells[c], room, room);
          text += wrapped.front();
          for (std::size_t w = 1; w < wrapped.size(); ++w) {
            text += '\n' + std::string(start, ' ') + wrapped[w];
          }
        }
      }
      while (!text.empty() && text.back() == ' ') text.pop_back();
      out += text;
      out += '\n';
    }
  }
  return out;
}

std::string Number(double value) {
  if (std::isnan(value)) return "NaN";
  if (value == 0.0) return "0";  // also for -0
  return fmt::format("{:.6g}", value);
}

}  // namespace sarstat_cli
