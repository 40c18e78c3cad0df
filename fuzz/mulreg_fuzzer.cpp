// MulReg on small tables of any content and on every setting, each array
// allocated on its own with exactly its documented extent (the step arrays
// with maxSteps entries), so that AddressSanitizer reports any access beyond
// it. Checks what engines.h promises: the status is 0, 1 or -1 (storage never
// runs out at these sizes and nothing stops the run); -1 exactly when
// sampleOrder is not a permutation, and then nothing at all is written; goOn
// 1 otherwise; a second call with the generator reset gives the same bits;
// on success the model is consistent (modelVars ascending and zero-padded,
// the flags in selected, dof, the step history inside its arrays),
// sampleOrder rearranged by the stable sort of y, probabilities in [0, 1] or
// -1, residual = y - fitted, and q^2 not a number exactly when the validation
// was abandoned (the jackknife errors then unwritten, press 0).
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
using sarstat_fuzz::SameBits;
using sarstat_fuzz::UnsetValue;

template <class T>
T Unset() {
  return UnsetValue<T>();
}

constexpr auto Size = sarstat_fuzz::Extent;

struct Inputs {
  Inputs(std::int32_t n, std::int32_t p)
      : n(n),
        p(p),
        m(p > 1 ? p - 1 : 0),
        data(Size(n) * Size(p)),
        labels(2 * Size(n)),
        sampleOrder(Size(n)),
        include(Size(n)),
        scale(Size(m)),
        offset(Size(m)),
        selected(Size(p)) {}
  std::int32_t n, p, m;
  Exact<double> data;
  Exact<std::int32_t> labels, sampleOrder, include;
  Exact<double> scale, offset;
  Exact<std::int32_t> selected;
  float fIn = 0, fOut = 0, maxCorr = 0;
  std::int32_t maxSteps = 0, maxCycles = 0;
  sarstat_fuzz::Validation val{};
};

struct Outputs {
  explicit Outputs(const Inputs& in)
      : sampleOrder(in.sampleOrder),
        selected(in.selected),
        corr(Size(in.p) * Size(in.p)),
        fitted(Size(in.n)),
        residual(Size(in.n)),
        dof(3),
        sumSq(3),
        regCoefOrig(Size(in.m)),
        regCoef(Size(in.m)),
        coefJackSe(Size(in.m)),
        coefSe(Size(in.m)),
        tValue(Size(in.m)),
        pValue(Size(in.m)),
        modelVars(Size(in.p)),
        valSelCount(Size(in.m)),
        stepPartialF(Size(in.maxSteps)),
        stepF(Size(in.maxSteps)),
        stepSe(Size(in.maxSteps)),
        stepAction(Size(in.maxSteps)),
        stepVar(Size(in.maxSteps)) {}

  Exact<std::int32_t> sampleOrder, selected;
  Exact<double> corr, fitted, residual;
  Exact<std::int32_t> dof;
  Exact<double> sumSq, regCoefOrig, regCoef, coefJackSe, coefSe, tValue, pValue;
  Exact<std::int32_t> modelVars, valSelCount;
  Exact<float> stepPartialF, stepF, stepSe;
  Exact<std::int32_t> stepAction, stepVar;
  float startF = Unset<float>(), startSe = Unset<float>();
  double interceptOrig = Unset<double>(), intercept = Unset<double>(), multR = Unset<double>(),
         fValue = Unset<double>(), stdErr = Unset<double>(), fProb = Unset<double>(),
         q2 = Unset<double>(), press = Unset<double>(), interceptJackSe = Unset<double>();
  std::int32_t nModelVars = Unset<std::int32_t>(), nSteps = Unset<std::int32_t>(),
               status = Unset<std::int32_t>(), goOn = Unset<std::int32_t>();

  bool SameBits(const Outputs& o) const {
    return sampleOrder.SameBits(o.sampleOrder) && selected.SameBits(o.selected) &&
           corr.SameBits(o.corr) && fitted.SameBits(o.fitted) && residual.SameBits(o.residual) &&
           dof.SameBits(o.dof) && sumSq.SameBits(o.sumSq) && regCoefOrig.SameBits(o.regCoefOrig) &&
           regCoef.SameBits(o.regCoef) && coefJackSe.SameBits(o.coefJackSe) &&
           coefSe.SameBits(o.coefSe) && tValue.SameBits(o.tValue) && pValue.SameBits(o.pValue) &&
           modelVars.SameBits(o.modelVars) && valSelCount.SameBits(o.valSelCount) &&
           stepPartialF.SameBits(o.stepPartialF) && stepF.SameBits(o.stepF) &&
           stepSe.SameBits(o.stepSe) && stepAction.SameBits(o.stepAction) &&
           stepVar.SameBits(o.stepVar) && sarstat_fuzz::SameBits(startF, o.startF) &&
           sarstat_fuzz::SameBits(startSe, o.startSe) &&
           sarstat_fuzz::SameBits(interceptOrig, o.interceptOrig) &&
           sarstat_fuzz::SameBits(intercept, o.intercept) &&
           sarstat_fuzz::SameBits(multR, o.multR) && sarstat_fuzz::SameBits(fValue, o.fValue) &&
           sarstat_fuzz::SameBits(stdErr, o.stdErr) && sarstat_fuzz::SameBits(fProb, o.fProb) &&
           sarstat_fuzz::SameBits(q2, o.q2) && sarstat_fuzz::SameBits(press, o.press) &&
           sarstat_fuzz::SameBits(interceptJackSe, o.interceptJackSe) &&
           nModelVars == o.nModelVars && nSteps == o.nSteps && status == o.status && goOn == o.goOn;
  }

  // Nothing written at all: the in/out lists as given, everything else unset.
  bool Untouched(const Inputs& in) const {
    return sampleOrder.SameBits(in.sampleOrder) && selected.SameBits(in.selected) &&
           corr.AllUnset() && fitted.AllUnset() && residual.AllUnset() && dof.AllUnset() &&
           sumSq.AllUnset() && regCoefOrig.AllUnset() && regCoef.AllUnset() &&
           coefJackSe.AllUnset() && coefSe.AllUnset() && tValue.AllUnset() && pValue.AllUnset() &&
           modelVars.AllUnset() && valSelCount.AllUnset() && stepPartialF.AllUnset() &&
           stepF.AllUnset() && stepSe.AllUnset() && stepAction.AllUnset() && stepVar.AllUnset() &&
           sarstat_fuzz::SameBits(startF, Unset<float>()) &&
           sarstat_fuzz::SameBits(startSe, Unset<float>()) &&
           sarstat_fuzz::SameBits(q2, Unset<double>()) &&
           sarstat_fuzz::SameBits(press, Unset<double>()) && nModelVars == Unset<std::int32_t>() &&
           nSteps == Unset<std::int32_t>() && goOn == Unset<std::int32_t>();
  }
};

void Call(const Inputs& in, Outputs& o) {
  Nmrrst();  // the random validation draws the same subsets in every call
  MulReg(in.data.data(), in.labels.data(), o.sampleOrder.data(), in.include.data(), in.n, in.p,
         in.scale.data(), in.offset.data(), o.corr.data(), 0, in.fIn, in.fOut, in.maxSteps,
         in.maxCorr, o.selected.data(), in.val.kind, in.val.groups, in.val.factor, o.fitted.data(),
         o.residual.data(), &o.startF, &o.startSe, &o.interceptOrig, &o.intercept, &o.multR,
         &o.fValue, &o.stdErr, &o.fProb, &o.q2, &o.press, &o.interceptJackSe, o.dof.data(),
         o.sumSq.data(), o.regCoefOrig.data(), o.regCoef.data(), o.coefJackSe.data(),
         o.coefSe.data(), o.tValue.data(), o.pValue.data(), o.modelVars.data(),
         o.valSelCount.data(), o.stepPartialF.data(), o.stepF.data(), o.stepSe.data(),
         o.stepAction.data(), o.stepVar.data(), &o.nModelVars, &o.nSteps, &in.maxCycles, &o.status,
         0, &o.goOn);
}

bool IsPermutation(const Exact<std::int32_t>& list) {
  std::vector<bool> seen(list.size(), false);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::int32_t v = list[i];
    if (v < 1 || static_cast<std::size_t>(v) > list.size() || seen[v - 1]) return false;
    seen[v - 1] = true;
  }
  return true;
}

bool IsProbability(double v) {
  return v == -1.0 || (v >= 0.0 && v <= 1.0) || std::isnan(v);
}

// The promises of status 0.
void CheckModel(const Inputs& in, const Outputs& o, std::int32_t cycles) {
  const std::int32_t n = in.n, p = in.p, m = in.m, k = o.nModelVars;
  FUZZ_CHECK(k >= 0 && k <= m, "0 <= nModelVars <= m");
  FUZZ_CHECK(o.goOn == 1, "goOn is 1 after a run that was not stopped");
  for (std::int32_t i = 0; i < p; ++i) {
    if (i < k) {
      FUZZ_CHECK(o.modelVars[i] >= 1 && o.modelVars[i] <= m, "modelVars names descriptors");
      FUZZ_CHECK(i == 0 || o.modelVars[i] > o.modelVars[i - 1], "modelVars ascend");
    } else {
      FUZZ_CHECK(o.modelVars[i] == 0, "modelVars entries k+1..p are 0");
    }
  }
  std::int32_t flagged = 0;
  for (std::int32_t j = 1; j <= m; ++j) {
    const bool inModel =
        std::find(o.modelVars.data(), o.modelVars.data() + k, j) != o.modelVars.data() + k;
    FUZZ_CHECK((o.selected[j - 1] == 1) == inModel, "selected flags the model's descriptors");
    flagged += inModel;
  }
  FUZZ_CHECK(flagged == k, "k descriptors flagged");
  FUZZ_CHECK(o.dof[0] == k && o.dof[1] == n - k - 1 && o.dof[2] == n - 1, "dof = k, n-k-1, n-1");

  // The step history lies inside maxSteps.
  const std::int32_t steps = std::max(in.maxSteps, 0);
  FUZZ_CHECK(o.nSteps >= 0 && o.nSteps <= steps, "0 <= nSteps <= maxSteps");
  for (std::int32_t s = 0; s < o.nSteps; ++s) {
    FUZZ_CHECK(o.stepAction[s] == 0 || o.stepAction[s] == 1, "a step enters (1) or removes (0)");
    FUZZ_CHECK(o.stepVar[s] >= 1 && o.stepVar[s] <= m, "a step names a descriptor");
  }

  // sampleOrder: the entries given, moved by the stable sort of y.
  const double* y = in.data.data() + static_cast<std::size_t>(p - 1) * Size(n);
  if (std::none_of(y, y + n, [](double v) { return std::isnan(v); })) {
    std::vector<std::int32_t> sigma(Size(n));
    std::iota(sigma.begin(), sigma.end(), 0);
    std::stable_sort(sigma.begin(), sigma.end(),
                     [&](std::int32_t a, std::int32_t b) { return y[a] < y[b]; });
    for (std::int32_t i = 0; i < n; ++i) {
      FUZZ_CHECK(o.sampleOrder[i] == in.sampleOrder[sigma[i]],
                 "sampleOrder is rearranged by the moves that sort y");
    }
  }

  for (std::int32_t j = 0; j < m; ++j) {
    FUZZ_CHECK(o.valSelCount[j] >= 0 && o.valSelCount[j] <= cycles,
               "valSelCount counts at most every cycle");
  }
  FUZZ_CHECK(IsProbability(o.fProb), "fProb is a probability or -1");
  for (std::int32_t i = 0; i < k; ++i) {
    FUZZ_CHECK(IsProbability(o.pValue[o.modelVars[i] - 1]), "pValue is a probability or -1");
  }
  // residual = y - fitted.
  for (std::int32_t i = 0; i < n; ++i) {
    const double r = o.residual[i], expected = y[i] - o.fitted[i];
    FUZZ_CHECK(SameBits(r, expected) || r == expected || (std::isnan(r) && std::isnan(expected)),
               "residual = y - fitted");
  }

  // q^2 is not a number exactly when the validation was abandoned: the
  // jackknife errors are then not written and press is 0.
  const bool validated = !SameBits(o.interceptJackSe, Unset<double>());
  if (!validated) {
    FUZZ_CHECK(std::isnan(o.q2), "an abandoned validation has no q2");
    FUZZ_CHECK(o.press == 0.0, "an abandoned validation has press 0");
    for (std::int32_t j = 0; j < m; ++j) {
      // Not written by the jackknife; the final division by the scale keeps
      // the pattern a NaN.
      FUZZ_CHECK(std::isnan(o.coefJackSe[j]), "an abandoned validation writes no jackknife");
    }
  } else if (sarstat_fuzz::Moderate(in.data) && in.scale.AllFinite() && n - k - 1 >= 1) {
    // (With fewer samples than the model needs the divisions by the degrees
    // of freedom give infinities and NaNs, as documented.)
    FUZZ_CHECK(!std::isnan(o.q2), "a completed validation of moderate data has a q2");
    FUZZ_CHECK(o.press >= 0.0, "press is not negative");
    FUZZ_CHECK(o.sumSq[0] >= 0.0 && o.sumSq[1] >= 0.0 && o.sumSq[2] >= 0.0,
               "sums of squares are not negative");
    FUZZ_CHECK(o.q2 <= 1.0, "q2 <= 1");
    FUZZ_CHECK(o.multR >= 0.0 && o.multR <= 1.0 + 1e-9, "multR in [0, 1]");
  }
}

void Show(const Inputs& in, const Outputs& o) {
  if (std::getenv("SARSTAT_FUZZ_VERBOSE") == nullptr) return;
  std::fprintf(
      stderr,
      "n %d p %d fIn %g fOut %g maxSteps %d maxCorr %g valKind %d valGroups %d "
      "valFactor %g maxCycles %d -> status %d k %d steps %d q2 %g press %g fProb %g F %g\n",
      in.n, in.p, in.fIn, in.fOut, in.maxSteps, in.maxCorr, in.val.kind, in.val.groups,
      in.val.factor, in.maxCycles, o.status, o.nModelVars, o.nSteps, o.q2, o.press, o.fProb,
      o.fValue);
  std::fprintf(stderr, "sumSq %.17g %.17g %.17g\ndata:", o.sumSq[0], o.sumSq[1], o.sumSq[2]);
  for (std::size_t k = 0; k < in.data.size(); ++k) std::fprintf(stderr, " %.17g", in.data[k]);
  std::fprintf(stderr, "\norder/include/selected:");
  for (std::size_t k = 0; k < in.sampleOrder.size(); ++k) {
    std::fprintf(stderr, " %d/%d", in.sampleOrder[k], in.include[k]);
  }
  for (std::size_t k = 0; k < in.selected.size(); ++k) std::fprintf(stderr, " %d", in.selected[k]);
  std::fprintf(stderr, "\n");
}

const float kThresholds[] = {0.0f, 1e-11f, 1e-10f, 0.5f, 1.0f, 2.0f, 3.9f, 4.0f, 10.0f, 1e6f};
const float kCorrelations[] = {0.0f, 0.3f, 0.9f, 0.99f, 0.99999f, 1.0f, 2.0f};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  sarstat_fuzz::ByteReader in(bytes, size);
  const std::int32_t n = in.Int(0, 20), p = in.Int(0, 7);
  Inputs x(n, p);
  sarstat_fuzz::ReadTable(in, x.data, Size(n), Size(p));
  for (std::size_t k = 0; k < x.labels.size(); ++k) x.labels[k] = in.AnyInt32();
  sarstat_fuzz::ReadSampleOrder(in, x.sampleOrder.data(), n);
  for (std::int32_t i = 0; i < n; ++i) x.include[i] = sarstat_fuzz::ReadFlag(in);
  for (std::int32_t j = 0; j < x.m; ++j) {
    const double s = in.Double();
    x.scale[j] = s == 0.0 ? 1.0 : s;  // a host's scale is never 0
    x.offset[j] = in.Double();
  }
  for (std::int32_t j = 0; j < p; ++j) x.selected[j] = sarstat_fuzz::ReadFlag(in);
  x.fIn = sarstat_fuzz::ReadSetting(in, kThresholds, std::size(kThresholds));
  x.fOut = sarstat_fuzz::ReadSetting(in, kThresholds, std::size(kThresholds));
  x.maxSteps = in.Int(-2, 14);
  x.maxCorr = sarstat_fuzz::ReadSetting(in, kCorrelations, std::size(kCorrelations));
  x.val = sarstat_fuzz::ReadValidation(in, n);
  x.maxCycles = in.Byte() % 4 == 0 ? -in.Int(0, 3) : in.Int(0, 3 * n + 2);

  Outputs first(x);
  Call(x, first);
  Show(x, first);
  Outputs second(x);
  Call(x, second);
  FUZZ_CHECK(first.SameBits(second),
             "a repeated call with the generator reset gives the same bits");

  const Outputs& o = first;
  if (!IsPermutation(x.sampleOrder)) {
    FUZZ_CHECK(o.status == SARSTAT_STATUS_ARGUMENT_REFUSED, "a list that is no permutation: -1");
    FUZZ_CHECK(o.Untouched(x), "a refused call writes nothing, goOn included");
    return 0;
  }
  FUZZ_CHECK(o.status == 0 || o.status == 1, "status 0 or 1 (singular)");
  FUZZ_CHECK(o.goOn == 1, "goOn is 1");
  if (p < 1) {
    FUZZ_CHECK(o.status == 1, "no column: status 1");
    return 0;
  }
  if (o.status == 0) {
    // The cycles planned, as engines.h documents them (at most 3 per sample).
    const bool systematic = x.val.kind == 1;
    std::int32_t cycles = systematic ? (x.val.groups < 1 ? n : std::min(n, x.val.groups)) : 0;
    if (!systematic) cycles = 4 * n + 64;  // an upper bound is enough here
    CheckModel(x, o, cycles);
  }
  return 0;
}
