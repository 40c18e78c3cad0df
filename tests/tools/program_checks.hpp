// Checks shared by the program's tests: running it for a JSON report, and
// comparing its numbers.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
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

}  // namespace sarstat_cli_test
