// Non-owning, 1-based views of caller-owned column-major arrays, so that the
// engines read as their algorithms are written: A(i, j), v(i).
#ifndef SARSTAT_ENGINE_COMMON_MATRIX_VIEW_HPP
#define SARSTAT_ENGINE_COMMON_MATRIX_VIEW_HPP

#include <cstddef>
#include <cstdint>

namespace sarstat::engine {

/// Column-major matrix over (pointer, leading dimension). Element (i, j),
/// both counted from 1, is data[(j - 1) * ld + (i - 1)]. The view borrows;
/// the caller keeps the array alive and large enough.
template <class T>
class MatrixView {
 public:
  MatrixView(T* data, std::int32_t ld) noexcept : data_(data), ld_(ld) {}
  /// A view of const T from a view of T.
  template <class U>
  MatrixView(const MatrixView<U>& other) noexcept : data_(other.data()), ld_(other.ld()) {}

  T& operator()(std::int32_t i, std::int32_t j) const noexcept { return data_[Offset(i, j)]; }
  /// Pointer to element (1, j): the contiguous column j.
  T* column(std::int32_t j) const noexcept { return data_ + Offset(1, j); }
  T* data() const noexcept { return data_; }
  std::int32_t ld() const noexcept { return ld_; }

 private:
  std::ptrdiff_t Offset(std::int32_t i, std::int32_t j) const noexcept {
    return (static_cast<std::ptrdiff_t>(j) - 1) * ld_ + (static_cast<std::ptrdiff_t>(i) - 1);
  }
  T* data_;
  std::int32_t ld_;
};

/// Vector over a pointer; element i, counted from 1, is data[i - 1].
template <class T>
class VectorView {
 public:
  explicit VectorView(T* data) noexcept : data_(data) {}
  template <class U>
  VectorView(const VectorView<U>& other) noexcept : data_(other.data()) {}

  T& operator()(std::int32_t i) const noexcept { return data_[static_cast<std::ptrdiff_t>(i) - 1]; }
  T* data() const noexcept { return data_; }

 private:
  T* data_;
};

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_COMMON_MATRIX_VIEW_HPP
