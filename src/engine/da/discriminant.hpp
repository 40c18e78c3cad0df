// Results of a fitted class model (selection, class means, inverse pooled
// covariance, from selection.hpp): the classification table of the training
// rows (ClsTab), the within- and between-class scatter matrices (ScatMt), and
// the classification of a set of rows with the canonical discriminant
// functions (DscFun).
//
// Method: the canonical discriminant functions are the generalized
// eigenvectors of the between-class scatter B against the within-class
// scatter E over the selected variables (Fisher 1936; C. R. Rao, "The
// utilization of multiple measurements in problems of biological
// classification", JRSS B 10, 1948). They are found by two symmetric
// eigendecompositions (EISPACK rs, engine/pca/eigen_solver.hpp): E = Z L Z'
// whitens the within-class scatter (Z L^-1/2), the whitened B gives
// H = L^-1/2 Z' B Z L^-1/2 = U h U', and v = Z L^-1/2 U solves B v = h E v.
//
// Notation as in class_stats.hpp. Every argument is by address.
#ifndef SARSTAT_ENGINE_DA_DISCRIMINANT_HPP
#define SARSTAT_ENGINE_DA_DISCRIMINANT_HPP

#include <cstdint>

#include "engine/common/work_storage.hpp"
#include "engine/da/class_stats.hpp"
#include "engine/pca/eigen_solver.hpp"

namespace sarstat::engine {

/// ClsTab: the classification table of rows 1..t.
///
///   X, classes  in   data (L x p) and class array (L x 2; column 1 read).
///   L, P        in   leading dimensions.
///   t, p, g     in   rows, variables, classes.
///   flags       in   int32, p: the selection.
///   M, Winv     in   class means and the inverse over the selection.
///   table       out  int32, g x g: entry (a, b) counts the rows of class a
///                    assigned to class b.
///   cw          in   made for at least t rows, p variables and g classes.
///
/// Rows are assigned as the selection rated them: by the squared difference
/// to each class mean when one variable is selected (so that a variable
/// constant within every class, whose inverse variance is +infinity,
/// classifies as it did in the selection), by MahCls otherwise. Cannot fail.
void ClsTab(const double* X, const std::int32_t* classes, const std::int32_t& L,
            const std::int32_t& P, const std::int32_t& t, const std::int32_t& p,
            const std::int32_t& g, const std::int32_t* flags, const double* M, const double* Winv,
            std::int32_t* table, ClassifyWork& cw);

/// The work storage of ScatMt for p variables: the overall means.
struct ScatMtWork {
  explicit ScatMtWork(std::int32_t p) : mean(Extent(p)) {}
  WorkArray<double> mean;
};

/// ScatMt: within-class and between-class scatter over rows 1..r.
///
///   X        in   double, L x p: rows 1..r used.
///   r        in   number of rows.
///   L, p, P  in   leading dimension of X, variables, leading dimension of
///                 E and B.
///   flags    in   int32, p: the selection.
///   W        in   double, P x P: the pooled covariance of the same rows
///                 (GrpCov).
///   g        in   classes.
///   E        out  double, P x P: E(a, b) = W(a, b) (r - g), the within-class
///                 sums of squares and products, for all a, b = 1..p.
///   B        out  double, P x P: B(a, b) = T(a, b) - E(a, b), T the total
///                 sums of squares and products about the overall means
///                 over the selected variables (0 elsewhere); meaningful only
///                 in selected rows and columns.
///   status   out  0; 5 (allocating form only) work storage not obtained.
void ScatMt(const double* X, const std::int32_t& r, const std::int32_t& L, const std::int32_t& p,
            const std::int32_t& P, const std::int32_t* flags, const double* W,
            const std::int32_t& g, double* E, double* B, std::int32_t& status, ScatMtWork& sw);
void ScatMt(const double* X, const std::int32_t& r, const std::int32_t& L, const std::int32_t& p,
            const std::int32_t& P, const std::int32_t* flags, const double* W,
            const std::int32_t& g, double* E, double* B, std::int32_t& status);

/// The work storage of DscFun for up to L rows, p variables and g classes: the
/// classification's, the eigenvalues and vectors of the two decompositions,
/// a vector of products, and the eigen solver's own (RsWork, the engines'
/// path).
struct DscFunWork {
  DscFunWork(std::int32_t L, std::int32_t p, std::int32_t g);
  ClassifyWork classify;
  WorkArray<double> lambda, h, product, vectors;
  RsWork eigen;
};

/// DscFun's status when the selection is empty or an eigendecomposition
/// failed.
inline constexpr std::int32_t kStatusNoFunctions = 1;

/// DscFun: classifies rows 1..r and, on request, forms the discriminant
/// functions.
///
///   X, classes  in/out  data (L x p, rows 1..r) and class array (L x 2):
///                       column 2 of rows 1..r receives the assigned class;
///                       other rows are not touched.
///   L, P        in      leading dimensions (of X, classes and D; of the
///                       p-sized matrices).
///   r, p, g     in      rows, variables, classes.
///   functions   in      1: form the discriminant functions as well.
///   flags       in      int32, p: the selection (m variables).
///   M, Winv     in      class means and the inverse over the selection.
///   E, B        in      within- and between-class scatter (ScatMt); read
///                       only with functions.
///   work1       -       double, P x P: work.
///   work2       -       double, P x P: work.
///   D           out     float, L x g: D(i, k), i = 1..r, the Mahalanobis
///                       distance of row i to the mean of class k (with one
///                       selected variable the absolute difference, not
///                       scaled by the spread). Columns beyond g are not
///                       touched.
///   nFunc       out     with functions: min(g - 1, m); 1 when m = 1.
///   eigVal      out     double, nFunc: with functions, the eigenvalues h of
///                       the whitened between-class scatter, descending (the
///                       generalized eigenvalues of B against E over the
///                       selection when E is positive definite); 1.0 when
///                       m = 1.
///   coef        out     double, P x nFunc: with functions, rows 1..m of
///                       column k hold discriminant function k as
///                       coefficients of the selected variables in
///                       increasing variable order, scaled to unit length
///                       (the solver's sign); rows m+1..P are not touched.
///                       (1.0) when m = 1.
///   status      out     0; 1 empty selection (nothing written), or the eigen
///                       solver did not converge (D and column 2 written);
///                       5 (allocating form only) work storage not obtained,
///                       nothing written.
///   dw          in      made for at least r rows, p variables and g classes.
///
/// Columns of the whitening with an eigenvalue of E that is not above 0 are
/// left unscaled.
void DscFun(const double* X, std::int32_t* classes, const std::int32_t& L, const std::int32_t& P,
            const std::int32_t& r, const std::int32_t& p, const std::int32_t& g,
            const std::int32_t& functions, const std::int32_t* flags, const double* M,
            const double* Winv, const double* E, const double* B, double* work1, double* work2,
            float* D, std::int32_t& nFunc, double* eigVal, double* coef, std::int32_t& status,
            DscFunWork& dw);
void DscFun(const double* X, std::int32_t* classes, const std::int32_t& L, const std::int32_t& P,
            const std::int32_t& r, const std::int32_t& p, const std::int32_t& g,
            const std::int32_t& functions, const std::int32_t* flags, const double* M,
            const double* Winv, const double* E, const double* B, double* work1, double* work2,
            float* D, std::int32_t& nFunc, double* eigVal, double* coef, std::int32_t& status);

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_DA_DISCRIMINANT_HPP
