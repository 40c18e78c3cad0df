#include "sarstat/data/unique_name_generator.hpp"

#include <cstdint>

#include "sarstat/foundation/tev_format.hpp"

UniqueNameGenerator::UniqueNameGenerator() = default;

UniqueNameGenerator::UniqueNameGenerator(const PooledStringSet& names) : taken_(names) {}

UniqueNameGenerator::UniqueNameGenerator(const UniqueNameGenerator& other) = default;

UniqueNameGenerator& UniqueNameGenerator::operator=(const UniqueNameGenerator& other) {
  if (this != &other) {
    // Without hints every search starts at 2, which is always right: they
    // go first, so that a copy failing part way leaves none that is wrong.
    nextNumber_.clear();
    taken_.clear();
    taken_.insert(other.taken_.begin(), other.taken_.end());
    nextNumber_ = other.nextNumber_;
  }
  return *this;
}

UniqueNameGenerator::~UniqueNameGenerator() = default;

std::string UniqueNameGenerator::UniqueName(const std::string& base) {
  if (taken_.insert(base).second) return base;
  // The set is finite, so a free number is found; a 64-bit counter cannot
  // run out before memory does.
  // The base's entry is made before any name is recorded, so that running
  // out of memory here leaves nothing recorded that was not handed out.
  std::int64_t& next = nextNumber_.try_emplace(base, 2).first->second;
  for (std::int64_t n = next;; ++n) {
    std::string candidate = TevFormat("%1 (%2)") << base << n;
    if (taken_.insert(candidate).second) {
      next = n + 1;
      return candidate;
    }
  }
}
