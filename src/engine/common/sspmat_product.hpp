// General matrix products on the blocked kernels of SSPMat, for the engines
// that need more than the centred cross-products: the same packing, the same
// micro-kernels and the same run-time choice of the vector unit.
#ifndef SARSTAT_ENGINE_COMMON_SSPMAT_PRODUCT_HPP
#define SARSTAT_ENGINE_COMMON_SSPMAT_PRODUCT_HPP

#include <cstddef>
#include <cstdint>

namespace sarstat::engine {

/// A read-only operand of MatrixProduct, seen as a depth x count matrix:
/// element (k, c), both 0-based, at data[k * depthStride + c * indexStride].
/// A column-major m x d matrix A with leading dimension lda, used as the left
/// factor of A B, is {a, lda, 1}; the same matrix used as A' is {a, 1, lda}.
struct ProductOperand {
  const double* data;
  std::ptrdiff_t depthStride;
  std::ptrdiff_t indexStride;
};

/// What MatrixProduct does with the product P: C = P, C = C + P or C = C - P.
enum class ProductUpdate { kStore, kAdd, kSubtract };

/// The packed right operand of a product with n columns needs at most
/// ProductPackSize(n) doubles: kProductPackDepth terms of the depth by n
/// columns rounded up to kProductPackWidth.
inline constexpr std::ptrdiff_t kProductPackDepth = 256;
inline constexpr std::ptrdiff_t kProductPackWidth = 8;
inline constexpr std::ptrdiff_t ProductPackSize(std::ptrdiff_t n) {
  return n > 0 ? kProductPackDepth * (n + kProductPackWidth) : 0;
}

/// C(i, j) (op) sum over k < depth of L(k, i) R(k, j), for i < m, j < n.
///   m, n, depth  in      extents; nothing is done when m or n is 0 or less,
///                        and depth 0 stores zeros (kStore) or leaves C.
///   L            in      depth x m operand (the left factor, transposed)
///   R            in      depth x n operand (the right factor)
///   C            in/out  column-major, leading dimension ldc >= m
///   update       in      store, add or subtract
///   rightPack    work    null, or ProductPackSize(n) doubles: the right
///                        operand is then packed once per block of the
///                        depth instead of once per block of rows of C
///                        (same results, less copying when m is large)
/// Sums over k run in blocks of at most 256 terms, each block's partial sum
/// added to the element in turn; the routine obtains no heap storage.
void MatrixProduct(std::ptrdiff_t m, std::ptrdiff_t n, std::ptrdiff_t depth, ProductOperand L,
                   ProductOperand R, double* C, std::ptrdiff_t ldc, ProductUpdate update,
                   double* rightPack = nullptr);

/// C = X' X for the column-major rows x cols matrix X (leading dimension
/// ldX), uncentred, both triangles stored (leading dimension ldC). With
/// rows 0 or less C is zero. No heap storage.
void CrossProduct(const double* X, std::ptrdiff_t ldX, std::ptrdiff_t rows, std::ptrdiff_t cols,
                  double* C, std::ptrdiff_t ldC);

/// The column means of SSPMat alone, bit for bit those SSPMat gives for the
/// same arguments: means(j) for j < nCols over rows 0..nRows-1 of X
/// (leading dimension ldX); 0/0 when nRows is 0.
void SSPMatMeans(const double* X, std::ptrdiff_t ldX, std::int32_t nRows, std::ptrdiff_t nCols,
                 double* means);

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_COMMON_SSPMAT_PRODUCT_HPP
