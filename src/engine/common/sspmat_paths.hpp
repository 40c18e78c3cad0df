// The instruction-set variants of SSPMat, for tests and benchmarks that want
// to run one of them explicitly. SSPMat itself picks the widest available.
#ifndef SARSTAT_ENGINE_COMMON_SSPMAT_PATHS_HPP
#define SARSTAT_ENGINE_COMMON_SSPMAT_PATHS_HPP

#include <cstddef>
#include <cstdint>

#include "engine/common/sspmat_product.hpp"

namespace sarstat::engine {

enum class SspPath {
  kGeneric,  ///< portable C++, any processor
  kAvx2,     ///< x86-64 with AVX2 and FMA
  kAvx512,   ///< x86-64 with AVX-512F
};

/// True when this build contains the variant and the processor runs it.
bool SspPathAvailable(SspPath path);
/// The variant SSPMat uses on this processor.
SspPath SspBestPath();
/// SSPMat computed with the given variant, which must be available.
void SSPMatOnPath(SspPath path, const double* X, const std::int32_t& ldX, const std::int32_t& ldC,
                  const std::int32_t& nRows, const std::int32_t& nCols, double* S, double* means);

/// MatrixProduct (sspmat_product.hpp) computed with the given variant, which
/// must be available.
void MatrixProductOnPath(SspPath path, std::ptrdiff_t m, std::ptrdiff_t n, std::ptrdiff_t depth,
                         ProductOperand L, ProductOperand R, double* C, std::ptrdiff_t ldc,
                         ProductUpdate update, double* rightPack);

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_COMMON_SSPMAT_PATHS_HPP
