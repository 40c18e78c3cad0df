// SubMat and InvertSelection.
#include "engine/common/selected_inverse.hpp"

#include <cstdint>

#include "engine/common/gauss_jordan.hpp"
#include "engine/common/matrix_view.hpp"
#include "engine/common/work_storage.hpp"

namespace sarstat::engine {

void SubMat(const std::int32_t* idx, const double* A, const std::int32_t& ldA,
            const std::int32_t& ldB, const std::int32_t& m, double* B) {
  VectorView<const std::int32_t> v(idx);
  MatrixView<const double> a(A, ldA);
  MatrixView<double> b(B, ldB);
  for (std::int32_t s = 1; s <= m; ++s) {
    for (std::int32_t r = 1; r <= m; ++r) b(r, s) = a(v(r), v(s));
  }
}

void InvertSelection(const std::int32_t* idx, const std::int32_t& m, const double* W,
                     const std::int32_t& ldW, double* S, const std::int32_t& ldS,
                     std::int32_t& status) {
  // The inversion's storage first, so that a failure leaves S untouched.
  auto work = MakeWork<GaussjWork>(status, m);
  if (!work) return;
  InvertSelection(idx, m, W, ldW, S, ldS, status, *work);
}

void InvertSelection(const std::int32_t* idx, const std::int32_t& m, const double* W,
                     const std::int32_t& ldW, double* S, const std::int32_t& ldS,
                     std::int32_t& status, GaussjWork& work) {
  SubMat(idx, W, ldW, ldS, m, S);
  MatrixView<double> s(S, ldS);
  for (std::int32_t r = 1; r <= m; ++r) {
    if (s(r, r) == 0.0) s(r, r) = 1.0;
  }
  gaussj(m, ldS, S, status, work);
}

}  // namespace sarstat::engine
