// DisAnl on small tables of any content, classes in and out of range and
// every setting, each array allocated on its own with exactly its documented
// extent, so that AddressSanitizer reports any access beyond it. Checks what
// engines.h promises: the status is 0, 1, 2 or -1 (-1 exactly for a
// sampleOrder entry outside 1..n, a class above g or a training sample's
// class below 1, and then nothing is written but goOn); a second call with
// the generator reset gives the same bits; on success sampleOrder is the
// documented permutation, the selection and the step history are
// consistent, every rate lies in [0, 1] (not a number only for a class
// without samples), the training table sums to the classes' sizes and
// agrees with the final distances, the validation table to the assignments
// of the cycles, and the discriminant functions have unit length.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "fuzz_support.hpp"
#include "sarstat/engines.h"

namespace {

using sarstat_fuzz::Exact;

constexpr auto Size = sarstat_fuzz::Extent;

struct Inputs {
  Inputs(std::int32_t n, std::int32_t p, std::int32_t g)
      : n(n),
        p(p),
        g(g),
        data(Size(n) * Size(p)),
        classInfo(2 * Size(n)),
        sampleOrder(Size(n)),
        include(Size(n)) {}
  std::int32_t n, p, g, selMode = 0, selSteps = 0;
  sarstat_fuzz::Validation val{};
  Exact<double> data;
  Exact<std::int32_t> classInfo, sampleOrder, include;
};

struct Outputs {
  explicit Outputs(const Inputs& in)
      : sampleOrder(in.sampleOrder),
        coef(Size(in.p) * Size(std::max(1, in.g - 1))),
        eigVal(Size(std::max(1, in.g - 1))),
        stepRate(Size(in.p)),
        stepClassRate(Size(in.p) * Size(in.g)),
        valClassRate(Size(in.g)),
        distance(Size(in.n) * Size(in.g)),
        selected(Size(in.p)),
        valSelCount(Size(in.p)),
        stepVar(Size(in.p)),
        trainTable(Size(in.g) * Size(in.g)),
        valTable(trainTable.size()),
        valRate(1) {}
  Exact<std::int32_t> sampleOrder;
  Exact<double> coef, eigVal;
  Exact<float> stepRate, stepClassRate, valClassRate, distance;
  Exact<std::int32_t> selected, valSelCount, stepVar, trainTable, valTable;
  Exact<float> valRate;
  std::int32_t nSteps = sarstat_fuzz::UnsetValue<std::int32_t>();
  std::int32_t nFunc = nSteps, status = nSteps, goOn = nSteps;

  bool SameBits(const Outputs& o) const {
    return sampleOrder.SameBits(o.sampleOrder) && coef.SameBits(o.coef) &&
           eigVal.SameBits(o.eigVal) && stepRate.SameBits(o.stepRate) &&
           stepClassRate.SameBits(o.stepClassRate) && valClassRate.SameBits(o.valClassRate) &&
           distance.SameBits(o.distance) && selected.SameBits(o.selected) &&
           valSelCount.SameBits(o.valSelCount) && stepVar.SameBits(o.stepVar) &&
           trainTable.SameBits(o.trainTable) && valTable.SameBits(o.valTable) &&
           valRate.SameBits(o.valRate) && nSteps == o.nSteps && nFunc == o.nFunc &&
           status == o.status && goOn == o.goOn;
  }
  bool Untouched(const Inputs& in) const {
    const std::int32_t unset = sarstat_fuzz::UnsetValue<std::int32_t>();
    return sampleOrder.SameBits(in.sampleOrder) && coef.AllUnset() && eigVal.AllUnset() &&
           stepRate.AllUnset() && stepClassRate.AllUnset() && valClassRate.AllUnset() &&
           distance.AllUnset() && selected.AllUnset() && valSelCount.AllUnset() &&
           stepVar.AllUnset() && trainTable.AllUnset() && valTable.AllUnset() &&
           valRate.AllUnset() && nSteps == unset && nFunc == unset;
  }
};

void Call(const Inputs& in, Outputs& o) {
  Nmrrst();  // the random validation draws the same subsets in every call
  DisAnl(in.data.data(), in.classInfo.data(), o.sampleOrder.data(), in.include.data(), in.n, in.p,
         in.g, in.selMode, in.selSteps, in.val.kind, in.val.groups, in.val.factor, o.coef.data(),
         o.eigVal.data(), o.stepRate.data(), o.stepClassRate.data(), o.valRate.data(),
         o.valClassRate.data(), o.distance.data(), o.selected.data(), o.valSelCount.data(),
         o.stepVar.data(), o.trainTable.data(), o.valTable.data(), &o.nSteps, &o.nFunc, &o.status,
         0, &o.goOn);
}

bool Refused(const Inputs& x) {
  for (std::int32_t i = 0; i < x.n; ++i) {
    const std::int32_t order = x.sampleOrder[i], cls = x.classInfo[i];
    if (order < 1 || order > x.n || cls > x.g || (x.include[i] == 1 && cls < 1)) return true;
  }
  return false;
}

bool IsRate(float v) {
  return v >= 0.0f && v <= 1.0f;
}

// The promises of status 0. With t <= g the pooled covariance is not
// positive definite and the figures are meaningless (as documented): then
// only the counts and lists are checked.
void CheckSuccess(const Inputs& x, const Outputs& o) {
  const std::int32_t n = x.n, p = x.p, g = x.g;
  const auto training = [&](std::int32_t i) { return x.include[i] == 1; };
  const std::int32_t t =
      static_cast<std::int32_t>(std::count(x.include.data(), x.include.data() + n, 1));
  const bool meaningful = t > g;

  // sampleOrder: the samples that are not trained on, in sample order, then
  // the training samples by ascending class, equal classes in sample order.
  std::vector<std::int32_t> expected(Size(n));
  std::iota(expected.begin(), expected.end(), 1);
  std::stable_sort(expected.begin(), expected.end(), [&](std::int32_t a, std::int32_t b) {
    const std::int32_t ka = training(a - 1) ? x.classInfo[a - 1] : 0;
    const std::int32_t kb = training(b - 1) ? x.classInfo[b - 1] : 0;
    return ka < kb;
  });
  for (std::int32_t i = 0; i < n; ++i) {
    FUZZ_CHECK(o.sampleOrder[i] == expected[i], "sampleOrder: the documented permutation");
  }

  // The selection and its history.
  std::int32_t m = 0;
  for (std::int32_t j = 0; j < p; ++j) {
    FUZZ_CHECK(o.selected[j] == 0 || o.selected[j] == 1, "selected holds flags");
    m += o.selected[j];
  }
  FUZZ_CHECK(m >= 1, "a success selects a variable");
  FUZZ_CHECK(o.nFunc == (m == 1 ? 1 : std::min(g - 1, m)), "nFunc = min(g - 1, m), 1 when m = 1");
  FUZZ_CHECK(o.nSteps >= 1 && o.nSteps <= p, "1 <= nSteps <= p");
  const bool atOnce = x.selMode == 2 && x.selSteps < 1;
  std::vector<bool> stepped(Size(p), false);
  for (std::int32_t s = 0; s < o.nSteps; ++s) {
    const std::int32_t v = o.stepVar[s];
    if (atOnce) {
      FUZZ_CHECK(v == 0, "all at once: stepVar is 0");
    } else {
      FUZZ_CHECK(v >= 1 && v <= p && !stepped[v - 1], "each step adds another variable");
      stepped[v - 1] = true;
    }
    FUZZ_CHECK(!meaningful || IsRate(o.stepRate[s]), "a step's training rate lies in [0, 1]");
  }
  for (std::int32_t s = o.nSteps; s < p; ++s) {
    FUZZ_CHECK(o.stepVar.IsUnset(s), "stepVar entries after nSteps are not written");
  }

  // Class sizes over the training samples and over the others with a class.
  std::vector<std::int32_t> trained(Size(g), 0), others(Size(g), 0);
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t k = x.classInfo[i];
    if (training(i)) {
      trained[k - 1] += 1;
    } else if (k >= 1) {
      others[k - 1] += 1;
    }
  }
  for (std::int32_t s = 0; s < o.nSteps && meaningful; ++s) {
    for (std::int32_t k = 0; k < g; ++k) {
      const float r = o.stepClassRate[static_cast<std::size_t>(k) * Size(p) + s];
      FUZZ_CHECK(trained[k] == 0 ? std::isnan(r) : IsRate(r),
                 "a step's class rate lies in [0, 1], not a number for an empty class");
    }
  }

  // The training table: rows sum to the classes' sizes, and each sample is
  // assigned to the class of its smallest final distance (the lowest on a
  // tie), where that is decided by more than rounding.
  const auto table = [&](const Exact<std::int32_t>& t, std::int32_t a, std::int32_t b) {
    return t[static_cast<std::size_t>(b) * Size(g) + a];
  };
  std::vector<std::int32_t> assigned(Size(g) * Size(g), 0);
  bool decided = true;
  for (std::int32_t i = 0; i < n; ++i) {
    const float inf = std::numeric_limits<float>::infinity();
    float best = inf, second = inf;
    std::int32_t at = -1;
    for (std::int32_t k = 0; k < g; ++k) {
      const std::size_t cell = static_cast<std::size_t>(k) * Size(n) + i;
      FUZZ_CHECK(!o.distance.IsUnset(cell), "every distance is written");
      const float d = o.distance[cell];
      if (!std::isfinite(d)) decided = false;
      if (at < 0 || d < best) {
        second = best;
        best = d;
        at = k;
      } else if (d < second) {
        second = d;
      }
    }
    if (g >= 2 && !(second - best > 1e-4f * std::max(1.0f, std::fabs(best)))) decided = false;
    if (training(i) && at >= 0)
      assigned[static_cast<std::size_t>(at) * Size(g) + x.classInfo[i] - 1] += 1;
  }
  for (std::int32_t a = 0; a < g; ++a) {
    std::int32_t sum = 0;
    for (std::int32_t b = 0; b < g; ++b) {
      FUZZ_CHECK(table(o.trainTable, a, b) >= 0, "the training table counts");
      sum += table(o.trainTable, a, b);
      if (decided) {
        FUZZ_CHECK(table(o.trainTable, a, b) == assigned[static_cast<std::size_t>(b) * Size(g) + a],
                   "the training table assigns each sample to its nearest class mean");
      }
    }
    FUZZ_CHECK(sum == trained[a], "the training table's rows sum to the classes' sizes");
  }

  // The validation table and rates. Systematically, every training sample is
  // left out once and every other sample of a known class is assigned in
  // each of the R cycles (R as planned, or t after the start over).
  const std::int32_t planned = x.val.groups < 1 ? t : std::min(t, x.val.groups);
  bool systematicPlanned = x.val.kind == 1, systematicAll = x.val.kind == 1;
  std::int32_t total = 0;
  for (std::int32_t a = 0; a < g; ++a) {
    std::int32_t sum = 0;
    for (std::int32_t b = 0; b < g; ++b) {
      FUZZ_CHECK(table(o.valTable, a, b) >= 0, "the validation table counts");
      sum += table(o.valTable, a, b);
    }
    total += sum;
    systematicPlanned = systematicPlanned && sum == trained[a] + planned * others[a];
    systematicAll = systematicAll && sum == trained[a] + t * others[a];
    const float rate = o.valClassRate[a];
    if (sum == 0) {
      FUZZ_CHECK(std::isnan(rate) || rate == 0.0f, "a class never assigned: rate 0/0");
    } else if (meaningful) {
      FUZZ_CHECK(IsRate(rate), "a validation class rate lies in [0, 1]");
      if (sarstat_fuzz::Moderate(x.data)) {
        FUZZ_CHECK(rate == static_cast<float>(table(o.valTable, a, a)) / static_cast<float>(sum),
                   "a validation class rate is the table's diagonal over its row");
      }
    }
  }
  if (x.val.kind == 1 && sarstat_fuzz::Moderate(x.data)) {
    FUZZ_CHECK(systematicPlanned || systematicAll,
               "systematic groups: the validation table counts each cycle's assignments");
  }
  FUZZ_CHECK(!meaningful || IsRate(o.valRate[0]) || (total == 0 && std::isnan(o.valRate[0])),
             "the validation rate lies in [0, 1]");
  for (std::int32_t j = 0; j < p; ++j) {
    FUZZ_CHECK(o.valSelCount[j] >= 0 && o.valSelCount[j] <= 4 * std::max(n, 1) + 64,
               "valSelCount counts cycles");
  }

  // The discriminant functions: unit length, eigenvalues descending.
  if (m == 1) {
    FUZZ_CHECK(o.coef[0] == 1.0 && o.eigVal[0] == 1.0, "one variable: coef (1.0), eigVal 1.0");
  } else if (meaningful && sarstat_fuzz::Moderate(x.data)) {
    for (std::int32_t k = 0; k < o.nFunc; ++k) {
      double length = 0.0;
      bool finite = true;
      for (std::int32_t r = 0; r < m; ++r) {
        const double c = o.coef[static_cast<std::size_t>(k) * Size(p) + r];
        finite = finite && std::isfinite(c);
        length += c * c;
      }
      if (finite) FUZZ_CHECK(std::fabs(length - 1.0) <= 1e-9, "a function has unit length");
      if (k > 0 && std::isfinite(o.eigVal[k]) && std::isfinite(o.eigVal[k - 1])) {
        FUZZ_CHECK(o.eigVal[k] <= o.eigVal[k - 1], "the eigenvalues descend");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  sarstat_fuzz::ByteReader in(bytes, size);
  const std::int32_t n = in.Int(0, 24), p = in.Int(0, 6), g = in.Int(0, 5);
  Inputs x(n, p, g);
  sarstat_fuzz::ReadTable(in, x.data, Size(n), Size(p));
  sarstat_fuzz::ReadSampleOrder(in, x.sampleOrder.data(), n);
  if (n > 0 && in.Byte() % 4 == 0) x.sampleOrder[in.Int(0, n - 1)] = in.Int(1, n);
  for (std::int32_t i = 0; i < n; ++i) {
    x.include[i] = sarstat_fuzz::ReadFlag(in);
    // Mostly a class of 1..g; sometimes 0 or less (unknown), or above g.
    const std::uint8_t kind = in.Byte();
    x.classInfo[i] = kind % 16 == 0 ? in.AnyInt32()
                                    : (kind % 16 == 1 ? -in.Int(0, 2) : 1 + kind % std::max(g, 1));
    x.classInfo[Size(n) + i] = in.AnyInt32();
  }
  const std::uint8_t mode = in.Byte();
  x.selMode = mode % 16 == 0 ? in.AnyInt32() : mode % 3;
  x.selSteps = in.Int(-1, p + 1);
  x.val = sarstat_fuzz::ReadValidation(in, n);

  Outputs first(x);
  Call(x, first);
  Outputs second(x);
  Call(x, second);
  if (std::getenv("SARSTAT_FUZZ_VERBOSE") != nullptr) {
    std::fprintf(stderr,
                 "n %d p %d g %d selMode %d selSteps %d valKind %d valGroups %d -> status %d\n", n,
                 p, g, x.selMode, x.selSteps, x.val.kind, x.val.groups, first.status);
    std::fprintf(stderr, "data:");
    for (std::size_t k = 0; k < x.data.size(); ++k) std::fprintf(stderr, " %.17g", x.data[k]);
    std::fprintf(stderr, "\nclass/include:");
    for (std::int32_t i = 0; i < n; ++i)
      std::fprintf(stderr, " %d/%d", x.classInfo[i], x.include[i]);
    std::fprintf(stderr, "\nselected:");
    for (std::int32_t j = 0; j < p; ++j) std::fprintf(stderr, " %d", first.selected[j]);
    std::fprintf(stderr, "\nvalRate %.9g valTable:", first.valRate[0]);
    for (std::size_t k = 0; k < first.valTable.size(); ++k)
      std::fprintf(stderr, " %d", first.valTable[k]);
    std::fprintf(stderr, "\nnFunc %d eigVal/coef:", first.nFunc);
    for (std::size_t k = 0; k < first.eigVal.size(); ++k)
      std::fprintf(stderr, " %.17g", first.eigVal[k]);
    std::fprintf(stderr, " /");
    for (std::size_t k = 0; k < first.coef.size(); ++k)
      std::fprintf(stderr, " %.17g", first.coef[k]);
    std::fprintf(stderr, "\n");
  }
  FUZZ_CHECK(first.SameBits(second),
             "a repeated call with the generator reset gives the same bits");

  const Outputs& o = first;
  FUZZ_CHECK(o.goOn == 1, "goOn is 1 when nothing stops the run");
  if (Refused(x)) {
    FUZZ_CHECK(o.status == SARSTAT_STATUS_ARGUMENT_REFUSED, "refused arguments: -1");
    FUZZ_CHECK(o.Untouched(x), "a refused call writes nothing but goOn");
    return 0;
  }
  FUZZ_CHECK(o.status == 0 || o.status == 1 || o.status == 2, "status 0, 1 or 2");
  if (p < 1) FUZZ_CHECK(o.status == 2, "no variable: status 2");
  if (o.status == 0) CheckSuccess(x, o);
  return 0;
}
