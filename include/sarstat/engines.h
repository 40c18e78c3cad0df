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

/* ---- Threads ------------------------------------------------------------
 *
 * SetEngineThreads
 *   nThreads in      by value: the threads MulReg, PlsAnl and DisAnl may run
 *                    their validation cycles on: 1 = on the calling thread
 *                    alone; n > 1 = up to n threads (at most 1024, and never
 *                    more than there are cycles); 0 or less = one per
 *                    hardware thread.
 * Until it is called, the environment variable SARSTAT_THREADS gives the
 * setting (read once, at the first engine call: a decimal number, 0 for every
 * hardware thread); without it, or when it is not such a number, 1.
 *
 * The results are the same bits whatever the setting: the random draws are
 * made and the cycles' sums taken in cycle order on the calling thread, and
 * the host's progress interface is only ever called from that thread, in
 * the same order as with one thread. The default is 1 so that an engine
 * starts no thread a host did not ask for (a host that runs engines in its
 * own pool of threads, or in several processes, would otherwise have the
 * machine's cores oversubscribed); a host that wants the cores turns them on.
 *
 * Each thread works on storage of its own, obtained on entry with the rest
 * (about one working copy of the data table per thread, and the results of
 * up to 64 cycles per thread, within 64 MiB): a call on many threads needs
 * that much more, and when it cannot be obtained it ends with status 5
 * before anything is written, as for any storage. Random validation draws
 * every cycle's subset on entry, n values per cycle.
 *
 * The setting does not make the engines reentrant: engine calls (and
 * Nmrand, Nmrrst) must still not overlap, and SetEngineThreads must not be
 * called during one.
 */
SARSTAT_API void SetEngineThreads(int32_t nThreads);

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

/* ---- Multiple linear regression ------------------------------------------
 *
 * MulReg: a linear model of one response on descriptors chosen by stepwise
 * selection (F-to-enter, F-to-remove, a collinearity limit), the whole
 * procedure validated over repeated training/test splits (PRESS, q^2,
 * jackknife errors), with the analysis of variance and the coefficients'
 * statistics. n = nSamples, p = nCols, m = p - 1 descriptors, k = the
 * descriptors of the final model, S = maxSteps. Arrays "by descriptor" have
 * entry j for descriptor j; arrays "in model order" follow modelVars.
 * Selection: each step first removes the model's descriptor of smallest t^2
 * when that is below fOut; otherwise it enters the candidate of largest
 * squared partial correlation with y given the model, and the next step
 * takes it out again, ending the selection, when its t^2 in the model is
 * below fIn.
 *
 *   data           in   double, n x p (leading dimension n)
 *                       The descriptors, scaled by the host, in columns
 *                       1..m; the response y in column p.
 *   sampleLabels   in   int32, n x 2 (leading dimension n)
 *                       Labels copied into the validation subsets; no
 *                       result depends on them.
 *   sampleOrder    in/out int32, n
 *                       A permutation of 1..n. On return its entries are
 *                       rearranged by the moves that sort y ascending (equal
 *                       values keeping their order), so that 1, 2, ..., n
 *                       comes back as the sample numbers in ascending order
 *                       of y. Any other list is refused with status -1.
 *   include        in   int32, n
 *                       1: the sample may be trained on in a validation
 *                       cycle. Any other value: it is never trained on and
 *                       is predicted in every cycle.
 *   nSamples       in   n.
 *   nCols          in   p (at least 1).
 *   scale, offset  in   double, m
 *                       The host's scaling: scaled x = (raw - offset) / scale.
 *   corr           out  double, p x p (leading dimension p)
 *                       Correlations of all p columns over all samples; a
 *                       column without spread keeps its raw cross-products
 *                       (0); the diagonal is 1.
 *   reserved       in   Not read.
 *   fIn            in   F-to-enter. At or below 1e-10 (single precision) the
 *                       selection starts from every descriptor.
 *   fOut           in   F-to-remove.
 *   maxSteps       in   Largest number of selection steps; 0 or less: no
 *                       selection, the starting model (every descriptor the
 *                       collinearity filter keeps) is the model.
 *   maxCorr        in   Largest |correlation| allowed between two
 *                       descriptors of one model (limit maxCorr + 1e-5,
 *                       added in single precision): in the starting model
 *                       each descriptor drops every later one beyond it, and
 *                       no candidate beyond it with a model descriptor
 *                       enters.
 *   selected       in/out int32, p
 *                       In: flags (1 = in) of the starting model, entries
 *                       1..m. Out: flags of the final model. With fIn at or
 *                       below 1e-10 or maxSteps <= 0 all p entries are first
 *                       set to 1.
 *   valKind        in   1: systematic groups over the samples sorted by y;
 *                       any other value: random training subsets drawn from
 *                       the process-wide generator (Nmrand), not reseeded.
 *   valGroups      in   Requested number of groups (systematic: at most n,
 *                       below 1 leave-one-out).
 *   valFactor      in   Random kind: cycles per group (per sample when
 *                       valGroups is not between 1 and n - 1).
 *   fitted         out  double, n: fitted y of the final model.
 *   residual       out  double, n: y - fitted.
 *   startF         out  Overall F of the starting model (0 when no fit).
 *   startSe        out  Its standard error of estimate (0 when no fit).
 *   interceptOrig  out  Intercept in original descriptor units.
 *   intercept      out  Intercept on the scaled descriptors.
 *   multR          out  Multiple correlation coefficient sqrt(SSR / SYY); 0
 *                       when y has no spread.
 *   fValue         out  Overall F = (SSR / SSE) (df / k); 0 when k = 0.
 *   stdErr         out  Standard error of estimate sqrt(SSE / df).
 *   fProb          out  Upper-tail probability of fValue with k and df
 *                       degrees of freedom; 1 when k = 0; -1.0 when it
 *                       cannot be computed.
 *   q2             out  Cross-validated 1 - PRESS / SYY; 0 when y has no
 *                       spread; not a number (NaN) when the validation was
 *                       abandoned (see press).
 *   press          out  PRESS of the validation: in every cycle the selection
 *                       is repeated on the training subset and each sample
 *                       left out adds its squared prediction error times the
 *                       plan's weight (n / (cycles x samples left out), 1 for
 *                       systematic groups). 0 when the validation was
 *                       abandoned because a cycle's fit met a singular
 *                       matrix or a cycle had no sample to train on (every
 *                       other one left out or not included); the call still
 *                       succeeds.
 *   interceptJackSe in/out Jackknife standard error of interceptOrig;
 *                       written only when the validation completed.
 *   dof            out  int32, 3: k, n - k - 1, n - 1.
 *   sumSq          out  double, 3: SSR (cut to 0 when below 1e-10 of SYY),
 *                       SSE, SYY.
 *   regCoefOrig    out  double, m (k used), model order: coefficients in
 *                       original units.
 *   regCoef        out  double, m (k used), model order: coefficients on the
 *                       scaled descriptors.
 *   coefJackSe     in/out double, m, by descriptor: jackknife standard errors
 *                       (original units) of the model's coefficients,
 *                       written only when the validation completed; then
 *                       every entry, model or not, is divided by its scale.
 *   coefSe         in/out double, m, by descriptor: standard errors
 *                       (original units) of the model's coefficients; then
 *                       every entry is divided by its scale.
 *   tValue         in/out double, m, by descriptor: t of the model's
 *                       coefficients; other entries kept.
 *   pValue         in/out double, m, by descriptor: two-sided P(|T| >= |t|)
 *                       with df degrees of freedom, computed as the tail
 *                       itself (kept far below 1e-16), or -1.0 when it
 *                       cannot be computed; other entries kept.
 *   modelVars      out  int32, p: descriptors of the final model, ascending;
 *                       entries k+1..p are 0.
 *   valSelCount    out  int32, m: how many validation cycles' selections
 *                       took each descriptor.
 *   stepPartialF, stepF, stepSe  out  float, S
 *                       Per step s: the t^2 of the descriptor entered or
 *                       removed, and the overall F and standard error of
 *                       the model after the step.
 *   stepAction     out  int32, S: per step, 1 entered, 0 removed.
 *   stepVar        out  int32, S: per step, the descriptor.
 *                       The history is valid for s = 1..nSteps; entries
 *                       nSteps+1 and nSteps+2 may hold the attempt that
 *                       ended the selection (a descriptor that entered and
 *                       failed fIn, and the refit without it). Entries never
 *                       reached keep the caller's values.
 *   nModelVars     out  k.
 *   nSteps         out  Number of accepted selection steps.
 *   maxCycles      in   Capacity the caller planned for the per-cycle tables.
 *                       The tables are sized for the larger of maxCycles and
 *                       the cycles the validation plans, so a smaller value
 *                       is harmless; a value too large to allocate gives
 *                       status 5.
 *   status         out  0  success;
 *                       1  a singular matrix in the selection on all samples
 *                          (two flagged descriptors with equal columns, say):
 *                          the outputs are undefined; also for nCols < 1;
 *                       5  work storage not obtained: before anything but
 *                          goOn, startF and startSe is written, unless the
 *                          host's progress monitor ran out of storage during
 *                          the validation (then as for 999);
 *                       999 the host answered "stop" to a progress call:
 *                          corr, selected, regCoef, intercept, the step
 *                          history, nSteps, startF, startSe, modelVars,
 *                          nModelVars, dof, sampleOrder are final; press
 *                          holds the cycles completed; valSelCount their
 *                          counts; nothing else is written;
 *                       -1 sampleOrder is not a permutation of 1..n: nothing
 *                          at all is written (goOn included).
 *   progress       in   The progress handle (address of a ProgressMonitor,
 *                       or 0): updateminorprogress receives its address at
 *                       the start of every validation cycle, with the cycle
 *                       number and the number of cycles.
 *   goOn           in/out Continue flag: set to 1 on entry; 0 after a
 *                       progress call ends the run with status 999.
 *
 * The caller guarantees that the step arrays hold maxSteps entries; the
 * selection takes at most maxSteps steps (with fOut above fIn it can return
 * to a model it had, and maxSteps is what ends it). A candidate that the
 * model already explains (its residual sum of squares on the model at most
 * 1e-12 of its own corrected sum of squares, as an exact linear combination
 * of the model's descriptors has) never enters. Fewer samples than the model
 * needs (n - k - 1 < 1), or a perfect fit (SSE = 0), give the infinities and
 * NaNs that the divisions by them give: a perfect fit has an infinite
 * fValue, fProb = 0, infinite t values and pValue = 0. NaN and infinity in
 * the data may make the results NaN; the call still ends.
 */
SARSTAT_API void MulReg(const double* data, const int32_t* sampleLabels, int32_t* sampleOrder,
                        const int32_t* include, int32_t nSamples, int32_t nCols,
                        const double* scale, const double* offset, double* corr, int32_t reserved,
                        float fIn, float fOut, int32_t maxSteps, float maxCorr, int32_t* selected,
                        int32_t valKind, int32_t valGroups, float valFactor, double* fitted,
                        double* residual, float* startF, float* startSe, double* interceptOrig,
                        double* intercept, double* multR, double* fValue, double* stdErr,
                        double* fProb, double* q2, double* press, double* interceptJackSe,
                        int32_t* dof, double* sumSq, double* regCoefOrig, double* regCoef,
                        double* coefJackSe, double* coefSe, double* tValue, double* pValue,
                        int32_t* modelVars, int32_t* valSelCount, float* stepPartialF, float* stepF,
                        float* stepSe, int32_t* stepAction, int32_t* stepVar, int32_t* nModelVars,
                        int32_t* nSteps, const int32_t* maxCycles, int32_t* status,
                        intptr_t progress, int32_t* goOn);

/* ---- Partial least squares ----------------------------------------------
 *
 * PlsAnl: partial least squares regression of M responses on P predictors
 * by NIPALS components, cross-validated over the shared validation plan,
 * with jackknife standard deviations of the coefficients and, on request,
 * the number of components chosen from the cross-validation.
 *
 * The caller centres and scales the data; the engine fits the data as
 * passed (with no intercept) and uses offset and scale only at the end, to
 * give coefficients, their standard deviations, intercepts and fitted values
 * in the units of the unscaled data. Sums of squares (rss, sst, press) stay
 * in the units of the data as passed. Every K x M output has K rows, and
 * every P x K x M output holds element (j, k, m) at (m-1)*P*K + (k-1)*P +
 * (j-1), also when fewer than K components are retained. Below, N =
 * nSamples, L = nCols, P = nPredictors, M = nResponses, K = nComp, and A is
 * the number of components retained.
 *
 *   data          in      double, N x L (leading dimension N)
 *                         Predictors in columns 1..P, responses in columns
 *                         P+1..P+M, centred and scaled; further columns are
 *                         copied and ignored.
 *   sampleLabels  in      int32, N x 2
 *                         Row labels; no result depends on them.
 *   sampleOrder   in/out  int32, N
 *                         Row list. On entry every entry must be a row number
 *                         1..N (repeats allowed; the values are not used), or
 *                         the call is refused. Once the validation cycles are
 *                         planned it holds the validation order: the n'
 *                         included rows ascending by their first response (as
 *                         data holds it, ties in row order), then the rows not
 *                         included in ascending order; every row number
 *                         appears once, so the list can be passed again. A
 *                         call that stops before the plan leaves i at position
 *                         i for every included row and the other entries as
 *                         they were.
 *   include       in      int32, N
 *                         A row is fitted on, in the model and in every
 *                         validation cycle, only where its flag is exactly 1.
 *                         Every row gets a fitted value, and a row not
 *                         included is predicted (and counts in press) in every
 *                         validation cycle.
 *   nSamples      in      N, also the leading dimension of data, sampleLabels
 *                         and fitted.
 *   nCols         in      L >= P + M.
 *   reserved      in      not read.
 *   scale         in/out  double, L
 *                         The scale factor s_c of each column of data (the
 *                         unscaled value is data * s_c + offset); each must be
 *                         non-zero. Overwritten with 1.0 when scaled is 0.
 *   offset        in      double, L
 *                         The mean mu_c subtracted from each column.
 *   reserved2     in      not read.
 *   nResponses    in      M >= 1.
 *   nPredictors   in      P.
 *   keepAll       in      0: A is chosen from the cross-validation (below);
 *                         otherwise A = K.
 *   sigLimit      in      h, the limit of the prediction ratio for the choice
 *                         of A (widened to double).
 *   nComp         in      K, the number of components extracted.
 *   scaled        in      0: the data are not scaled (scale is reset to 1.0);
 *                         otherwise scale holds the factors.
 *   valKind       in      1: systematic groups over the validation order;
 *                         otherwise random subsets (the library's generator,
 *                         whose state carries over between calls; Nmrrst
 *                         resets it).
 *   valGroups     in      The number of validation groups, over the n'
 *                         included rows. Systematic: G = valGroups cycles (at
 *                         most n'; n' when valGroups is below 1, leave-one-out),
 *                         cycle g leaving out the included rows at positions
 *                         g, g + G, g + 2G, ... of the validation order
 *                         (sampleOrder on return). Random: see valFactor.
 *   valFactor     in      Random kind: with 0 < valGroups < n',
 *                         trunc(valGroups * valFactor) cycles (at least 2),
 *                         each leaving out ceil(n' / valGroups) of the included
 *                         rows; otherwise trunc(n' * valFactor) cycles (at
 *                         least 1) that each leave out one. Each squared error
 *                         is weighted by n' over the number of included rows
 *                         left out in all cycles.
 *   coef          out     double, P x K x M
 *                         coef(j, k, m): the coefficient of predictor j for
 *                         response m with k components, unscaled units.
 *   coefJackSd    out     double, P x K x M
 *                         The jackknife standard deviation of each
 *                         coefficient over the validation cycles,
 *                         sqrt(d (G - 1)/G sum over cycles of (B_g - mean)^2)
 *                         with G cycles and d the plan's PRESS weight,
 *                         unscaled units; 0 where every cycle gave the same
 *                         coefficient.
 *   pressRatio    out     double, K x M, rows 1..A
 *                         r(k, m) = sqrt(press(k, m) / D) with D = sst(m) for
 *                         k = 1 and rss(k-1, m) after; 0 where D <= 0.
 *   q2            out     double, K x M, rows 1..A
 *                         1 - press(k, m) / sst(m); 0 where sst(m) <= 0.
 *   r2            out     double, K x M, rows 1..A
 *                         1 - rss(k, m) / sst(m); 0 where sst(m) <= 0.
 *   rss           out     double, K x M
 *                         Residual sum of squares of response m after k
 *                         components (the fit on the included rows).
 *   sst           out     double, M
 *                         Sum of squares of response m about its mean over all
 *                         N rows, the rows not included counting as 0.
 *   intercept     out     double, K x M
 *                         mu_{P+m} - sum over j of mu_j coef(j, k, m).
 *   fitted        out     double, N x M
 *                         The fitted value of every row with A components,
 *                         unscaled units.
 *   press         out     double, K x M
 *                         Cross-validated prediction error sum of squares,
 *                         each squared error weighted by d.
 *   status        out     0  success;
 *                         1  (SARSTAT_PLS_STATUS_NO_COMPONENTS) no component
 *                            was extracted (K < 1): the validation cycles run
 *                            (and are reported) and sampleOrder is planned,
 *                            but sst and fitted are not written (the other
 *                            outputs have no elements);
 *                         2  (SARSTAT_PLS_STATUS_NO_CONVERGENCE) a component
 *                            did not converge within 1000 passes, in the
 *                            model (coef, coefJackSd, pressRatio, q2, r2,
 *                            intercept, fitted and press not written; rss
 *                            for the components before; sst unless it was
 *                            the first) or in a validation cycle (as for
 *                            999);
 *                         5  the work storage could not be obtained: nothing
 *                            is written (all of it is obtained first), unless
 *                            the progress adapter's own storage failed at a
 *                            cycle (then as for 999);
 *                         999 the host stopped the run at a validation cycle:
 *                            coef holds the coefficients in scaled units, rss
 *                            and sst are written, press holds the cycles
 *                            before the stop, and coefJackSd, pressRatio, q2,
 *                            r2, intercept and fitted are not written;
 *                         -1 (SARSTAT_STATUS_ARGUMENT_REFUSED) an entry of
 *                            sampleOrder lies outside 1..N: nothing is
 *                            written, scale and sampleOrder included.
 *   progress      in      Progress handle (the address of a ProgressMonitor,
 *                         or 0): each validation cycle g of G is reported
 *                         through updateminorprogress, before it runs.
 *   goOn          in/out  Continue flag, set to 1 on entry; 0 after a stop.
 *
 * Components: with one response each component takes one NIPALS pass; with
 * several it iterates until no response score moves by more than 1e-6
 * between passes, for at most 1000 passes (status 2). The response loadings
 * are scaled to unit length only when longer than 1.0e-10 (single
 * precision).
 *
 * Choice of A (keepAll = 0): component k is significant when some response
 * has r(k, m) <= h; A is the number of components before the first one that
 * is not significant, but at least 1 (K when all are).
 *
 * A NaN or infinity in data makes the figures it reaches NaN; the call still
 * ends (a NaN change of a response score does not count as a move).
 *
 * Random validation draws only rows whose include flag is 1; when there are
 * fewer of them than a training subset asks for, each cycle trains on all of
 * them.
 */
#define SARSTAT_PLS_STATUS_NO_COMPONENTS 1
#define SARSTAT_PLS_STATUS_NO_CONVERGENCE 2
SARSTAT_API void PlsAnl(const double* data, const int32_t* sampleLabels, int32_t* sampleOrder,
                        const int32_t* include, int32_t nSamples, int32_t nCols, int32_t reserved,
                        double* scale, const double* offset, const void* reserved2,
                        int32_t nResponses, int32_t nPredictors, int32_t keepAll, float sigLimit,
                        int32_t nComp, int32_t scaled, int32_t valKind, int32_t valGroups,
                        float valFactor, double* coef, double* coefJackSd, double* pressRatio,
                        double* q2, double* r2, double* rss, double* sst, double* intercept,
                        double* fitted, double* press, int32_t* status, intptr_t progress,
                        int32_t* goOn);

/* ---- Discriminant analysis ---------------------------------------------
 *
 * DisAnl: classifies samples into g classes by the nearest class mean in the
 * Mahalanobis distance of the pooled within-class covariance (equal priors),
 * on variables selected all at once or forward stepwise; validates the whole
 * procedure, selection included, over repeated training/validation splits;
 * and gives the canonical discriminant functions of the final model.
 * n = nSamples, p = nVars, g = nClasses, t = the number of training samples
 * (include = 1), m = the number of variables finally selected.
 *
 *   data           in      double, n x p (leading dimension n)
 *                          The descriptors, one row per sample.
 *   classInfo      in      int32, n x 2 (leading dimension n)
 *                          Column 1: the class of each sample, 1..g for a
 *                          training sample; a sample that is only classified
 *                          may carry 0 or less for an unknown class (it is
 *                          then left out of the validation counts). Column 2
 *                          is carried along and affects nothing.
 *   sampleOrder    in/out  int32, n
 *                          On entry every entry must be a sample number
 *                          1..n (its content is otherwise not used). On
 *                          return a permutation of 1..n: the samples that are
 *                          not training samples first, in sample order, then
 *                          the training samples by ascending class, equal
 *                          classes in sample order.
 *   include        in      int32, n
 *                          1: a training sample; any other value: the sample
 *                          is only classified (it still gets its distances
 *                          from the final model, and is classified, and
 *                          counted when its class is known, in every
 *                          validation cycle).
 *   nSamples       in      n.
 *   nVars          in      p, also the leading dimension of coef and
 *                          stepClassRate.
 *   nClasses       in      g, also the leading dimension of trainTable and
 *                          valTable.
 *   selMode        in      0: forward selection that stops when a step does
 *                          not pay: before a step that lowers the training
 *                          rate, or that changes it by less than 1e-5 unless
 *                          the class separation grows by more than 5 %, and
 *                          after a step that reaches a rate of 0.999999;
 *                          1: forward selection of selSteps variables (at
 *                          least one); 2: all variables at once when selSteps
 *                          < 1, otherwise forward until every variable is
 *                          ranked. A step adds the variable that gives, with
 *                          g = 2, the best training rate (ties within 1e-5
 *                          to the larger separation), with g != 2 the largest
 *                          separation (ties within 1e-5 to the better rate);
 *                          the separation is the sum over class pairs of the
 *                          Mahalanobis distance between their means. A
 *                          variable whose covariance with those already
 *                          selected is singular (a duplicate, say) is passed
 *                          over.
 *   selSteps       in      see selMode.
 *   valKind        in      1: systematic groups: the training samples ordered
 *                          by class, cycle c leaves out those at positions
 *                          c, c + R, c + 2R, ...; any other value: random
 *                          subsets (the process-wide generator of Nmrand).
 *   valGroups      in      the number of groups: systematic, R = min(t,
 *                          valGroups) cycles, or leave-one-out (R = t) when
 *                          valGroups < 1; random, when 0 < valGroups < t,
 *                          trunc(valGroups * valFactor) cycles (at least 2)
 *                          each leaving out trunc((t + valGroups - 1) /
 *                          valGroups) training samples, otherwise
 *                          trunc(t * valFactor) cycles (at least 1) leaving
 *                          out one each.
 *   valFactor      in      random subsets: cycles per group (see valGroups).
 *   coef           out     double, p x max(1, g - 1)
 *                          Column k, rows 1..m: discriminant function k, the
 *                          coefficients of the selected variables (in
 *                          increasing variable order) of the k-th
 *                          generalized eigenvector of the between-class
 *                          against the within-class scatter, scaled to unit
 *                          length (its sign is the solver's). (1.0) when
 *                          m = 1. Rows m+1..p are not written.
 *   eigVal         out     double, max(1, g - 1)
 *                          The eigenvalues of the discriminant functions,
 *                          descending; 1.0 when m = 1.
 *   stepRate       out     float, p
 *                          Entry s: the training classification rate after
 *                          selection step s (s = 1..nSteps).
 *   stepClassRate  out     float, p x g
 *                          (s, k): the fraction of the training samples of
 *                          class k classified correctly after step s (0/0,
 *                          not a number, for an empty class).
 *   valRate        out     The fraction of the validation assignments that
 *                          were correct, in single precision: with every
 *                          sample a training sample, w * correct / n with
 *                          w = 1 for systematic groups and n / (R * leftOut)
 *                          for random subsets; otherwise correct / counted.
 *   valClassRate   out     float, g
 *                          Per class: correct validation assignments over the
 *                          validation assignments of its samples (0/0 for a
 *                          class never left out).
 *   distance       out     float, n x g
 *                          (i, k): the distance of sample i to the mean of
 *                          class k under the final model (Mahalanobis; with
 *                          m = 1 the absolute difference). The assigned class
 *                          of a sample is the column of its smallest entry,
 *                          the lowest on a tie.
 *   selected       out     int32, p: 1 for a variable of the final
 *                          selection, 0 otherwise.
 *   valSelCount    out     int32, p: the number of validation cycles whose
 *                          own selection held the variable.
 *   stepVar        out     int32, p: entry s, the variable added at step s;
 *                          0 when all variables were taken at once. Entries
 *                          after nSteps are not written.
 *   trainTable     out     int32, g x g: (a, b) counts the training samples
 *                          of class a assigned to class b.
 *   valTable       out     int32, g x g: the same over the validation
 *                          assignments of every cycle.
 *   nSteps         out     the number of selection steps (1 for all at once).
 *   nFunc          out     the number of discriminant functions, min(g - 1,
 *                          m); 1 when m = 1.
 *   status         out     0  success;
 *                          1  a covariance block is singular (all variables
 *                             at once), the final selection is empty, or the
 *                             eigen solver did not converge;
 *                          2  p < 1, or no variable could be selected;
 *                          5  work storage not obtained: nothing is written
 *                             (goOn excepted);
 *                          999 stopped through goOn at cycle c: valTable,
 *                             valSelCount hold cycles 1..c-1;
 *                          -1 refused before anything was written (goOn
 *                             excepted): a sampleOrder entry outside 1..n, a
 *                             class above g, or a training sample's class
 *                             below 1.
 *                          On an early end, outputs already written keep
 *                          their values (the full-training results and,
 *                          from the cycles, rows of distance); the rest are
 *                          as the caller left them.
 *   progress       in      by value: the progress handle (the address of a
 *                          ProgressMonitor, or 0), reported once per
 *                          validation cycle through updateminorprogress.
 *   goOn           in/out  The continue flag: set to 1 on entry; 0 after a
 *                          progress call stops the call with status 999.
 *
 * Validation: each cycle repeats the whole selection on its own training
 * subset, which never holds a sample whose include is not 1, and classifies
 * the samples left out together with every sample that is not a training
 * sample. When a cycle's selection fails (status 1 or 2) and valGroups is
 * not 0, the analysis starts over once with valGroups taken as 0; a second
 * failure ends the call with its status. With every variable at once and
 * one training sample left out per cycle, a cycle's model differs from the
 * full one by a rank-one change, and its distances are computed from the
 * full model in closed form (the refit's figures, to rounding); a cycle
 * is refitted where that update is ill-conditioned, and every cycle where a
 * variable could lose its within-class spread or a class has fewer than
 * three training samples.
 *
 * Limits: t must exceed g (the pooled covariance divides by t - g; with
 * t <= g its entries are not finite or have the wrong sign, and the results
 * are meaningless). Not-a-number or infinite data end the call normally with
 * some status; the results involving them are then not numbers. The class
 * count and the validation plan are process-wide while the call runs:
 * engine calls must not overlap.
 */
SARSTAT_API void DisAnl(const double* data, const int32_t* classInfo, int32_t* sampleOrder,
                        const int32_t* include, int32_t nSamples, int32_t nVars, int32_t nClasses,
                        int32_t selMode, int32_t selSteps, int32_t valKind, int32_t valGroups,
                        float valFactor, double* coef, double* eigVal, float* stepRate,
                        float* stepClassRate, float* valRate, float* valClassRate, float* distance,
                        int32_t* selected, int32_t* valSelCount, int32_t* stepVar,
                        int32_t* trainTable, int32_t* valTable, int32_t* nSteps, int32_t* nFunc,
                        int32_t* status, intptr_t progress, int32_t* goOn);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* SARSTAT_ENGINES_H */
