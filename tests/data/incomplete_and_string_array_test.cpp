#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "expect_tev.hpp"
#include "sarstat/data/complete_string_array.hpp"
#include "sarstat/data/incomplete_data_array.hpp"
#include "sarstat/foundation/tev_result.hpp"

namespace {

using Strings = std::vector<std::string>;
using Doubles = std::vector<double>;
using Columns = std::vector<std::int32_t>;

void ExpectInvalidArgument(const std::function<void()>& call, const std::string& message) {
  sarstat_test::ExpectTevResult(call, 0x80070057u, message);
}

Strings ColumnsUsed(const StatsDataArray& t) {
  Strings out;
  t.GetColumnsUsed(&out);
  return out;
}

TEST(IncompleteDataArray, NewTableHasEmptyColumnsAndMetadata) {
  const IncompleteDataArray t(3);
  EXPECT_EQ(t.ColumnCount(), 3);
  Doubles out{1.0};
  t.GetDataColumnMajor(&out);
  EXPECT_TRUE(out.empty());
  for (std::int32_t c = 0; c < 3; ++c) {
    out = {1.0};
    t.GetColumnData(c, &out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(t.GetColumnHeading(c), "");
    EXPECT_EQ(t.GetColumnFormula(c), "");
  }
  EXPECT_EQ(ColumnsUsed(t), Strings(3));
  EXPECT_EQ(IncompleteDataArray(0).ColumnCount(), 0);
  EXPECT_THROW(IncompleteDataArray(-1), std::length_error);
}

TEST(IncompleteDataArray, ColumnsKeepTheirOwnLengths) {
  IncompleteDataArray t(3);
  const Doubles first{1, 2}, third{5};
  t.SetColumnData(0, &first);
  t.SetColumnData(2, &third);
  Doubles out{9, 9, 9, 9};
  t.GetDataColumnMajor(&out);
  EXPECT_EQ(out, (Doubles{1, 2, 5}));
  t.GetDataColumnMajor(Columns{2, 0}, &out);
  EXPECT_EQ(out, (Doubles{5, 1, 2}));
  t.GetDataColumnMajor(Columns{0, 1, 0}, &out);
  EXPECT_EQ(out, (Doubles{1, 2, 1, 2}));
  t.GetDataColumnMajor(Columns{}, &out);
  EXPECT_TRUE(out.empty());
  t.GetColumnData(0, &out);
  EXPECT_EQ(out, first);

  const Doubles longer{7, 8, 9, 10};
  t.SetColumnData(0, &longer);  // the length follows the values
  t.GetColumnData(0, &out);
  EXPECT_EQ(out, longer);
  const Doubles none;
  t.SetColumnData(2, &none);
  t.GetDataColumnMajor(&out);
  EXPECT_EQ(out, longer);
}

TEST(IncompleteDataArray, NullOutputsReportTheColumnMajorName) {
  IncompleteDataArray t(2);
  const Doubles values{1, 2, 3};
  t.SetColumnData(1, &values);
  ExpectInvalidArgument([&] { t.GetColumnData(1, nullptr); },
                        "Invalid argument to GetDataColumnMajor");
  ExpectInvalidArgument([&] { t.GetDataColumnMajor(nullptr); },
                        "Invalid argument to GetDataColumnMajor");
  ExpectInvalidArgument([&] { t.GetDataColumnMajor(Columns{1}, nullptr); },
                        "Invalid argument to GetDataColumnMajor");
  ExpectInvalidArgument([&] { t.GetColumnsUsed(nullptr); }, "Invalid argument to GetColumnsUsed");
  Doubles out;
  t.GetColumnData(1, &out);
  EXPECT_EQ(out, values);
}

TEST(IncompleteDataArray, CopiesAreIndependent) {
  IncompleteDataArray t(2);
  const Doubles values{1, 2, 3};
  t.SetColumnData(1, &values);
  t.SetColumnHeading(0, "h");
  IncompleteDataArray copy(t);
  IncompleteDataArray assigned(5);
  assigned = t;
  const Doubles other{4};
  copy.SetColumnData(1, &other);
  copy.SetColumnHeading(0, "changed");
  EXPECT_EQ(assigned.ColumnCount(), 2);
  for (const IncompleteDataArray* x : {&t, &assigned}) {
    Doubles out;
    x->GetColumnData(1, &out);
    EXPECT_EQ(out, values);
    EXPECT_EQ(x->GetColumnHeading(0), "h");
  }
}

Strings StringColumnMajor(const CompleteStringArray& t) {
  Strings out;
  t.GetDataColumnMajor(&out);
  return out;
}

TEST(CompleteStringArray, ShapeAndRowCount) {
  const CompleteStringArray t(3, 2);
  EXPECT_EQ(t.RowCount(), 3);
  EXPECT_EQ(t.ColumnCount(), 2);
  EXPECT_EQ(StringColumnMajor(t), Strings(6));
  EXPECT_EQ(ColumnsUsed(t), Strings(2));
  EXPECT_EQ(t.GetColumnHeading(1), "");
  // Without columns there is no first column to count rows in.
  for (auto [rows, columns] : {std::pair{0, 0}, std::pair{4, 0}}) {
    const CompleteStringArray empty(rows, columns);
    EXPECT_EQ(empty.RowCount(), 0);
    EXPECT_EQ(empty.ColumnCount(), 0);
    EXPECT_TRUE(StringColumnMajor(empty).empty());
  }
  EXPECT_EQ(CompleteStringArray(0, 3).RowCount(), 0);
  EXPECT_THROW(CompleteStringArray(-1, 2), std::length_error);
  EXPECT_THROW(CompleteStringArray(2, -1), std::length_error);
}

TEST(CompleteStringArray, SetColumnDataFillsLeadingEntriesAndKeepsTheLength) {
  CompleteStringArray t(3, 2);
  const Strings full{"a", "b", "c"}, partial{"x"}, tooMany{"p", "q", "r", "s", "t"};
  t.SetColumnData(0, &full);
  t.SetColumnData(1, &partial);
  EXPECT_EQ(StringColumnMajor(t), (Strings{"a", "b", "c", "x", "", ""}));
  t.SetColumnData(0, &partial);
  EXPECT_EQ(StringColumnMajor(t), (Strings{"x", "b", "c", "x", "", ""}));
  // Strings beyond the column's length are left out; the table keeps its shape.
  t.SetColumnData(1, &tooMany);
  EXPECT_EQ(t.RowCount(), 3);
  EXPECT_EQ(StringColumnMajor(t), (Strings{"x", "b", "c", "p", "q", "r"}));
  Strings out{"old"};
  t.GetDataColumnMajor(&out);
  EXPECT_EQ(out.size(), 6u);
}

TEST(CompleteStringArray, NumericOperationsDoNothing) {
  CompleteStringArray t(2, 2);
  const Strings column{"a", "b"};
  t.SetColumnData(0, &column);
  const Doubles numbers{1, 2};
  t.SetColumnData(1, &numbers);
  EXPECT_EQ(StringColumnMajor(t), (Strings{"a", "b", "", ""}));
  Doubles out{7, 8, 9};
  t.GetColumnData(0, &out);
  EXPECT_EQ(out, (Doubles{7, 8, 9}));
  t.GetDataColumnMajor(&out);
  EXPECT_EQ(out, (Doubles{7, 8, 9}));
  t.GetDataColumnMajor(Columns{0, 1}, &out);
  EXPECT_EQ(out, (Doubles{7, 8, 9}));
  // Through the base as well, and a null output is not reported.
  const StatsDataArray& base = t;
  EXPECT_NO_THROW(base.GetColumnData(0, nullptr));
  EXPECT_NO_THROW(base.GetDataColumnMajor(static_cast<Doubles*>(nullptr)));
  EXPECT_NO_THROW(base.GetDataColumnMajor(Columns{0}, nullptr));
  EXPECT_EQ(base.ColumnCount(), 2);
}

TEST(CompleteStringArray, RowsUsedAndNullOutputs) {
  CompleteStringArray t(3, 1);
  const Strings names{"b", "a", "b"};
  t.SetRowsUsed(&names);
  Strings out{"old"};
  t.GetRowsUsed(&out);
  EXPECT_EQ(out, names);
  PooledStringSet set{"old"};
  t.GetRowsUsed(&set);
  EXPECT_EQ(set, (PooledStringSet{"a", "b"}));
  EXPECT_EQ(t.RowCount(), 3);
  ExpectInvalidArgument([&] { t.GetDataColumnMajor(static_cast<Strings*>(nullptr)); },
                        "Invalid argument to GetDataColumnMajor");
  ExpectInvalidArgument([&] { t.GetRowsUsed(static_cast<Strings*>(nullptr)); },
                        "Invalid argument to GetRowsUsed");
  ExpectInvalidArgument([&] { t.GetRowsUsed(static_cast<PooledStringSet*>(nullptr)); },
                        "Invalid argument to GetRowsUsed");
  ExpectInvalidArgument([&] { t.GetColumnsUsed(nullptr); }, "Invalid argument to GetColumnsUsed");
}

TEST(CompleteStringArray, CopiesAreIndependent) {
  CompleteStringArray t(2, 1);
  const Strings column{"a", "b"}, names{"r1", "r2"};
  t.SetColumnData(0, &column);
  t.SetRowsUsed(&names);
  CompleteStringArray copy(t);
  CompleteStringArray assigned(0, 0);
  assigned = t;
  const Strings other{"z"};
  copy.SetColumnData(0, &other);
  copy.SetRowsUsed(&other);
  for (const CompleteStringArray* x : {&t, &assigned}) {
    EXPECT_EQ(StringColumnMajor(*x), column);
    Strings rows;
    x->GetRowsUsed(&rows);
    EXPECT_EQ(rows, names);
  }
  EXPECT_EQ(StringColumnMajor(copy), (Strings{"z", "b"}));
}

}  // namespace
