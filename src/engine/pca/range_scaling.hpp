// Exact scaling by powers of two, used by the eigen solver and the principal
// component driver to bring a problem far from unit scale into a range where
// no intermediate result overflows or loses precision to underflow.
//
// Multiplying by 2^k changes no bit of a value unless the result leaves the
// normal range, and every operation of the routines that use this (sums,
// products, quotients, square roots of scaled quantities) commutes with such
// a factor: a problem scaled by 2^k gives exactly the results of the unscaled
// one times the matching power of two, as long as neither overflows nor
// underflows. Scaling is therefore applied only where the unscaled problem
// would, and the callers keep their results bit for bit on data of ordinary
// scale.
#ifndef SARSTAT_ENGINE_PCA_RANGE_SCALING_HPP
#define SARSTAT_ENGINE_PCA_RANGE_SCALING_HPP

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace sarstat::engine::range_scaling {

/// The exponent k that brings the positive magnitude `norm` to [1, 2) by a
/// factor 2^k when its binary exponent lies outside [lowExp, highExp); 0 when
/// it lies inside, and for 0, infinity and not-a-number (nothing to scale, or
/// nothing that scaling could mend).
inline std::int32_t ExponentFor(double norm, std::int32_t lowExp, std::int32_t highExp) {
  if (!(norm > 0.0) || !(norm <= std::numeric_limits<double>::max())) return 0;
  const std::int32_t e = std::ilogb(norm);
  return e >= lowExp && e < highExp ? 0 : -e;
}

/// v[i] *= 2^k for i = 0..count-1, each result rounded once (exactly unless
/// it overflows or becomes subnormal). k = 0 leaves v untouched.
inline void Scale(double* v, std::size_t count, std::int32_t k) {
  if (k == 0) return;
  if (k >= std::numeric_limits<double>::min_exponent - std::numeric_limits<double>::digits &&
      k < std::numeric_limits<double>::max_exponent) {
    const double factor = std::ldexp(1.0, k);  // 2^-1074 .. 2^1023: representable
    for (std::size_t i = 0; i < count; ++i) v[i] *= factor;
  } else {
    for (std::size_t i = 0; i < count; ++i) v[i] = std::scalbn(v[i], k);
  }
}

/// out[i] = in[i] * 2^k for i = 0..count-1, rounded as by Scale.
inline void ScaledCopy(const double* in, std::size_t count, std::int32_t k, double* out) {
  for (std::size_t i = 0; i < count; ++i) out[i] = in[i];
  Scale(out, count, k);
}

}  // namespace sarstat::engine::range_scaling

#endif  // SARSTAT_ENGINE_PCA_RANGE_SCALING_HPP
