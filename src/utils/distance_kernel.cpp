#include "utils/distance_kernel.hpp"

#include <algorithm>
#include <cmath>

#include "engine/common/vector_units.hpp"

#if SARSTAT_X86_PATHS
#include <immintrin.h>
#endif

namespace sarstat::utils {

namespace {

// Samples handled per pass over the variables: the partial sums of a tile
// stay in the first-level cache while every variable's values stream past.
// One sample against all others keeps one or two rows of kTile sums.
constexpr std::size_t kTile = 1024;
// The all-pairs matrix takes kRowBlock samples a against one tile of
// kPairTile samples b, so that the tile's values stay cached for the block.
constexpr std::size_t kPairTile = 512;
constexpr std::size_t kRowBlock = 8;
// Variables added per pass over a tile.
constexpr std::size_t kUnroll = 4;
// Edge of the square blocks in which the upper triangle is mirrored.
constexpr std::size_t kMirrorBlock = 64;

// Adds every variable's term of the distance between sample i and samples
// j0 .. j0+len-1 to acc[0..len-1]: (x - y)^2 for Euclidean, x y for Tanimoto,
// whose y^2 terms go to norm[0..len-1] when norm is not null. Four variables
// per pass over the tile, added one after the other, so every sum still
// grows in variable order.
void AddVariables(const DataMatrix& data, std::size_t i, std::size_t j0, std::size_t len,
                  bool tanimoto, double* __restrict acc, double* __restrict norm) {
  const std::size_t p = data.size();
  std::size_t v = 0;
  for (; v + kUnroll <= p; v += kUnroll) {
    const double x0 = data[v][i], x1 = data[v + 1][i], x2 = data[v + 2][i], x3 = data[v + 3][i];
    const double* __restrict y0 = data[v].data() + j0;
    const double* __restrict y1 = data[v + 1].data() + j0;
    const double* __restrict y2 = data[v + 2].data() + j0;
    const double* __restrict y3 = data[v + 3].data() + j0;
    if (!tanimoto) {
      for (std::size_t t = 0; t < len; ++t) {
        const double d0 = x0 - y0[t];
        const double d1 = x1 - y1[t];
        const double d2 = x2 - y2[t];
        const double d3 = x3 - y3[t];
        double s = acc[t];
        s += d0 * d0;
        s += d1 * d1;
        s += d2 * d2;
        s += d3 * d3;
        acc[t] = s;
      }
    } else if (norm == nullptr) {
      for (std::size_t t = 0; t < len; ++t) {
        double s = acc[t];
        s += x0 * y0[t];
        s += x1 * y1[t];
        s += x2 * y2[t];
        s += x3 * y3[t];
        acc[t] = s;
      }
    } else {
      for (std::size_t t = 0; t < len; ++t) {
        double s = acc[t];
        double q = norm[t];
        s += x0 * y0[t];
        q += y0[t] * y0[t];
        s += x1 * y1[t];
        q += y1[t] * y1[t];
        s += x2 * y2[t];
        q += y2[t] * y2[t];
        s += x3 * y3[t];
        q += y3[t] * y3[t];
        acc[t] = s;
        norm[t] = q;
      }
    }
  }
  for (; v < p; ++v) {
    const double x = data[v][i];
    const double* __restrict y = data[v].data() + j0;
    if (!tanimoto) {
      for (std::size_t t = 0; t < len; ++t) {
        const double diff = x - y[t];
        acc[t] += diff * diff;
      }
    } else {
      for (std::size_t t = 0; t < len; ++t) acc[t] += x * y[t];
      if (norm != nullptr) {
        for (std::size_t t = 0; t < len; ++t) norm[t] += y[t] * y[t];
      }
    }
  }
}

// The squared norm sum x_j^2 of sample i, in variable order.
double SquaredNorm(const DataMatrix& data, std::size_t i) {
  double sum = 0.0;
  for (const auto& column : data) sum += column[i] * column[i];
  return sum;
}

}  // namespace

void DistancesFromSample(const DataMatrix& data, std::size_t i, std::size_t n,
                         StatsDistanceUtils::STATS_DIST_TYPE metric, double* d) {
  const bool tanimoto = IsTanimoto(metric);
  const double sxx = tanimoto ? SquaredNorm(data, i) : 0.0;
  double norm[kTile];
  for (std::size_t j0 = 0; j0 < n; j0 += kTile) {
    const std::size_t len = std::min(kTile, n - j0);
    double* acc = d + j0;
    std::fill_n(acc, len, 0.0);
    if (tanimoto) std::fill_n(norm, len, 0.0);
    AddVariables(data, i, j0, len, tanimoto, acc, tanimoto ? norm : nullptr);
    for (std::size_t t = 0; t < len; ++t) {
      acc[t] = tanimoto ? TanimotoFromSums(sxx, norm[t], acc[t]) : std::sqrt(acc[t]);
    }
  }
}

void AllPairsDistances(const DataMatrix& data, std::size_t n,
                       StatsDistanceUtils::STATS_DIST_TYPE metric, DataMatrix& out) {
  const bool tanimoto = IsTanimoto(metric);
  std::vector<double> norms;
  if (tanimoto) {
    norms.resize(n);
    for (std::size_t b = 0; b < n; ++b) norms[b] = SquaredNorm(data, b);
  }

  // Upper triangle: row a holds the sums for b > a while they accumulate.
  for (std::size_t a0 = 0; a0 < n; a0 += kRowBlock) {
    const std::size_t a1 = std::min(a0 + kRowBlock, n);
    for (std::size_t a = a0; a < a1; ++a) std::fill(out[a].begin() + a + 1, out[a].end(), 0.0);
    for (std::size_t b0 = a0 + 1; b0 < n; b0 += kPairTile) {
      const std::size_t b1 = std::min(b0 + kPairTile, n);
      for (std::size_t a = a0; a < a1; ++a) {
        const std::size_t lo = std::max(b0, a + 1);
        if (lo < b1) AddVariables(data, a, lo, b1 - lo, tanimoto, out[a].data() + lo, nullptr);
      }
    }
    for (std::size_t a = a0; a < a1; ++a) {
      double* row = out[a].data();
      row[a] = 0.0;
      for (std::size_t b = a + 1; b < n; ++b) {
        row[b] = tanimoto ? TanimotoFromSums(norms[a], norms[b], row[b]) : std::sqrt(row[b]);
      }
    }
  }

  // Lower triangle: the mirror image, block by block so that both the rows
  // read and the rows written stay cached.
  for (std::size_t a0 = 0; a0 < n; a0 += kMirrorBlock) {
    const std::size_t a1 = std::min(a0 + kMirrorBlock, n);
    for (std::size_t b0 = a0; b0 < n; b0 += kMirrorBlock) {
      const std::size_t b1 = std::min(b0 + kMirrorBlock, n);
      for (std::size_t a = a0; a < a1; ++a) {
        for (std::size_t b = std::max(b0, a + 1); b < b1; ++b) out[b][a] = out[a][b];
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Lower bounds for the neighbour search.

namespace {

constexpr std::size_t kQ = kPanelQueries;

// The lower bound from a dot product and the two squared norms; every path
// computes it with these operations in this order.
inline double LowerFromDot(double dot, double qn, double rn, bool tanimoto, double margin) {
  const double sum = qn + rn;
  if (tanimoto) {
    const double d = sum - dot;
    const double t = d == 0.0 ? 0.0 : 1.0 - dot / d;
    return t - margin;
  }
  return (sum - 2.0 * dot) - margin * sum;
}

// References per group of the generic path.
constexpr std::size_t kGenericGroup = 4;

void LowerBoundsGeneric(const BoundPanel& panel, std::size_t r0, std::size_t len, double* lower,
                        std::size_t ld) {
  for (std::size_t r = 0; r < len; r += kGenericGroup) {
    const std::size_t w = std::min(kGenericGroup, len - r);
    double acc[kQ][kGenericGroup] = {};
    for (std::size_t v = 0; v < panel.p; ++v) {
      const double* y = panel.columns[v] + r0 + r;
      const double* x = panel.values + v * kQ;
      double yv[kGenericGroup] = {};
      for (std::size_t t = 0; t < w; ++t) yv[t] = y[t];
      for (std::size_t m = 0; m < kQ; ++m) {
        for (std::size_t t = 0; t < kGenericGroup; ++t) acc[m][t] += x[m] * yv[t];
      }
    }
    for (std::size_t m = 0; m < kQ; ++m) {
      for (std::size_t t = 0; t < w; ++t) {
        lower[m * ld + r + t] =
            LowerFromDot(acc[m][t], panel.queryNorms[m], panel.refNorms[r0 + r + t], panel.tanimoto,
                         panel.margin);
      }
    }
  }
}

#if SARSTAT_X86_PATHS

// The lanes of a vector starting at reference `first` of a group of w.
inline std::size_t LanesFrom(std::size_t w, std::size_t first, std::size_t width) {
  return w > first ? std::min(width, w - first) : 0;
}

inline __mmask8 LaneMask8(std::size_t w, std::size_t first) {
  return static_cast<__mmask8>((1u << LanesFrom(w, first, 8)) - 1u);
}

__attribute__((target("avx2"), always_inline)) inline __m256i LaneMask4(std::size_t w,
                                                                        std::size_t first) {
  const auto have = static_cast<long long>(LanesFrom(w, first, 4));
  return _mm256_set_epi64x(have > 3 ? -1 : 0, have > 2 ? -1 : 0, have > 1 ? -1 : 0,
                           have > 0 ? -1 : 0);
}

// One vector of lower bounds from dot products and squared norms, stored
// under a mask; the operations of LowerFromDot, lane by lane.
__attribute__((target("avx512f"), always_inline)) inline void StoreBoundsAvx512(
    __m512d dot, __m512d qn, __m512d rn, __m512d margin, bool tanimoto, __mmask8 mask,
    double* out) {
  const __m512d sum = _mm512_add_pd(qn, rn);
  __m512d lo;
  if (tanimoto) {
    const __m512d d = _mm512_sub_pd(sum, dot);
    const __m512d t = _mm512_sub_pd(_mm512_set1_pd(1.0), _mm512_div_pd(dot, d));
    const __mmask8 zeroDen = _mm512_cmp_pd_mask(d, _mm512_setzero_pd(), _CMP_EQ_OQ);
    lo = _mm512_sub_pd(_mm512_mask_blend_pd(zeroDen, t, _mm512_setzero_pd()), margin);
  } else {
    lo = _mm512_sub_pd(_mm512_sub_pd(sum, _mm512_mul_pd(_mm512_set1_pd(2.0), dot)),
                       _mm512_mul_pd(margin, sum));
  }
  _mm512_mask_storeu_pd(out, mask, lo);
}

// Eight queries by 24 references (three vectors of eight) accumulate in 24
// registers; the queries' values are broadcast from the packed panel.
__attribute__((target("avx512f"))) void LowerBoundsAvx512(const BoundPanel& panel, std::size_t r0,
                                                          std::size_t len, double* lower,
                                                          std::size_t ld) {
  constexpr std::size_t kW = 8;
  const __m512d margin = _mm512_set1_pd(panel.margin);
  for (std::size_t r = 0; r < len; r += 3 * kW) {
    const std::size_t w = std::min(3 * kW, len - r);
    const __mmask8 k0 = LaneMask8(w, 0), k1 = LaneMask8(w, 8), k2 = LaneMask8(w, 16);
    __m512d a0[kQ], a1[kQ], a2[kQ];
#pragma GCC unroll 8
    for (std::size_t m = 0; m < kQ; ++m) {
      a0[m] = _mm512_setzero_pd();
      a1[m] = _mm512_setzero_pd();
      a2[m] = _mm512_setzero_pd();
    }
    const double* x = panel.values;
    for (std::size_t v = 0; v < panel.p; ++v, x += kQ) {
      const double* y = panel.columns[v] + r0 + r;
      const __m512d y0 = _mm512_maskz_loadu_pd(k0, y);
      const __m512d y1 = _mm512_maskz_loadu_pd(k1, y + kW);
      const __m512d y2 = _mm512_maskz_loadu_pd(k2, y + 2 * kW);
#pragma GCC unroll 8
      for (std::size_t m = 0; m < kQ; ++m) {
        const __m512d b = _mm512_set1_pd(x[m]);
        a0[m] = _mm512_fmadd_pd(b, y0, a0[m]);
        a1[m] = _mm512_fmadd_pd(b, y1, a1[m]);
        a2[m] = _mm512_fmadd_pd(b, y2, a2[m]);
      }
    }
    const double* rn = panel.refNorms + r0 + r;
    const __m512d n0 = _mm512_maskz_loadu_pd(k0, rn);
    const __m512d n1 = _mm512_maskz_loadu_pd(k1, rn + kW);
    const __m512d n2 = _mm512_maskz_loadu_pd(k2, rn + 2 * kW);
#pragma GCC unroll 8
    for (std::size_t m = 0; m < kQ; ++m) {
      const __m512d qn = _mm512_set1_pd(panel.queryNorms[m]);
      double* out = lower + m * ld + r;
      StoreBoundsAvx512(a0[m], qn, n0, margin, panel.tanimoto, k0, out);
      StoreBoundsAvx512(a1[m], qn, n1, margin, panel.tanimoto, k1, out + kW);
      StoreBoundsAvx512(a2[m], qn, n2, margin, panel.tanimoto, k2, out + 2 * kW);
    }
  }
}

// One vector of four lower bounds, as StoreBoundsAvx512.
__attribute__((target("avx2,fma"), always_inline)) inline void StoreBoundsAvx2(
    __m256d dot, __m256d qn, __m256d rn, __m256d margin, bool tanimoto, __m256i mask, double* out) {
  const __m256d sum = _mm256_add_pd(qn, rn);
  __m256d lo;
  if (tanimoto) {
    const __m256d d = _mm256_sub_pd(sum, dot);
    const __m256d t = _mm256_sub_pd(_mm256_set1_pd(1.0), _mm256_div_pd(dot, d));
    const __m256d zeroDen = _mm256_cmp_pd(d, _mm256_setzero_pd(), _CMP_EQ_OQ);
    lo = _mm256_sub_pd(_mm256_blendv_pd(t, _mm256_setzero_pd(), zeroDen), margin);
  } else {
    lo = _mm256_sub_pd(_mm256_sub_pd(sum, _mm256_mul_pd(_mm256_set1_pd(2.0), dot)),
                       _mm256_mul_pd(margin, sum));
  }
  _mm256_maskstore_pd(out, mask, lo);
}

// Four queries by 12 references (three vectors of four) in 12 registers, the
// panel in two halves.
__attribute__((target("avx2,fma"))) void LowerBoundsAvx2(const BoundPanel& panel, std::size_t r0,
                                                         std::size_t len, double* lower,
                                                         std::size_t ld) {
  constexpr std::size_t kW = 4, kHalf = kQ / 2;
  const __m256d margin = _mm256_set1_pd(panel.margin);
  for (std::size_t r = 0; r < len; r += 3 * kW) {
    const std::size_t w = std::min(3 * kW, len - r);
    const __m256i k0 = LaneMask4(w, 0), k1 = LaneMask4(w, 4), k2 = LaneMask4(w, 8);
    const double* rn = panel.refNorms + r0 + r;
    const __m256d n0 = _mm256_maskload_pd(rn, k0);
    const __m256d n1 = _mm256_maskload_pd(rn + kW, k1);
    const __m256d n2 = _mm256_maskload_pd(rn + 2 * kW, k2);
    for (std::size_t h = 0; h < kQ; h += kHalf) {
      __m256d a0[kHalf], a1[kHalf], a2[kHalf];
#pragma GCC unroll 4
      for (std::size_t m = 0; m < kHalf; ++m) {
        a0[m] = _mm256_setzero_pd();
        a1[m] = _mm256_setzero_pd();
        a2[m] = _mm256_setzero_pd();
      }
      const double* x = panel.values + h;
      for (std::size_t v = 0; v < panel.p; ++v, x += kQ) {
        const double* y = panel.columns[v] + r0 + r;
        const __m256d y0 = _mm256_maskload_pd(y, k0);
        const __m256d y1 = _mm256_maskload_pd(y + kW, k1);
        const __m256d y2 = _mm256_maskload_pd(y + 2 * kW, k2);
#pragma GCC unroll 4
        for (std::size_t m = 0; m < kHalf; ++m) {
          const __m256d b = _mm256_broadcast_sd(x + m);
          a0[m] = _mm256_fmadd_pd(b, y0, a0[m]);
          a1[m] = _mm256_fmadd_pd(b, y1, a1[m]);
          a2[m] = _mm256_fmadd_pd(b, y2, a2[m]);
        }
      }
#pragma GCC unroll 4
      for (std::size_t m = 0; m < kHalf; ++m) {
        const __m256d qn = _mm256_set1_pd(panel.queryNorms[h + m]);
        double* out = lower + (h + m) * ld + r;
        StoreBoundsAvx2(a0[m], qn, n0, margin, panel.tanimoto, k0, out);
        StoreBoundsAvx2(a1[m], qn, n1, margin, panel.tanimoto, k1, out + kW);
        StoreBoundsAvx2(a2[m], qn, n2, margin, panel.tanimoto, k2, out + 2 * kW);
      }
    }
  }
}

// The scans for a bound at most a threshold, eight or four at a time.
__attribute__((target("avx512f"))) std::size_t NextAtMostAvx512(const double* lower,
                                                                std::size_t from, std::size_t len,
                                                                double threshold) {
  const __m512d thr = _mm512_set1_pd(threshold);
  for (std::size_t t = from; t < len; t += 8) {
    const __mmask8 have = LaneMask8(len - t, 0);
    const __mmask8 hit =
        _mm512_mask_cmp_pd_mask(have, _mm512_maskz_loadu_pd(have, lower + t), thr, _CMP_LE_OQ);
    if (hit != 0) return t + static_cast<std::size_t>(__builtin_ctz(hit));
  }
  return len;
}

__attribute__((target("avx2,fma"))) std::size_t NextAtMostAvx2(const double* lower,
                                                               std::size_t from, std::size_t len,
                                                               double threshold) {
  const __m256d thr = _mm256_set1_pd(threshold);
  std::size_t t = from;
  for (; t + 4 <= len; t += 4) {
    const int hit = _mm256_movemask_pd(_mm256_cmp_pd(_mm256_loadu_pd(lower + t), thr, _CMP_LE_OQ));
    if (hit != 0) return t + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hit)));
  }
  for (; t < len; ++t) {
    if (lower[t] <= threshold) return t;
  }
  return len;
}

#endif  // SARSTAT_X86_PATHS

std::size_t NextAtMostGeneric(const double* lower, std::size_t from, std::size_t len,
                              double threshold) {
  for (std::size_t t = from; t < len; ++t) {
    if (lower[t] <= threshold) return t;
  }
  return len;
}

}  // namespace

bool BoundPathAvailable(BoundPath path) {
  switch (path) {
    case BoundPath::kGeneric: return true;
    case BoundPath::kAvx2: return sarstat::engine::HasAvx2Fma();
    case BoundPath::kAvx512: return sarstat::engine::HasAvx512f();
  }
  return false;
}

BoundPath BestBoundPath() {
  static const BoundPath best = [] {
    if (BoundPathAvailable(BoundPath::kAvx512)) return BoundPath::kAvx512;
    if (BoundPathAvailable(BoundPath::kAvx2)) return BoundPath::kAvx2;
    return BoundPath::kGeneric;
  }();
  return best;
}

bool BoundsApply(const DataMatrix& data, std::size_t n) {
  const double smallest = std::ldexp(1.0, -400);
  const double largest = std::ldexp(1.0, 400);
  for (const auto& column : data) {
    for (std::size_t j = 0; j < n; ++j) {
      const double a = std::fabs(column[j]);
      // Written so that NaN fails.
      if (!(a == 0.0 || (a >= smallest && a <= largest))) return false;
    }
  }
  return true;
}

double BoundMargin(std::size_t p) {
  return (8.0 * static_cast<double>(p) + 64.0) * std::ldexp(1.0, -53);
}

void ScatteredPairDistances(const DataMatrix& data, const std::int32_t* a, const std::int32_t* b,
                            std::size_t count, const double* norms,
                            StatsDistanceUtils::STATS_DIST_TYPE metric, double* d) {
  const bool tanimoto = IsTanimoto(metric);
  std::fill_n(d, count, 0.0);
  for (const auto& column : data) {
    const double* y = column.data();
    if (tanimoto) {
      for (std::size_t c = 0; c < count; ++c) d[c] += y[a[c]] * y[b[c]];
    } else {
      for (std::size_t c = 0; c < count; ++c) {
        const double diff = y[a[c]] - y[b[c]];
        d[c] += diff * diff;
      }
    }
  }
  for (std::size_t c = 0; c < count; ++c) {
    d[c] = tanimoto ? TanimotoFromSums(norms[a[c]], norms[b[c]], d[c]) : std::sqrt(d[c]);
  }
}

void SquaredNorms(const DataMatrix& data, std::size_t n, double* norms) {
  std::fill_n(norms, n, 0.0);
  for (const auto& column : data) {
    const double* y = column.data();
    for (std::size_t j = 0; j < n; ++j) norms[j] += y[j] * y[j];
  }
}

void PackPanel(const DataMatrix& data, std::size_t q0, std::size_t count, const double* norms,
               double* values, double* queryNorms) {
  for (std::size_t v = 0; v < data.size(); ++v) {
    for (std::size_t m = 0; m < kQ; ++m) values[v * kQ + m] = m < count ? data[v][q0 + m] : 0.0;
  }
  for (std::size_t m = 0; m < kQ; ++m) queryNorms[m] = m < count ? norms[q0 + m] : 0.0;
}

void LowerBounds(BoundPath path, const BoundPanel& panel, std::size_t r0, std::size_t len,
                 double* lower, std::size_t ld) {
  switch (path) {
#if SARSTAT_X86_PATHS
    case BoundPath::kAvx512: LowerBoundsAvx512(panel, r0, len, lower, ld); return;
    case BoundPath::kAvx2: LowerBoundsAvx2(panel, r0, len, lower, ld); return;
#else
    case BoundPath::kAvx512:
    case BoundPath::kAvx2:
#endif
    case BoundPath::kGeneric: LowerBoundsGeneric(panel, r0, len, lower, ld); return;
  }
}

std::size_t NextAtMost(BoundPath path, const double* lower, std::size_t from, std::size_t len,
                       double threshold) {
  switch (path) {
#if SARSTAT_X86_PATHS
    case BoundPath::kAvx512: return NextAtMostAvx512(lower, from, len, threshold);
    case BoundPath::kAvx2: return NextAtMostAvx2(lower, from, len, threshold);
#else
    case BoundPath::kAvx512:
    case BoundPath::kAvx2:
#endif
    case BoundPath::kGeneric: break;
  }
  return NextAtMostGeneric(lower, from, len, threshold);
}

}  // namespace sarstat::utils
