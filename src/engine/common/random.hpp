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

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_COMMON_RANDOM_HPP
