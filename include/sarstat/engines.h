/* The engine layer of sarstat: flat entry points with C linkage.
 *
 * Conventions shared by every entry point:
 *   - matrices are column-major; element (i, j), counted from 1, of a matrix
 *     with leading dimension ld lies at position (j-1)*ld + (i-1);
 *   - sample, variable, step and cycle numbers are 1-based, also inside
 *     integer lists, where 0 marks an empty slot; flags are 1 when set;
 *   - the caller owns every array; the engine allocates its work storage on
 *     entry and releases it on every way out;
 *   - the outcome is an int32 status (the shared codes below, plus the
 *     codes each engine documents);
 *   - an engine throws nothing of its own; an exception thrown by the host's
 *     progress interface passes through it to the caller.
 *
 * This header compiles as C99 and as C++. */
#ifndef SARSTAT_ENGINES_H
#define SARSTAT_ENGINES_H

#include <stdint.h>

#include "sarstat/export.h"

#ifdef __cplusplus
class ProgressMonitor;
extern "C" {
#else
typedef struct ProgressMonitor ProgressMonitor;
#endif

/* ---- Status codes shared by every engine --------------------------------
 *
 *   0    success: every output is defined
 *   1    a matrix that had to be inverted is singular (an exact zero pivot)
 *   5    the work storage could not be obtained
 *   999  stopped: the host answered "stop" to a progress call, so the
 *        continue flag came back 0
 *   -1   an argument was refused on entry: a row list whose entries are not
 *        all sample numbers 1..n (or not a permutation of 1..n where the
 *        engine needs one), or a class number outside the classes. The check
 *        runs before anything else, so no output has been written. No engine
 *        uses -1 for anything else.
 * Engines add codes of their own, documented with each of them. With a status
 * other than 0 the outputs are undefined unless the engine says otherwise.
 */
#define SARSTAT_STATUS_OK 0
#define SARSTAT_STATUS_SINGULAR 1
#define SARSTAT_STATUS_NO_WORK_STORAGE 5
#define SARSTAT_STATUS_CANCELLED 999
#define SARSTAT_STATUS_ARGUMENT_REFUSED (-1)
/* PCAnal's own negative code (its positive codes 1..p name the eigenvalue
 * that did not converge): a figure lies beyond the range of double. */
#define SARSTAT_STATUS_OUT_OF_RANGE (-2)

/* ---- Progress callbacks -------------------------------------------------
 *
 * UpdateMajorProgress / UpdateMinorProgress
 *   monitor  in      the progress monitor, or null
 *   step     in      the current major (minor) step
 *   count    in      the number of major (minor) steps
 *   flag     out     1 to go on, 0 when the host asked to stop; always 1
 *                    without a monitor or when the monitor has no interface
 *   returns  0 in every case.
 * With a monitor, the count is stored, the step becomes current (a major step
 * resets the minor one to 0) and the host is told the new percentage.
 *
 * updatemajorprogress / updateminorprogress take every argument by address,
 * as the engines pass them; *handle is the address of a ProgressMonitor or 0.
 */
SARSTAT_API int32_t UpdateMajorProgress(ProgressMonitor* monitor, int32_t step, int32_t count,
                                        int32_t* flag);
SARSTAT_API int32_t UpdateMinorProgress(ProgressMonitor* monitor, int32_t step, int32_t count,
                                        int32_t* flag);
SARSTAT_API int32_t updatemajorprogress(const intptr_t* handle, const int32_t* step,
                                        const int32_t* count, int32_t* flag);
SARSTAT_API int32_t updateminorprogress(const intptr_t* handle, const int32_t* step,
                                        const int32_t* count, int32_t* flag);

/* ---- Random numbers -----------------------------------------------------
 *
 * Nmrand
 *   seed     in      by value; the caller's variable is not changed.
 *                    < 0: the generator starts afresh from this seed (so the
 *                    same negative seed always gives the same value);
 *                    >= 0: the generator starts from this seed only when it is
 *                    not yet initialised (first use since load or since
 *                    Nmrrst), and otherwise continues its sequence.
 *   returns  the next value of the process-wide subtractive generator
 *            (Knuth's, modulus 10^9, in the ran3 form of Numerical Recipes):
 *            its integer state times 1e-9 in single precision, a float in
 *            [0, 1] (exactly 1.0 for 32 of its 10^9 states).
 * Seeds of magnitude above 161803398 start from |161803398 - |seed|| mod 10^9.
 *
 * Nmrrst
 *   returns  0. Marks the generator uninitialised, so that the next draw
 *            starts it again from that draw's seed.
 *
 * The generator is shared by the whole process and unguarded: calls of
 * Nmrand, Nmrrst and the engines must not overlap.
 */
SARSTAT_API float Nmrand(int32_t seed);
SARSTAT_API int32_t Nmrrst(void);

/* ---- Messages -----------------------------------------------------------
 *
 * ID2MessageString
 *   id       in      by value: a message id.
 *   returns  the text registered for id, or null. No message is registered,
 *            so every id, 0 and negative ones included, gives null.
 */
SARSTAT_API const char* ID2MessageString(int32_t id);

/* ---- Principal component analysis ----------------------------------------
 *
 * PCAnal: principal components of the columns of an n x p data matrix, from
 * their sample covariance matrix (divisor n - 1, no standardisation of its
 * own: scale the columns to unit variance first to analyse correlations).
 *
 *   data       in   double, nSamples x nVars (leading dimension nSamples)
 *                   The data, one row per observation.
 *   nSamples   in   n, the number of rows, also the leading dimension of
 *                   data and scores.
 *   nVars      in   p, the number of variables.
 *   nComp      out  The number of meaningful components: p when n > p,
 *                   otherwise n - 1 (0 when n < 2).
 *   eigVal     out  double, p
 *                   Eigenvalues of the covariance matrix, descending;
 *                   negative values (rounding) are returned as 0.
 *   loadings   out  double, p x p
 *                   Eigenvectors: column k is the unit loading vector of
 *                   component k (its sign is not normalised).
 *   cov        out  double, p x p
 *                   The covariance matrix S, both triangles.
 *   cumShare   out  double, p x p
 *                   cumShare(r, k) = min(1, sum over c = 1..k of
 *                   loadings(r, c)^2 * eigVal(c)), the running sum capped as
 *                   it goes: the share of the variance of variable r that
 *                   components 1..k reproduce when the columns have unit
 *                   variance.
 *   scores     out  double, nSamples x nVars
 *                   scores = data * loadings, from the data as passed (not
 *                   centred).
 *   scoreMean  out  double, p
 *                   The mean of each column of scores.
 *   scoreSd    out  double, p
 *                   The standard deviation of each column of scores (divisor
 *                   n - 1; none when n = 1), 1.0 where it is exactly 0.
 *   status     out  0  success;
 *                   -2 (SARSTAT_STATUS_OUT_OF_RANGE) a figure lies
 *                      beyond the range of double: an
 *                      eigenvalue, covariance, score, score mean or score
 *                      standard deviation above DBL_MAX in magnitude. Every
 *                      output is written. The loadings are valid
 *                      (orthonormal); eigVal, cov, scores, scoreMean and
 *                      scoreSd hold +-infinity where the figure overflows
 *                      and the figure elsewhere, but an eigenvalue is
 *                      accurate only to rounding error of the largest, which
 *                      may itself overflow; cumShare is computed from eigVal
 *                      as it is (it may hold NaN);
 *                   5  the work storage could not be obtained: nothing else
 *                      is written;
 *                   l  (1..p) the QL iteration did not converge for the
 *                      l-th eigenvalue within 30 iterations: eigVal and
 *                      loadings hold the partial result, reversed (the
 *                      l - 1 eigenvalues that converged, with their vectors,
 *                      at positions p-l+2..p), cov holds S, and nComp,
 *                      cumShare, scores, scoreMean and scoreSd are not
 *                      written.
 *                   (Status 5 can also mean l = 5 when p >= 5; a caller that
 *                   must tell them apart checks whether cov was written.)
 *
 * Range: the data may have any finite magnitude. Data far from unit scale
 * (a magnitude of 2^448, about 7e134, or above, or every column varying by
 * less than 2^-448, about 1e-135) are analysed with each column shifted by
 * its midpoint and all scaled by one power of two, and the figures are taken
 * back to the data's scale; data inside those bounds are analysed as passed.
 * With finite data of at least two rows the call gives orthonormal loadings
 * and eigenvalues accurate to the rounding error of the covariance matrix,
 * or status -2 (a figure overflows) or l. Figures below the smallest double
 * (the eigenvalues of data near 1e-200, say) come out as 0 or subnormal.
 *
 * Not-a-number and infinite values in data: the call ends, with status 0 or
 * l; every covariance of a variable holding one is not a number, and so in
 * general are the eigenvalues, loadings and scores. With n = 1 such a value
 * changes nothing but its own score (below).
 *
 * Fewer than two samples: no covariance can be estimated, and S is taken as
 * the zero matrix. The call succeeds with eigVal = 0, loadings = the columns
 * of the identity in reverse order, cumShare = 0, scores = the data with its
 * columns in reverse order (a NaN or infinity as it is, the other cells
 * unaffected), scoreMean = the scores, scoreSd = 1.0 and nComp = 0; with
 * n = 0 scores is empty and scoreMean is 0/0 (not a number). Nothing is read
 * beyond data.
 */
SARSTAT_API void PCAnal(const double* data, int32_t nSamples, int32_t nVars, int32_t* nComp,
                        double* eigVal, double* loadings, double* cov, double* cumShare,
                        double* scores, double* scoreMean, double* scoreSd, int32_t* status);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* SARSTAT_ENGINES_H */
