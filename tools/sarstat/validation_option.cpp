#include "validation_option.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "input_error.hpp"

namespace sarstat_cli {

namespace {

bool ParseWhole(std::string_view text, std::int32_t& value) {
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}

bool ParseReal(std::string_view text, float& value) {
  double v = 0.0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, v);
  if (error != std::errc() || stop != end || !std::isfinite(v) || v > 1e30) return false;
  value = static_cast<float>(v);
  return true;
}

}  // namespace

Validation ParseValidation(const std::string& text) {
  Validation v;
  v.text = text;
  const std::string_view s = text;
  if (s == "loo") return v;
  if (s.substr(0, 7) == "groups:" && ParseWhole(s.substr(7), v.groups) && v.groups >= 2) return v;
  if (s.substr(0, 7) == "random:") {
    const std::string_view rest = s.substr(7);
    const std::size_t comma = rest.find(',');
    v.kind = 2;
    // One group would leave every compound out of every training set.
    if (comma != std::string_view::npos && ParseWhole(rest.substr(0, comma), v.groups) &&
        (v.groups == 0 || v.groups >= 2) && ParseReal(rest.substr(comma + 1), v.factor) &&
        v.factor > 0.0f) {
      return v;
    }
  }
  throw InputError(fmt::format(
      "--validate {}: expects loo, groups:G (G from 2) or random:G,F (G groups from 2, or 0 for "
      "single compounds; F cycles per group, above 0)",
      text));
}

std::int32_t PlannedCycles(const Validation& v, std::int32_t n) {
  if (v.Systematic()) return v.groups < 1 ? n : std::min(n, v.groups);
  const auto trunc = [](float x) {
    return x >= 2147483647.0f ? std::numeric_limits<std::int32_t>::max()
                              : static_cast<std::int32_t>(x);
  };
  if (v.groups > 0 && v.groups < n) {
    return std::max(2, trunc(static_cast<float>(v.groups) * v.factor));
  }
  return std::max(1, trunc(static_cast<float>(n) * v.factor));
}

}  // namespace sarstat_cli
