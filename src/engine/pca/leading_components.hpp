// The meaningful principal components of a table with fewer rows than
// columns, without PCAnal's p x p outputs: the engine behind the class
// layer's PrincipalComponents for wide tables.
#ifndef SARSTAT_ENGINE_PCA_LEADING_COMPONENTS_HPP
#define SARSTAT_ENGINE_PCA_LEADING_COMPONENTS_HPP

#include <cstdint>

namespace sarstat::engine {

/// PCAnal's analysis of the n x p table data for 2 <= n < p, with only its
/// first k = n - 1 components written (the figures PCAnal gives for them):
///   data       in   double, n x p (leading dimension n)
///   n, p       in   extents, 2 <= n < p
///   nComp      out  n - 1
///   eigVal     out  double, n - 1: the leading eigenvalues, descending
///   loadings   out  double, p x (n - 1): their unit eigenvectors
///   variances  out  double, p: the column variances (divisor n - 1), the
///                   diagonal of PCAnal's covariance matrix
///   cumShare   out  double, p x (n - 1): PCAnal's cumulative shares
///   scores     out  double, n x (n - 1): X V for these loadings
///   scoreMean  out  double, n - 1
///   scoreSd    out  double, n - 1: as PCAnal's (1.0 where exactly 0)
///   status     out  PCAnal's codes: 0, 5 (no work storage; nothing
///                   written), l (the eigen solver did not converge;
///                   eigVal and loadings hold its partial result),
///                   SARSTAT_STATUS_OUT_OF_RANGE
/// Peak work storage: 3 n p + 3 n^2 + 260 n + O(1) doubles, and n p more
/// for data far from unit scale.
void LeadingComponents(const double* data, const std::int32_t& n, const std::int32_t& p,
                       std::int32_t& nComp, double* eigVal, double* loadings, double* variances,
                       double* cumShare, double* scores, double* scoreMean, double* scoreSd,
                       std::int32_t& status);

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_PCA_LEADING_COMPONENTS_HPP
