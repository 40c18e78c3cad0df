// The least-squares fit of one regression model and the tests that name the
// next descriptor to enter and to remove: RegFit, EntCnd, RemCnd, and PrdRes
// for the fitted values of a finished model.
//
// Method: the model's coefficients come from the corrected sums of squares
// and cross-products of the rows in use (the normal equations in centred
// form): b = S W(in, y) with S the inverse of the model's block of W, and
// b0 = mean(y) - sum of b(i) mean(x_i). The inverse is formed by
// Gauss-Jordan elimination with full pivoting (gaussj, after Numerical
// Recipes) on the gathered block, a zero diagonal element taken as 1
// (InvertSelection, selected_inverse.hpp). The entry test ranks the
// candidates by their squared partial correlation with y given the model,
// the removal test the model's descriptors by their t^2.
//
// The entry test forms a candidate's residual sums from W and S, not from
// the rows: with g = W(in, v) and z = S g (the coefficients of v regressed
// on the model), the candidate's residual sum of squares is
// sUU = W(v, v) - g'z and its cross-product with y's residuals is
// sEU = W(v, y) - W(in, y)'z, exactly the sums over the rows of the residual
// columns, which the normal equations make equal. That costs k^2 per
// candidate instead of nRows * k, which would make the candidate tests of a
// selection cost more than the cross-product matrix they start from. All
// variables are taken together, so that the loops run down contiguous
// columns of W, and the candidates' sums are read from the result.
//
// Every routine here exists in two forms: one that obtains its work storage
// itself (status 5 when it cannot), and one that runs on storage its caller
// obtained first (RegFitWork, EntCndWork), which the regression engine uses
// so that nothing is allocated once it has started.
//
// Arrays (every argument by address, as everywhere inside the engine layer):
//   X      double, leading dimension n; rows 1..nRows in use; columns 1..m
//          are descriptors and column yCol = m + 1 = p is y;
//   W      double p x p (leading dimension p): the corrected sums of squares
//          and cross-products of the rows in use; means their column means
//          (both from SSPMat);
//   corr   double p x p: the correlation matrix derived from W
//          (correlation.hpp), symmetric; the entry test reads the columns of
//          the model's descriptors;
//   S      double, leading dimension p: on return its leading k x k block
//          holds the inverse of the model's block of W;
//   b      double, model order (k entries); t double by descriptor.
#ifndef SARSTAT_ENGINE_MLR_REGRESSION_FIT_HPP
#define SARSTAT_ENGINE_MLR_REGRESSION_FIT_HPP

#include <cstdint>

#include "engine/common/gauss_jordan.hpp"
#include "engine/common/work_storage.hpp"
#include "engine/mlr/correlation.hpp"

namespace sarstat::engine {

/// The work storage of EntCnd for tables of up to p columns: every
/// variable's coefficients on the model's descriptors (Z, p x p), its two
/// residual sums, its criterion and whether the collinearity limit
/// excludes it; y's
/// cross-products with the model, a row of the inverse, and the columns the
/// kernels run along.
struct EntCndWork {
  explicit EntCndWork(std::int32_t p);
  WorkArray<double> Z, uu, eu, crit, h, coef;
  WorkArray<std::int32_t> skip;
  WorkArray<const double*> g;
  WorkArray<double*> z;
};

/// The work storage of RegFit for up to n rows and p columns: its fitted
/// values and residuals, and the storage of the inversion and of EntCnd.
/// When `correlations` is set, RegFit first fills the columns of the
/// correlation matrix that its entry test reads (those of the model's
/// descriptors) there, and its corr argument must be that matrix.
struct RegFitWork {
  RegFitWork(std::int32_t n, std::int32_t p);
  WorkArray<double> fitted, residual;  ///< n each
  GaussjWork inversion;                ///< order up to p
  EntCndWork entry;
  CorrelationColumns* correlations = nullptr;
};

/// RegCoef: the coefficients of y on the flagged descriptors alone, the
/// first part of RegFit (a refit whose candidates nobody reads needs no
/// more).
///
///   p, yCol        in   columns, and the column of y.
///   flags          in   int32, yCol-1: 1 = in the model.
///   W, means       in   cross-products and means of the rows in use.
///   S              out  the inverse of the model's block of W (as RegFit).
///   b, b0          out  coefficients (model order) and intercept; not
///                       written with a nonzero status.
///   status         out  0; 1 the model's block is singular.
///   k, inList, kOut, outList
///                  out  the model's lists and their lengths (VarLst).
///   work           -    the inversion's storage, for an order up to p.
void RegCoef(const std::int32_t& p, const std::int32_t& yCol, const std::int32_t* flags,
             const double* W, const double* means, double* S, double* b, double& b0,
             std::int32_t& status, std::int32_t& k, std::int32_t* inList, std::int32_t& kOut,
             std::int32_t* outList, GaussjWork& work);

/// RegFit: least-squares fit of y on the flagged descriptors, with the
/// candidates to enter and to remove next.
///
///   X, n, p   in   the table (leading dimension n, p columns).
///   nRows     in   rows in use (1..nRows).
///   yCol      in   the column of y (p); descriptors are 1..yCol-1.
///   flags     in   int32, yCol-1: 1 = in the model.
///   W, means  in   cross-products and means of the rows in use.
///   S         out  the inverse of the model's block of W (leading k x k,
///                  leading dimension p), a zero diagonal element taken as 1.
///   corr      in   correlation matrix (leading dimension p).
///   maxCorr   in   collinearity limit of the entry test (EntCnd).
///   b, b0     out  coefficients (model order) and intercept.
///   enter     out  the descriptor to enter next, 0 when none qualifies.
///   remove    out  the model's descriptor of smallest t^2, 0 when the model
///                  is empty.
///   t         out  double by descriptor: t(inList(i)) for the model.
///   F, s      out  single precision: the model's overall F and standard
///                  error of estimate; with k = 0, F = ((SYY - SSE) / D) df
///                  with D = SSE, or 1 when SSE = 0.
///   status    out  0; 1 the model's block is singular (gaussj met a zero
///                  pivot); 5 work storage not obtained (first form only).
///                  With a nonzero status b, b0, t, enter, remove, F and s
///                  are not written.
///   inList, outList  out  int32, p: the model's lists (VarLst).
///
/// A zero df (nRows = k + 1) or a zero SSE is not guarded: F, s and t come
/// out infinite or not a number, except that F's k = 0 form takes D = 1.
void RegFit(const double* X, const std::int32_t& n, const std::int32_t& p,
            const std::int32_t& nRows, const std::int32_t& yCol, const std::int32_t* flags,
            const double* W, const double* means, double* S, const double* corr,
            const float& maxCorr, double* b, double& b0, std::int32_t& enter, std::int32_t& remove,
            double* t, float& F, float& s, std::int32_t& status, std::int32_t* inList,
            std::int32_t* outList);
void RegFit(const double* X, const std::int32_t& n, const std::int32_t& p,
            const std::int32_t& nRows, const std::int32_t& yCol, const std::int32_t* flags,
            const double* W, const double* means, double* S, const double* corr,
            const float& maxCorr, double* b, double& b0, std::int32_t& enter, std::int32_t& remove,
            double* t, float& F, float& s, std::int32_t& status, std::int32_t* inList,
            std::int32_t* outList, RegFitWork& work);

/// EntCnd: the descriptor to enter next.
///
///   X, n, nRows     -   the table and the rows in use: not read (the sums
///                       come from W and S).
///   p               in  columns; y is column p.
///   kOut, outList   in  the candidates, in the order they are tried.
///   e               -   the model's residuals: not read.
///   k, inList       in  the model.
///   W, S, corr      in  as for RegFit (S the model's inverse).
///   maxCorr         in  a candidate whose |corr| with a model descriptor
///                       exceeds maxCorr + 1e-5 (added in single precision)
///                       is skipped.
///   means           -   column means: not read.
///   SSE             in  the model's residual sum of squares.
///   meanE           -   the mean residual: not read (it is 0 with an
///                       intercept in the model).
///   enter           out the candidate of largest squared partial
///                       correlation crit = sEU^2 / (sUU SSE) with y given
///                       the model (sUU: the sum of squares of the candidate's
///                       residual on the model, sEU: its cross-product with
///                       the model's residuals); a later candidate with an
///                       equal value wins; 0 when none qualifies.
///   status          out 0; 5 work storage not obtained (first form only).
///
/// A criterion that is not a number (0/0) never qualifies. Nor does a
/// candidate that the model already explains: when sUU is at most
/// kCandidateRoundingLevel times the candidate's own corrected sum of
/// squares W(v, v) (thresholds.hpp), its residual is rounding of the model's
/// descriptors, not a direction of its own, and its criterion is taken as
/// the 0/0 it is mathematically. A constant candidate (W(v, v) = 0) is such
/// a case.
void EntCnd(const double* X, const std::int32_t& n, const std::int32_t& p,
            const std::int32_t& nRows, const std::int32_t& kOut, const std::int32_t* outList,
            const double* e, const std::int32_t& k, const std::int32_t* inList, const double* W,
            const double* S, const double* corr, const float& maxCorr, const double* means,
            const double& SSE, const double& meanE, std::int32_t& enter, std::int32_t& status);
void EntCnd(const double* X, const std::int32_t& n, const std::int32_t& p,
            const std::int32_t& nRows, const std::int32_t& kOut, const std::int32_t* outList,
            const double* e, const std::int32_t& k, const std::int32_t* inList, const double* W,
            const double* S, const double* corr, const float& maxCorr, const double* means,
            const double& SSE, const double& meanE, std::int32_t& enter, std::int32_t& status,
            EntCndWork& work);

/// RemCnd: t values of the model's descriptors and the one to remove next.
///
///   SSE        in   residual sum of squares.
///   k, inList  in   the model.
///   nRows      in   rows in use; s^2 = SSE / (nRows - k - 1).
///   b          in   coefficients, model order.
///   ldS, S     in   the model's inverse (leading k x k).
///   t          out  t(inList(i)) = b(i) / sqrt(|S(i, i) s^2|).
///   remove     out  the descriptor of smallest t^2 (a later one wins a tie;
///                   the first when the t values are not numbers); 0 when
///                   k < 1.
void RemCnd(const double& SSE, const std::int32_t& k, const std::int32_t* inList,
            const std::int32_t& nRows, const double* b, const std::int32_t& ldS, const double* S,
            double* t, std::int32_t& remove);

/// PrdRes: fitted values and residuals of a model over rows 1..n.
///
///   X, n       in   the table; n is both the rows used and the leading
///                   dimension.
///   yCol       in   the column of y.
///   k, inList  in   the model.
///   b0, b      in   intercept and coefficients (model order).
///   fitted     out  double, n: b0 + sum of b(i) X(r, inList(i)).
///   residual   out  double, n: X(r, yCol) - fitted(r).
///   SSE        out  the sum of the squared residuals (0 when n < 1).
void PrdRes(const double* X, const std::int32_t& n, const std::int32_t& yCol, const std::int32_t& k,
            const std::int32_t* inList, const double& b0, const double* b, double* fitted,
            double* residual, double& SSE);

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_MLR_REGRESSION_FIT_HPP
