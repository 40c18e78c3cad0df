// The instruction-set variants of SSPMat, for tests and benchmarks that want
// to run one of them explicitly. SSPMat itself picks the widest available.
#ifndef SARSTAT_ENGINE_COMMON_SSPMAT_PATHS_HPP
#define SARSTAT_ENGINE_COMMON_SSPMAT_PATHS_HPP

#include <cstdint>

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

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_COMMON_SSPMAT_PATHS_HPP
