/*
 * Drives a progress monitor against a fake host that records each call and returns a chosen result
 * and answer. An update stores the step, turns the major and minor positions into one percentage,
 * sends it with the status text, and converts the host's answer into a go-on flag. The later tests
 * reach the same monitor through callbacks that take a pointer or an integer handle. Reference
 * counts on the fake show that monitors give back the interface they hold.
 */
#include <gtest/gtest.h>

#include "fake_progress.hpp"
#include "sarstat/engines.h"
#include "sarstat/foundation/progress.hpp"

namespace {

using sarstat_test::Attach;
using sarstat_test::FakeProgress;

// The expected percentage is (minor / minorCount + major) / majorCount * 90 + 10, with the
// fraction dropped. For {2, 1, 4, 2} that is (0.5 + 1) / 2 * 90 + 10 = 77.5, sent as 77. The
// result is not capped: {1, 1, 1, 1} gives 2 * 90 + 10 = 190.
struct PercentCase {
  std::int32_t majorCount, major, minorCount, minor, percent;
};

class ProgressPercentage : public ::testing::TestWithParam<PercentCase> {};

TEST_P(ProgressPercentage, SentToTheHost) {
  const PercentCase c = GetParam();
  FakeProgress fake;
  {
    ProgressMonitor monitor;
    Attach(monitor, fake);
    monitor.SetMajorIterationCount(c.majorCount);
    monitor.SetMinorIterationCount(c.minorCount);
    bool goOn = false;
    // The major update has to come first because it sets the minor step back to 0; in the other
    // order c.minor would be lost. Each update makes one host call, so the percentage for both
    // steps is in calls[1].
    monitor.UpdateMajorProgress(c.major, goOn);
    monitor.UpdateMinorProgress(c.minor, goOn);
    EXPECT_EQ(monitor.Percentage(), c.percent);
    EXPECT_TRUE(goOn);
  }
  ASSERT_EQ(fake.calls.size(), 2u);
  EXPECT_EQ(fake.calls[1].percent, c.percent);
  EXPECT_EQ(fake.calls[1].total, 100);
  // The monitor has gone out of scope and released its reference, leaving the test's own.
  EXPECT_EQ(fake.references, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ProgressPercentage,
                         ::testing::Values(PercentCase{1, 0, 1, 0, 10}, PercentCase{2, 1, 4, 2, 77},
                                           PercentCase{1, 0, 5, 2, 46},
                                           PercentCase{1, 0, 3, 3, 100},
                                           PercentCase{1, 1, 1, 1, 190},
                                           // a count of 0 gives no number: 0 is sent
                                           PercentCase{1, 0, 0, 0, 0}, PercentCase{0, 1, 1, 0, 0}));

TEST(ProgressMonitor, InitialState) {
  ProgressMonitor m;
  EXPECT_FALSE(m.HasInterface());
  EXPECT_EQ(m.StatusText(), "");
  EXPECT_EQ(m.MajorIterationCount(), 1);
  EXPECT_EQ(m.MinorIterationCount(), 1);
  EXPECT_EQ(m.CurrentMajor(), 0);
  EXPECT_EQ(m.CurrentMinor(), 0);
}

TEST(ProgressMonitor, GoesOnOnlyWhenTheHostAnswersVariantTrue) {
  struct Case {
    std::optional<TevCom::VARIANT_BOOL> answer;
    bool goOn;
  };
  // VARIANT_TRUE is -1, with all bits set, so 1 and 0x7fff are nonzero yet do not count as true.
  // nullopt makes the host leave the answer as it was on entry, which is 0 and therefore means
  // stop.
  for (const Case c : {Case{TevCom::VARIANT_TRUE, true}, Case{std::nullopt, false}, Case{1, false},
                       Case{0x7fff, false}}) {
    FakeProgress fake;
    fake.answer = c.answer;
    ProgressMonitor m;
    Attach(m, fake);
    // Starts as the opposite of the expected value, so a flag that is never written fails the
    // check.
    bool goOn = !c.goOn;
    m.UpdateProgress(goOn);
    EXPECT_EQ(goOn, c.goOn);
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].answerOnEntry, 0);  // cleared before the call
  }
}

TEST(ProgressMonitor, StatusTextTravelsAsBstrOrEmpty) {
  FakeProgress fake;
  ProgressMonitor m;
  Attach(m, fake);
  bool goOn;
  // No status text has been set yet, so this call carries an empty variant rather than an empty
  // string.
  m.UpdateProgress(goOn);
  m.SetStatusText("Validation cycles");
  m.UpdateProgress(goOn);
  ASSERT_EQ(fake.calls.size(), 2u);
  EXPECT_EQ(fake.calls[0].type, TevCom::VT_EMPTY);
  EXPECT_EQ(fake.calls[1].type, TevCom::VT_BSTR);
  EXPECT_EQ(fake.calls[1].text, "Validation cycles");
}

TEST(ProgressMonitor, SuccessCodesAreRecordedNotThrown) {
  FakeProgress fake;
  fake.result = 1;  // S_FALSE
  ProgressMonitor m;
  Attach(m, fake);
  m.SetStatusText("text");
  // Clears the last error so that the 1 found below must come from this update.
  TevResult::SetLastError(0);
  bool goOn = false;
  EXPECT_NO_THROW(m.UpdateProgress(goOn));
  EXPECT_TRUE(goOn);
  EXPECT_EQ(TevResult::LastError().Code(), 1u);
  // A recorded success code does not hold back later updates: the host is called again.
  EXPECT_NO_THROW(m.UpdateProgress(goOn));
  EXPECT_EQ(fake.calls.size(), 2u);
}

TEST(ProgressMonitor, FailingHresultIsThrownAsLastError) {
  FakeProgress fake;
  fake.result = static_cast<TevCom::HRESULT>(0x80004005u);
  // With a refusing answer and goOn starting as false, the true checked below can only have been
  // written by the monitor itself, before the exception left it.
  fake.answer = TevCom::VARIANT_FALSE;
  {
    ProgressMonitor m;
    Attach(m, fake);
    m.SetStatusText("a text that must be freed on the way out");
    bool goOn = false;
    try {
      m.UpdateProgress(goOn);
      ADD_FAILURE() << "no exception";
    } catch (const TevResult& r) {
      EXPECT_EQ(r.Code(), 0x80004005u);
    }
    EXPECT_TRUE(goOn);
    // The code is both thrown and kept as the last error, so it can still be read after the catch.
    EXPECT_EQ(TevResult::LastError().Code(), 0x80004005u);
  }
  EXPECT_EQ(fake.references, 1);  // the leak checker covers the string
}

TEST(ProgressMonitor, CopiesShareTheInterfaceWithTheirOwnReference) {
  FakeProgress fake;
  FakeProgress other;  // outlives the monitors that hold it
  {
    ProgressMonitor a;
    Attach(a, fake);
    // The fake starts with 1 reference of its own and the monitor's makes 2.
    EXPECT_EQ(fake.references, 2);  // moved in: no extra AddRef
    a.SetStatusText("t");
    a.SetMajorIterationCount(3);
    ProgressMonitor b(a);
    EXPECT_EQ(fake.references, 3);
    EXPECT_EQ(b.StatusText(), "t");
    EXPECT_EQ(b.MajorIterationCount(), 3);
    ProgressMonitor c;
    c = a;
    EXPECT_EQ(fake.references, 4);
    // Self-assignment must neither drop the shared interface nor add a reference, so the count
    // stays at 4.
    c = c;
    EXPECT_EQ(fake.references, 4);
    // c gives up fake, which goes from 4 to 3, and takes one reference on other, which goes from 1
    // to 2.
    Attach(c, other);  // replacing releases the interface held before
    EXPECT_EQ(fake.references, 3);
    EXPECT_EQ(other.references, 2);
  }
  EXPECT_EQ(fake.references, 1);
  EXPECT_EQ(other.references, 1);
}

TEST(ProgressMonitor, MajorResetsMinorAndMinorKeepsMajor) {
  ProgressMonitor m;
  bool goOn;
  // Gives the minor step a nonzero value first, so the 0 seen after the major update proves a
  // reset. No interface is attached, yet the steps are still stored.
  m.UpdateMinorProgress(3, goOn);
  m.UpdateMajorProgress(2, goOn);
  EXPECT_EQ(m.CurrentMinor(), 0);
  m.UpdateMinorProgress(4, goOn);
  EXPECT_EQ(m.CurrentMajor(), 2);
  EXPECT_EQ(m.CurrentMinor(), 4);
}

TEST(ProgressCallbacks, NullMonitorGivesFlagOne) {
  // 7 is neither answer, so reading 1 afterwards proves that the callback wrote the flag even
  // without a monitor.
  std::int32_t flag = 7;
  EXPECT_EQ(UpdateMajorProgress(nullptr, 1, 2, &flag), 0);
  EXPECT_EQ(flag, 1);
  flag = 7;
  EXPECT_EQ(UpdateMinorProgress(nullptr, 1, 2, &flag), 0);
  EXPECT_EQ(flag, 1);
  // A handle of 0 is the by-reference form of a null monitor; the pointer to the handle itself is
  // valid.
  const intptr_t handle = 0;
  const std::int32_t step = 1, count = 2;
  flag = 0;
  EXPECT_EQ(updateminorprogress(&handle, &step, &count, &flag), 0);
  EXPECT_EQ(flag, 1);
}

TEST(ProgressCallbacks, MonitorWithoutInterfaceStillCounts) {
  ProgressMonitor m;
  std::int32_t flag = 0;
  // The arguments are step, then count: 2 becomes the current major step and 5 the major count.
  // With no host to ask, the flag is set to 1, meaning go on.
  UpdateMajorProgress(&m, 2, 5, &flag);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(m.MajorIterationCount(), 5);
  EXPECT_EQ(m.CurrentMajor(), 2);
  flag = 0;
  UpdateMinorProgress(&m, 3, 4, &flag);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(m.MinorIterationCount(), 4);
  EXPECT_EQ(m.CurrentMinor(), 3);
  // The minor callback leaves the major step from the earlier call in place.
  EXPECT_EQ(m.CurrentMajor(), 2);
}

TEST(ProgressCallbacks, ByReferenceFormsForwardAndCarryTheAnswer) {
  FakeProgress fake;
  ProgressMonitor m;
  Attach(m, fake);
  // The handle is the monitor's address as an integer, so m must outlive every call made with it.
  const intptr_t handle = reinterpret_cast<intptr_t>(&m);
  std::int32_t step = 2, count = 4, flag = 0;
  updateminorprogress(&handle, &step, &count, &flag);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(fake.calls.back().percent, 55);  // (2/4 + 0) / 1 * 90 + 10
  step = 1;
  count = 2;
  fake.answer.reset();  // the host leaves the answer untouched: stop
  // flag is still 1 from the call before, so the 0 below comes from the missing answer. The minor
  // step is reset but its count of 4 stays, which is why the percentage is 55 again.
  updatemajorprogress(&handle, &step, &count, &flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(m.CurrentMinor(), 0);
  EXPECT_EQ(fake.calls.back().percent, 55);  // (0/4 + 1) / 2 * 90 + 10
}

TEST(ProgressCallbacks, HostFailurePassesThroughTheCallback) {
  FakeProgress fake;
  fake.result = static_cast<TevCom::HRESULT>(0x8007000Eu);
  ProgressMonitor m;
  Attach(m, fake);
  std::int32_t flag = 0;
  // The exception crosses the callback instead of becoming a return code, so callers have to be
  // ready for it. The flag has already changed from 0 to 1 by then.
  EXPECT_THROW(UpdateMinorProgress(&m, 1, 2, &flag), TevResult);
  EXPECT_EQ(flag, 1);
}

}  // namespace
