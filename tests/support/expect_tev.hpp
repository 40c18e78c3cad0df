// Checks that a call throws TevResult with a given code and description.
#ifndef SARSTAT_TEST_SUPPORT_EXPECT_TEV_HPP
#define SARSTAT_TEST_SUPPORT_EXPECT_TEV_HPP

#include <gtest/gtest.h>

#include <string>

#include "sarstat/foundation/tev_result.hpp"

namespace sarstat_test {

/// Runs `call` and reports a failure unless it throws a TevResult with this
/// code, this description and action None.
template <class Call>
void ExpectTevResult(Call&& call, unsigned int code, const std::string& description) {
  try {
    call();
    ADD_FAILURE() << "no TevResult thrown; expected \"" << description << "\"";
  } catch (const TevResult& e) {
    EXPECT_EQ(e.Code(), code);
    EXPECT_EQ(e.Description(), description);
    EXPECT_EQ(e.Action(), Tev::LastDescription::None);
  }
}

/// The invalid-argument error of the class layer: 0x80070057,
/// "Invalid argument to <function>".
template <class Call>
void ExpectInvalidArgument(Call&& call, const std::string& function) {
  ExpectTevResult(call, 0x80070057u, "Invalid argument to " + function);
}

}  // namespace sarstat_test

#endif  // SARSTAT_TEST_SUPPORT_EXPECT_TEV_HPP
