// The subtractive generator behind ran3, Nmrand and Nmrrst.
#include "engine/common/random.hpp"

#include <cstdint>
#include <cstdlib>

#include "sarstat/engines.h"

namespace sarstat::engine {
namespace {

constexpr std::int32_t kModulus = 1000000000;
constexpr std::int32_t kSeedBase = 161803398;

// ma[1..55] hold the lagged states (ma[0] is unused, to keep the published
// indexing); inext and inextp are the two lags' positions.
using GeneratorState = RandomState;

// Constant-initialised: the generator starts uninitialised at load.
GeneratorState generator = {};

std::int32_t Wrap(std::int32_t v) {
  return v < 0 ? v + kModulus : v;
}

void Start(std::int32_t seed) {
  GeneratorState& g = generator;
  g.initialised = 1;
  const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(seed));
  std::int32_t mj = static_cast<std::int32_t>(std::llabs(kSeedBase - magnitude) % kModulus);
  g.ma[55] = mj;
  std::int32_t mk = 1;
  for (std::int32_t i = 1; i <= 54; ++i) {
    const std::int32_t ii = (21 * i) % 55;
    g.ma[ii] = mk;
    mk = Wrap(mj - mk);
    mj = g.ma[ii];
  }
  for (int pass = 0; pass < 4; ++pass) {
    for (std::int32_t i = 1; i <= 55; ++i) g.ma[i] = Wrap(g.ma[i] - g.ma[1 + (i + 30) % 55]);
  }
  g.inext = 0;
  g.inextp = 31;
}

}  // namespace

float ran3(std::int32_t& seed) {
  GeneratorState& g = generator;
  if (seed < 0 || g.initialised == 0) {
    Start(seed);
    seed = 1;
  }
  if (++g.inext == 56) g.inext = 1;
  if (++g.inextp == 56) g.inextp = 1;
  const std::int32_t mj = Wrap(g.ma[g.inext] - g.ma[g.inextp]);
  g.ma[g.inext] = mj;
  return static_cast<float>(mj) * 1.0e-9f;
}

RandomState SaveRandomState() {
  return generator;
}

void RestoreRandomState(const RandomState& state) {
  generator = state;
}

}  // namespace sarstat::engine

extern "C" {

float Nmrand(int32_t seed) {
  return sarstat::engine::ran3(seed);
}

int32_t Nmrrst(void) {
  sarstat::engine::generator.initialised = 0;
  return 0;
}

}  // extern "C"
