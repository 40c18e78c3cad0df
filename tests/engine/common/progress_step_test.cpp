#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "engine/common/progress_step.hpp"
#include "engine/common/status.hpp"
#include "engine_harness.hpp"

namespace {

using namespace sarstat::engine;
using sarstat_test::ProgressHost;

TEST(ProgressStep, GoesOnWithoutAMonitorAndLeavesTheStatusAlone) {
  const std::intptr_t none = 0;
  std::int32_t goOn = -1, status = 1;
  EXPECT_TRUE(ProgressStep(kMinorStep, none, 1, 3, goOn, status));
  EXPECT_EQ(goOn, 1);
  EXPECT_EQ(status, 1);  // the engine's interim status stays
}

TEST(ProgressStep, ReportsTheStepAtItsLevelAndStopsWithStatus999WhenTheHostSaysSo) {
  ProgressHost host;
  std::int32_t goOn = -1, status = 1;
  // Minor step 2 of 4 within major step 0 of 1: (2/4 + 0) / 1 * 90 + 10 = 55.
  EXPECT_TRUE(ProgressStep(kMinorStep, host.handle(), 2, 4, goOn, status));
  EXPECT_EQ(goOn, 1);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(host.monitor.CurrentMinor(), 2);
  EXPECT_EQ(host.monitor.MinorIterationCount(), 4);
  ASSERT_EQ(host.calls(), 1);
  EXPECT_EQ(host.fake.calls[0].percent, 55);
  // A major step resets the minor one: (0 + 1) / 2 * 90 + 10 = 55 again.
  EXPECT_TRUE(ProgressStep(kMajorStep, host.handle(), 1, 2, goOn, status));
  EXPECT_EQ(host.monitor.CurrentMajor(), 1);
  EXPECT_EQ(host.monitor.CurrentMinor(), 0);
  EXPECT_EQ(host.fake.calls[1].percent, 55);

  host.fake.stopAtCall = 3;
  EXPECT_FALSE(ProgressStep(kMinorStep, host.handle(), 3, 4, goOn, status));
  EXPECT_EQ(goOn, 0);
  EXPECT_EQ(status, kStatusCancelled);
}

TEST(ProgressStep, TheHostsExceptionsPassThrough) {
  std::int32_t goOn = -1, status = 1;
  {
    ProgressHost host;
    host.fake.onReport = [](const sarstat_test::ProgressCall&) { throw std::bad_alloc(); };
    // A std::bad_alloc of the host's own is the host's: it is not a status.
    EXPECT_THROW(ProgressStep(kMinorStep, host.handle(), 1, 2, goOn, status), std::bad_alloc);
    EXPECT_EQ(status, 1);
  }
  {
    ProgressHost host;
    host.fake.result = static_cast<TevCom::HRESULT>(0x80004005u);  // E_FAIL
    EXPECT_THROW(ProgressStep(kMinorStep, host.handle(), 1, 2, goOn, status), TevResult);
    EXPECT_EQ(status, 1);
  }
}

// With a status text the adapter makes a BSTR for every report; when that
// allocation fails, the failure is the library's own and becomes status 5.
// The host is not called then.
TEST(ProgressStep, TheAdaptersOwnAllocationFailureBecomesStatusFive) {
  ProgressHost host;
  host.monitor.SetStatusText("Validating the model");
  std::int32_t goOn = -1, status = 1;
  const long allocations = sarstat_test::CountAllocations(
      [&] { EXPECT_TRUE(ProgressStep(kMinorStep, host.handle(), 1, 2, goOn, status)); });
  ASSERT_GT(allocations, 0);
  host.fake.calls.reserve(8);
  const long callsBefore = host.calls();
  const long before = sarstat_test::LiveBlocks();
  {
    sarstat_test::AllocationScope fail(1);
    EXPECT_FALSE(ProgressStep(kMinorStep, host.handle(), 2, 2, goOn, status));
    EXPECT_TRUE(fail.Failed());
  }
  EXPECT_EQ(sarstat_test::LiveBlocks(), before);
  EXPECT_EQ(status, kStatusNoWorkStorage);
  EXPECT_EQ(host.calls(), callsBefore);
}

}  // namespace
