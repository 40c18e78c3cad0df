/* Checks for the plain C programs that call the engines through the shared
 * library (C99): each failed check prints what differed and is counted. */
#ifndef SARSTAT_TESTS_C_CHECKS_H
#define SARSTAT_TESTS_C_CHECKS_H

#include <math.h>
#include <stdio.h>

static int failures = 0;

/* got within 1e-14 of expected, relative to 1 + |expected|. */
static void Check(const char* what, double got, double expected) {
  if (!(fabs(got - expected) <= 1e-14 * (1.0 + fabs(expected)))) {
    printf("%s: got %.17g, expected %.17g\n", what, got, expected);
    ++failures;
  }
}

#endif /* SARSTAT_TESTS_C_CHECKS_H */
