// The prediction chain of a partial least squares model: a predictor vector
// run through the extracted components, and the regression coefficients that
// the chain amounts to.
//
// A model of K components is its chain: Wmat (P x K, column l the weights
// w_l), Pmat (P x K, column l the loadings p_l), bvec (K, the inner
// coefficients b_l) and Qmat (K x M, row l the response loadings q_l). The
// prediction of response m from components 1..k is
//   sum over l = 1..k of b_l q_l(m) s_l,
// with s_l the score of x on component l after x has been deflated by the
// components before it: s_1 = x'w_1, and x -= s_l p_l after each.
#ifndef SARSTAT_ENGINE_PLS_PLS_PREDICTION_HPP
#define SARSTAT_ENGINE_PLS_PLS_PREDICTION_HPP

#include <cstdint>

#include "engine/common/work_storage.hpp"

namespace sarstat::engine {

/// The storage of a chain of up to K components over P predictors and M
/// responses.
struct PlsChain {
  PlsChain(std::int32_t p, std::int32_t k, std::int32_t m)
      : weights(Extent(p, k)), loadings(Extent(p, k)), q(Extent(k, m)), b(Extent(k)) {}
  WorkArray<double> weights;   // Wmat, P x K
  WorkArray<double> loadings;  // Pmat, P x K
  WorkArray<double> q;         // Qmat, K x M
  WorkArray<double> b;         // bvec, K
};

/// The work storage of the prediction chain for P predictors and K
/// components: the deflated vectors XW (P x K) and the parts and running
/// sums of one prediction (K each).
struct PlsPrdWork {
  PlsPrdWork(std::int32_t p, std::int32_t k) : xw(Extent(p, k)), part(Extent(k)), cum(Extent(k)) {}
  WorkArray<double> xw, part, cum;
};

/// PlsPrd: the predictions of one response by 1..n components.
///
///   XW    in/work  double, P x K: column 1 holds x; columns 2..min(n+1, K)
///                  receive the deflated x; column 1 is not changed.
///   n     in       the number of components used, n <= K.
///   P, K  in       predictors, and components in the chain (the leading
///                  dimension of Qmat is K).
///   qm    in       double, K: q_l(m) for the response m, l = 1..K (a column
///                  of Qmat).
///   bvec  in       double, K.
///   Wmat  in       double, P x K.
///   Pmat  in       double, P x K.
///   part  out      double, n: part(l) = b_l q_l(m) s_l.
///   cum   out      double, n: cum(k) = part(1) + ... + part(k), the
///                  prediction from components 1..k.
///
/// After each component l < K the deflated x goes to column l + 1, after
/// component n too when n < K. The prediction is linear in x.
void PlsPrd(double* XW, const std::int32_t& n, const std::int32_t& P, const std::int32_t& K,
            const double* qm, const double* bvec, const double* Wmat, const double* Pmat,
            double* part, double* cum);

/// PlsCoefficients: the regression coefficients of a K-component chain.
///
///   Wmat, Pmat  in   double, P x K.
///   bvec        in   double, K.
///   Qmat        in   double, K x M (leading dimension K).
///   P, K, M     in   predictors, components, responses.
///   coef        out  double, P x K x M: coef(j, k, m), the coefficient of
///                    predictor j for response m with k components.
///   S           work double, P x K.
///
/// coef(j, ., m) is what PlsPrd gives for x = e_j, the j-th unit vector (the
/// prediction is linear in x). All P unit vectors go through the chain at
/// once: column l of S holds s_l for every e_j, and since deflating e_j
/// leaves s_l = w_l(j) - sum over r < l of s_r (p_r' w_l), the column is
/// S(:, l) = w_l - sum over r < l of (p_r' w_l) S(:, r). That costs
/// P K^2 operations, against P^2 K for P separate chains, and gives the same
/// figures up to rounding.
void PlsCoefficients(const double* Wmat, const double* Pmat, const double* bvec, const double* Qmat,
                     const std::int32_t& P, const std::int32_t& K, const std::int32_t& M,
                     double* coef, double* S);

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_PLS_PLS_PREDICTION_HPP
