// Leave-one-out cycles of an all-at-once discriminant analysis in closed
// form, instead of a refit per cycle.
//
// Method: Lachenbruch's holdout with the Sherman-Morrison formula
// (P. A. Lachenbruch and M. R. Mickey, "Estimation of error rates in
// discriminant analysis", Technometrics 10, 1968; J. Sherman and W. J.
// Morrison, Annals of Mathematical Statistics 21, 1950). Leaving training
// sample x of class a (n_a members) out changes the within-class scatter
// S = (t - g) W by a rank-one term, S_c = S - c u u' with u = x - M(., a) and
// c = n_a / (n_a - 1), and moves the mean of class a to M(., a) - u / (n_a -
// 1); the other means stay. With B = W^-1 of the full training set,
//   S_c^-1 = S^-1 + c S^-1 u u' S^-1 / (1 - c h),  h = u' S^-1 u,
// so the squared distance of a row z to class k under the cycle's model,
// y = z - M_c(., k), is
//   d2 = (t - 1 - g) / (t - g) [y'By + c (u'By)^2 / ((t - g) - c u'Bu)],
// the refit's figure up to rounding. By = B(z - m) - B(M(., k) - m) (+ By
// shifted by the moved mean for k = a), m the training samples' mean: the
// products of B with every sample and every class mean, centred on m, are
// formed once (DaHoldoutPrepare), and a cycle costs a few dot products.
//
// When the closed form would not be the refit's figure, the cycles are
// refitted: DaHoldoutApplies says whether it may be used at all (it may not
// when a variable could lose its spread within every class, which the refit
// meets with an exact zero that SubInv sets to 1), and DaHoldoutCycle
// declines a cycle whose update is ill-conditioned (1 - c h below
// kHoldoutConditioning: the refit's covariance is close to singular, or
// singular, which the refit reports).
//
// Notation as in class_stats.hpp. Every argument is by address.
#ifndef SARSTAT_ENGINE_DA_LEAVE_ONE_OUT_HPP
#define SARSTAT_ENGINE_DA_LEAVE_ONE_OUT_HPP

#include <cstdint>

#include "engine/common/work_storage.hpp"

namespace sarstat::engine {

/// A cycle is refitted when 1 - c h, the ratio of the determinants of the
/// cycle's scatter and the full one, is below this.
inline constexpr double kHoldoutConditioning = 1.0e-3;

/// The work storage of the closed form for n samples, p variables and g
/// classes: the products of B with the centred samples and class means,
/// the samples that are only classified (what the cycles share once
/// prepared), and vectors.
struct DaHoldoutWork {
  DaHoldoutWork(std::int32_t n, std::int32_t p, std::int32_t g);
  WorkArray<double> centre, sampleProducts, meanProducts;
  WorkArray<std::int32_t> others;
  std::int32_t nOthers = 0;
  WorkArray<double> y;
  WorkArray<double> first, second;
  WorkArray<std::int32_t> firstCount, secondCount;
};

/// The vectors of one closed-form cycle for p variables, one set per thread
/// that runs cycles.
struct DaHoldoutScratch {
  explicit DaHoldoutScratch(std::int32_t p);
  WorkArray<double> u, w, y, r;
};

/// DaHoldoutApplies: whether the leave-one-out cycles of an all-at-once
/// analysis of rows 1..t may be taken in closed form.
///
///   X, classes  in  the training rows (L x p) and their class array.
///   L, t, p, g  in  leading dimension, rows, variables, classes.
///   classSize   in  int32, g: the class sizes among rows 1..t.
///   hw          -   work, made for p variables and g classes (and any n).
///
/// True when p >= 2, every class has at least three rows, and no variable
/// can lose its within-class spread by leaving one row out: every variable
/// varies within at least two classes, or within one class by more than a
/// single row's value.
bool DaHoldoutApplies(const double* X, const std::int32_t* classes, const std::int32_t& L,
                      const std::int32_t& t, const std::int32_t& p, const std::int32_t& g,
                      const std::int32_t* classSize, DaHoldoutWork& hw);

/// DaHoldoutPrepare: what the cycles of one analysis share: B (z - m) for
/// every sample z and B (M(., k) - m) for every class, m the mean of the
/// training samples, and the list of the samples that are not training
/// samples.
///
///   data     in   double, n x p: the caller's table.
///   include  in   int32, n: 1 for a training sample.
///   n, p, g  in   samples, variables, classes.
///   M, Winv  in   class means (p x g) and B, the inverse of the pooled
///                 covariance (p x p), of the full training set.
///   hw       out  made for n samples, p variables and g classes.
void DaHoldoutPrepare(const double* data, const std::int32_t* include, const std::int32_t& n,
                      const std::int32_t& p, const std::int32_t& g, const double* M,
                      const double* Winv, DaHoldoutWork& hw);

/// DaHoldoutCycle: the leave-one-out cycle that leaves out training sample
/// `left`, in closed form.
///
///   data, classInfo  in   the caller's table (n x p) and class array.
///   n, p, g, t       in   samples, variables, classes, training samples.
///   left             in   the sample left out (a training sample).
///   M                in   class means (p x g) of the full training set.
///   classSize        in   int32, g: the class sizes of the training set.
///   classes          out  int32, n x 2: rows 1..nOut hold, in ascending
///                         sample number, the class (column 1) and the
///                         assigned class (column 2) of every sample the
///                         cycle classifies: `left` and every sample that is
///                         not a training sample; the rest is zeroed.
///   nOut             out  their number.
///   D                out  float, n x g: rows 1..nOut, their distances to
///                         the cycle's class means.
///   hw               in   prepared by DaHoldoutPrepare with the same M;
///                         only read, so cycles may run at once.
///   scratch          -    made for p variables.
///
/// Returns false, writing nothing, when the update is ill-conditioned: the
/// caller then refits the cycle.
bool DaHoldoutCycle(const double* data, const std::int32_t* classInfo, const std::int32_t& n,
                    const std::int32_t& p, const std::int32_t& g, const std::int32_t& t,
                    const std::int32_t& left, const double* M, const std::int32_t* classSize,
                    std::int32_t* classes, std::int32_t& nOut, float* D, const DaHoldoutWork& hw,
                    DaHoldoutScratch& scratch);

namespace test_hooks {
/// Whether DisAnl takes eligible leave-one-out cycles in closed form (the
/// default); tests turn it off to compare with the refits.
extern bool daHoldoutInClosedForm;
}  // namespace test_hooks

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_DA_LEAVE_ONE_OUT_HPP
