// Non-owning, 1-based views of caller-owned column-major arrays, so that the
// engines read as their algorithms are written and need no hand-written
// offsets: A(i, j), v(i), C(i, j, k), and the column operations Fill, Copy,
// Scale, Axpy and Swap on a ColumnSpan.
//
//   MatrixView<double> A(data, n, n, p);   // n x p, leading dimension n
//   A(i, j) = 0.0;
//   Axpy(-f, A.col(l), A.col(j));          // column j -= f * column l
//   CubeView<double> C(coef, P, K, M);     // P x K x M, element (j, k, m)
//   Fill(C.col(k, m), 0.0);
//
// A view borrows: the caller keeps the array alive and large enough. The
// extents a view is given are the ones its indices are checked against in
// the sanitizer build (and wherever SARSTAT_CHECK_VIEWS is defined): an index
// outside them stops the program with a message naming the view, the index
// and the extent. Elsewhere the checks compile to nothing. A view made from a
// pointer and a leading dimension alone has the leading dimension as its row
// extent and no column extent.
#ifndef SARSTAT_ENGINE_COMMON_MATRIX_VIEW_HPP
#define SARSTAT_ENGINE_COMMON_MATRIX_VIEW_HPP

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

#if defined(SARSTAT_CHECK_VIEWS) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SARSTAT_VIEW_CHECKS 1
#else
#define SARSTAT_VIEW_CHECKS 0
#endif

namespace sarstat::engine {

/// The extent of a view dimension that is not checked.
inline constexpr std::int32_t kUnbounded = std::numeric_limits<std::int32_t>::max();

namespace view_checks {

/// True when this build checks view indices.
inline constexpr bool kEnabled = SARSTAT_VIEW_CHECKS != 0;

[[noreturn]] inline void Fault(const char* what, std::int64_t index, std::int64_t extent) {
  std::fprintf(stderr, "sarstat: %s %lld outside 1..%lld\n", what, static_cast<long long>(index),
               static_cast<long long>(extent));
  std::abort();
}

/// Checks 1 <= index <= extent.
inline void Index(const char* what, std::int64_t index, std::int64_t extent) noexcept {
  if constexpr (kEnabled) {
    if (index < 1 || index > extent) Fault(what, index, extent);
  }
}

/// Checks that count elements from first fit within 1..extent.
inline void Range(const char* what, std::int64_t first, std::int64_t count,
                  std::int64_t extent) noexcept {
  if constexpr (kEnabled) {
    if (count < 0 || (count > 0 && (first < 1 || first + count - 1 > extent))) {
      Fault(what, count > 0 ? first + count - 1 : count, extent);
    }
  }
}

/// Checks that two spans have the same size.
inline void SameSize(const char* what, std::int64_t size, std::int64_t expected) noexcept {
  if constexpr (kEnabled) {
    if (size != expected) Fault(what, size, expected);
  }
}

}  // namespace view_checks

/// A contiguous run of `size` elements (a column, or part of one), 1-based.
template <class T>
class ColumnSpan {
 public:
  ColumnSpan(T* data, std::int32_t size) noexcept : data_(data), size_(size) {}
  /// A span of const T from a span of T.
  template <class U>
  ColumnSpan(const ColumnSpan<U>& other) noexcept : data_(other.data()), size_(other.size()) {}

  T& operator()(std::int32_t i) const noexcept {
    view_checks::Index("span element", i, size_);
    return data_[static_cast<std::ptrdiff_t>(i) - 1];
  }
  /// Elements first..first+count-1 as a span of their own.
  ColumnSpan sub(std::int32_t first, std::int32_t count) const noexcept {
    view_checks::Range("span element", first, count, size_);
    return ColumnSpan(data_ + (static_cast<std::ptrdiff_t>(first) - 1), count);
  }
  T* data() const noexcept { return data_; }
  std::int32_t size() const noexcept { return size_; }
  T* begin() const noexcept { return data_; }
  T* end() const noexcept { return data_ + size_; }

 private:
  T* data_;
  std::int32_t size_;
};

/// x(i) = value for every element.
template <class T, class V>
void Fill(ColumnSpan<T> x, const V& value) noexcept {
  for (std::int32_t i = 1; i <= x.size(); ++i) x(i) = value;
}

/// to(i) = from(i); the spans have the same size.
template <class U, class T>
void Copy(ColumnSpan<U> from, ColumnSpan<T> to) noexcept {
  view_checks::SameSize("span copy size", to.size(), from.size());
  for (std::int32_t i = 1; i <= to.size(); ++i) to(i) = from(i);
}

/// x(i) = alpha * x(i).
template <class T, class V>
void Scale(const V& alpha, ColumnSpan<T> x) noexcept {
  for (std::int32_t i = 1; i <= x.size(); ++i) x(i) = alpha * x(i);
}

/// y(i) = y(i) + alpha * x(i), each product rounded before the addition; the
/// spans have the same size.
template <class V, class U, class T>
void Axpy(const V& alpha, ColumnSpan<U> x, ColumnSpan<T> y) noexcept {
  view_checks::SameSize("span axpy size", y.size(), x.size());
  for (std::int32_t i = 1; i <= y.size(); ++i) y(i) = y(i) + alpha * x(i);
}

/// Exchanges x(i) and y(i); the spans have the same size.
template <class T>
void Swap(ColumnSpan<T> x, ColumnSpan<T> y) noexcept {
  view_checks::SameSize("span swap size", y.size(), x.size());
  for (std::int32_t i = 1; i <= y.size(); ++i) std::swap(x(i), y(i));
}

/// Column-major matrix over (pointer, leading dimension). Element (i, j),
/// both counted from 1, is data[(j - 1) * ld + (i - 1)].
template <class T>
class MatrixView {
 public:
  /// Rows 1..ld, columns unchecked.
  MatrixView(T* data, std::int32_t ld) noexcept
      : data_(data), ld_(ld), rows_(ld), cols_(kUnbounded) {}
  /// rows x cols within leading dimension ld (rows <= ld).
  MatrixView(T* data, std::int32_t ld, std::int32_t rows, std::int32_t cols) noexcept
      : data_(data), ld_(ld), rows_(rows), cols_(cols) {}
  /// A view of const T from a view of T.
  template <class U>
  MatrixView(const MatrixView<U>& other) noexcept
      : data_(other.data()), ld_(other.ld()), rows_(other.rows()), cols_(other.cols()) {}

  T& operator()(std::int32_t i, std::int32_t j) const noexcept {
    view_checks::Index("matrix row", i, rows_);
    view_checks::Index("matrix column", j, cols_);
    return data_[Offset(i, j)];
  }
  /// Pointer to element (1, j): the contiguous column j.
  T* column(std::int32_t j) const noexcept {
    view_checks::Index("matrix column", j, cols_);
    return data_ + Offset(1, j);
  }
  /// Rows 1..rows of column j.
  ColumnSpan<T> col(std::int32_t j) const noexcept { return ColumnSpan<T>(column(j), rows_); }
  /// Rows first..first+count-1 of column j.
  ColumnSpan<T> col(std::int32_t j, std::int32_t first, std::int32_t count) const noexcept {
    view_checks::Range("matrix row", first, count, rows_);
    return ColumnSpan<T>(column(j) + (static_cast<std::ptrdiff_t>(first) - 1), count);
  }
  /// The view whose element (1, 1) is this view's (i0, j0), with the rows
  /// and columns from there on.
  MatrixView block(std::int32_t i0, std::int32_t j0) const noexcept {
    view_checks::Index("matrix row", i0, rows_);
    view_checks::Index("matrix column", j0, cols_);
    return MatrixView(data_ + Offset(i0, j0), ld_, rows_ - i0 + 1,
                      cols_ == kUnbounded ? kUnbounded : cols_ - j0 + 1);
  }
  T* data() const noexcept { return data_; }
  std::int32_t ld() const noexcept { return ld_; }
  std::int32_t rows() const noexcept { return rows_; }
  std::int32_t cols() const noexcept { return cols_; }

 private:
  std::ptrdiff_t Offset(std::int32_t i, std::int32_t j) const noexcept {
    return (static_cast<std::ptrdiff_t>(j) - 1) * ld_ + (static_cast<std::ptrdiff_t>(i) - 1);
  }
  T* data_;
  std::int32_t ld_;
  std::int32_t rows_;
  std::int32_t cols_;
};

/// Vector over a pointer; element i, counted from 1, is data[i - 1].
template <class T>
class VectorView {
 public:
  explicit VectorView(T* data, std::int32_t size = kUnbounded) noexcept
      : data_(data), size_(size) {}
  template <class U>
  VectorView(const VectorView<U>& other) noexcept : data_(other.data()), size_(other.size()) {}

  T& operator()(std::int32_t i) const noexcept {
    view_checks::Index("vector element", i, size_);
    return data_[static_cast<std::ptrdiff_t>(i) - 1];
  }
  T* data() const noexcept { return data_; }
  std::int32_t size() const noexcept { return size_; }

 private:
  T* data_;
  std::int32_t size_;
};

/// Three-index column-major table of d1 x d2 x d3 elements (the P x K x M
/// tables of the PLS engine: predictor, component, response). Element
/// (i, j, k) is data[((k - 1) * d2 + (j - 1)) * d1 + (i - 1)]: the first
/// index runs fastest, and each k holds a d1 x d2 matrix of its own.
template <class T>
class CubeView {
 public:
  CubeView(T* data, std::int32_t d1, std::int32_t d2, std::int32_t d3 = kUnbounded) noexcept
      : data_(data), d1_(d1), d2_(d2), d3_(d3) {}
  template <class U>
  CubeView(const CubeView<U>& other) noexcept
      : data_(other.data()), d1_(other.d1()), d2_(other.d2()), d3_(other.d3()) {}

  T& operator()(std::int32_t i, std::int32_t j, std::int32_t k) const noexcept {
    view_checks::Index("table first index", i, d1_);
    view_checks::Index("table second index", j, d2_);
    view_checks::Index("table third index", k, d3_);
    return data_[Offset(i, j, k)];
  }
  /// The d1 x d2 matrix of third index k.
  MatrixView<T> slice(std::int32_t k) const noexcept {
    view_checks::Index("table third index", k, d3_);
    return MatrixView<T>(data_ + Offset(1, 1, k), d1_, d1_, d2_);
  }
  /// The d1 elements (., j, k).
  ColumnSpan<T> col(std::int32_t j, std::int32_t k) const noexcept { return slice(k).col(j); }
  T* data() const noexcept { return data_; }
  std::int32_t d1() const noexcept { return d1_; }
  std::int32_t d2() const noexcept { return d2_; }
  std::int32_t d3() const noexcept { return d3_; }

 private:
  std::ptrdiff_t Offset(std::int32_t i, std::int32_t j, std::int32_t k) const noexcept {
    return ((static_cast<std::ptrdiff_t>(k) - 1) * d2_ + (static_cast<std::ptrdiff_t>(j) - 1)) *
               d1_ +
           (static_cast<std::ptrdiff_t>(i) - 1);
  }
  T* data_;
  std::int32_t d1_;
  std::int32_t d2_;
  std::int32_t d3_;
};

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_COMMON_MATRIX_VIEW_HPP
