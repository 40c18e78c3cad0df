/* Checks for the plain C programs that call the engines through the shared
 * library (C99): each failed check prints what differed and is counted in
 * `failures`, which the program's exit status reports. */
#ifndef SARSTAT_TESTS_C_CHECKS_H
#define SARSTAT_TESTS_C_CHECKS_H

#include <math.h>
#include <stdio.h>

static int failures = 0;

/* got within tol of expected, relative to 1 + |expected|. */
static inline void CheckWithin(const char* what, double got, double expected, double tol) {
  if (!(fabs(got - expected) <= tol * (1.0 + fabs(expected)))) {
    printf("%s: got %.17g, expected %.17g (tolerance %g)\n", what, got, expected, tol);
    ++failures;
  }
}

/* A double result: within 1e-14 of expected, relative to 1 + |expected|. */
static inline void Check(const char* what, double got, double expected) {
  CheckWithin(what, got, expected, 1e-14);
}

/* A single-precision result: within 1e-6 of expected, relative to
 * 1 + |expected| (a few units of float rounding). */
static inline void CheckFloat(const char* what, float got, double expected) {
  CheckWithin(what, got, expected, 1e-6);
}

/* A count, an index or a flag: exactly expected. */
static inline void CheckInt(const char* what, long got, long expected) {
  if (got != expected) {
    printf("%s: got %ld, expected %ld\n", what, got, expected);
    ++failures;
  }
}

#endif /* SARSTAT_TESTS_C_CHECKS_H */
