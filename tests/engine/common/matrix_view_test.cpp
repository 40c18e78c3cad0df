#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "engine/common/matrix_view.hpp"
#include "engine/common/work_storage.hpp"

namespace {

using namespace sarstat::engine;

// A 3 x 4 matrix in a leading dimension of 5: element (i, j) holds 10 j + i.
std::vector<double> Numbered() {
  std::vector<double> a(20, -1.0);
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= 3; ++i) a[(j - 1) * 5 + (i - 1)] = 10 * j + i;
  return a;
}

TEST(MatrixView, IndexesLikeTheMathematicsAndCutsBlocksAndColumns) {
  std::vector<double> a = Numbered();
  MatrixView<double> A(a.data(), 5, 3, 4);
  EXPECT_EQ(A(2, 3), 32);
  const MatrixView<double> B = A.block(2, 3);  // rows 2..3, columns 3..4
  EXPECT_EQ(B.rows(), 2);
  EXPECT_EQ(B.cols(), 2);
  EXPECT_EQ(B(1, 1), 32);
  EXPECT_EQ(B(2, 2), 43);
  const ColumnSpan<double> c = A.col(4);
  EXPECT_EQ(c.size(), 3);
  EXPECT_EQ(c(3), 43);
  const ColumnSpan<double> part = A.col(2, 2, 2);
  EXPECT_EQ(part.size(), 2);
  EXPECT_EQ(part(1), 22);
  EXPECT_EQ(part.sub(2, 1)(1), 23);
}

TEST(ColumnSpan, FillCopyScaleAxpyAndSwapTouchOnlyTheirSpans) {
  std::vector<double> a = Numbered();
  MatrixView<double> A(a.data(), 5, 3, 4);
  const double third = 1.0 / 3.0;
  Fill(A.col(1), 0.1);
  Copy(A.col(2), A.col(3));
  Scale(third, A.col(2));
  Axpy(-0.7, A.col(1), A.col(4));  // column 4 -= 0.7 * column 1
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(A(i, 1), 0.1);
    EXPECT_EQ(A(i, 3), 20 + i);
    EXPECT_EQ(A(i, 2), third * (20 + i));
    EXPECT_EQ(A(i, 4), (40 + i) - 0.7 * 0.1);
  }
  Swap(A.col(1), A.col(3));
  EXPECT_EQ(A(2, 1), 22);
  EXPECT_EQ(A(2, 3), 0.1);
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(a[j * 5 + 3], -1.0);  // the rows beyond the view stay
    EXPECT_EQ(a[j * 5 + 4], -1.0);
  }
}

TEST(CubeView, RunsTheFirstIndexFastestAndSlicesByTheThird) {
  // 2 x 3 x 2: element (i, j, k) at ((k - 1) * 3 + (j - 1)) * 2 + (i - 1).
  std::vector<double> t(12);
  std::iota(t.begin(), t.end(), 0.0);
  CubeView<double> C(t.data(), 2, 3, 2);
  EXPECT_EQ(C(1, 1, 1), 0);
  EXPECT_EQ(C(2, 1, 1), 1);
  EXPECT_EQ(C(1, 2, 1), 2);
  EXPECT_EQ(C(1, 1, 2), 6);
  EXPECT_EQ(C(2, 3, 2), 11);
  EXPECT_EQ(C.slice(2)(2, 2), 9);
  EXPECT_EQ(C.col(3, 1)(2), 5);
  Fill(C.col(2, 2), -0.5);
  EXPECT_EQ(t[8], -0.5);
  EXPECT_EQ(t[9], -0.5);
  EXPECT_EQ(t[10], 10);
}

TEST(WorkArray, ViewsKnowTheArraysSize) {
  WorkArray<double> w(Extent(4, 3));
  EXPECT_EQ(w.vec().size(), 12);
  EXPECT_EQ(w.mat(4).rows(), 4);
  EXPECT_EQ(w.mat(4).cols(), 3);
  EXPECT_EQ(w.mat(5).cols(), 2);  // whole columns only
}

// In the sanitizer build an index outside a view's extents stops the
// program with a message, instead of reading or writing past the array.
class ViewChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!view_checks::kEnabled) GTEST_SKIP() << "views are checked in the sanitizer build only";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
  std::vector<double> a = Numbered();
  MatrixView<double> A{a.data(), 5, 3, 4};
};

TEST_F(ViewChecks, StopOnAnIndexOutsideTheExtents) {
  EXPECT_DEATH(A(4, 1), "matrix row 4 outside 1..3");
  EXPECT_DEATH(A(1, 0), "matrix column 0 outside 1..4");
  EXPECT_DEATH(A.col(5), "matrix column 5 outside 1..4");
  EXPECT_DEATH(A.col(1, 2, 3), "matrix row 4 outside 1..3");
  EXPECT_DEATH(A.col(1)(4), "span element 4 outside 1..3");
  VectorView<double> v(a.data(), 2);
  EXPECT_DEATH(v(3), "vector element 3 outside 1..2");
  CubeView<double> C(a.data(), 2, 3, 2);
  EXPECT_DEATH(C(1, 4, 1), "table second index 4 outside 1..3");
  EXPECT_DEATH(C.slice(3), "table third index 3 outside 1..2");
  WorkArray<double> w(Extent(6));
  EXPECT_DEATH(w.vec()(7), "vector element 7 outside 1..6");
}

TEST_F(ViewChecks, StopOnSpansOfDifferentSizes) {
  EXPECT_DEATH(Copy(A.col(1), A.col(2, 1, 2)), "span copy size");
  EXPECT_DEATH(Axpy(1.0, A.col(1, 1, 2), A.col(2)), "span axpy size");
  EXPECT_DEATH(Swap(A.col(1), A.col(2, 2, 2)), "span swap size");
}

}  // namespace
