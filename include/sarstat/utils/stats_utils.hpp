// Value transforms for derived descriptors, the text of model terms, and
// random doubles.
#ifndef SARSTAT_UTILS_STATS_UTILS_HPP
#define SARSTAT_UTILS_STATS_UTILS_HPP

#include <cstdint>
#include <string>

#include "sarstat/export.h"

namespace StatsUtils {

/// The transform of a derived descriptor, applied to v = value + offset. The
/// underlying type is 32 bits; a value outside the list leaves v as it is.
///
///   type      transform  domain  heading
///   INVERSE   1 / v      v != 0  "1.0 / ( " h " )"
///   LOG       ln v       v > 0   "log ( " h " )"
///   SQRT      sqrt v     v >= 0  "sqrt ( " h " )"
///   SQUARE    v^2        all     "( " h " )^2"
///   CUBE      v^3        all     "( " h " )^3"
///   EXP       e^v        all     "exp ( " h " )"
///   other     v          all     "( " h " )"
enum STATS_TRANSFORM_TYPE : std::int32_t {
  STATS_TRANSFORM_NONE = 0,
  STATS_TRANSFORM_INVERSE = 1,
  STATS_TRANSFORM_LOG = 2,
  STATS_TRANSFORM_SQRT = 3,
  STATS_TRANSFORM_SQUARE = 4,
  STATS_TRANSFORM_CUBE = 5,
  STATS_TRANSFORM_EXP = 6,
};

/// Transforms one value.
///   value   in   the value.
///   type    in   the transform.
///   offset  in   added to the value first.
///   result  out  the transform of value + offset; 0.0 outside the domain.
/// Returns false when value + offset is outside the transform's domain.
SARSTAT_API bool TransformValue(double value, STATS_TRANSFORM_TYPE type, double offset,
                                double& result);

/// The heading of a transformed column, for example "log ( MW )". A nonzero
/// offset adds its signed value inside: "log ( ( MW ) + 2 )",
/// "( ( MW ) - 1.5 )" (default stream precision).
///   heading  in   the heading of the source column.
///   type     in   the transform.
///   offset   in   the offset added before the transform.
///   result   out  the new heading.
SARSTAT_API void TransformHeading(const std::string& heading, STATS_TRANSFORM_TYPE type,
                                  double offset, std::string& result);

/// The text of one term of a model equation: a sign, the absolute value of the
/// coefficient and, when there is a name, " * " and the name. The sign is
/// " - " for a negative coefficient, else " + " for a continuation and " "
/// for a first term. Examples: " + 1.500000000 * logP", " - 2.000000000".
///   coefficient   in  the coefficient.
///   name          in  the descriptor's name; empty for a constant term.
///   scientific    in  true: scientific notation with 16 digits after the
///                     point; false: fixed notation with 9.
///   continuation  in  true when the term follows another.
SARSTAT_API std::string FormatTerm(double coefficient, std::string name, bool scientific,
                                   bool continuation);

/// A uniformly distributed double between a and b (either order), both
/// included; b when a == b. Draws one number from the process-wide generator
/// behind Nmrand, which must not be used concurrently.
SARSTAT_API double GenerateRandomDouble(double a, double b);

}  // namespace StatsUtils

#endif  // SARSTAT_UTILS_STATS_UTILS_HPP
