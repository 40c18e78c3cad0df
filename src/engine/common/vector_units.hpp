// The vector units of the processor, for kernels that pick a code path at
// run time (functions compiled with __attribute__((target(...))) and called
// only where the processor has the unit). Asking is cheap after the first
// call; the answers never change during a run.
#ifndef SARSTAT_ENGINE_COMMON_VECTOR_UNITS_HPP
#define SARSTAT_ENGINE_COMMON_VECTOR_UNITS_HPP

namespace sarstat::engine {

#if defined(__GNUC__) && defined(__x86_64__)
#define SARSTAT_X86_PATHS 1
#else
#define SARSTAT_X86_PATHS 0
#endif

/// True when the processor has 256-bit AVX2 with fused multiply-add.
inline bool HasAvx2Fma() {
#if SARSTAT_X86_PATHS
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

/// True when the processor has the 512-bit AVX-512 foundation instructions.
inline bool HasAvx512f() {
#if SARSTAT_X86_PATHS
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f");
#else
  return false;
#endif
}

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_COMMON_VECTOR_UNITS_HPP
