// SrtCol: straight insertion of one column, a list carried along.
#include "engine/common/sort_column.hpp"

#include <cstdint>

#include "engine/common/matrix_view.hpp"

namespace sarstat::engine {

void SrtCol(double* A, std::int32_t* list, const std::int32_t& n, const std::int32_t& /*m*/,
            const std::int32_t& col, const std::int32_t& direction) {
  MatrixView<double> a(A, n);
  VectorView<std::int32_t> l(list);
  const bool descending = direction >= 1;
  for (std::int32_t i = 2; i <= n; ++i) {
    const double key = a(i, col);
    const std::int32_t carried = l(i);
    std::int32_t j = i - 1;
    while (j >= 1 && (descending ? key > a(j, col) : a(j, col) > key)) {
      a(j + 1, col) = a(j, col);
      l(j + 1) = l(j);
      --j;
    }
    a(j + 1, col) = key;
    l(j + 1) = carried;
  }
}

}  // namespace sarstat::engine
