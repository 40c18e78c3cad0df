// Names that have not been handed out before, for new columns and the like.
#ifndef SARSTAT_DATA_UNIQUE_NAME_GENERATOR_HPP
#define SARSTAT_DATA_UNIQUE_NAME_GENERATOR_HPP

#include <cstdint>
#include <string>
#include <unordered_map>

#include "sarstat/data/pooled_string_set.hpp"
#include "sarstat/export.h"

/// Hands out names not taken before: the name asked for when it is free,
/// else the name followed by the first free number in parentheses. Every
/// name handed out is recorded as taken. Names compare byte-wise, so case
/// matters.
class SARSTAT_API UniqueNameGenerator {
 public:
  /// No name taken.
  UniqueNameGenerator();
  /// The given names are taken.
  explicit UniqueNameGenerator(const PooledStringSet& names);
  /// Copies the taken names; the copy goes on independently.
  UniqueNameGenerator(const UniqueNameGenerator& other);
  UniqueNameGenerator& operator=(const UniqueNameGenerator& other);
  ~UniqueNameGenerator();

  /// `base` when it is not taken; otherwise "base (n)" (the pattern
  /// "%1 (%2)") for the smallest n = 2, 3, ... whose name is not taken. The
  /// candidates are always built from `base`, and the name returned is
  /// recorded as taken. The empty name is a name like any other: its second
  /// request gives " (2)".
  std::string UniqueName(const std::string& base);

 private:
  PooledStringSet taken_;
  // For each base already numbered, the number after the last one handed
  // out for it. Names are only ever added to taken_, so every smaller number
  // is still taken and the search may start there: k requests of one base
  // cost O(k) candidates instead of O(k^2).
  std::unordered_map<std::string, std::int64_t> nextNumber_;
};

#endif  // SARSTAT_DATA_UNIQUE_NAME_GENERATOR_HPP
