#include <gtest/gtest.h>

#include <iomanip>
#include <stdexcept>
#include <thread>

#include "sarstat/foundation/tev_format.hpp"
#include "sarstat/foundation/tev_result.hpp"

namespace {

TEST(TevResult, CarriesCodeTextAndAction) {
  const TevResult r(0x80070057u, "Invalid argument to GetRowData", Tev::LastDescription::None);
  EXPECT_EQ(r.Code(), 0x80070057u);
  EXPECT_EQ(r.Description(), "Invalid argument to GetRowData");
  EXPECT_STREQ(r.what(), "Invalid argument to GetRowData");
  EXPECT_EQ(r.Action(), Tev::LastDescription::None);
  EXPECT_TRUE(r.Failed());
  EXPECT_FALSE(TevResult(1u, "").Failed());
}

TEST(TevResult, StandardDescriptionKnownAndUnknownCodes) {
  EXPECT_EQ(TevResult::StandardDescription(0x80070057u).Description(),
            "The parameter is incorrect.");
  EXPECT_EQ(TevResult::StandardDescription(0x8007000Eu).Code(), 0x8007000Eu);
  EXPECT_EQ(TevResult::StandardDescription(0x80041234u).Description(), "Error 0x80041234");
}

TEST(TevResult, LastErrorIsPerThread) {
  TevResult::SetLastError(0x80004005u);
  unsigned int seenInOtherThread = 1234;
  std::thread other([&] { seenInOtherThread = TevResult::LastError().Code(); });
  other.join();
  EXPECT_EQ(seenInOtherThread, 0u);
  EXPECT_EQ(TevResult::LastError().Code(), 0x80004005u);
  EXPECT_EQ(TevResult::LastError().Description(), "Unspecified error");
}

TEST(Tev, CheckNullDereferenceThrowsOnlyForNull) {
  int x = 0;
  EXPECT_NO_THROW(Tev::CheckNullDereference(&x));
  EXPECT_THROW(Tev::CheckNullDereference(nullptr), TevResult);
}

TEST(Tev, CurrentExceptionAsResultMapsEveryKind) {
  auto convert = [](auto thrower) {
    try {
      thrower();
    } catch (...) {
      return Tev::CurrentExceptionAsResult();
    }
    return TevResult(0, "not thrown");
  };
  TevResult a = convert([] { throw TevResult(0x8000FFFFu, "mine"); });
  EXPECT_EQ(a.Code(), 0x8000FFFFu);
  EXPECT_EQ(a.Description(), "mine");
  EXPECT_EQ(convert([] { throw 0x80070057u; }).Description(), "The parameter is incorrect.");
  EXPECT_EQ(convert([] { throw std::bad_alloc(); }).Code(), 0x8007000Eu);
  TevResult d = convert([] { throw std::runtime_error("boom"); });
  EXPECT_EQ(d.Code(), 0x80004005u);
  EXPECT_EQ(d.Description(), "boom");
  const unsigned long before = Tev::GenericCatchCount();
  TevResult e = convert([] { throw 42; });
  EXPECT_EQ(e.Code(), 0x80004005u);
  EXPECT_EQ(e.Description(), "Internal Error");
  EXPECT_EQ(Tev::GenericCatchCount(), before + 1);
}

TEST(TevFormat, FillsPlaceholdersInInsertionOrder) {
  EXPECT_EQ(std::string(TevFormat("%1 (%2)") << std::string("x") << std::int32_t{2}), "x (2)");
  EXPECT_EQ(std::string(TevFormat("%1 (%2)") << std::string("") << std::int32_t{2}), " (2)");
  EXPECT_EQ(std::string(TevFormat("%2-%1-%2") << "a"
                                              << "b"),
            "b-a-b");
  EXPECT_EQ(std::string(TevFormat("%1 and %3") << "a"), "a and %3");
  EXPECT_EQ(std::string(TevFormat("100% of %1%") << "x"), "100% of x%");
}

TEST(TevFormat, DistinguishesMultiDigitPlaceholders) {
  TevFormat f("%10|%1");
  for (int i = 1; i <= 10; ++i) f << std::int32_t{i};
  EXPECT_EQ(f.str(), "10|1");
}

TEST(TevFormat, ManipulatorsTakeNoPlaceholderAndApplyLater) {
  EXPECT_EQ(std::string(TevFormat(" + %1 * %2")
                        << std::fixed << std::setprecision(9) << 1.5 << std::string("logP")),
            " + 1.500000000 * logP");
  EXPECT_EQ(std::string(TevFormat("%1 %2") << 0.1 << std::scientific << 1234.5),
            "0.1 1.234500e+03");
  // A double prints as a default stream prints it.
  EXPECT_EQ(std::string(TevFormat("%1") << 2.0), "2");
  EXPECT_EQ(std::string(TevFormat("%1") << std::int64_t{-7}), "-7");
}

}  // namespace
