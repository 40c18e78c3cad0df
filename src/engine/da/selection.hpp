// Variable selection of the discriminant analysis: the evaluation of one
// selection (SelEvl) and the selection itself, all variables at once or
// forward stepwise (StpSel).
//
// Method: greedy forward selection. Each step tries every variable not yet
// selected beside those that are, and keeps the one that gives the best
// training classification (nearest class mean, class_stats.hpp) or the
// largest class separation: with two classes the training rate leads and the
// separation breaks ties, with three or more the separation leads. The
// separation is the sum over all class pairs of the Mahalanobis distance
// between their means. Rates, separations and the constants they are
// compared with (thresholds.hpp) are single precision.
//
// Notation as in class_stats.hpp. Every argument is by address.
#ifndef SARSTAT_ENGINE_DA_SELECTION_HPP
#define SARSTAT_ENGINE_DA_SELECTION_HPP

#include <cstdint>

#include "engine/common/work_storage.hpp"
#include "engine/da/class_stats.hpp"

namespace sarstat::engine {

/// SelEvl's status when there is nothing to evaluate: p < 1, or no variable
/// selected.
inline constexpr std::int32_t kStatusNoSelection = 2;

/// The work storage of SelEvl for up to L rows, p variables and g classes:
/// the classification's (whose inverse it does not use: SubInv leaves its
/// own in the work matrix), a difference vector, and SubInv's.
struct SelEvlWork {
  SelEvlWork(std::int32_t L, std::int32_t p, std::int32_t g);
  ClassifyWork classify;
  WorkArray<double> diff;
  SubInvWork subInv;
};

/// SelEvl: how well one selection classifies the training rows.
///
///   X, classes  in   data (L x p, rows 1..t) and class array (L x 2).
///   L, P        in   leading dimensions.
///   t, p, g     in   rows, variables, classes.
///   flags       in   int32, p: 1 for a selected variable.
///   M, W        in   class means (P x g) and pooled covariance (P x P),
///                    from GrpCov.
///   work        out  double, P x P: SubInv's work matrix; with two or more
///                    variables it holds the compact inverse on return.
///   classSize   in   int32, g: class sizes among rows 1..t.
///   Winv        out  double, P x P: the inverse over the selected variables
///                    (SubInv); with one selected variable j only Winv(j, j)
///                    = 1 / W(j, j), +infinity when W(j, j) is 0.
///   rate        out  float: the fraction of rows 1..t whose nearest class is
///                    their own.
///   separation  out  float: the sum over class pairs k < l of the
///                    Mahalanobis distance between their means; with one
///                    variable j, of |M(j, k) - M(j, l)| / s with s =
///                    sqrt(W(j, j)) in single precision, or 1 when s is not
///                    above 0. Accumulated in single precision.
///   T           out  float, g: the fraction of each class's rows classified
///                    correctly (0/0 for a class of size 0).
///   status      out  0; 2 p < 1 or no variable selected; 1 (SubInv) the
///                    covariance block has a zero pivot; 5 (allocating form
///                    only) work storage not obtained.
///   rates       in   1: rate and T are formed; 0: only Winv and separation
///                    (rate and T are not written), for a selection whose
///                    rates nobody reads.
///   sw          in   made for at least t rows, p variables and g classes.
///
/// One variable is classified by the squared difference to each class mean;
/// two or more by MahCls. Either way the lowest class wins a tie.
void SelEvl(const double* X, const std::int32_t* classes, const std::int32_t& L,
            const std::int32_t& P, const std::int32_t& t, const std::int32_t& p,
            const std::int32_t& g, const std::int32_t* flags, const double* M, const double* W,
            double* work, const std::int32_t* classSize, double* Winv, float& rate,
            float& separation, float* T, std::int32_t& status, const std::int32_t& rates,
            SelEvlWork& sw);

/// The work storage of StpSel for up to L rows, p variables and g classes:
/// GrpCov's and SelEvl's, SubInv's work matrix and the per-class rates of a
/// candidate.
struct StpSelWork {
  StpSelWork(std::int32_t L, std::int32_t p, std::int32_t g);
  GrpCovWork grpCov;
  SelEvlWork selEvl;
  WorkArray<double> inverse;
  WorkArray<float> classRate;
};

/// StpSel: selects variables on rows 1..t, all at once or forward stepwise.
///
///   X, classes      in      data (L x p) and class array (L x 2).
///   L, P            in      leading dimensions.
///   t, p, g         in      rows, variables, classes.
///   maxSteps        in      the most steps a forward selection takes (p).
///   mode            in      0: forward, stopping when a step does not pay
///                           (below); 1: forward, stepsRequested steps (at
///                           least one); 2: all variables at once when
///                           stepsRequested < 1, otherwise forward until every
///                           variable is ranked.
///   stepsRequested  in      mode 1: number of steps; mode 2: see above.
///   classSize       in      int32, g: class sizes among rows 1..t.
///   flags           out     int32, p: 1 for the selected variables.
///   M, W            out     class means and pooled covariance (GrpCov), all
///                           p variables.
///   Winv            out     double, P x P: the inverse over the final
///                           selection (only its entries are meaningful).
///   nSteps          out     steps taken: 1 for all at once.
///   stepVar         out     int32, p: the variable added at step s, 0 for
///                           all at once; rows 1..nSteps.
///   stepRate        out     float, p: training rate after step s.
///   stepClassRate   out     float, P x g: row s, the per-class rates after
///                           step s. A row after nSteps may hold the rates of
///                           a candidate that the stop test rejected.
///   status          out     0; SelEvl's status (2 when the final selection
///                           is empty, 1 when an all-at-once selection is
///                           singular); 5 (allocating form only).
///   rates           in      1: the training rates of an all-at-once run are
///                           formed; 0: they are not (stepRate(1) and
///                           stepClassRate row 1 are not written). Forward
///                           selection always forms them.
///   sw              in      made for at least t rows, p variables, g
///                           classes.
///
/// A forward step tries every variable not yet selected. A candidate whose
/// covariance block with the selected variables is singular (a duplicated
/// descriptor, say) cannot be selected and is passed over; any other failure
/// of SelEvl ends the selection with its status. The candidate replaces the
/// best so far when, with g = 2, its rate is above the best, or within 1e-5
/// of it with a larger separation; with g != 2 the same with rate and
/// separation exchanged. The first of equal candidates wins. Mode 0 stops
/// before a step that lowers the rate, or that changes it by less than 1e-5
/// unless the separation grows beyond 1.05 times the previous one, and after
/// a step that reaches a rate of 0.999999. Every run stops when no candidate
/// is left or chosen, or after maxSteps steps.
void StpSel(const double* X, const std::int32_t* classes, const std::int32_t& L,
            const std::int32_t& P, const std::int32_t& t, const std::int32_t& p,
            const std::int32_t& g, const std::int32_t& maxSteps, const std::int32_t& mode,
            const std::int32_t& stepsRequested, const std::int32_t* classSize, std::int32_t* flags,
            double* M, double* W, double* Winv, std::int32_t& nSteps, std::int32_t* stepVar,
            float* stepRate, float* stepClassRate, std::int32_t& status, const std::int32_t& rates,
            StpSelWork& sw);
/// StpSel obtaining its own work storage (status 5 when it cannot), with the
/// rates of an all-at-once run formed.
void StpSel(const double* X, const std::int32_t* classes, const std::int32_t& L,
            const std::int32_t& P, const std::int32_t& t, const std::int32_t& p,
            const std::int32_t& g, const std::int32_t& maxSteps, const std::int32_t& mode,
            const std::int32_t& stepsRequested, const std::int32_t* classSize, std::int32_t* flags,
            double* M, double* W, double* Winv, std::int32_t& nSteps, std::int32_t* stepVar,
            float* stepRate, float* stepClassRate, std::int32_t& status);

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_DA_SELECTION_HPP
