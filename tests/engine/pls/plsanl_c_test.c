/* PlsAnl called from C99 through libsarstat.so. One predictor x = (1, 2, 3,
 * 4) and a response y = (2, 1, 4, 3), centred, one component, leave-one-out
 * (worked by hand). With one predictor the component is the regression
 * through the origin of the centred data: b = Sxy / Sxx = 3 / 5, intercept
 * 2.5 - 0.6 * 2.5 = 1, RSS = 3.2, SST = 5. Leaving out row i gives
 * b_i = (3 - 0.75) / (5 - x_i^2): 9/11, 9/19, 9/19, 9/11, so PRESS =
 * 2 (8/11)^2 + 2 (24/19)^2 and the jackknife deviation is
 * sqrt(3/4 * 4 (36/209)^2) = sqrt(3) 36/209. The row list comes back ordered
 * by the centred response: rows 2, 1, 4, 3. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include "c_checks.h"
#include "sarstat/engines.h"

int main(void) {
  const double data[8] = {-1.5, -0.5, 0.5, 1.5, -0.5, -1.5, 1.5, 0.5};
  const int32_t labels[8] = {0};
  const int32_t include[4] = {1, 1, 1, 1};
  const int32_t expectedOrder[4] = {2, 1, 4, 3};
  int32_t order[4] = {1, 2, 3, 4};
  double scale[2] = {1.0, 1.0};
  const double offset[2] = {2.5, 2.5};
  double coef, sd, ratio, q2, r2, rss, sst, intercept, fitted[4], press;
  int32_t status = -1, goOn = -1;
  const double expectedPress = 128.0 / 121.0 + 1152.0 / 361.0;
  int i;

  PlsAnl(data, labels, order, include, 4, 2, 0, scale, offset, NULL, 1, 1, 1, 0.0f, 1, 0, 1, 0,
         1.0f, &coef, &sd, &ratio, &q2, &r2, &rss, &sst, &intercept, fitted, &press, &status, 0,
         &goOn);
  if (status != 0 || goOn != 1) {
    printf("status %d, goOn %d\n", (int)status, (int)goOn);
    return 1;
  }
  Check("coef", coef, 0.6);
  Check("intercept", intercept, 1.0);
  Check("rss", rss, 3.2);
  Check("sst", sst, 5.0);
  Check("r2", r2, 1.0 - 3.2 / 5.0);
  Check("press", press, expectedPress);
  Check("q2", q2, 1.0 - expectedPress / 5.0);
  Check("pressRatio", ratio, sqrt(expectedPress / 5.0));
  Check("coefJackSd", sd, sqrt(3.0) * 36.0 / 209.0);
  for (i = 0; i < 4; ++i) {
    Check("fitted", fitted[i], 1.0 + 0.6 * (i + 1));
    if (order[i] != expectedOrder[i]) {
      printf("sampleOrder(%d): got %d, expected %d\n", i + 1, (int)order[i], (int)expectedOrder[i]);
      ++failures;
    }
  }
  if (failures == 0) printf("PlsAnl from C: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
