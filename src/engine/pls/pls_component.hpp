// One partial least squares component by the NIPALS iteration, and the
// deflation that removes it from the working table.
//
// The working table Wk (N x L, leading dimension N) holds the predictors X in
// columns 1..P and the responses Y in columns P+1..P+M; further columns are
// not read. Rows that take no part in the fit are all zero there, and a zero
// row changes none of the sums below.
#ifndef SARSTAT_ENGINE_PLS_PLS_COMPONENT_HPP
#define SARSTAT_ENGINE_PLS_PLS_COMPONENT_HPP

#include <cstdint>

#include "engine/common/work_storage.hpp"
#include "sarstat/engines.h"

namespace sarstat::engine {

/// A component did not converge within kPlsPassLimit passes (thresholds.hpp).
inline constexpr std::int32_t kPlsStatusNoConvergence = SARSTAT_PLS_STATUS_NO_CONVERGENCE;

/// The work storage of PlsCmp for tables of up to n rows and p predictors:
/// the response scores of the current and of the previous pass, and the
/// cross-products X'Y(:, 1) of the first pass when PlsDeflate has already
/// formed them (start, valid while startReady is set). PlsCmpDeflate with
/// one response also carries the sums X w of the next component's first
/// pass, w = start / Y(:, 1)'Y(:, 1) before its normalisation (scores,
/// valid while scoresReady is set).
struct PlsCmpWork {
  PlsCmpWork(std::int32_t n, std::int32_t p)
      : u(Extent(n)), uOld(Extent(n)), start(Extent(p)), scores(Extent(n)) {}
  WorkArray<double> u, uOld;
  WorkArray<double> start;
  bool startReady = false;
  WorkArray<double> scores;
  bool scoresReady = false;
};

/// PlsCmp: extracts one component from the (already deflated) table Wk.
///
///   Wk      in   double, N x L: X in columns 1..P, Y in columns P+1..P+M;
///                not changed.
///   N       in   rows of Wk, also its leading dimension.
///   L       in   columns of Wk; not needed beyond P + M.
///   P, M    in   predictors and responses.
///   t       out  double, N: the scores, t = X w for the returned w.
///   w       out  double, P: the weights, of unit length before the
///                rescaling below.
///   p       out  double, P: the predictor loadings, of unit length.
///   q       out  double, M: the response loadings, of unit length when
///                their length before normalisation exceeded 1.0e-10
///                (single precision, widened), otherwise left as they are.
///   b       out  the inner coefficient, regressing the response scores u on
///                t; 0 when N < 1.
///   status  out  0 success; kPlsStatusNoConvergence (2) after kPlsPassLimit
///                passes without convergence (t, w, q hold the last pass, p
///                and b are not written); 5 when u and uOld were not obtained
///                (nothing else written).
///
/// The iteration starts from u = Y(:, 1). Each pass forms w = X'u / u'u
/// (normalised), t = X w / w'w, q = Y't / t't (normalised), u = Y q / q'q,
/// where a divisor that is exactly 0 is taken as 1. With one response the
/// first pass is final; with several, the iteration has converged when no
/// element of u moved by more than kPlsScoreTolerance since the previous pass
/// (a NaN difference does not count as a move). The pass limit is tested
/// before convergence, so pass kPlsPassLimit always ends in status 2. Then
/// p = X't / t't, and p is scaled to unit length with w and t scaled by the
/// same factor g the other way (t = X w still holds), and b = t'u / t't.
/// The prediction of the responses from this component is b t q'.
void PlsCmp(const double* Wk, const std::int32_t& N, const std::int32_t& L, const std::int32_t& P,
            const std::int32_t& M, double* t, double* w, double* p, double* q, double& b,
            std::int32_t& status);

/// PlsCmp on the caller's work storage (made for at least N rows and P
/// predictors); it obtains nothing, so its status is 0 or 2. When
/// work.startReady is set, the first pass takes X'Y(:, 1) from work.start
/// instead of forming it (the same figures), and clears the flag.
void PlsCmp(const double* Wk, const std::int32_t& N, const std::int32_t& L, const std::int32_t& P,
            const std::int32_t& M, double* t, double* w, double* p, double* q, double& b,
            std::int32_t& status, PlsCmpWork& work);

/// PlsDeflate: removes a component from the table.
///
///   Wk          in/out  double, N x L: X(i, j) -= t(i) p(j) for j = 1..P and
///                       Y(i, c) -= t(i) q(c) b for c = 1..M.
///   N, P, M     in      as for PlsCmp.
///   t, p, q, b  in      the component, as PlsCmp returned it.
///   next        out     null, or the work storage of the PlsCmp call that
///                       extracts the next component from Wk: it receives
///                       the cross-products X'Y(:, 1) of the deflated table,
///                       formed while each column is at hand, and startReady.
void PlsDeflate(double* Wk, const std::int32_t& N, const std::int32_t& P, const std::int32_t& M,
                const double* t, const double* p, const double* q, const double& b,
                PlsCmpWork* next);

/// PlsCmpDeflate: PlsCmp on the caller's work storage followed, when more
/// components follow, by PlsDeflate of the table, for a caller that removes
/// each component from the table before extracting the next.
///
///   Wk           in/out  double, N x L, as for PlsCmp; when `more` is set,
///                        deflated as PlsDeflate does; otherwise not changed.
///   N ... status         as for PlsCmp.
///   work         work    made for at least N rows and P predictors; on
///                        return prepared for the next component when `more`
///                        is set (and then only valid for the deflated Wk).
///   more         in      whether another component is extracted from Wk.
///
/// With several responses this is PlsCmp followed by PlsDeflate. With one
/// response the iteration has a single pass, and all that follows it is done
/// in one sweep over the predictor columns, each column handled while it is
/// in cache: its loading p(j) = X(:, j)'t / t't, its deflation, the
/// cross-product of the deflated column with the deflated response (the next
/// component's weight) and that column's share of the next component's
/// scores X w. The next component then starts from those sums without
/// reading the table. The figures are those of PlsCmp and PlsDeflate up to
/// rounding: the deflation subtracts t(i) p(j) with t and p as they are
/// before p is scaled to unit length (the same product), the response is
/// deflated before that scaling, b t q = t q (t'u / t't) with the unscaled t,
/// and the scores are X w with w divided by its length afterwards.
void PlsCmpDeflate(double* Wk, const std::int32_t& N, const std::int32_t& L, const std::int32_t& P,
                   const std::int32_t& M, double* t, double* w, double* p, double* q, double& b,
                   std::int32_t& status, PlsCmpWork& work, const bool& more);

namespace test_hooks {
/// The pass at which PlsCmp gives up; 0 (the default) means kPlsPassLimit.
/// Only tests change it, to reach the limit on small tables.
extern std::int32_t plsPassLimit;
}  // namespace test_hooks

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_PLS_PLS_COMPONENT_HPP
