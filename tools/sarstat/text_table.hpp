// A plain-text table for the reports: a header row and rows of cells, the
// first `leftColumns` columns left-aligned (names), the others right-aligned
// (numbers). Numeric cells are written in one format per column, so that a
// column's decimal points line up. A table wider than the line is split into
// pages of columns, each repeating the name columns and keeping groups of
// columns together where they fit; a long last name column wraps after its
// commas.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sarstat_cli {

// The width the reports keep their lines within.
constexpr std::size_t kLineWidth = 100;

// How the numbers of one column are written: all with the same number of
// decimals, or all in scientific notation with that many mantissa decimals.
struct NumberFormat {
  bool scientific = false;
  int decimals = 0;
};

// The format of a column holding `values` (NaN and infinities are ignored):
// - no decimals when every value is a whole number below 1e7 in magnitude;
// - scientific notation with 5 decimals (six significant digits) when the
//   largest magnitude is 1e7 or more, or below 1e-4;
// - otherwise fixed decimals: enough for six significant digits of the largest
//   magnitude and three of the smallest one that is not negligible (at least
//   1e-6 of the largest, so that the largest shows at most nine). A value
//   below the last decimal shown is written as 0.
NumberFormat ChooseFormat(const std::vector<double>& values);

// The value in the format. A value that rounds to zero is written without a
// minus sign; NaN is "NaN" and infinities are "inf" and "-inf".
std::string FormatNumber(double value, const NumberFormat& format);

// `text` as lines broken after its commas (", "): the first line of at most
// `firstWidth` characters, the others of at most `width`. A piece longer than
// its line keeps a line of its own; the lines keep no trailing spaces.
std::vector<std::string> WrapAfterCommas(const std::string& text, std::size_t firstWidth,
                                         std::size_t width);

class TextTable {
 public:
  // Text, or a number written in its column's format.
  struct Cell {
    Cell(std::string text) : text(std::move(text)) {}
    Cell(const char* text) : text(text) {}
    Cell(double value) : value(value), number(true) {}
    std::string text;
    double value = 0.0;
    bool number = false;
  };

  explicit TextTable(std::vector<std::string> header, std::size_t leftColumns = 1)
      : header_(std::move(header)), leftColumns_(leftColumns) {}
  void AddRow(std::vector<Cell> cells) { rows_.push_back(std::move(cells)); }
  // Writes the numbers of `column` (0-based) in this format instead of the
  // one ChooseFormat gives.
  void SetFormat(std::size_t column, NumberFormat format) { formats_[column] = format; }
  // Starts a group of columns at `column` (0-based), which runs up to the next
  // group's start: when the table is paged, a group that fits on a page of
  // its own begins a new page rather than being split.
  void StartGroup(std::size_t column) { groupStarts_.insert(column); }

  // Every line indented by `indent` spaces and ended by '\n', kept within
  // `width` characters where the cells allow it.
  std::string Render(int indent = 2, std::size_t width = kLineWidth) const;

 private:
  std::vector<std::string> header_;
  std::vector<std::vector<Cell>> rows_;
  std::size_t leftColumns_;
  std::map<std::size_t, NumberFormat> formats_;
  std::set<std::size_t> groupStarts_;
};

// A number in a sentence of a report: six significant digits, "NaN" for a NaN.
std::string Number(double value);

}  // namespace sarstat_cli
