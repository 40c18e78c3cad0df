// Work storage of the engine routines.
//
// Each routine gathers its work arrays in one struct of WorkArray members,
// built on entry through MakeWork. Sizes come from the 32-bit counts through
// Extent, computed in 64 bits: a negative count gives an empty array, and a
// size that does not fit becomes std::length_error instead of wrapping to a
// small allocation. MakeWork turns std::bad_alloc and std::length_error into
// status 5; the arrays are released on every way out by their destructors.
//
//   struct GaussjWork {
//     explicit GaussjWork(std::int32_t n) : use(Extent(n)), rowOf(Extent(n)) {}
//     WorkArray<std::int32_t> use, rowOf;
//   };
//   auto work = MakeWork<GaussjWork>(status, n);
//   if (!work) return;  // status is 5
#ifndef SARSTAT_ENGINE_COMMON_WORK_STORAGE_HPP
#define SARSTAT_ENGINE_COMMON_WORK_STORAGE_HPP

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

#include "engine/common/matrix_view.hpp"
#include "engine/common/status.hpp"

namespace sarstat::engine {

/// The number of elements of an array with the given extents: the product,
/// computed in 64 bits, with any negative extent giving 0. Throws
/// std::length_error when the product leaves the range of std::int64_t.
inline std::size_t Extent(std::initializer_list<std::int64_t> extents) {
  std::int64_t product = 1;
  for (std::int64_t e : extents) {
    if (e <= 0) return 0;
    if (product > std::numeric_limits<std::int64_t>::max() / e) {
      throw std::length_error("work array size out of range");
    }
    product *= e;
  }
  if (static_cast<std::uint64_t>(product) > std::numeric_limits<std::size_t>::max()) {
    throw std::length_error("work array size out of range");
  }
  return static_cast<std::size_t>(product);
}
inline std::size_t Extent(std::int64_t n) {
  return Extent({n});
}
inline std::size_t Extent(std::int64_t rows, std::int64_t cols) {
  return Extent({rows, cols});
}

/// An owned, zero-initialised array of n elements.
template <class T>
class WorkArray {
 public:
  WorkArray() = default;
  /// new[] throws std::bad_array_new_length (a std::bad_alloc) for an n too
  /// large to allocate.
  explicit WorkArray(std::size_t n) : data_(n ? new T[n]() : nullptr), size_(n) {}
  WorkArray(WorkArray&&) noexcept = default;
  WorkArray& operator=(WorkArray&&) noexcept = default;

  T* data() noexcept { return data_.get(); }
  const T* data() const noexcept { return data_.get(); }
  std::size_t size() const noexcept { return size_; }
  /// 0-based element access.
  T& operator[](std::size_t k) noexcept { return data_[k]; }
  const T& operator[](std::size_t k) const noexcept { return data_[k]; }
  /// 1-based views, checked against the array's size in the sanitizer build:
  /// a vector of all its elements, a matrix of ld rows and as many whole
  /// columns as fit.
  VectorView<T> vec() noexcept { return VectorView<T>(data(), Clamped(size_)); }
  MatrixView<T> mat(std::int32_t ld) noexcept {
    return MatrixView<T>(data(), ld, ld,
                         ld > 0 ? Clamped(size_ / static_cast<std::size_t>(ld)) : 0);
  }
  VectorView<const T> vec() const noexcept { return VectorView<const T>(data(), Clamped(size_)); }
  MatrixView<const T> mat(std::int32_t ld) const noexcept {
    return MatrixView<const T>(data(), ld, ld,
                               ld > 0 ? Clamped(size_ / static_cast<std::size_t>(ld)) : 0);
  }

 private:
  static std::int32_t Clamped(std::size_t n) noexcept {
    return n < static_cast<std::size_t>(kUnbounded) ? static_cast<std::int32_t>(n) : kUnbounded;
  }
  std::unique_ptr<T[]> data_;
  std::size_t size_ = 0;
};

/// Builds W from the arguments; on std::bad_alloc or std::length_error sets
/// status to 5 and returns an empty optional (whatever was built is freed).
template <class W, class... Args>
std::optional<W> MakeWork(std::int32_t& status, Args&&... args) {
  try {
    return std::optional<W>(std::in_place, std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  status = kStatusNoWorkStorage;
  return std::nullopt;
}

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_COMMON_WORK_STORAGE_HPP
