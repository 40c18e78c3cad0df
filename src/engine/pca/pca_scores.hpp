// Component scores of the principal component engine.
#ifndef SARSTAT_ENGINE_PCA_PCA_SCORES_HPP
#define SARSTAT_ENGINE_PCA_PCA_SCORES_HPP

#include <cstdint>

namespace sarstat::engine {

/// PcaScr: scores T = X V with the mean and standard deviation of each
/// score column.
///   X     in   double, n x p (leading dimension n): the data as passed
///   n     in   number of rows
///   p     in   number of variables and of components
///   V     in   double, p x p: the loadings, one component per column
///   T     out  double, n x p: T(i, k) = sum over j = 1..p of X(i, j) V(j, k),
///              summed in the order of j in blocks of up to 256 terms
///              (MatrixProduct)
///   mean  out  double, p: mean(k) = sum over i of T(i, k) / n, or exactly
///              T(1, k) when the column is constant (ColumnMean), so that a
///              component with constant scores gets sd 0, reported as 1.0
///   sd    out  double, p: sqrt(sum over i of (T(i, k) - mean(k))^2 / (n - 1)),
///              undivided when n <= 1; 1.0 where it is exactly 0
void PcaScr(const double* X, const std::int32_t& n, const std::int32_t& p, const double* V,
            double* T, double* mean, double* sd);

/// The scores of the first k components alone: T (n x k) with
/// T(i, c) = sum over j = 1..p of X(i, j) V(j, c), summed as in PcaScr; V is
/// p x k (leading dimension p), the other arguments are those of PcaScr.
/// pack, when not null, is MatrixProduct's buffer for k columns.
void ScoreMatrix(const double* X, const std::int32_t& n, const std::int32_t& p,
                 const std::int32_t& k, const double* V, double* T, double* pack = nullptr);

/// PcaScr of the first `components` components (V p x components, T n x
/// components, mean and sd of that length) of data that the caller scaled
/// by a power of two: T, mean and sd are computed from X as above, T and mean are then multiplied
/// by 2^scoreExp and sd by 2^sdExp (each rounded once), and only then does an sd of exactly 0
/// become 1.0. With X = data * 2^k and both exponents -k this gives the figures of the data itself,
/// without the overflow or underflow that their squares might meet.
void PcaScr(const double* X, const std::int32_t& n, const std::int32_t& p,
            const std::int32_t& components, const double* V, const std::int32_t& scoreExp,
            const std::int32_t& sdExp, double* T, double* mean, double* sd, double* pack = nullptr);

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_PCA_PCA_SCORES_HPP
