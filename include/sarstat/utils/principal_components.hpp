// The meaningful principal components of a data table.
#ifndef SARSTAT_UTILS_PRINCIPAL_COMPONENTS_HPP
#define SARSTAT_UTILS_PRINCIPAL_COMPONENTS_HPP

#include <cstdint>
#include <vector>

#include "sarstat/export.h"

namespace StatsPcaUtils {

/// The principal components of the columns of a table that PCAnal calls
/// meaningful (p with n > p rows, n - 1 otherwise), with PCAnal's figures
/// for them, and without PCAnal's p x p outputs when n < p: a wide table of
/// 100 rows and 20000 columns needs a few tens of megabytes instead of
/// gigabytes. Matrices are column-major.
struct PrincipalComponents {
  /// PCAnal's status: 0 success; 5 no work storage (nothing else is
  /// filled); l > 0 the eigen solver did not converge for its l-th
  /// eigenvalue (only the extents are filled); SARSTAT_STATUS_OUT_OF_RANGE
  /// a figure lies beyond the double range at the data's scale.
  std::int32_t status = 0;
  std::int32_t rows = 0;            ///< n
  std::int32_t columns = 0;         ///< p
  std::int32_t components = 0;      ///< k: p when n > p, n - 1 when 2 <= n <= p, else 0
  std::vector<double> eigenvalues;  ///< k, descending, none negative
  std::vector<double> loadings;     ///< p x k: column c is the unit loading vector of component c
  std::vector<double> variances;    ///< p: the variance of each column (divisor n - 1)
  std::vector<double> cumulativeShare;  ///< p x k: PCAnal's share of column r by components 1..c
  std::vector<double> scores;           ///< n x k: the data as passed times the loadings
  std::vector<double> scoreMean;        ///< k: the mean of each score column
  std::vector<double> scoreSd;          ///< k: the standard deviation (divisor n - 1), 1.0 where 0
};

/// Computes the meaningful principal components of a table.
///   data     in  double, rows x columns, column-major (leading dimension
///                rows): one row per observation; not changed
///   rows     in  n; fewer than 2 rows give no components (status 0, k = 0,
///                empty vectors)
///   columns  in  p; 0 or less gives no components either
/// Returns the components; errors are reported in its status, never thrown
/// (except std::bad_alloc while the result's vectors are obtained). With
/// n >= p the figures are exactly PCAnal's; with n < p they are those of
/// the same analysis with only the first k columns formed, and agree with
/// PCAnal's to rounding. Peak storage besides the result: PCAnal's outputs
/// and work, O(p^2), when n >= p; 3 n p + 3 n^2 + 260 n + O(1) doubles
/// otherwise (n p more for data far from unit scale).
SARSTAT_API PrincipalComponents ComputePrincipalComponents(const double* data, std::int32_t rows,
                                                           std::int32_t columns);

}  // namespace StatsPcaUtils

#endif  // SARSTAT_UTILS_PRINCIPAL_COMPONENTS_HPP
