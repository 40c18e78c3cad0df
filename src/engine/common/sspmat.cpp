// SSPMat: column means and the centred cross-product matrix.
//
// S = Xc' Xc with Xc the column-centred data is a symmetric rank-k update,
// computed like a blocked matrix product:
//
//   for each block of up to KC rows (the summation index):
//     for each block of up to MC columns j1 (the "A" block):
//       pack the centred block into MR-wide micro-panels (k-major)
//       for each group of NR columns j2 >= the block's first column:
//         pack those centred columns into one NR-wide micro-panel
//         for each MR x NR tile on or above the diagonal:
//           micro-kernel: tile = sum over k of a(k, 1..MR) b(k, 1..NR)'
//
// The first row block stores its tiles, later ones add to them; only the
// upper triangle (and the lower part of the tiles that straddle the
// diagonal) is computed, and the strict lower triangle is copied from the
// upper one at the end. Centring happens while packing, so the products are
// formed from X(i, j) - means(j) exactly as the definition says.
//
// The packing buffers are fixed arrays on the stack (at most about 120 KB),
// so the routine needs no heap storage and cannot fail. The micro-kernel is
// chosen once per process: AVX-512F or AVX2+FMA where the processor has
// them (compiled for those units only through function target attributes,
// so the library itself still runs on any x86-64), portable C++ otherwise.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/common/column_mean.hpp"
#include "engine/common/sspmat.hpp"
#include "engine/common/sspmat_paths.hpp"
#include "engine/common/sspmat_product.hpp"

#if defined(__GNUC__) && defined(__x86_64__)
#define SARSTAT_SSP_X86 1
#include <immintrin.h>
#else
#define SARSTAT_SSP_X86 0
#endif

namespace sarstat::engine {
namespace {

using Index = std::ptrdiff_t;

// Column means, each column summed in four interleaved partial sums over
// `rows` rows; a constant column gets its value exactly.
void ColumnMeans(const double* X, Index ldX, Index rows, Index nCols, std::int32_t nRows,
                 double* means) {
  for (Index j = 0; j < nCols; ++j) {
    const double* x = X + j * ldX;
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    Index i = 0;
    for (; i + 4 <= rows; i += 4) {
      s0 += x[i];
      s1 += x[i + 1];
      s2 += x[i + 2];
      s3 += x[i + 3];
    }
    for (; i < rows; ++i) s0 += x[i];
    means[j] = ExactMean(x, nRows, (s0 + s1) + (s2 + s3));
  }
}

// Centred values of rows i0..i0+kc-1 of columns j0..j0+w-1, stored k-major
// in a micro-panel of width W: out[k * W + c]; columns w..W-1 are zero.
// Without means the values are packed as they are.
template <int W>
void PackPanel(const double* X, Index ldX, Index i0, Index kc, Index j0, Index w,
               const double* means, double* out) {
  for (Index c = 0; c < W; ++c) {
    if (c < w) {
      const double* x = X + (j0 + c) * ldX + i0;
      const double m = means ? means[j0 + c] : 0.0;
      for (Index k = 0; k < kc; ++k) out[k * W + c] = x[k] - m;
    } else {
      for (Index k = 0; k < kc; ++k) out[k * W + c] = 0.0;
    }
  }
}

// Elements (k0 + k, c0 + c) of a strided operand, k < kc, c < w, stored
// k-major in a micro-panel of width W (out[k * W + c], columns w..W-1 zero),
// negated on request (exact). The loop runs along whichever index is
// contiguous in memory.
template <int W>
void PackStrided(const ProductOperand& a, Index k0, Index kc, Index c0, Index w, bool negate,
                 double* out) {
  const double sign = negate ? -1.0 : 1.0;
  const double* base = a.data + k0 * a.depthStride + c0 * a.indexStride;
  if (a.indexStride == 1) {
    for (Index k = 0; k < kc; ++k) {
      const double* x = base + k * a.depthStride;
      for (Index c = 0; c < w; ++c) out[k * W + c] = sign * x[c];
      for (Index c = w; c < W; ++c) out[k * W + c] = 0.0;
    }
    return;
  }
  for (Index c = 0; c < W; ++c) {
    if (c < w) {
      const double* x = base + c * a.indexStride;
      for (Index k = 0; k < kc; ++k) out[k * W + c] = sign * x[k * a.depthStride];
    } else {
      for (Index k = 0; k < kc; ++k) out[k * W + c] = 0.0;
    }
  }
}

// Micro-kernel contract: tile(r, c) = sum over k < kc of a[k*MR + r] * b[k*NR + c],
// stored into c (leading dimension ldc) or, with accumulate, added to it.
using MicroKernel = void (*)(Index kc, const double* a, const double* b, double* c, Index ldc,
                             bool accumulate);

// Portable micro-kernel; compilers vectorise it with whatever the baseline
// instruction set offers.
template <int MR, int NR>
void MicroGeneric(Index kc, const double* a, const double* b, double* c, Index ldc,
                  bool accumulate) {
  double t[NR][MR] = {};
  for (Index k = 0; k < kc; ++k) {
    for (int j = 0; j < NR; ++j) {
      const double bj = b[k * NR + j];
      for (int r = 0; r < MR; ++r) t[j][r] += a[k * MR + r] * bj;
    }
  }
  for (int j = 0; j < NR; ++j) {
    double* cj = c + j * ldc;
    for (int r = 0; r < MR; ++r) cj[r] = accumulate ? cj[r] + t[j][r] : t[j][r];
  }
}

#if SARSTAT_SSP_X86
// MV vectors of four doubles by NR columns, AVX2 with fused multiply-add.
template <int MV, int NR>
__attribute__((target("avx2,fma"))) void MicroAvx2(Index kc, const double* a, const double* b,
                                                   double* c, Index ldc, bool accumulate) {
  __m256d acc[NR][MV];
#pragma GCC unroll 16
  for (int j = 0; j < NR; ++j)
#pragma GCC unroll 4
    for (int v = 0; v < MV; ++v) acc[j][v] = _mm256_setzero_pd();
  for (Index k = 0; k < kc; ++k) {
    __m256d av[MV];
#pragma GCC unroll 4
    for (int v = 0; v < MV; ++v) av[v] = _mm256_loadu_pd(a + 4 * v);
#pragma GCC unroll 16
    for (int j = 0; j < NR; ++j) {
      const __m256d bj = _mm256_broadcast_sd(b + j);
#pragma GCC unroll 4
      for (int v = 0; v < MV; ++v) acc[j][v] = _mm256_fmadd_pd(av[v], bj, acc[j][v]);
    }
    a += 4 * MV;
    b += NR;
  }
#pragma GCC unroll 16
  for (int j = 0; j < NR; ++j) {
#pragma GCC unroll 4
    for (int v = 0; v < MV; ++v) {
      double* cp = c + j * ldc + 4 * v;
      const __m256d t = accumulate ? _mm256_add_pd(_mm256_loadu_pd(cp), acc[j][v]) : acc[j][v];
      _mm256_storeu_pd(cp, t);
    }
  }
}

// MV vectors of eight doubles by NR columns, AVX-512F.
template <int MV, int NR>
__attribute__((target("avx512f"))) void MicroAvx512(Index kc, const double* a, const double* b,
                                                    double* c, Index ldc, bool accumulate) {
  __m512d acc[NR][MV];
#pragma GCC unroll 16
  for (int j = 0; j < NR; ++j)
#pragma GCC unroll 4
    for (int v = 0; v < MV; ++v) acc[j][v] = _mm512_setzero_pd();
  for (Index k = 0; k < kc; ++k) {
    __m512d av[MV];
#pragma GCC unroll 4
    for (int v = 0; v < MV; ++v) av[v] = _mm512_loadu_pd(a + 8 * v);
#pragma GCC unroll 16
    for (int j = 0; j < NR; ++j) {
      const __m512d bj = _mm512_set1_pd(b[j]);
#pragma GCC unroll 4
      for (int v = 0; v < MV; ++v) acc[j][v] = _mm512_fmadd_pd(av[v], bj, acc[j][v]);
    }
    a += 8 * MV;
    b += NR;
  }
#pragma GCC unroll 16
  for (int j = 0; j < NR; ++j) {
#pragma GCC unroll 4
    for (int v = 0; v < MV; ++v) {
      double* cp = c + j * ldc + 8 * v;
      const __m512d t = accumulate ? _mm512_add_pd(_mm512_loadu_pd(cp), acc[j][v]) : acc[j][v];
      _mm512_storeu_pd(cp, t);
    }
  }
}
#endif

// Blocking of one variant: micro-tile MR x NR, row block KC, column block MC
// (a multiple of MR).
template <int MR_, int NR_, int KC_, int MC_, MicroKernel Micro_>
struct Variant {
  static constexpr int MR = MR_, NR = NR_, KC = KC_, MC = MC_;
  static constexpr MicroKernel Micro = Micro_;
};

using GenericVariant = Variant<4, 4, 256, 48, MicroGeneric<4, 4>>;
#if SARSTAT_SSP_X86
using Avx2Variant = Variant<12, 4, 256, 48, MicroAvx2<3, 4>>;
using Avx512Variant = Variant<24, 8, 256, 48, MicroAvx512<3, 8>>;
#endif

// Upper triangle (with the straddling tiles) of Xc' Xc for nRows >= 1.
template <class V>
void CrossProducts(const double* X, Index ldX, Index nRows, Index nCols, const double* means,
                   double* S, Index ldS) {
  constexpr int MR = V::MR, NR = V::NR, KC = V::KC, MC = V::MC;
  alignas(64) double apack[static_cast<std::size_t>(MC) * KC];
  alignas(64) double bpack[static_cast<std::size_t>(KC) * NR];
  alignas(64) double edge[MR * NR];

  // Row blocks of nearly equal length, none longer than KC.
  const Index nBlocks = (nRows + KC - 1) / KC;
  const Index kcNominal = (nRows + nBlocks - 1) / nBlocks;
  for (Index i0 = 0; i0 < nRows; i0 += kcNominal) {
    const Index kc = std::min(kcNominal, nRows - i0);
    const bool accumulate = i0 > 0;
    for (Index ic = 0; ic < nCols; ic += MC) {
      const Index mc = std::min<Index>(MC, nCols - ic);
      for (Index ir = 0; ir < mc; ir += MR) {
        PackPanel<MR>(X, ldX, i0, kc, ic + ir, std::min<Index>(MR, mc - ir), means,
                      apack + ir * kc);
      }
      for (Index jc = ic; jc < nCols; jc += NR) {
        const Index nr = std::min<Index>(NR, nCols - jc);
        PackPanel<NR>(X, ldX, i0, kc, jc, nr, means, bpack);
        for (Index ir = 0; ir < mc && ic + ir < jc + nr; ir += MR) {
          const Index mr = std::min<Index>(MR, mc - ir);
          double* c = S + jc * ldS + (ic + ir);
          if (mr == MR && nr == NR) {
            V::Micro(kc, apack + ir * kc, bpack, c, ldS, accumulate);
            continue;
          }
          V::Micro(kc, apack + ir * kc, bpack, edge, MR, false);
          for (Index j = 0; j < nr; ++j) {
            for (Index r = 0; r < mr; ++r) {
              const double t = edge[j * MR + r];
              c[j * ldS + r] = accumulate ? c[j * ldS + r] + t : t;
            }
          }
        }
      }
    }
  }
}

// S(j2, j1) = S(j1, j2) for j1 < j2, in square tiles to stay in cache.
void MirrorUpper(double* S, Index ldS, Index nCols) {
  constexpr Index kTile = 32;
  for (Index jb = 0; jb < nCols; jb += kTile) {
    for (Index ib = 0; ib <= jb; ib += kTile) {
      const Index jEnd = std::min(jb + kTile, nCols);
      const Index iEnd = std::min(ib + kTile, nCols);
      for (Index j = jb; j < jEnd; ++j) {
        for (Index i = ib; i < std::min(iEnd, j); ++i) S[i * ldS + j] = S[j * ldS + i];
      }
    }
  }
}

// The product of MatrixProduct: for each block of up to KC terms of the
// depth, each block of up to MC rows of C (the left operand packed into
// MR-wide micro-panels), each NR-wide group of columns (the right operand
// packed into one micro-panel): every MR x NR tile by the micro-kernel.
// Each right panel packed per row block serves MC / MR micro-kernel calls,
// so that packing costs one copy per MC multiply-adds: the product takes a
// row block three times that of SSPMat (a left block of about 300 KB on the
// stack). With the caller's buffer the whole right operand of each depth
// block is packed once instead, and every row block reuses it.
template <class V>
void ProductWith(Index m, Index n, Index depth, const ProductOperand& L, const ProductOperand& R,
                 double* C, Index ldc, ProductUpdate update, double* rightPack) {
  constexpr int MR = V::MR, NR = V::NR, KC = V::KC, MC = 3 * V::MC;
  static_assert(KC <= kProductPackDepth && NR <= kProductPackWidth);
  if (m <= 0 || n <= 0) return;
  if (depth <= 0) {
    if (update == ProductUpdate::kStore) {
      for (Index j = 0; j < n; ++j) std::fill(C + j * ldc, C + j * ldc + m, 0.0);
    }
    return;
  }
  alignas(64) double apack[static_cast<std::size_t>(MC) * KC];
  alignas(64) double bpack[static_cast<std::size_t>(KC) * NR];
  alignas(64) double edge[MR * NR];
  const bool negate = update == ProductUpdate::kSubtract;

  const Index nBlocks = (depth + KC - 1) / KC;
  const Index kcNominal = (depth + nBlocks - 1) / nBlocks;
  for (Index k0 = 0; k0 < depth; k0 += kcNominal) {
    const Index kc = std::min(kcNominal, depth - k0);
    const bool accumulate = k0 > 0 || update != ProductUpdate::kStore;
    if (rightPack) {
      for (Index jc = 0; jc < n; jc += NR) {
        PackStrided<NR>(R, k0, kc, jc, std::min<Index>(NR, n - jc), false, rightPack + jc * kc);
      }
    }
    for (Index ic = 0; ic < m; ic += MC) {
      const Index mc = std::min<Index>(MC, m - ic);
      for (Index ir = 0; ir < mc; ir += MR) {
        PackStrided<MR>(L, k0, kc, ic + ir, std::min<Index>(MR, mc - ir), negate, apack + ir * kc);
      }
      for (Index jc = 0; jc < n; jc += NR) {
        const Index nr = std::min<Index>(NR, n - jc);
        const double* b = bpack;
        if (rightPack) {
          b = rightPack + jc * kc;
        } else {
          PackStrided<NR>(R, k0, kc, jc, nr, false, bpack);
        }
        for (Index ir = 0; ir < mc; ir += MR) {
          const Index mr = std::min<Index>(MR, mc - ir);
          double* c = C + jc * ldc + (ic + ir);
          if (mr == MR && nr == NR) {
            V::Micro(kc, apack + ir * kc, b, c, ldc, accumulate);
            continue;
          }
          V::Micro(kc, apack + ir * kc, b, edge, MR, false);
          for (Index j = 0; j < nr; ++j) {
            for (Index r = 0; r < mr; ++r) {
              const double t = edge[j * MR + r];
              c[j * ldc + r] = accumulate ? c[j * ldc + r] + t : t;
            }
          }
        }
      }
    }
  }
}

template <class V>
void SSPMatWith(const double* X, Index ldX, Index ldS, Index nRows, Index nCols, double* S,
                double* means) {
  if (nCols <= 0) return;
  const Index rows = std::max<Index>(nRows, 0);
  ColumnMeans(X, ldX, rows, nCols, static_cast<std::int32_t>(nRows), means);
  if (rows == 0) {
    for (Index j = 0; j < nCols; ++j) std::fill(S + j * ldS, S + j * ldS + nCols, 0.0);
    return;
  }
  CrossProducts<V>(X, ldX, rows, nCols, means, S, ldS);
  MirrorUpper(S, ldS, nCols);
}

}  // namespace

bool SspPathAvailable(SspPath path) {
  switch (path) {
    case SspPath::kGeneric: return true;
#if SARSTAT_SSP_X86
    case SspPath::kAvx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case SspPath::kAvx512: __builtin_cpu_init(); return __builtin_cpu_supports("avx512f");
#else
    case SspPath::kAvx2:
    case SspPath::kAvx512: return false;
#endif
  }
  return false;
}

SspPath SspBestPath() {
  static const SspPath best = [] {
    if (SspPathAvailable(SspPath::kAvx512)) return SspPath::kAvx512;
    if (SspPathAvailable(SspPath::kAvx2)) return SspPath::kAvx2;
    return SspPath::kGeneric;
  }();
  return best;
}

void SSPMatOnPath(SspPath path, const double* X, const std::int32_t& ldX, const std::int32_t& ldC,
                  const std::int32_t& nRows, const std::int32_t& nCols, double* S, double* means) {
  switch (path) {
#if SARSTAT_SSP_X86
    case SspPath::kAvx512: SSPMatWith<Avx512Variant>(X, ldX, ldC, nRows, nCols, S, means); return;
    case SspPath::kAvx2: SSPMatWith<Avx2Variant>(X, ldX, ldC, nRows, nCols, S, means); return;
#else
    case SspPath::kAvx512:
    case SspPath::kAvx2:
#endif
    case SspPath::kGeneric: SSPMatWith<GenericVariant>(X, ldX, ldC, nRows, nCols, S, means); return;
  }
}

void SSPMat(const double* X, const std::int32_t& ldX, const std::int32_t& ldC,
            const std::int32_t& nRows, const std::int32_t& nCols, double* S, double* means) {
  SSPMatOnPath(SspBestPath(), X, ldX, ldC, nRows, nCols, S, means);
}

}  // namespace sarstat::engine

namespace sarstat::engine {

void MatrixProductOnPath(SspPath path, std::ptrdiff_t m, std::ptrdiff_t n, std::ptrdiff_t depth,
                         ProductOperand L, ProductOperand R, double* C, std::ptrdiff_t ldc,
                         ProductUpdate update, double* rightPack) {
  switch (path) {
#if SARSTAT_SSP_X86
    case SspPath::kAvx512:
      ProductWith<Avx512Variant>(m, n, depth, L, R, C, ldc, update, rightPack);
      return;
    case SspPath::kAvx2:
      ProductWith<Avx2Variant>(m, n, depth, L, R, C, ldc, update, rightPack);
      return;
#else
    case SspPath::kAvx512:
    case SspPath::kAvx2:
#endif
    case SspPath::kGeneric:
      ProductWith<GenericVariant>(m, n, depth, L, R, C, ldc, update, rightPack);
      return;
  }
}

void MatrixProduct(std::ptrdiff_t m, std::ptrdiff_t n, std::ptrdiff_t depth, ProductOperand L,
                   ProductOperand R, double* C, std::ptrdiff_t ldc, ProductUpdate update,
                   double* rightPack) {
  MatrixProductOnPath(SspBestPath(), m, n, depth, L, R, C, ldc, update, rightPack);
}

void SSPMatMeans(const double* X, std::ptrdiff_t ldX, std::int32_t nRows, std::ptrdiff_t nCols,
                 double* means) {
  ColumnMeans(X, ldX, std::max<Index>(nRows, 0), nCols, nRows, means);
}

void CrossProduct(const double* X, std::ptrdiff_t ldX, std::ptrdiff_t rows, std::ptrdiff_t cols,
                  double* C, std::ptrdiff_t ldC) {
  if (cols <= 0) return;
  if (rows <= 0) {
    for (Index j = 0; j < cols; ++j) std::fill(C + j * ldC, C + j * ldC + cols, 0.0);
    return;
  }
  const double* noCentring = nullptr;
  switch (SspBestPath()) {
#if SARSTAT_SSP_X86
    case SspPath::kAvx512:
      CrossProducts<Avx512Variant>(X, ldX, rows, cols, noCentring, C, ldC);
      break;
    case SspPath::kAvx2: CrossProducts<Avx2Variant>(X, ldX, rows, cols, noCentring, C, ldC); break;
#else
    case SspPath::kAvx512:
    case SspPath::kAvx2:
#endif
    case SspPath::kGeneric:
      CrossProducts<GenericVariant>(X, ldX, rows, cols, noCentring, C, ldC);
      break;
  }
  MirrorUpper(C, ldC, cols);
}

}  // namespace sarstat::engine
