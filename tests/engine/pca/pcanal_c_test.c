/* PCAnal called from C99 through libsarstat.so. The data have the covariance
 * matrix [5/3 4/3; 4/3 5/3] (worked by hand): eigenvalues 3 and 1/3 with
 * vectors (1, 1)/sqrt 2 and (1, -1)/sqrt 2; scores (x1 + x2)/sqrt 2 with mean
 * 5/sqrt 2 and sd sqrt 3, and (x1 - x2)/sqrt 2 with mean 0 and sd 1/sqrt 3;
 * variable 1 is reproduced beyond 1 by component 1 alone, so its share is
 * capped at 1. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include "c_checks.h"
#include "sarstat/engines.h"

int main(void) {
  const double data[8] = {1, 2, 3, 4, 1, 3, 2, 4};
  int32_t nComp = -1, status = -1;
  double eigVal[2], loadings[4], cov[4], cumShare[4], scores[8], scoreMean[2], scoreSd[2];
  const double r = sqrt(0.5);
  double s;
  int i;

  PCAnal(data, 4, 2, &nComp, eigVal, loadings, cov, cumShare, scores, scoreMean, scoreSd, &status);
  if (status != 0 || nComp != 2) {
    printf("status %d, nComp %d\n", (int)status, (int)nComp);
    return 1;
  }
  Check("cov(1,1)", cov[0], 5.0 / 3.0);
  Check("cov(2,1)", cov[1], 4.0 / 3.0);
  Check("cov(1,2)", cov[2], 4.0 / 3.0);
  Check("cov(2,2)", cov[3], 5.0 / 3.0);
  Check("eigVal(1)", eigVal[0], 3.0);
  Check("eigVal(2)", eigVal[1], 1.0 / 3.0);
  /* Signs are the solver's: turn each vector to a positive first element. */
  s = loadings[0] < 0 ? -1.0 : 1.0;
  Check("loadings(1,1)", s * loadings[0], r);
  Check("loadings(2,1)", s * loadings[1], r);
  for (i = 0; i < 4; ++i) Check("scores(:,1)", s * scores[i], (data[i] + data[4 + i]) * r);
  Check("scoreMean(1)", s * scoreMean[0], 5.0 * r);
  Check("scoreSd(1)", scoreSd[0], sqrt(3.0));
  s = loadings[2] < 0 ? -1.0 : 1.0;
  Check("loadings(1,2)", s * loadings[2], r);
  Check("loadings(2,2)", s * loadings[3], -r);
  for (i = 0; i < 4; ++i) Check("scores(:,2)", s * scores[4 + i], (data[i] - data[4 + i]) * r);
  Check("scoreMean(2)", scoreMean[1], 0.0);
  Check("scoreSd(2)", scoreSd[1], 1.0 / sqrt(3.0));
  Check("cumShare(1,1)", cumShare[0], 1.0);
  Check("cumShare(2,1)", cumShare[1], 1.0);
  Check("cumShare(1,2)", cumShare[2], 1.0);
  Check("cumShare(2,2)", cumShare[3], 1.0);
  if (failures == 0) printf("PCAnal from C: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
