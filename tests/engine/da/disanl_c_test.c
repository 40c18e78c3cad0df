/* DisAnl called from C99 through libsarstat.so, on a case worked by hand.
 *
 * Six samples, two classes, two descriptors. Descriptor 1 holds 0.1, 0.4,
 * 0.7 in class 1 (mean 0.4) and 1.1, 1.3, 1.8 in class 2 (mean 1.4), every
 * sample nearest its own class mean, also when it is left out (left out,
 * 0.7 is 0.45 from the remaining class-1 mean 0.25 and 0.7 from 1.4; 1.1 is
 * 0.45 from 1.55 and 0.7 from 0.4; 0.1 and 1.8 lie farther still from the
 * other class). Descriptor 2 (0.5, 0.2, 0.9 and 0.6, 0.3, 0.8) classifies
 * four of six. One forward step (two classes: the best rate wins) takes
 * descriptor 1 with rate 1, in the full set and in every leave-one-out
 * cycle. With one descriptor the distances are |x - mean| and the function
 * is (1) with eigenvalue 1. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include "c_checks.h"
#include "sarstat/engines.h"

int main(void) {
  const double data[12] = {0.1, 0.4, 0.7, 1.1, 1.3, 1.8, 0.5, 0.2, 0.9, 0.6, 0.3, 0.8};
  const int32_t classInfo[12] = {1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0};
  const int32_t include[6] = {1, 1, 1, 1, 1, 1};
  int32_t sampleOrder[6] = {6, 5, 4, 3, 2, 1};
  double coef[2], eigVal[1];
  float stepRate[2], stepClassRate[4], valRate, valClassRate[2], distance[12];
  int32_t selected[2], valSelCount[2], stepVar[2], trainTable[4], valTable[4];
  int32_t nSteps = -1, nFunc = -1, status = -1, goOn = -1;
  const double mean[2] = {0.4, 1.4};
  int i, k;

  DisAnl(data, classInfo, sampleOrder, include, 6, 2, 2, 1, 1, 1, 0, 1.0f, coef, eigVal, stepRate,
         stepClassRate, &valRate, valClassRate, distance, selected, valSelCount, stepVar,
         trainTable, valTable, &nSteps, &nFunc, &status, 0, &goOn);
  if (status != 0) {
    printf("status %d\n", (int)status);
    return 1;
  }
  CheckInt("goOn", goOn, 1);
  CheckInt("nSteps", nSteps, 1);
  CheckInt("stepVar(1)", stepVar[0], 1);
  CheckFloat("stepRate(1)", stepRate[0], 1.0);
  CheckFloat("stepClassRate(1, 1)", stepClassRate[0], 1.0);
  CheckFloat("stepClassRate(1, 2)", stepClassRate[2], 1.0);
  CheckInt("selected(1)", selected[0], 1);
  CheckInt("selected(2)", selected[1], 0);
  CheckInt("valSelCount(1)", valSelCount[0], 6);
  CheckInt("valSelCount(2)", valSelCount[1], 0);
  for (i = 0; i < 4; ++i) {
    CheckInt("trainTable", trainTable[i], i == 0 || i == 3 ? 3 : 0);
    CheckInt("valTable", valTable[i], i == 0 || i == 3 ? 3 : 0);
  }
  CheckFloat("valRate", valRate, 1.0);
  CheckFloat("valClassRate(1)", valClassRate[0], 1.0);
  CheckFloat("valClassRate(2)", valClassRate[1], 1.0);
  for (k = 0; k < 2; ++k) {
    for (i = 0; i < 6; ++i) CheckFloat("distance", distance[k * 6 + i], fabs(data[i] - mean[k]));
  }
  CheckInt("nFunc", nFunc, 1);
  Check("coef(1, 1)", coef[0], 1.0);
  Check("eigVal(1)", eigVal[0], 1.0);
  /* By class, equal classes in sample order. */
  for (i = 0; i < 6; ++i) CheckInt("sampleOrder", sampleOrder[i], i + 1);
  if (failures == 0) printf("DisAnl from C: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
