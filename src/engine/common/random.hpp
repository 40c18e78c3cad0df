// The process-wide uniform random generator of the engine layer.
#ifndef SARSTAT_ENGINE_COMMON_RANDOM_HPP
#define SARSTAT_ENGINE_COMMON_RANDOM_HPP

#include <cstdint>

namespace sarstat::engine {

/// ran3: the next value of Knuth's subtractive generator (modulus 10^9, 55
/// lagged states), as a float in [0, 1].
///
///   seed  in/out  < 0: start the generator afresh from this seed; >= 0:
///                 start it from this seed only when it is not initialised
///                 (first use, or first use after Nmrrst), else continue.
///                 After a start, seed is set to 1.
///
/// Returns the new integer state times 1e-9, formed in single precision; for
/// 32 of the 10^9 states the rounded product is exactly 1.0. Not thread-safe:
/// the state is shared by the whole process.
///
/// Seeds whose magnitude exceeds 161803398 start from |161803398 - |seed||
/// mod 10^9 (taking the remainder with the sign of the difference would
/// start them from a negative state, from which the arithmetic leaves the
/// 32-bit range and the values leave [0, 1]).
float ran3(std::int32_t& seed);

/// The whole state of the generator, so that a caller that drew ahead on
/// its own thread can put the sequence back where it would have been.
struct RandomState {
  std::int32_t ma[56];  ///< the lagged states, ma[1..55] (ma[0] unused)
  std::int32_t inext;
  std::int32_t inextp;
  std::int32_t initialised;  ///< 0 until the first draw, and after Nmrrst
};

/// The generator's state now; RestoreRandomState puts it back. Neither is
/// thread-safe, like ran3.
RandomState SaveRandomState();
void RestoreRandomState(const RandomState& state);

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_COMMON_RANDOM_HPP
