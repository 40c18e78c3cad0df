// The --validate option of the commands that validate a model over repeated
// training/test splits (mlr, pls, da): the engines' three validation arguments
// (kind, groups, factor) and the cycles their plan runs.
#pragma once

#include <cstdint>
#include <string>

namespace sarstat_cli {

// The validation the user asked for, as the engines' three arguments.
struct Validation {
  std::int32_t kind = 1;  // 1 systematic, 2 random
  std::int32_t groups = 0;
  float factor = 1.0f;
  std::string text;  // as given
  bool Systematic() const { return kind == 1; }
};

// Reads loo, groups:G (G from 2) or random:G,F (G = 0 for single compounds or
// G from 2, F above 0 and finite); throws InputError naming the value
// otherwise. A G above the compounds is left to the engines' plan
// (PlannedCycles): one compound per cycle.
Validation ParseValidation(const std::string& text);

// The cycles the validation runs over n samples, as the engines plan them.
std::int32_t PlannedCycles(const Validation& v, std::int32_t n);

}  // namespace sarstat_cli
