#include "sarstat/utils/stats_utils.hpp"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ios>

#include "sarstat/engines.h"
#include "sarstat/foundation/tev_format.hpp"

namespace StatsUtils {

bool TransformValue(double value, STATS_TRANSFORM_TYPE type, double offset, double& result) {
  result = 0.0;
  const double v = value + offset;
  switch (type) {
    case STATS_TRANSFORM_INVERSE:
      if (v == 0.0) return false;
      result = 1.0 / v;
      return true;
    case STATS_TRANSFORM_LOG:
      if (v <= 0.0) return false;
      result = std::log(v);
      return true;
    case STATS_TRANSFORM_SQRT:
      if (v < 0.0) return false;
      result = std::sqrt(v);
      return true;
    case STATS_TRANSFORM_SQUARE: result = v * v; return true;
    case STATS_TRANSFORM_CUBE: result = v * v * v; return true;
    case STATS_TRANSFORM_EXP: result = std::exp(v); return true;
    default: result = v; return true;
  }
}

void TransformHeading(const std::string& heading, STATS_TRANSFORM_TYPE type, double offset,
                      std::string& result) {
  const char* prefix = "( ";
  const char* suffix = " )";
  switch (type) {
    case STATS_TRANSFORM_INVERSE: prefix = "1.0 / ( "; break;
    case STATS_TRANSFORM_LOG: prefix = "log ( "; break;
    case STATS_TRANSFORM_SQRT: prefix = "sqrt ( "; break;
    case STATS_TRANSFORM_SQUARE: suffix = " )^2"; break;
    case STATS_TRANSFORM_CUBE: suffix = " )^3"; break;
    case STATS_TRANSFORM_EXP: prefix = "exp ( "; break;
    default: break;
  }
  if (offset == 0.0) {
    result = prefix + heading + suffix;
    return;
  }
  const std::string text = TevFormat("%1") << std::showpos << offset;
  // "+2" reads "+ 2" in the heading.
  const bool hasSign = !text.empty() && (text[0] == '+' || text[0] == '-');
  const std::string term = hasSign ? text.substr(0, 1) + " " + text.substr(1) : text;
  result = prefix + ("( " + heading) + " ) " + term + suffix;
}

std::string FormatTerm(double coefficient, std::string name, bool scientific, bool continuation) {
  const char* sign = coefficient < 0.0 ? " - " : (continuation ? " + " : " ");
  TevFormat text(name.empty() ? "%1%2" : "%1%2 * %3");
  text << sign;
  if (scientific) {
    text << std::scientific << std::setprecision(16);
  } else {
    text << std::fixed << std::setprecision(9);
  }
  text << std::fabs(coefficient);
  if (!name.empty()) text << name;
  return text;
}

double GenerateRandomDouble(double a, double b) {
  // A positive seed continues the shared sequence instead of restarting it.
  const double u = static_cast<double>(Nmrand(1));
  return u * std::fabs(b - a) + std::min(a, b);
}

}  // namespace StatsUtils
