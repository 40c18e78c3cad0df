#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "alloc_failure.hpp"
#include "expect_tev.hpp"
#include "sarstat/data/complete_data_array.hpp"
#include "sarstat/foundation/tev_result.hpp"

namespace {

using Strings = std::vector<std::string>;
using Doubles = std::vector<double>;
using Columns = std::vector<std::vector<double>>;

Strings Headings(const CompleteDataArray& t) {
  Strings out;
  for (std::int32_t c = 0; c < t.ColumnCount(); ++c) out.push_back(t.GetColumnHeading(c));
  return out;
}

Strings Formulas(const CompleteDataArray& t) {
  Strings out;
  for (std::int32_t c = 0; c < t.ColumnCount(); ++c) out.push_back(t.GetColumnFormula(c));
  return out;
}

Strings ColumnsUsed(const CompleteDataArray& t) {
  Strings out;
  t.GetColumnsUsed(&out);
  return out;
}

Strings RowsUsed(const CompleteDataArray& t) {
  Strings out;
  t.GetRowsUsed(&out);
  return out;
}

// Everything a table holds, for comparing a table before and after a call.
struct Snapshot {
  Columns data;
  Strings used, headings, formulas, rows;
  std::int32_t rowCount;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const CompleteDataArray& t) {
  return {t.GetData(), ColumnsUsed(t), Headings(t), Formulas(t), RowsUsed(t), t.RowCount()};
}

// A 3 x 4 table whose cell (r, c) is 10 r + c + 1, with named metadata.
class Table3x4 : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::int32_t r = 0; r < 3; ++r) {
      for (std::int32_t c = 0; c < 4; ++c) table.SetDataItem(r, c, 10.0 * r + c + 1);
    }
    for (std::int32_t c = 0; c < 4; ++c) {
      table.SetColumnHeading(c, "h" + std::to_string(c));
      table.SetColumnFormula(c, "f" + std::to_string(c));
    }
    const Strings used{"A", "Derived", "B", "Derived"};
    table.SetColumnsUsed(&used);
    const Strings rows{"r0", "r1", "r2"};
    table.SetRowsUsed(&rows);
  }
  CompleteDataArray table{3, 4};
};

TEST(CompleteDataArray, NewTableHoldsZerosAndEmptyMetadata) {
  const CompleteDataArray t(3, 2);
  EXPECT_EQ(t.RowCount(), 3);
  EXPECT_EQ(t.ColumnCount(), 2);
  EXPECT_EQ(t.GetData(), (Columns{{0, 0, 0}, {0, 0, 0}}));
  EXPECT_EQ(ColumnsUsed(t), (Strings{"", ""}));
  EXPECT_EQ(Headings(t), (Strings{"", ""}));
  EXPECT_EQ(Formulas(t), (Strings{"", ""}));
  EXPECT_TRUE(RowsUsed(t).empty());
  EXPECT_EQ(t.NumRealColumns(), 2);  // empty entries are not "Derived"
}

TEST(CompleteDataArray, EmptyTablesGiveEmptyOutputs) {
  for (auto [rows, columns] : {std::pair{0, 0}, std::pair{4, 0}, std::pair{0, 3}}) {
    SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns));
    const CompleteDataArray t(rows, columns);
    EXPECT_EQ(t.ColumnCount(), columns);
    EXPECT_EQ(t.NumRealColumns(), columns);
    Doubles flat{1.0}, listed{1.0}, rowMajor{1.0};
    t.GetDataColumnMajor(&flat);
    t.GetDataColumnMajor(std::vector<std::int32_t>{}, &listed);
    t.GetDataRowMajor(&rowMajor);
    EXPECT_TRUE(flat.empty());
    EXPECT_TRUE(listed.empty());
    EXPECT_TRUE(rowMajor.empty());
    Columns perColumn{{1.0}};
    t.GetDataColumnMajor(&perColumn);
    EXPECT_EQ(perColumn, Columns(static_cast<std::size_t>(columns)));  // columns of length 0
    if (rows > 0) {
      Doubles row{1.0};
      t.GetRowData(0, &row);
      EXPECT_TRUE(row.empty());
    }
  }
}

TEST(CompleteDataArray, NegativeCountsGiveLengthError) {
  EXPECT_THROW(CompleteDataArray(-1, 2), std::length_error);
  EXPECT_THROW(CompleteDataArray(2, -1), std::length_error);
}

TEST_F(Table3x4, LayoutsAgreeCellByCell) {
  Doubles colMajor, rowMajor;
  table.GetDataColumnMajor(&colMajor);
  table.GetDataRowMajor(&rowMajor);
  EXPECT_EQ(colMajor, (Doubles{1, 11, 21, 2, 12, 22, 3, 13, 23, 4, 14, 24}));
  EXPECT_EQ(rowMajor, (Doubles{1, 2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24}));
  for (std::size_t r = 0; r < 3; ++r) {
    Doubles row;
    table.GetRowData(static_cast<std::int32_t>(r), &row);
    ASSERT_EQ(row.size(), 4u);
    for (std::size_t c = 0; c < 4; ++c) {
      const double cell =
          table.GetDataItem(static_cast<std::int32_t>(r), static_cast<std::int32_t>(c));
      EXPECT_EQ(cell, 10.0 * static_cast<double>(r) + static_cast<double>(c) + 1);
      EXPECT_EQ(colMajor[c * 3 + r], cell);
      EXPECT_EQ(rowMajor[r * 4 + c], cell);
      EXPECT_EQ(row[c], cell);
      EXPECT_EQ(table.GetData()[c][r], cell);
    }
  }
  Doubles column;
  table.GetColumnData(2, &column);
  EXPECT_EQ(column, (Doubles{3, 13, 23}));
  Columns perColumn;
  table.GetDataColumnMajor(&perColumn);
  EXPECT_EQ(perColumn, table.GetData());
}

TEST_F(Table3x4, ColumnListsAreTakenInOrderWithRepeats) {
  const std::vector<std::int32_t> list{2, 0, 2};
  Doubles flat;
  table.GetDataColumnMajor(list, &flat);
  EXPECT_EQ(flat, (Doubles{3, 13, 23, 1, 11, 21, 3, 13, 23}));
  Columns perColumn;
  table.GetDataColumnMajor(list, &perColumn);
  EXPECT_EQ(perColumn, (Columns{{3, 13, 23}, {1, 11, 21}, {3, 13, 23}}));
  table.GetDataColumnMajor(std::vector<std::int32_t>{}, &perColumn);
  EXPECT_TRUE(perColumn.empty());
}

TEST_F(Table3x4, GettersDiscardPreviousContents) {
  Doubles out(50, -1.0);
  table.GetDataColumnMajor(&out);
  EXPECT_EQ(out.size(), 12u);
  out.assign(50, -1.0);
  table.GetDataColumnMajor(std::vector<std::int32_t>{1}, &out);
  EXPECT_EQ(out, (Doubles{2, 12, 22}));
  out.assign(50, -1.0);
  table.GetDataRowMajor(&out);
  EXPECT_EQ(out.size(), 12u);
  out.assign(50, -1.0);
  table.GetRowData(1, &out);
  EXPECT_EQ(out, (Doubles{11, 12, 13, 14}));
  out.assign(50, -1.0);
  table.GetColumnData(0, &out);
  EXPECT_EQ(out, (Doubles{1, 11, 21}));
  Columns columns(9, Doubles{-1.0});
  table.GetDataColumnMajor(std::vector<std::int32_t>{3}, &columns);
  EXPECT_EQ(columns, (Columns{{4, 14, 24}}));
  Strings names{"old", "older"};
  table.GetRowsUsed(&names);
  EXPECT_EQ(names, (Strings{"r0", "r1", "r2"}));
  names = {"old"};
  table.GetColumnsUsed(&names);
  EXPECT_EQ(names, (Strings{"A", "Derived", "B", "Derived"}));
  PooledStringSet set{"zzz"};
  table.GetRowsUsed(&set);
  EXPECT_EQ(set, (PooledStringSet{"r0", "r1", "r2"}));
}

TEST_F(Table3x4, NullOutputThrowsInvalidArgumentAndChangesNothing) {
  struct Case {
    const char* message;
    std::function<void()> call;
  };
  const std::vector<std::int32_t> list{0, 1};
  const Case cases[] = {
      {"Invalid argument to GetColumnData", [&] { table.GetColumnData(0, nullptr); }},
      {"Invalid argument to GetDataColumnMajor",
       [&] { table.GetDataColumnMajor(static_cast<Doubles*>(nullptr)); }},
      {"Invalid argument to GetDataColumnMajor",
       [&] { table.GetDataColumnMajor(list, static_cast<Doubles*>(nullptr)); }},
      {"Invalid argument to GetDataColumnMajor",
       [&] { table.GetDataColumnMajor(static_cast<Columns*>(nullptr)); }},
      {"Invalid argument to GetDataColumnMajor",
       [&] { table.GetDataColumnMajor(list, static_cast<Columns*>(nullptr)); }},
      {"Invalid argument to GetDataRowMajor", [&] { table.GetDataRowMajor(nullptr); }},
      {"Invalid argument to GetRowData", [&] { table.GetRowData(0, nullptr); }},
      {"Invalid argument to GetRowsUsed",
       [&] { table.GetRowsUsed(static_cast<Strings*>(nullptr)); }},
      {"Invalid argument to GetRowsUsed",
       [&] { table.GetRowsUsed(static_cast<PooledStringSet*>(nullptr)); }},
      {"Invalid argument to GetColumnsUsed", [&] { table.GetColumnsUsed(nullptr); }},
  };
  const Snapshot before = Take(table);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    sarstat_test::ExpectTevResult(c.call, 0x80070057u, c.message);
    EXPECT_EQ(Take(table), before);
  }
}

TEST_F(Table3x4, InsertColumnsAtFrontShiftsDataAndMetadata) {
  table.InsertColumns(2, 0);
  EXPECT_EQ(table.RowCount(), 3);
  EXPECT_EQ(table.ColumnCount(), 6);
  EXPECT_EQ(table.GetData(),
            (Columns{{0, 0, 0}, {0, 0, 0}, {1, 11, 21}, {2, 12, 22}, {3, 13, 23}, {4, 14, 24}}));
  EXPECT_EQ(Headings(table), (Strings{"", "", "h0", "h1", "h2", "h3"}));
  EXPECT_EQ(Formulas(table), (Strings{"", "", "f0", "f1", "f2", "f3"}));
  EXPECT_EQ(ColumnsUsed(table), (Strings{"", "", "A", "Derived", "B", "Derived"}));
  EXPECT_EQ(RowsUsed(table), (Strings{"r0", "r1", "r2"}));
}

TEST_F(Table3x4, InsertColumnsInsideAndAtTheEnd) {
  table.InsertColumns(1, 2);
  table.InsertColumns(1, table.ColumnCount());  // appends
  EXPECT_EQ(table.GetData(),
            (Columns{{1, 11, 21}, {2, 12, 22}, {0, 0, 0}, {3, 13, 23}, {4, 14, 24}, {0, 0, 0}}));
  EXPECT_EQ(Headings(table), (Strings{"h0", "h1", "", "h2", "h3", ""}));
  EXPECT_EQ(ColumnsUsed(table), (Strings{"A", "Derived", "", "B", "Derived", ""}));
  const Snapshot before = Take(table);
  table.InsertColumns(0, 1);
  EXPECT_EQ(Take(table), before);
}

TEST_F(Table3x4, InsertColumnsWithNegativeCountChangesNothing) {
  const Snapshot before = Take(table);
  EXPECT_THROW(table.InsertColumns(-1, 0), std::length_error);
  EXPECT_THROW(table.InsertColumns(-2, 4), std::length_error);
  EXPECT_EQ(Take(table), before);
}

TEST_F(Table3x4, InsertColumnsFailingAllocationChangesNothing) {
  const Snapshot before = Take(table);
  const long allocations = sarstat_test::CountAllocations([] {
    CompleteDataArray t(3, 4);
    t.InsertColumns(3, 1);
  });
  // Counted on a fresh table of the same shape; the insert itself makes
  // several allocations (new columns, room in each list).
  ASSERT_GT(allocations, 5);
  long failures = 0;
  for (long k = 1; k <= allocations; ++k) {
    CompleteDataArray copy(table);
    bool threw = false;
    {
      sarstat_test::AllocationScope fail(k);
      try {
        copy.InsertColumns(3, 1);
      } catch (const std::bad_alloc&) {
        threw = true;
      }
    }
    SCOPED_TRACE(k);
    if (threw) {
      ++failures;
      EXPECT_EQ(Take(copy), before);
    } else {
      EXPECT_EQ(copy.ColumnCount(), 7);
    }
  }
  EXPECT_GT(failures, 0);
}

TEST_F(Table3x4, InsertColumnsPadsAShortColumnsUsedList) {
  // SetColumnsUsed does not compare lengths, so the list may end before the
  // insert position; the new entry still lands at that position.
  const Strings used{"A"};
  table.SetColumnsUsed(&used);
  table.InsertColumns(1, 3);
  EXPECT_EQ(ColumnsUsed(table), (Strings{"A", "", "", ""}));
  EXPECT_EQ(Headings(table), (Strings{"h0", "h1", "h2", "", "h3"}));
  const Strings none;
  table.SetColumnsUsed(&none);
  table.InsertColumns(2, 5);
  EXPECT_EQ(ColumnsUsed(table), Strings(7));
  EXPECT_EQ(table.ColumnCount(), 7);
}

TEST_F(Table3x4, NumRealColumnsCountsEntriesOtherThanDerived) {
  EXPECT_EQ(table.NumRealColumns(), 2);
  const Strings longer{"Derived", "x", "derived", "Derived ", "", "Derived"};
  table.SetColumnsUsed(&longer);  // length need not match the columns
  EXPECT_EQ(table.NumRealColumns(), 4);
  EXPECT_EQ(table.ColumnCount(), 4);
}

TEST(CompleteDataArray, RowsUsedKeepOrderAndSetCollapsesRepeats) {
  CompleteDataArray t(5, 1);
  const Strings names{"b", "a", "b"};
  t.SetRowsUsed(&names);
  EXPECT_EQ(t.RowCount(), 5);
  EXPECT_EQ(RowsUsed(t), names);
  PooledStringSet set;
  t.GetRowsUsed(&set);
  EXPECT_EQ(set, (PooledStringSet{"a", "b"}));
  const Strings cased{"B", "a", "b"};
  t.SetRowsUsed(&cased);
  t.GetRowsUsed(&set);
  EXPECT_EQ(Strings(set.begin(), set.end()), (Strings{"B", "a", "b"}));  // byte-wise order
}

TEST_F(Table3x4, ShortColumnReadsAsPaddedWithZeros) {
  const Doubles shortColumn{7};
  table.SetColumnData(1, &shortColumn);
  Doubles out;
  table.GetColumnData(1, &out);
  EXPECT_EQ(out, shortColumn);
  table.GetDataColumnMajor(&out);
  EXPECT_EQ(out, (Doubles{1, 11, 21, 7, 0, 0, 3, 13, 23, 4, 14, 24}));
  table.GetDataColumnMajor(std::vector<std::int32_t>{1, 0}, &out);
  EXPECT_EQ(out, (Doubles{7, 0, 0, 1, 11, 21}));
  table.GetDataRowMajor(&out);
  EXPECT_EQ(out, (Doubles{1, 7, 3, 4, 11, 0, 13, 14, 21, 0, 23, 24}));
  table.GetRowData(2, &out);
  EXPECT_EQ(out, (Doubles{21, 0, 23, 24}));
  EXPECT_EQ(table.GetDataItem(2, 1), 0.0);
  Columns perColumn;
  table.GetDataColumnMajor(&perColumn);
  EXPECT_EQ(perColumn[1], shortColumn);  // copied as stored

  table.SetDataItem(2, 1, 9.0);  // extends the short column
  table.GetColumnData(1, &out);
  EXPECT_EQ(out, (Doubles{7, 0, 9}));
  EXPECT_EQ(table.GetDataItem(2, 1), 9.0);
}

TEST_F(Table3x4, LongColumnReadsItsFirstRowCountValues) {
  const Doubles longColumn{5, 6, 7, 8, 9};
  table.SetColumnData(3, &longColumn);
  EXPECT_EQ(table.RowCount(), 3);
  Doubles out;
  table.GetColumnData(3, &out);
  EXPECT_EQ(out, longColumn);
  table.GetDataColumnMajor(&out);
  EXPECT_EQ(out, (Doubles{1, 11, 21, 2, 12, 22, 3, 13, 23, 5, 6, 7}));
  table.GetDataRowMajor(&out);
  EXPECT_EQ(out, (Doubles{1, 2, 3, 5, 11, 12, 13, 6, 21, 22, 23, 7}));
}

TEST_F(Table3x4, CopiesAreIndependent) {
  CompleteDataArray copy(table);
  CompleteDataArray assigned(1, 1);
  assigned = table;
  for (CompleteDataArray* t : {&copy, &assigned}) {
    EXPECT_EQ(Take(*t), Take(table));
  }
  const Snapshot before = Take(table);
  copy.SetDataItem(0, 0, -5.0);
  copy.SetColumnHeading(1, "changed");
  copy.SetColumnFormula(2, "changed");
  const Strings other{"x"};
  copy.SetColumnsUsed(&other);
  copy.SetRowsUsed(&other);
  copy.InsertColumns(1, 0);
  assigned.SetDataItem(2, 3, -7.0);
  EXPECT_EQ(Take(table), before);
  EXPECT_EQ(assigned.GetDataItem(2, 3), -7.0);
  EXPECT_EQ(Headings(assigned), (Strings{"h0", "h1", "h2", "h3"}));
}

TEST_F(Table3x4, UsableThroughTheBase) {
  const StatsDataArray& base = table;
  EXPECT_EQ(base.ColumnCount(), 4);
  Doubles out;
  base.GetDataColumnMajor(std::vector<std::int32_t>{3}, &out);
  EXPECT_EQ(out, (Doubles{4, 14, 24}));
  base.GetColumnData(0, &out);
  EXPECT_EQ(out, (Doubles{1, 11, 21}));
  StatsDataArray& writable = table;
  const Doubles values{-1, -2, -3};
  writable.SetColumnData(0, &values);
  EXPECT_EQ(table.GetDataItem(1, 0), -2.0);
}

}  // namespace
