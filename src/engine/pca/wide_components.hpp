// Principal components of a table with fewer rows than columns, through the
// Householder QR factorisation of the transposed centred data (see
// wide_components.cpp for the method).
#ifndef SARSTAT_ENGINE_PCA_WIDE_COMPONENTS_HPP
#define SARSTAT_ENGINE_PCA_WIDE_COMPONENTS_HPP

#include <cstdint>

#include "engine/common/work_storage.hpp"
#include "engine/pca/eigen_solver.hpp"

namespace sarstat::engine {

/// The work storage of WideComponents for n rows and p columns (n <= p):
/// 3 n p + 3 n^2 + 33 n doubles, and the eigen solver's storage for order n.
struct WideWork {
  WideWork(std::int32_t n, std::int32_t p);
  RsWork eigen;
  WorkArray<double> a;      // p x n: the centred data transposed, then R and Y T
  WorkArray<double> y;      // p x n: the Householder vectors, unit diagonal
  WorkArray<double> z;      // n x p: T' W, or Y' diag(W, I)
  WorkArray<double> tau;    // n: the Householder scalars
  WorkArray<double> t;      // n x n: the triangular factor T of Q = I - Y T Y'
  WorkArray<double> gram;   // n x n: Y'Y, then R R' / (n - 1)
  WorkArray<double> w;      // n x n: eigenvectors of R R' / (n - 1)
  WorkArray<double> panel;  // 32 x n: one panel's Y' C
};

/// Eigen-decomposition of the covariance matrix of the n x p table x
/// (2 <= n <= p) without forming it: Xc' = Q [R; 0] by Householder
/// reflections (Xc the centred data), then R R' / (n - 1) = W L W' by rs.
///   x       in   double, n x p (leading dimension n): the data
///   n, p    in   extents
///   means   in   double, p: the column means of x (SSPMat)
///   lambda  out  double, n: the eigenvalues of R R' / (n - 1), descending;
///                the covariance matrix has these and p - n zeros
///   ierr    out  0, or the eigenvalue of rs that did not converge (lambda
///                and the factorisation then hold rs's partial result)
///   work    in   storage for (n, p)
/// After the call work.w holds W and work.y, work.t the factors of Q; the
/// loadings follow from WideLoadings or WideLeadingLoadings.
void WideComponents(const double* x, const std::int32_t& n, const std::int32_t& p,
                    const double* means, double* lambda, std::int32_t& ierr, WideWork& work);

/// All p loadings after WideComponents: V = Q diag(W, I), written to the
/// p x p array v (leading dimension p); column k is the eigenvector of the
/// k-th eigenvalue for k <= n, and columns n+1..p complete them to an
/// orthonormal basis (eigenvectors of the eigenvalue 0).
/// pack, when not null, is MatrixProduct's buffer for p columns.
void WideLoadings(const std::int32_t& n, const std::int32_t& p, double* v, WideWork& work,
                  double* pack = nullptr);

/// The first k <= n loadings only: v (p x k, leading dimension p) = the
/// first k columns of Q diag(W, I).
/// pack, when not null, is MatrixProduct's buffer for k columns.
void WideLeadingLoadings(const std::int32_t& n, const std::int32_t& p, const std::int32_t& k,
                         double* v, WideWork& work, double* pack = nullptr);

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_PCA_WIDE_COMPONENTS_HPP
