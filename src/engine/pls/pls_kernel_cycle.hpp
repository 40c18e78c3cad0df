// The validation cycle of a one-response partial least squares model in the
// row space: the K components, the test predictions and the coefficients
// from the cross-products of the rows, without forming the training table.
//
// A cycle's model depends on its training rows X (m x P) and response y only
// through the m x m cross-products X X' when m < P, and the rows' products
// with the whole table, G = D D' (N x N for the N rows of the data D), are
// formed once per call. A cycle then costs K products of an N x m block of G
// with a vector, and one P x K product for its coefficients, instead of K
// sweeps over an m x P training copy.
//
// The figures are those of the table's fit up to rounding, with fewer
// digits in the late components: G squares the spread of the scores, so a
// component whose scores are small beside the first keeps about
// |X|^2 / |X_a|^2 times the rounding error of the products, against
// |X| / |X_a| for the sweeps over the deflated table. Most of it shows in
// the jackknife deviations, which come from differences of nearly equal
// coefficients.
#ifndef SARSTAT_ENGINE_PLS_PLS_KERNEL_CYCLE_HPP
#define SARSTAT_ENGINE_PLS_PLS_KERNEL_CYCLE_HPP

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/common/work_storage.hpp"

namespace sarstat::engine {

/// rows x cols elements where the row-space route is used, else one: the
/// route changes the sizes of the blocks a call obtains, not their number.
inline std::size_t RouteExtent(bool used, std::int64_t rows, std::int64_t cols) {
  return used ? Extent(rows, cols) : 1;
}

/// Whether PlsCvl's cycles of N rows (nIncluded of them included), P
/// predictors, M responses and K components, with the plan's kind, cycles
/// and rows left out per cycle, are worth running in the row space: one
/// response, at least one component, fewer training rows than predictors,
/// no more rows than predictors (G, N x N, is then no larger than the
/// predictors of the working copy), and a smaller operation count, the
/// products of G included, than the sweeps over the training copies (2, the
/// test hook below, skips that comparison only). A guess made before the data are seen;
/// PlsCvl also requires finite data and G.
bool PlsKernelRoute(std::int32_t N, std::int32_t nIncluded, std::int32_t P, std::int32_t M,
                    std::int32_t K, std::int32_t kind, std::int32_t cycles, std::int32_t leaveOut);

/// The storage of one worker's row-space cycles for N rows and K components
/// (empty when `used` is false): the training rows, the response of each
/// component (U), the products G U (V), the scores (T) with their sums of
/// squares, the inner coefficients, the triangle P'W and the row-space
/// coefficients (alpha, N x K). Unused, each array still holds one element,
/// so that a call obtains the same number of blocks on either route.
struct PlsKernelScratch {
  PlsKernelScratch(bool used, std::int32_t n, std::int32_t k)
      : rows(RouteExtent(used, n, 1)),
        U(RouteExtent(used, n, k)),
        V(RouteExtent(used, n, k)),
        T(RouteExtent(used, n, k)),
        alpha(RouteExtent(used, n, k)),
        tt(RouteExtent(used, k, 1)),
        c(RouteExtent(used, k, 1)),
        pw(RouteExtent(used, k, k)),
        z(RouteExtent(used, k, 1)) {}
  WorkArray<std::int32_t> rows;
  WorkArray<double> U, V, T, alpha, tt, c, pw, z;
};

/// PlsKernelCycle: one validation cycle of a one-response model in the row
/// space.
///
///   data     in    double, N x L: the data; its columns 1..P and P + 1.
///   gram     in    double, N x N: gram(r, s) = data(r, 1..P) data(s, 1..P)'.
///   N, P, K  in    rows, predictors, components.
///   flag     in    int32, N: 0 for a training row, 1 for a row the cycle
///                  predicts (as the training subset leaves it).
///   coef     out   double, P x K: the coefficients for 1..K components.
///   pred     out   double, K x N: pred(k, i) the prediction of the i-th
///                  predicted row (in ascending row order) by k components.
///   nTest    out   the number of predicted rows.
///   work     work  made for N and K.
///   returns  false when a guard of the component extraction comes near its
///            threshold (or m is 0 or not below P): the cycle is then to be
///            fitted on its training table; coef and pred are not complete.
///
/// The table's fit removes each component t from the training rows, X <-
/// (I - t t'/t't) X and y <- (I - t t'/t't) y; with u the response so
/// deflated, its weights are X'u (X undeflated, as u is orthogonal to the
/// earlier scores), its scores t = (I - projections) G_TT u, its loadings
/// X't / t't, so that P'W = diag(1/t't) T' G_TT U (upper triangular, unit
/// diagonal) and the coefficients of k components are X' alpha_k with
/// alpha_k = U_k (P_k'W_k)^-1 c_k, c_l = t_l'u_l / t_l't_l. A test row x is
/// predicted as G(x, T) alpha_k. The scaling of the weights, and the
/// normalisation of the loadings q with its 1.0e-10 floor, change the
/// product b q of each component by nothing but rounding. The cycle is given
/// up (false) where the table's fit would meet one of its guards, or where
/// the row space loses the accuracy of the table: a response within 1e-6 of
/// explained (|u|^2 <= 1e-12 |y|^2), a weight length |X'u|^2 = u'G u of at
/// most 1e-9 |u|^2 trace(G_TT) (the rank of the training rows reached), an
/// unnormalised loading q = (u'G u)^1.5 / t't of at most 1e4 times its floor,
/// or a figure that is not finite.
bool PlsKernelCycle(const double* data, const double* gram, const std::int32_t& N,
                    const std::int32_t& P, const std::int32_t& K, const std::int32_t* flag,
                    double* coef, double* pred, std::int32_t& nTest, PlsKernelScratch& work);

/// PlsGram: gram = D D' for the N x P data D (leading dimension N), and
/// whether every element is finite. pack: ProductPackSize(N) doubles.
bool PlsGram(const double* data, const std::int32_t& N, const std::int32_t& P, double* gram,
             double* pack);

namespace test_hooks {
/// 0 (the default): PlsCvl picks the row space where PlsKernelRoute says
/// so; 1: never; 2: wherever it can (one response, m < P).
extern std::int32_t plsKernelRoute;
/// Cycles run in the row space, and cycles handed back to the table's fit,
/// since the program started (tests read their changes).
extern std::atomic<std::int64_t> plsKernelCycles, plsKernelHandedBack;
}  // namespace test_hooks

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_PLS_PLS_KERNEL_CYCLE_HPP
