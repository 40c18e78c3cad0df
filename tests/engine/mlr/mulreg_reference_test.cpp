// MulReg against independent references: R's lm on the Longley data and
// NIST's certified values for it, an independent stepwise selection built on
// R's lm over mtcars (paths, final models and the leave-one-out validation
// of the whole procedure), and a t far in the tail. The figures are in
// mlr_reference.inc, made by reference/make_mlr_reference.R.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "mlr_reference.inc"
#include "mulreg_call.hpp"

namespace {

using namespace mlr_test;
namespace ref = mlr_reference;
using ::testing::ElementsAreArray;

// The probabilities come from the frame's incomplete beta function, whose
// log-gamma keeps the published single-precision Lanczos coefficients (good
// to about 1.5e-7 in ln Gamma); they agree with R's to this.
constexpr double kProbabilityTol = 3e-7;
// The single-precision outputs (step history, startF, startSe).
constexpr double kFloatTol = 1e-6;

std::vector<double> Table(const double* data, std::int32_t n, std::int32_t p) {
  return std::vector<double>(data, data + static_cast<std::size_t>(n) * p);
}

// -log10 of the relative error: the number of correct digits.
double LogRelativeError(double got, double want) {
  const double rel = std::fabs(got - want) / std::fabs(want);
  return rel == 0.0 ? 16.0 : -std::log10(rel);
}

// ---- Longley ------------------------------------------------------------------

// NIST StRD, Longley (certified values, https://www.itl.nist.gov/div898/strd/
// lls/data/Longley.shtml): intercept and b1..b6 with their standard
// deviations, the residual standard deviation and R^2.
constexpr double kNistCoef[7] = {-3482258.63459582, 15.0618722713733,  -0.358191792925910E-01,
                                 -2.02022980381683, -1.03322686717359, -0.511041056535807E-01,
                                 1829.15146461355};
constexpr double kNistCoefSe[7] = {890420.383607373,  84.9149257747669,  0.334910077722432E-01,
                                   0.488399681651699, 0.214274163161675, 0.226073200069370,
                                   455.478499142212};
constexpr double kNistResidualSd = 304.854073561965;
constexpr double kNistRSquared = 0.995479004577296;

Input LongleyInput() {
  Input in(ref::longleyN, ref::longleyP, Table(ref::longleyData, ref::longleyN, ref::longleyP));
  in.maxSteps = 0;    // the full model, no selection
  in.maxCorr = 1.0f;  // Longley's descriptors correlate up to 0.995: keep them all
  return in;
}

// Longley is the classic ill-conditioned regression; the centred normal
// equations lose about four digits there. Measured worst relative error
// against R's QR fit: 2.1e-12 (the coefficients of x1 and x5).
constexpr double kLongleyTol = 5e-12;

void ExpectLongleyModel(const Outputs& o, const std::string& how) {
  ASSERT_EQ(o.status, 0) << how;
  ASSERT_EQ(o.nModelVars, 6) << how;
  EXPECT_THAT(std::vector<std::int32_t>(o.modelVars.begin(), o.modelVars.begin() + 6),
              ElementsAreArray(ref::longleyModelVars))
      << how;
  EXPECT_EQ(o.modelVars[6], 0) << how;
  for (int i = 0; i < 6; ++i) {
    EXPECT_PRED3(Near, o.regCoefOrig[i], ref::longleyCoef[i], kLongleyTol) << how << i;
    EXPECT_PRED3(Near, o.coefSe[i], ref::longleyCoefSe[i], kLongleyTol) << how << i;
    EXPECT_PRED3(Near, o.tValue[i], ref::longleyTValue[i], kLongleyTol) << how << i;
    EXPECT_PRED3(Near, o.pValue[i], ref::longleyPValue[i], kProbabilityTol) << how << i;
  }
  EXPECT_PRED3(Near, o.interceptOrig, ref::longleyIntercept, kLongleyTol) << how;
  EXPECT_PRED3(Near, o.sumSq[0], ref::longleySsr, kLongleyTol) << how;
  EXPECT_PRED3(Near, o.sumSq[1], ref::longleySse, kLongleyTol) << how;
  EXPECT_PRED3(Near, o.sumSq[2], ref::longleySyy, 1e-15) << how;
  EXPECT_PRED3(Near, o.fValue, ref::longleyFValue, kLongleyTol) << how;
  EXPECT_PRED3(Near, o.fProb, ref::longleyFProb, kProbabilityTol) << how;
  EXPECT_PRED3(Near, o.stdErr, ref::longleyStdErr, kLongleyTol) << how;
  EXPECT_PRED3(Near, o.multR, ref::longleyMultR, kLongleyTol) << how;
  EXPECT_THAT(o.dof, ::testing::ElementsAre(6, 9, 15)) << how;
  for (int i = 0; i < ref::longleyN; ++i) {
    EXPECT_PRED3(Near, o.fitted[i], ref::longleyFitted[i], kLongleyTol) << how << i;
    const double y = ref::longleyData[6 * ref::longleyN + i];
    EXPECT_EQ(o.residual[i], y - o.fitted[i]) << how << i;
  }
}

TEST(MulRegLongley, MatchesRsLinearModel) {
  const Outputs o = RunMulReg(LongleyInput());
  ExpectLongleyModel(o, "as given: ");
  // With scale 1 and offset 0 original and scaled units coincide.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(o.regCoefOrig[i], o.regCoef[i]) << i;
  EXPECT_EQ(o.interceptOrig, o.intercept);
  EXPECT_EQ(o.nSteps, 0);
  EXPECT_THAT(o.selected, ::testing::Each(1));  // every entry, y's included
}

// The same model from autoscaled descriptors, taken back to original units
// with the host's offsets and scales.
TEST(MulRegLongley, TakesScaledCoefficientsBackToOriginalUnits) {
  Input in = LongleyInput();
  std::vector<double> mean(6), sd(6);
  for (int j = 0; j < 6; ++j) {
    const double* x = ref::longleyData + j * ref::longleyN;
    double s = 0.0;
    for (int i = 0; i < ref::longleyN; ++i) s += x[i];
    mean[j] = s / ref::longleyN;
    double ss = 0.0;
    for (int i = 0; i < ref::longleyN; ++i) ss += (x[i] - mean[j]) * (x[i] - mean[j]);
    sd[j] = std::sqrt(ss / (ref::longleyN - 1));
  }
  in.Scale(mean, sd);
  const Outputs o = RunMulReg(in);
  ExpectLongleyModel(o, "autoscaled: ");
  for (int i = 0; i < 6; ++i) {
    EXPECT_PRED3(Near, o.regCoef[i], ref::longleyCoef[i] * sd[i], kLongleyTol) << i;
  }
}

// The accuracy of the normal equations on the certified values, as the
// number of correct digits (log relative error), printed for the record.
TEST(MulRegLongley, CertifiedValuesToElevenDigits) {
  const Outputs o = RunMulReg(LongleyInput());
  ASSERT_EQ(o.status, 0);
  double worst = LogRelativeError(o.interceptOrig, kNistCoef[0]);
  worst = std::min(worst, LogRelativeError(o.stdErr, kNistResidualSd));
  worst = std::min(worst, LogRelativeError(o.multR * o.multR, kNistRSquared));
  for (int i = 0; i < 6; ++i) {
    worst = std::min(worst, LogRelativeError(o.regCoefOrig[i], kNistCoef[i + 1]));
    worst = std::min(worst, LogRelativeError(o.coefSe[i], kNistCoefSe[i + 1]));
  }
  RecordProperty("LongleyWorstLogRelativeError", std::to_string(worst));
  std::printf("Longley: worst log relative error against NIST %.2f\n", worst);
  EXPECT_GE(worst, 11.0);
}

// maxSteps 0 and leave-one-out validation: every cycle refits the full model
// without one sample, so PRESS is that of the explicit refits.
TEST(MulRegLongley, LeaveOneOutPressMatchesExplicitRefits) {
  const Outputs o = RunMulReg(LongleyInput());
  ASSERT_EQ(o.status, 0);
  EXPECT_PRED3(Near, o.press, ref::longleyPress, kLongleyTol);
  EXPECT_PRED3(Near, o.q2, 1.0 - ref::longleyPress / ref::longleySyy, kLongleyTol);
  EXPECT_THAT(o.valSelCount, ::testing::Each(16));
}

// ---- mtcars: stepwise paths ---------------------------------------------------

struct PathCase {
  const char* name;
  float fIn, fOut, maxCorr;
  std::int32_t maxSteps;
  std::int32_t nSteps;
  const std::int32_t* selected;
  double startF, startSe;
  std::int32_t written;  // history entries written: modelF and modelSe
  std::int32_t actions;  // of which action and var
  const std::int32_t *action, *var;
  const double *partialF, *modelF, *modelSe;
  std::int32_t k;
  const std::int32_t* modelVars;
  const double *coef, *coefSe, *tValue, *pValue;
  double intercept, ssr, sse, syy, stdErr, multR, fValue, fProb;
  const double* fitted;
};

void PrintTo(const PathCase& c, std::ostream* os) {
  *os << c.name;
}

#define MTCARS_PATH(name, fIn, fOut, maxCorr, maxSteps)                                           \
  PathCase {                                                                                      \
#name, fIn, fOut, maxCorr, maxSteps, ref::name##NSteps, ref::name##Selected,                  \
        ref::name##StartF, ref::name##StartSe, ref::name##Written,                                \
        static_cast < std::int32_t>(sizeof(ref::name##Action) / sizeof(int)), ref::name##Action,  \
        ref::name##Var, ref::name##PartialF, ref::name##ModelF, ref::name##ModelSe, ref::name##K, \
        ref::name##ModelVars, ref::name##Coef, ref::name##CoefSe, ref::name##TValue,              \
        ref::name##PValue, ref::name##Intercept, ref::name##Ssr, ref::name##Sse, ref::name##Syy,  \
        ref::name##StdErr, ref::name##MultR, ref::name##FValue, ref::name##FProb,                 \
        ref::name##Fitted                                                                         \
  }

Input MtcarsInput(const PathCase& c) {
  Input in(ref::mtcarsN, ref::mtcarsP, Table(ref::mtcarsData, ref::mtcarsN, ref::mtcarsP));
  in.Scale(std::vector<double>(ref::mtcarsMean, ref::mtcarsMean + 10),
           std::vector<double>(ref::mtcarsSd, ref::mtcarsSd + 10));
  in.fIn = c.fIn;
  in.fOut = c.fOut;
  in.maxCorr = c.maxCorr;
  in.maxSteps = c.maxSteps;
  return in;
}

class MtcarsPath : public testing::TestWithParam<PathCase> {};

// Every setting's path (which descriptor entered or left at each step, with
// its t^2 and the model's F and s after it, the attempt that ended the
// selection included) and final model, against the selection on R's lm.
// The fits are well conditioned here (autoscaled, collinear pairs above
// maxCorr kept apart): 1e-12 relative.
TEST_P(MtcarsPath, FollowsTheSelectionOfRsFits) {
  const PathCase& c = GetParam();
  const Input in = MtcarsInput(c);
  const Outputs o = RunMulReg(in);
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o.nSteps, c.nSteps);
  EXPECT_THAT(std::vector<std::int32_t>(o.selected.begin(), o.selected.begin() + 10),
              ElementsAreArray(c.selected, 10));
  EXPECT_PRED3(Near, o.startF, c.startF, kFloatTol);
  EXPECT_PRED3(Near, o.startSe, c.startSe, kFloatTol);
  for (std::int32_t s = 0; s < c.written; ++s) {
    EXPECT_PRED3(Near, o.stepF[s], c.modelF[s], kFloatTol) << "step " << s + 1;
    EXPECT_PRED3(Near, o.stepSe[s], c.modelSe[s], kFloatTol) << "step " << s + 1;
    if (s < c.actions && c.action[s] >= 0) {
      EXPECT_EQ(o.stepAction[s], c.action[s]) << "step " << s + 1;
      EXPECT_EQ(o.stepVar[s], c.var[s]) << "step " << s + 1;
    }
    if (s < c.actions && std::isnan(c.partialF[s])) {
      EXPECT_EQ(o.stepPartialF[s], kUnsetF) << "step " << s + 1;  // never tested
    } else if (s < c.actions) {
      EXPECT_PRED3(Near, o.stepPartialF[s], c.partialF[s], kFloatTol) << "step " << s + 1;
    }
  }
  // Entries the selection never reached keep the caller's values.
  for (std::int32_t s = c.written; s < o.steps; ++s) {
    EXPECT_EQ(o.stepF[s], kUnsetF) << "step " << s + 1;
    EXPECT_EQ(o.stepAction[s], kUnsetI) << "step " << s + 1;
  }

  constexpr double tol = 1e-12;
  ASSERT_EQ(o.nModelVars, c.k);
  for (std::int32_t i = 0; i < c.k; ++i) {
    const std::int32_t v = c.modelVars[i];
    EXPECT_EQ(o.modelVars[i], v) << i;
    EXPECT_PRED3(Near, o.regCoefOrig[i], c.coef[i], tol) << i;
    EXPECT_PRED3(Near, o.regCoef[i], c.coef[i] * in.scale[v - 1], tol) << i;
    EXPECT_PRED3(Near, o.coefSe[v - 1], c.coefSe[i], tol) << v;
    EXPECT_PRED3(Near, o.tValue[v - 1], c.tValue[i], tol) << v;
    EXPECT_PRED3(Near, o.pValue[v - 1], c.pValue[i], kProbabilityTol) << v;
  }
  EXPECT_PRED3(Near, o.interceptOrig, c.intercept, tol);
  EXPECT_PRED3(Near, o.sumSq[0], c.ssr, tol);
  EXPECT_PRED3(Near, o.sumSq[1], c.sse, tol);
  EXPECT_PRED3(Near, o.sumSq[2], c.syy, tol);
  EXPECT_PRED3(Near, o.stdErr, c.stdErr, tol);
  EXPECT_PRED3(Near, o.multR, c.multR, tol);
  EXPECT_PRED3(Near, o.fValue, c.fValue, tol);
  EXPECT_PRED3(Near, o.fProb, c.fProb, c.k > 0 ? kProbabilityTol : 0.0);
  for (std::int32_t i = 0; i < ref::mtcarsN; ++i) {
    EXPECT_PRED3(Near, o.fitted[i], c.fitted[i], tol) << i;
  }
  // Descriptors outside the model keep the caller's t and p, and their
  // standard errors are the caller's values divided by the scale.
  for (std::int32_t j = 0; j < 10; ++j) {
    if (c.selected[j] == 1) continue;
    EXPECT_EQ(o.tValue[j], kUnset) << j;
    EXPECT_EQ(o.pValue[j], kUnset) << j;
    EXPECT_EQ(o.coefSe[j], kUnset / in.scale[j]) << j;
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, MtcarsPath,
                         testing::Values(
                             // From empty: wt, cyl enter; hp enters and fails fIn, is taken out.
                             MTCARS_PATH(forward, 4.0f, 3.9f, 0.85f, 20),
                             // fIn 0 starts from the full model (less disp, collinear with cyl)
                             // and eliminates backwards; hp comes back and is taken out again.
                             MTCARS_PATH(backward, 0.0f, 3.9f, 0.85f, 20),
                             // fIn above every t^2: the first entry fails, nSteps = 0, and the
                             // history shows the rejected attempt at step 1.
                             MTCARS_PATH(noEntry, 1000.0f, 3.9f, 0.85f, 20),
                             // maxSteps 1: one descriptor enters and stays, though its t^2 is
                             // below fIn: the selection stops before its entry test.
                             MTCARS_PATH(oneStep, 1000.0f, 3.9f, 0.85f, 1),
                             // maxSteps 0: the starting model is fitted once; no step is written.
                             MTCARS_PATH(noSelection, 4.0f, 3.9f, 0.85f, 0),
                             // fOut above fIn: hp passes fIn but is the weakest, below fOut, and
                             // is removed at once; nSteps is two below the steps reached.
                             MTCARS_PATH(removeAbove, 2.0f, 12.0f, 2.0f, 20)),
                         [](const testing::TestParamInfo<PathCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- mtcars: the validation ----------------------------------------------------

// Leave-one-out validation of the forward selection: PRESS of the whole
// procedure (the selection repeated on every subset), q^2, how often each
// descriptor was chosen, and the jackknife errors of the final model's
// coefficients (original units), against the same loop on R's fits.
TEST(MtcarsValidation, LeaveOneOutRepeatsTheSelectionInEveryCycle) {
  const Input in = MtcarsInput(MTCARS_PATH(forward, 4.0f, 3.9f, 0.85f, 20));
  const Outputs o = RunMulReg(in);
  ASSERT_EQ(o.status, 0);
  constexpr double tol = 1e-12;
  EXPECT_PRED3(Near, o.press, ref::forwardPress, tol);
  EXPECT_PRED3(Near, o.q2, ref::forwardQ2, tol);
  EXPECT_THAT(o.valSelCount, ElementsAreArray(ref::forwardValSelCount));
  ASSERT_EQ(o.nModelVars, ref::forwardK);
  for (std::int32_t i = 0; i < ref::forwardK; ++i) {
    const std::int32_t v = ref::forwardModelVars[i];
    EXPECT_PRED3(Near, o.coefJackSe[v - 1], ref::forwardCoefJackSe[i], tol) << v;
  }
  EXPECT_PRED3(Near, o.interceptJackSe, ref::forwardInterceptJackSe, tol);
  // Descriptors outside the model: the caller's values divided by the scale.
  EXPECT_EQ(o.coefJackSe[1], kUnset / in.scale[1]);
  // sampleOrder = 1..n comes back as the sample numbers by ascending mpg,
  // equal values in their order.
  std::vector<std::int32_t> byY(ref::mtcarsN);
  for (std::int32_t i = 0; i < ref::mtcarsN; ++i) byY[i] = i + 1;
  const double* y = ref::mtcarsData + 10 * ref::mtcarsN;
  std::stable_sort(byY.begin(), byY.end(),
                   [&](std::int32_t a, std::int32_t b) { return y[a - 1] < y[b - 1]; });
  EXPECT_EQ(o.sampleOrder, byY);
}

// ---- A probability far in the tail -----------------------------------------------

// t = 40 on 30 degrees of freedom: the two-sided probability is 1.4e-27,
// which 1 - P(|T| < t) would give as 0.
TEST(MulRegProbabilities, KeepTailsFarBelowTheRoundingOfOne) {
  Input in(32, 2, Table(ref::steepData, 32, 2));
  in.maxSteps = 0;
  const Outputs o = RunMulReg(in);
  ASSERT_EQ(o.status, 0);
  EXPECT_PRED3(Near, o.tValue[0], ref::steepT, 1e-12);
  EXPECT_PRED3(Near, o.pValue[0], ref::steepP, kProbabilityTol);
  EXPECT_GT(o.pValue[0], 1e-28);
}

}  // namespace
