/* MulReg called from C99 through libsarstat.so. Worked by hand: y = (1, 3,
 * 2, 4) on x = (1, 2, 3, 4), the full model (maxSteps 0), leave-one-out.
 *   Sxx = 5, Sxy = 4, SYY = 5: b = 0.8, b0 = 0.5, SSE = 1.8, SSR = 3.2,
 *   F = 3.2 / (1.8 / 2) = 32/9, R = 0.8, s = sqrt(0.9), se(b) = sqrt(0.18),
 *   t^2 = F, and with 2 degrees of freedom P(|T| >= t) = 1 - t / sqrt(2 + t^2)
 *   = 1 - 0.8 = 0.2, which is also P(F > f) for 1 and 2.
 *   Leverages 0.7, 0.3, 0.3, 0.7 and residuals -0.3, 0.9, -0.9, 0.3 give
 *   PRESS = 1 + 2 (9/7)^2 + 1 = 260/49 and q^2 = 1 - 52/49 = -3/49.
 *   The slopes without each sample are 1/2, 13/14, 13/14, 1/2: mean 5/7,
 *   jackknife error sqrt(9/49 * 3/4) = 3 sqrt(3) / 14.
 *   y ascending: samples 1, 3, 2, 4. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include "c_checks.h"
#include "sarstat/engines.h"

int main(void) {
  const double data[8] = {1, 2, 3, 4, 1, 3, 2, 4};
  const int32_t labels[8] = {0};
  const int32_t include[4] = {1, 1, 1, 1};
  const double scale[1] = {1.0}, offset[1] = {0.0};
  const int32_t maxCycles = 4;
  int32_t order[4] = {1, 2, 3, 4}, selected[2] = {0, 0};
  double corr[4], fitted[4], residual[4], sumSq[3];
  double interceptOrig, intercept, multR, fValue, stdErr, fProb, q2, press;
  double interceptJackSe = -1, regCoefOrig[1], regCoef[1], coefJackSe[1] = {-1};
  double coefSe[1] = {-1}, tValue[1] = {-1}, pValue[1] = {-1};
  float startF, startSe, stepPartialF[1], stepF[1], stepSe[1];
  int32_t dof[3], modelVars[2], valSelCount[1], stepAction[1], stepVar[1];
  int32_t nModelVars = -1, nSteps = -1, status = -1, goOn = -1;
  const double slope = 0.8;

  MulReg(data, labels, order, include, 4, 2, scale, offset, corr, 0, 4.0f, 3.9f, 0, 0.9f, selected,
         1, 0, 1.0f, fitted, residual, &startF, &startSe, &interceptOrig, &intercept, &multR,
         &fValue, &stdErr, &fProb, &q2, &press, &interceptJackSe, dof, sumSq, regCoefOrig, regCoef,
         coefJackSe, coefSe, tValue, pValue, modelVars, valSelCount, stepPartialF, stepF, stepSe,
         stepAction, stepVar, &nModelVars, &nSteps, &maxCycles, &status, 0, &goOn);
  if (status != 0 || nModelVars != 1 || modelVars[0] != 1 || goOn != 1) {
    printf("status %d, nModelVars %d, modelVars[0] %d, goOn %d\n", (int)status, (int)nModelVars,
           (int)modelVars[0], (int)goOn);
    return 1;
  }
  Check("regCoef", regCoef[0], slope);
  Check("regCoefOrig", regCoefOrig[0], slope);
  Check("intercept", intercept, 0.5);
  Check("corr(2,1)", corr[1], 4.0 / 5.0);
  Check("SSR", sumSq[0], 3.2);
  Check("SSE", sumSq[1], 1.8);
  Check("SYY", sumSq[2], 5.0);
  Check("fValue", fValue, 32.0 / 9.0);
  Check("multR", multR, 0.8);
  Check("stdErr", stdErr, sqrt(0.9));
  Check("coefSe", coefSe[0], sqrt(0.18));
  Check("tValue", tValue[0], slope / sqrt(0.18));
  CheckWithin("pValue", pValue[0], 0.2, 3e-7);
  CheckWithin("fProb", fProb, 0.2, 3e-7);
  Check("press", press, 260.0 / 49.0);
  CheckWithin("q2", q2, -3.0 / 49.0, 1e-13);
  CheckWithin("coefJackSe", coefJackSe[0], 3.0 * sqrt(3.0) / 14.0, 1e-13);
  Check("fitted(1)", fitted[0], 1.3);
  Check("residual(2)", residual[1], 0.9);
  CheckInt("order", order[0] * 1000 + order[1] * 100 + order[2] * 10 + order[3], 1324);
  CheckInt("dof", dof[0] * 100 + dof[1] * 10 + dof[2], 123);
  CheckInt("valSelCount", valSelCount[0], 4);
  if (failures == 0) printf("MulReg from C: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
