#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "expect_tev.hpp"
#include "sarstat/data/stats_data_input.hpp"
#include "sarstat/foundation/tev_result.hpp"

namespace {

using Strings = std::vector<std::string>;
using Derivation = StatsDataInput::DataInputDerivation;

// Every field of a StatsDataInput, read through its getters.
struct Fields {
  std::string grid;
  std::int32_t sheet;
  Strings columns, rows;
  bool first, second;
  std::int32_t badItems, arrayType, getArrayType;
  std::int32_t derivation, parameter;
  double defaultValue;
  bool operator==(const Fields&) const = default;
};

Fields Read(const StatsDataInput& in) {
  Fields f{};
  f.grid = in.GetGridGUID();
  f.sheet = in.GetSheet();
  in.GetColumns(&f.columns);
  in.GetRows(&f.rows);
  StatsDataInput::BadItemBehavior bad{};
  StatsDataInput::DataArrayType type{};
  in.GetBehavior(f.first, f.second, bad, type);
  f.badItems = bad;
  f.arrayType = type;
  f.getArrayType = in.GetArrayType();
  Derivation d{};
  in.GetDerivationType(d, f.parameter);
  f.derivation = d;
  f.defaultValue = in.GetDefaultValue();
  return f;
}

TEST(StatsDataInput, ConstructorsSetTheGivenFieldsAndInitialValues) {
  const Strings columns{"logP", "MR"};
  const StatsDataInput three("{grid}", 2, columns);
  const Fields expected{"{grid}", 2, columns, {}, false, true, 0, 0, 0, 0, 0, 0.0};
  EXPECT_EQ(Read(three), expected);

  const StatsDataInput four("{grid}", 2, columns, {"c1", "c2", "c1"});
  Fields withRows = expected;
  withRows.rows = {"c1", "c2", "c1"};
  EXPECT_EQ(Read(four), withRows);
}

TEST(StatsDataInput, SettersAreReturnedByGetters) {
  StatsDataInput in("g", -3, {"a"});
  in.SetBehavior(true, false, StatsDataInput::BadItemBehavior(2), StatsDataInput::DataArrayType(7));
  in.SetDefaultValue(-1.5);
  in.SetDerivationType(StatsDataInput::DERIVE_CUBES, 42);
  const Fields expected{"g", -3, {"a"}, {}, true, false, 2, 7, 7, 4, 42, -1.5};
  EXPECT_EQ(Read(in), expected);
  // Values outside the named ones are kept as they are.
  in.SetDerivationType(Derivation(-9), -1);
  Derivation d{};
  std::int32_t p = 0;
  in.GetDerivationType(d, p);
  EXPECT_EQ(d, -9);
  EXPECT_EQ(p, -1);
}

TEST(StatsDataInput, GettersReplaceOutputAndRejectNull) {
  const StatsDataInput in("g", 1, {"a", "b"}, {"r"});
  Strings out{"old", "older", "oldest"};
  in.GetColumns(&out);
  EXPECT_EQ(out, (Strings{"a", "b"}));
  in.GetRows(&out);
  EXPECT_EQ(out, (Strings{"r"}));
  for (auto [call, message] : {std::pair<void (StatsDataInput::*)(Strings*) const, const char*>{
                                   &StatsDataInput::GetColumns, "Invalid argument to GetColumns"},
                               {&StatsDataInput::GetRows, "Invalid argument to GetRows"}}) {
    sarstat_test::ExpectTevResult([&] { (in.*call)(nullptr); }, 0x80070057u, message);
  }
}

TEST(StatsDataInput, CopiesAreEqualAndIndependent) {
  StatsDataInput in("g", 5, {"a", "b"}, {"r1"});
  in.SetBehavior(true, true, StatsDataInput::BadItemBehavior(1), StatsDataInput::DataArrayType(3));
  in.SetDefaultValue(2.25);
  in.SetDerivationType(StatsDataInput::DERIVE_FULL_CUBIC, 9);
  const Fields original = Read(in);

  std::unique_ptr<StatsDataInput> heap(in.Copy());
  StatsDataInput copied(in);
  StatsDataInput assigned("other", 0, {});
  assigned = in;
  for (const StatsDataInput* x : {heap.get(), &copied, &assigned}) EXPECT_EQ(Read(*x), original);

  heap->SetDefaultValue(0.0);
  heap->SetBehavior(false, false, StatsDataInput::BadItemBehavior(0),
                    StatsDataInput::DataArrayType(0));
  copied.SetDerivationType(StatsDataInput::DERIVE_NONE, 0);
  EXPECT_EQ(Read(in), original);
  in.SetDefaultValue(100.0);
  EXPECT_EQ(Read(assigned), original);
  EXPECT_EQ(heap->GetDefaultValue(), 0.0);
}

struct DerivationCase {
  std::int32_t derivation;
  std::int32_t n;
  bool squares, cubes, pairs, squareByOther, triples;
  std::int32_t count;
};

// Counts by hand from the family sizes n, n, n(n-1)/2, n(n-1), n(n-1)(n-2)/6;
// the large ones checked with Python integers (exact, no overflow).
const DerivationCase kDerivationCases[] = {
    {1, 4, false, false, true, false, false, 6},
    {2, 4, true, false, false, false, false, 4},
    {3, 4, true, false, true, false, false, 10},
    {4, 4, false, true, false, false, false, 4},
    {5, 4, true, true, true, true, true, 30},
    {1, 1, false, false, true, false, false, 0},
    {2, 1, true, false, false, false, false, 1},
    {3, 1, true, false, true, false, false, 1},
    {4, 1, false, true, false, false, false, 1},
    {5, 1, true, true, true, true, true, 2},
    {1, 0, false, false, true, false, false, 0},
    {2, 0, true, false, false, false, false, 0},
    {3, 0, true, false, true, false, false, 0},
    {4, 0, false, true, false, false, false, 0},
    {5, 0, true, true, true, true, true, 0},
    {0, 10, false, false, false, false, false, 0},
    {6, 10, false, false, false, false, false, 0},
    {-1, 10, false, false, false, false, false, 0},
    {5, 2, true, true, true, true, true, 7},   // 4 + 1 + 2 + 0
    {5, 3, true, true, true, true, true, 16},  // 6 + 3 + 6 + 1
    // n(n-1)(n-2) still fits in 32 bits at 1291, no longer at 1292.
    {5, 1291, true, true, true, true, true, 360281952},
    {5, 1292, true, true, true, true, true, 361118522},
    // The largest n whose full cubic count fits in 32 bits.
    {5, 2342, true, true, true, true, true, 2146451197},
    // n(n-1) leaves 32 bits from n = 46342; the halved count still fits.
    {1, 46342, false, false, true, false, false, 1073767311},
    {1, 65536, false, false, true, false, false, 2147450880},
    {3, 65535, true, false, true, false, false, 2147450880},
    {2, 2147483647, true, false, false, false, false, 2147483647},
    {4, 2147483647, false, true, false, false, false, 2147483647},
    {2, -5, true, false, false, false, false, -5},  // not a column count: formulas as written
};

TEST(StatsDataInput, DerivationParametersTable) {
  for (const DerivationCase& c : kDerivationCases) {
    SCOPED_TRACE("derivation " + std::to_string(c.derivation) + ", n = " + std::to_string(c.n));
    bool s = true, cu = true, p = true, so = true, t = true;
    std::int32_t count = -99;
    StatsDataInput::GetDerivationParameters(Derivation(c.derivation), c.n, s, cu, p, so, t, count);
    EXPECT_EQ(s, c.squares);
    EXPECT_EQ(cu, c.cubes);
    EXPECT_EQ(p, c.pairs);
    EXPECT_EQ(so, c.squareByOther);
    EXPECT_EQ(t, c.triples);
    EXPECT_EQ(count, c.count);
  }
}

TEST(StatsDataInput, DerivationCountBeyond32BitsThrowsOverflow) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {5, 2343},  {5, 100000},     {5, 2147483647}, {5, -3000},
      {1, 65537}, {1, 2147483647}, {3, 65536},      {3, -2147483647 - 1},
  };
  for (auto [derivation, n] : cases) {
    SCOPED_TRACE("derivation " + std::to_string(derivation) + ", n = " + std::to_string(n));
    bool s = false, cu = false, p = false, so = false, t = false;
    std::int32_t count = -99;
    EXPECT_THROW(
        StatsDataInput::GetDerivationParameters(Derivation(derivation), n, s, cu, p, so, t, count),
        std::overflow_error);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(p);  // the flags are set as for any n
    EXPECT_EQ(t, derivation == 5);
  }
}

}  // namespace
