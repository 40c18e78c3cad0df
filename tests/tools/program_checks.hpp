// Checks shared by the program's tests: running it for a JSON report,
// comparing its numbers, and reading the CSV files it writes.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "run_program.hpp"

namespace sarstat_cli_test {

// A number of the report within 1e-12 relative (absolute below 1) of `expected`.
inline void ExpectNear(const nlohmann::json& actual, double expected, const std::string& what) {
  ASSERT_TRUE(actual.is_number()) << what;
  EXPECT_NEAR(actual.get<double>(), expected, 1e-12 * std::max(1.0, std::abs(expected))) << what;
}

// Runs the program, expects it to succeed without a word on standard error,
// and parses its report.
inline nlohmann::json RunJson(const std::vector<std::string>& args) {
  RunResult r = RunSarstat(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  return nlohmann::json::parse(r.out);
}

// Every line of the text within 100 characters (all ASCII here).
inline void ExpectLinesWithin100(const std::string& text, const std::string& what) {
  std::size_t start = 0, line = 1;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 100u) << what << " line " << line++ << ": "
                                 << text.substr(start, end - start);
  }
}

// The records of a CSV file the program wrote (no quoted fields), header first.
inline std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    std::vector<std::string> fields;
    for (std::size_t a = 0, b; a <= line.size(); a = b + 1) {
      b = line.find(',', a);
      if (b == std::string::npos) b = line.size();
      fields.push_back(line.substr(a, b - a));
    }
    rows.push_back(fields);
    start = end + 1;
  }
  return rows;
}

// A table "id,y,x1..xm" of n compounds whose response y depends on the first
// three descriptors, for runs long enough to interrupt: a leave-one-out
// validation of a few thousand compounds takes seconds in the test build.
inline std::string LongValidationTable(int n, int m) {
  const auto text = [](double v) {  // the shortest text that reads back the same
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, end);
  };
  std::string csv = "id,y";
  for (int j = 1; j <= m; ++j) csv += ",x" + std::to_string(j);
  csv += '\n';
  for (int i = 1; i <= n; ++i) {
    double y = 0.1 * (i % 7);
    std::string row;
    for (int j = 1; j <= m; ++j) {
      const double x = std::sin(0.37 * i * j + j) + 0.01 * ((i * 7919 + j * 104729) % 97);
      y += (j <= 3 ? 0.8 / j : 0.0) * x;
      row += "," + text(x);
    }
    csv += "c" + std::to_string(i) + "," + text(y) + row + '\n';
  }
  return csv;
}

}  // namespace sarstat_cli_test
