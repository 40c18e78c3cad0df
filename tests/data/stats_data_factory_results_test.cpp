#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sarstat/data/stats_data_factory_results.hpp"

namespace {

using Strings = std::vector<std::string>;
using R = StatsDataFactoryResults;

// One list's operations; `addOne`, `getOne` and `count` are null where the
// list has no such operation.
struct ListOps {
  const char* name;
  void (R::*addMany)(const Strings&);
  void (R::*addOne)(std::string);
  void (R::*getAll)(Strings*) const;
  std::string (R::*getOne)(std::int32_t) const;
  std::int32_t (R::*count)() const;
};

const ListOps kLists[] = {
    {"rows requested", &R::AddToRowsRequested, &R::AddToRowsRequested, &R::GetRowsRequested,
     nullptr, &R::NumRowsRequested},
    {"rows extracted", &R::AddToRowsExtracted, &R::AddToRowsExtracted, &R::GetRowsExtracted,
     nullptr, &R::NumRowsExtracted},
    {"rows missing", &R::AddToRowsMissing, &R::AddToRowsMissing, &R::GetRowsMissing, nullptr,
     &R::NumRowsMissing},
    {"rows eliminated", &R::AddToRowsEliminated, &R::AddToRowsEliminated, &R::GetRowsEliminated,
     nullptr, &R::NumRowsEliminated},
    {"columns requested", &R::AddToColumnsRequested, &R::AddToColumnsRequested,
     &R::GetColumnsRequested, &R::GetColumnRequested, &R::NumColumnsRequested},
    {"columns extracted", &R::AddToColumnsExtracted, &R::AddToColumnsExtracted,
     &R::GetColumnsExtracted, &R::GetColumnExtracted, &R::NumColumnsExtracted},
    {"columns missing", &R::AddToColumnsMissing, &R::AddToColumnsMissing, &R::GetColumnsMissing,
     &R::GetColumnMissing, &R::NumColumnsMissing},
    {"columns eliminated", &R::AddToColumnsEliminated, &R::AddToColumnsEliminated,
     &R::GetColumnsEliminated, &R::GetColumnEliminated, &R::NumColumnsEliminated},
    {"column formulae", &R::AddToColumnFormulae, &R::AddToColumnFormulae, &R::GetColumnFormulae,
     &R::GetColumnFormula, &R::NumColumnsGenerated},
    {"column headings", &R::AddToColumnHeadings, nullptr, &R::GetColumnHeadings,
     &R::GetColumnHeading, nullptr},
};

Strings All(const R& r, const ListOps& list) {
  Strings out{"stale"};
  (r.*list.getAll)(&out);
  return out;
}

TEST(StatsDataFactoryResults, NewObjectHasInitialValues) {
  const R r;
  EXPECT_EQ(r.GetStudyGUID(), "");
  EXPECT_EQ(r.GetSheetUsed(), 1);
  EXPECT_EQ(r.NumCellsEliminated(), 0);
  EXPECT_EQ(r.NumCellsDefaulted(), 0);
  EXPECT_EQ(r.GetDerivationType(), StatsDataInput::DERIVE_NONE);
  EXPECT_EQ(r.GetComments(), "");
  for (const ListOps& list : kLists) {
    SCOPED_TRACE(list.name);
    EXPECT_TRUE(All(r, list).empty());
    if (list.count) {
      EXPECT_EQ((r.*list.count)(), 0);
    }
  }
}

TEST(StatsDataFactoryResults, ScalarsRoundTrip) {
  R r;
  r.SetStudyGUID("{study}");
  r.SetSheetUsed(4);
  r.SetNumCellsEliminated(12);
  r.SetNumCellsDefaulted(-3);
  r.SetDerivationType(StatsDataInput::DERIVE_SQUARES_AND_PAIR_PRODUCTS);
  r.SetComments("two rows dropped");
  EXPECT_EQ(r.GetStudyGUID(), "{study}");
  EXPECT_EQ(r.GetSheetUsed(), 4);
  EXPECT_EQ(r.NumCellsEliminated(), 12);
  EXPECT_EQ(r.NumCellsDefaulted(), -3);
  EXPECT_EQ(r.GetDerivationType(), StatsDataInput::DERIVE_SQUARES_AND_PAIR_PRODUCTS);
  EXPECT_EQ(r.GetComments(), "two rows dropped");
}

TEST(StatsDataFactoryResults, EveryListAppendsInOrderWithRepeats) {
  for (const ListOps& list : kLists) {
    SCOPED_TRACE(list.name);
    R r;
    (r.*list.addMany)({"r1", "r2"});
    if (list.addOne) {
      (r.*list.addOne)("r1");
    } else {
      (r.*list.addMany)({"r1"});
    }
    (r.*list.addMany)({});  // adds nothing
    const Strings expected{"r1", "r2", "r1"};
    EXPECT_EQ(All(r, list), expected);
    if (list.count) {
      EXPECT_EQ((r.*list.count)(), 3);
    }
    if (list.getOne) {
      for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ((r.*list.getOne)(i), expected[i]);
    }
    // The other lists are untouched.
    for (const ListOps& other : kLists) {
      if (&other != &list) {
        EXPECT_TRUE(All(r, other).empty()) << other.name;
      }
    }
  }
}

TEST(StatsDataFactoryResults, GeneratedColumnsCountTheFormulaeOnly) {
  R r;
  r.AddToColumnHeadings({"H1", "H2", "H3"});
  r.AddToColumnFormulae("a");
  r.AddToColumnFormulae(Strings{"b"});
  EXPECT_EQ(r.NumColumnsGenerated(), 2);
  EXPECT_EQ(r.GetColumnFormula(1), "b");
  EXPECT_EQ(r.GetColumnHeading(2), "H3");
}

TEST(StatsDataFactoryResults, CopiesAreEqualAndIndependent) {
  R r;
  r.SetStudyGUID("s");
  r.SetSheetUsed(3);
  r.SetNumCellsEliminated(1);
  r.SetNumCellsDefaulted(2);
  r.SetDerivationType(StatsDataInput::DERIVE_CUBES);
  r.SetComments("c");
  for (const ListOps& list : kLists) (r.*list.addMany)({list.name});

  std::unique_ptr<R> heap(r.Copy());
  R copied(r);
  R assigned;
  assigned = r;
  for (R* x : {heap.get(), &copied, &assigned}) {
    EXPECT_EQ(x->GetStudyGUID(), "s");
    EXPECT_EQ(x->GetSheetUsed(), 3);
    EXPECT_EQ(x->NumCellsEliminated(), 1);
    EXPECT_EQ(x->NumCellsDefaulted(), 2);
    EXPECT_EQ(x->GetDerivationType(), StatsDataInput::DERIVE_CUBES);
    EXPECT_EQ(x->GetComments(), "c");
    for (const ListOps& list : kLists) {
      EXPECT_EQ(All(*x, list), Strings{list.name});
      (x->*list.addMany)({"more"});
    }
    x->SetComments("changed");
  }
  for (const ListOps& list : kLists) EXPECT_EQ(All(r, list), Strings{list.name});
  EXPECT_EQ(r.GetComments(), "c");
  EXPECT_EQ(All(*heap, kLists[0]), (Strings{"rows requested", "more"}));
}

}  // namespace
