// Class statistics and Mahalanobis classification of the discriminant
// analysis: the class means and the pooled within-class covariance matrix
// (GrpCov), the inverse of that covariance over the selected variables
// (SubInv), and the assignment of a sample to the class whose mean is nearest
// in the Mahalanobis distance under that covariance (MahCls).
//
// Method: nearest-class-mean classification with a pooled covariance, the
// rule of Fisher's linear discriminant with equal priors (R. A. Fisher, "The
// use of multiple measurements in taxonomic problems", Annals of Eugenics 7,
// 1936; P. C. Mahalanobis, "On the generalised distance in statistics",
// 1936). The covariance block of the selected variables is inverted by the
// frame's gather-guard-invert kernel (selected_inverse.hpp): Gauss-Jordan
// elimination after a zero diagonal element is set to 1.
//
// Notation shared by the discriminant routines: t rows of a data matrix X
// are analysed (leading dimension L), p variables, g classes; every p-sized
// matrix has the leading dimension P. The class array is int32 L x 2:
// column 1 holds the class number 1..g of each row, column 2 receives the
// assigned class where a routine says so. Every argument is by address.
#ifndef SARSTAT_ENGINE_DA_CLASS_STATS_HPP
#define SARSTAT_ENGINE_DA_CLASS_STATS_HPP

#include <cstdint>

#include "engine/common/gauss_jordan.hpp"
#include "engine/common/work_storage.hpp"

namespace sarstat::engine {

/// The class count g of the discriminant analysis in progress: DisAnl sets it
/// from its nClasses argument on entry, again when it starts over and at the
/// start of every validation cycle, and passes it to every routine below.
/// Module-wide and unguarded, like the validation plan: engine calls must not
/// overlap.
extern std::int32_t daClassCount;

/// The work storage of GrpCov for up to L rows, p variables and g classes:
/// the rows centred on their class means, and per class its first row and
/// whether its values so far are all equal.
struct GrpCovWork {
  GrpCovWork(std::int32_t L, std::int32_t p, std::int32_t g);
  WorkArray<double> centred;
  WorkArray<std::int32_t> first;
  WorkArray<std::uint8_t> equal;
};

/// GrpCov: class means and pooled within-class covariance over all p
/// variables.
///
///   X          in   double, L x p: rows 1..t are analysed.
///   classes    in   int32, L x 2: column 1, the class (1..g) of each row.
///   L, P       in   leading dimensions of X and of M, W.
///   t, p, g    in   rows, variables, classes.
///   classSize  in   int32, g: the number of rows of each class among 1..t.
///   M          out  double, P x g: M(j, k) = mean of variable j over class
///                   k; 0 for a class of size 0. When every value of a class
///                   is the same, the mean is that value exactly, so that a
///                   variable constant within each class has no spread at
///                   all.
///   W          out  double, P x P: W(l, j) = sum over rows i of
///                   (X(i, l) - M(l, c_i)) (X(i, j) - M(j, c_i)) / (t - g),
///                   symmetric. Nothing guards t <= g: the entries are then
///                   not finite, or of the wrong sign.
///   status     out  0.
///   work       in   made for at least t rows, p variables, g classes.
void GrpCov(const double* X, const std::int32_t* classes, const std::int32_t& L,
            const std::int32_t& P, const std::int32_t& t, const std::int32_t& p,
            const std::int32_t& g, const std::int32_t* classSize, double* M, double* W,
            std::int32_t& status, GrpCovWork& work);

/// The work storage of SubInv for up to p variables: the list of the
/// selected variables, that of the others, and the inversion's own.
struct SubInvWork {
  explicit SubInvWork(std::int32_t p);
  WorkArray<std::int32_t> idx, others;
  GaussjWork inversion;  // the shared Gauss-Jordan kernel's storage
};

/// SubInv: the inverse of the pooled covariance over the selected variables.
///
///   p       in      number of variables.
///   P       in      leading dimension of W, work and Winv.
///   flags   in      int32, p: 1 for a selected variable.
///   W       in      double, P x P: the pooled covariance (GrpCov).
///   work    out     double, P x P: with status 0, work(r, s) = the inverse's
///                   element for the r-th and s-th selected variables
///                   (counted in increasing variable order), r, s = 1..m;
///                   partly transformed with status 1.
///   Winv    in/out  double, P x P: with status 0, Winv(a, b) for every pair
///                   of selected variables a, b receives the inverse's
///                   element; no other entry is touched.
///   status  out     0; 1 the block has a zero pivot (gaussj) after each
///                   diagonal element that is exactly 0 was set to 1;
///                   5 (allocating form only) work storage not obtained.
///   sw      in      made for at least p variables.
void SubInv(const std::int32_t& p, const std::int32_t& P, const std::int32_t* flags,
            const double* W, double* work, double* Winv, std::int32_t& status, SubInvWork& sw);
void SubInv(const std::int32_t& p, const std::int32_t& P, const std::int32_t* flags,
            const double* W, double* work, double* Winv, std::int32_t& status);

/// The work storage of MahCls for up to p variables and g classes: the
/// class means over the selection, and the differences of a block of rows
/// to one of them.
struct MahClsWork {
  MahClsWork(std::int32_t p, std::int32_t g);
  WorkArray<double> centres, block;
};

/// MahCls: the class whose mean is nearest to each of rows 1..r of X in the
/// Mahalanobis distance of the selection.
///
///   X, L     in   double, L x p, and its leading dimension.
///   r        in   rows 1..r are classified.
///   idx, m   in   the selected variables, idx(1..m) in increasing order
///                 (VarLst).
///   M, P     in   double, P x g: the class means, and their leading
///                 dimension.
///   C, ldC   in   double, ldC x m: the inverse of the pooled covariance over
///                 the selection in compact form, C(a, b) = Winv(idx(a),
///                 idx(b)) (what SubInv leaves in its work matrix).
///   g        in   number of classes.
///   store    in   1: D(i, k) = sqrt(d2(i, k)) as a float, k = 1..g.
///   D        out  float, L x g: written only with store = 1.
///   nearest  out  int32, r: the class of each row.
///   work     in   made for at least m variables and g classes.
///
/// d2(i, k) = sum over b of u(b) (sum over a of C(a, b) u(a)), u(a) =
/// X(i, idx(a)) - M(idx(a), k), both sums in increasing order, in double
/// precision; the rows are taken together, but each row's arithmetic is the
/// same as alone. nearest(i) is the k with the smallest d2(i, k), scanning
/// upward and replacing only on a strictly smaller value (the lowest class
/// wins a tie, and class 1 when every d2 is not a number); 0 when g < 1. No
/// priors or class sizes enter the rule.
void MahCls(const double* X, const std::int32_t& L, const std::int32_t& r, const std::int32_t* idx,
            const std::int32_t& m, const double* M, const std::int32_t& P, const double* C,
            const std::int32_t& ldC, const std::int32_t& g, const std::int32_t& store, float* D,
            std::int32_t* nearest, MahClsWork& work);

/// The storage a classification of up to L rows needs for up to p variables
/// and g classes: the selection listed once, the inverse over the selection
/// in compact form, the class of each row, and MahCls's own.
struct ClassifyWork {
  ClassifyWork(std::int32_t L, std::int32_t p, std::int32_t g);
  WorkArray<std::int32_t> idx, others;
  WorkArray<double> inverse;
  WorkArray<std::int32_t> nearest;
  MahClsWork mahCls;
};

/// NearestOnOne: the class k whose mean M(j, k) is nearest to value on
/// variable j alone, by the squared difference, scanning k = 1..g upward
/// with strict improvement (the lowest class wins a tie); 0 when g < 1.
std::int32_t NearestOnOne(const double& value, const double* M, const std::int32_t& P,
                          const std::int32_t& j, const std::int32_t& g);

/// The quadratic form u' C u of the m-vector u with the compact m x m matrix
/// C (leading dimension ldC), summed as MahCls sums its distances.
double QuadraticForm(const double* u, const double* C, const std::int32_t& ldC,
                     const std::int32_t& m);

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_DA_CLASS_STATS_HPP
