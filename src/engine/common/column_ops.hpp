// Sums and updates over contiguous columns, shared by the engines (the eigen
// solver, the component scores).
//
// Long sums are added in kLanes interleaved partial sums, combined pairwise at
// the end, so that the loops vectorise without reassociation by the compiler.
// The order of the arithmetic is fixed here, not by the instruction set: the
// code compiled for wider vector units (SARSTAT_VECTOR_CLONES) gives the same
// bits as the baseline. Only element-wise multiplications and additions are
// written, and the build does not contract them into fused multiply-adds.
#ifndef SARSTAT_ENGINE_COMMON_COLUMN_OPS_HPP
#define SARSTAT_ENGINE_COMMON_COLUMN_OPS_HPP

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// The clones are chosen by an indirect function that the dynamic loader runs
// while relocating, before a sanitizer's runtime has started; an instrumented
// resolver then crashes the program at load. Builds under AddressSanitizer or
// ThreadSanitizer (g++ defines __SANITIZE_*__, clang answers __has_feature)
// keep the baseline code only, which gives the same bits.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SARSTAT_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SARSTAT_UNDER_SANITIZER 1
#endif
#endif

// Compile a hot loop for several instruction sets and pick one at load time.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__) && \
    !defined(SARSTAT_UNDER_SANITIZER)
#define SARSTAT_VECTOR_CLONES __attribute__((target_clones("default", "avx2", "avx512f")))
#else
#define SARSTAT_VECTOR_CLONES
#endif

namespace sarstat::engine::column_ops {

inline constexpr std::int32_t kLanes = 8;

/// Pairwise combination of the partial sums.
inline double Combine(const double (&s)[kLanes]) {
  return ((s[0] + s[4]) + (s[2] + s[6])) + ((s[1] + s[5]) + (s[3] + s[7]));
}

/// kLanes consecutive doubles taken as one value, for kernels that work on
/// several columns at once, where a compiler no longer vectorises the lane
/// loops of Accumulate by itself: element r of a block of partial sums is
/// lane r, so a sum formed block by block and combined by Combine gives the
/// bits of Accumulate. Blocks are read and written in place through
/// BlockAt (no alignment beyond that of double is needed); element-wise +,
/// -, * between blocks and with a double. With g++ a block is a vector of the
/// compiler's, compiled for whatever vector unit the calling function
/// targets; elsewhere a plain array with the same operations. clang keeps
/// the reduced alignment for loads through BlockAt but not for the blocks
/// it holds on the stack, which it then moves with aligned instructions
/// (a fault for a block on an 8-byte boundary), so it takes the array too.
#if defined(__GNUC__) && !defined(__clang__)
typedef double LaneBlock
    __attribute__((vector_size(kLanes * sizeof(double)), aligned(alignof(double)), may_alias));
#else
struct LaneBlock {
  double v[kLanes];
  double& operator[](std::int32_t r) { return v[r]; }
  double operator[](std::int32_t r) const { return v[r]; }
};
#define SARSTAT_LANE_BLOCK_OP(op)                                        \
  inline LaneBlock operator op(LaneBlock a, const LaneBlock& b) {        \
    for (std::int32_t r = 0; r < kLanes; ++r) a.v[r] = a.v[r] op b.v[r]; \
    return a;                                                            \
  }                                                                      \
  inline LaneBlock operator op(LaneBlock a, double b) {                  \
    for (std::int32_t r = 0; r < kLanes; ++r) a.v[r] = a.v[r] op b;      \
    return a;                                                            \
  }                                                                      \
  inline LaneBlock& operator op##=(LaneBlock& a, const LaneBlock& b) {   \
    return a = a op b;                                                   \
  }
SARSTAT_LANE_BLOCK_OP(+)
SARSTAT_LANE_BLOCK_OP(-)
SARSTAT_LANE_BLOCK_OP(*)
#undef SARSTAT_LANE_BLOCK_OP
inline LaneBlock operator*(double a, const LaneBlock& b) {
  return b * a;
}
#endif

/// The block of x[0..kLanes-1], read and written in place.
inline LaneBlock& BlockAt(double* x) {
  return *reinterpret_cast<LaneBlock*>(x);
}
inline const LaneBlock& BlockAt(const double* x) {
  return *reinterpret_cast<const LaneBlock*>(x);
}

/// The lanes of a block of partial sums, combined as Combine does.
inline double CombineBlock(const LaneBlock& s) {
  return ((s[0] + s[4]) + (s[2] + s[6])) + ((s[1] + s[5]) + (s[3] + s[7]));
}

/// Sum of term(k) for k = 0..count-1: lane r takes the terms k = r mod kLanes.
template <class Term>
inline double Accumulate(std::int32_t count, Term term) {
  double s[kLanes] = {};
  std::int32_t k = 0;
  for (; k + kLanes <= count; k += kLanes) {
    for (std::int32_t r = 0; r < kLanes; ++r) s[r] += term(k + r);
  }
  for (std::int32_t r = 0; k < count; ++k, ++r) s[r] += term(k);
  return Combine(s);
}

/// Sum of x[k] * y[k] for k = 0..count-1.
inline double Dot(const double* x, const double* y, std::int32_t count) {
  return Accumulate(count, [=](std::int32_t k) { return x[k] * y[k]; });
}

/// Sum of |x[k]| for k = 0..count-1.
inline double AbsSum(const double* x, std::int32_t count) {
  return Accumulate(count, [=](std::int32_t k) { return std::fabs(x[k]); });
}

/// Sum of x[k] for k = 0..count-1.
inline double Sum(const double* x, std::int32_t count) {
  return Accumulate(count, [=](std::int32_t k) { return x[k]; });
}

/// Sum of (x[k] - centre)^2 for k = 0..count-1.
inline double CentredSquares(const double* x, double centre, std::int32_t count) {
  return Accumulate(count, [=](std::int32_t k) {
    const double dev = x[k] - centre;
    return dev * dev;
  });
}

/// The smallest and largest of x[0..count-1] (count >= 1; a NaN is passed
/// over), and whether every element is finite.
struct Range {
  double low, high;
  bool finite;
};

/// Range of x[0..count-1], each of kLanes lanes taking the elements
/// k = r mod kLanes, so that the comparisons vectorise.
inline Range RangeOf(const double* x, std::int32_t count) {
  double low[kLanes], high[kLanes], zero[kLanes];  // zero: sum of x * 0, NaN unless finite
  for (std::int32_t r = 0; r < kLanes; ++r) {
    low[r] = high[r] = x[0];
    zero[r] = 0.0;
  }
  const auto take = [&](std::int32_t r, double v) {
    low[r] = v < low[r] ? v : low[r];
    high[r] = v > high[r] ? v : high[r];
    zero[r] += v * 0.0;
  };
  std::int32_t k = 0;
  for (; k + kLanes <= count; k += kLanes) {
    for (std::int32_t r = 0; r < kLanes; ++r) take(r, x[k + r]);
  }
  for (std::int32_t r = 0; r < kLanes && k + r < count; ++r) take(r, x[k + r]);
  Range out{low[0], high[0], true};
  for (std::int32_t r = 1; r < kLanes; ++r) {
    out.low = low[r] < out.low ? low[r] : out.low;
    out.high = high[r] > out.high ? high[r] : out.high;
  }
  out.finite = Combine(zero) == 0.0;
  return out;
}

/// The largest |x[k]| for k = 0..count-1, 0 when count <= 0; infinity when
/// any element is not finite.
inline double MaxAbs(const double* x, std::int32_t count) {
  if (count <= 0) return 0.0;
  const Range r = RangeOf(x, count);
  return r.finite ? std::max(-r.low, r.high) : std::numeric_limits<double>::infinity();
}

/// y[k] -= alpha * x[k] for k = 0..count-1.
inline void SubtractScaled(double alpha, const double* x, double* y, std::int32_t count) {
  for (std::int32_t k = 0; k < count; ++k) y[k] -= alpha * x[k];
}

}  // namespace sarstat::engine::column_ops

#endif  // SARSTAT_ENGINE_COMMON_COLUMN_OPS_HPP
