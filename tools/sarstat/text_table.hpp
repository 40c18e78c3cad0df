// A plain-text table for the reports: a header row and rows of cells, the
// first `leftColumns` columns left-aligned (names), the others right-aligned
// (numbers).
#pragma once

#include <string>
#include <vector>

namespace sarstat_cli {

class TextTable {
 public:
  explicit TextTable(std::vector<std::string> header, std::size_t leftColumns = 1)
      : header_(std::move(header)), leftColumns_(leftColumns) {}
  void AddRow(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }
  // Every line indented by `indent` spaces and ended by '\n'.
  std::string Render(int indent = 2) const;

 private:
  std::vector<std::string> header_;
  std::vector<std::vector<std::string>> rows_;
  std::size_t leftColumns_;
};

// A number for a report: six significant digits, "NaN" for a NaN.
std::string Number(double value);

}  // namespace sarstat_cli
