#include "sarstat/data/unique_name_generator.hpp"

#include <cstdint>

#include "sarstat/foundation/tev_format.hpp"

UniqueNameGenerator::UniqueNameGenerator() = default;

UniqueNameGenerator::UniqueNameGenerator(const PooledStringSet& names) : taken_(names) {}

UniqueNameGenerator::UniqueNameGenerator(const UniqueNameGenerator& other) = default;

UniqueNameGenerator& UniqueNameGenerator::operator=(const UniqueNameGenerator& other) {
  if (this != &other) {
    taken_.clear();
    taken_.insert(other.taken_.begin(), other.taken_.end());
  }
  return *this;
}

UniqueNameGenerator::~UniqueNameGenerator() = default;

std::string UniqueNameGenerator::UniqueName(const std::string& base) {
  if (taken_.insert(base).second) return base;
  // The set is finite, so a free number is found; a 64-bit counter cannot
  // run out before memory does.
  for (std::int64_t n = 2;; ++n) {
    std::string candidate = TevFormat("%1 (%2)") << base << n;
    if (taken_.insert(candidate).second) return candidate;
  }
}
