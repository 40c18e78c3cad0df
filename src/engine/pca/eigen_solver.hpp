// Symmetric eigen solver shared by the principal component and discriminant
// engines: the EISPACK driver rs with its subroutines tred2 (Householder
// reduction to tridiagonal form) and tql2 (implicit QL iteration), and
// pythag. Every argument is by address; matrices are column-major with the
// leading dimension nm, and only rows 1..n of each column are computed.
//
// An engine obtains the solver's work storage (RsWork) with the rest of its
// own before it writes anything, and calls the rs that takes it: that rs
// obtains nothing, so its status 5 can only mean that the fifth eigenvalue
// did not converge, never missing storage.
#ifndef SARSTAT_ENGINE_PCA_EIGEN_SOLVER_HPP
#define SARSTAT_ENGINE_PCA_EIGEN_SOLVER_HPP

#include <cstddef>
#include <cstdint>

#include "engine/common/matrix_view.hpp"
#include "engine/common/work_storage.hpp"

namespace sarstat::engine {

/// The QL iterations allowed for each eigenvalue.
inline constexpr std::int32_t kTql2IterationLimit = 30;

/// sqrt(a^2 + b^2) without destructive overflow or underflow. An infinite
/// argument gives +infinity, otherwise a NaN gives NaN.
double pythag(const double& a, const double& b);

/// Reduces the symmetric n x n matrix a (leading dimension nm, lower triangle
/// read, a unchanged) to tridiagonal form by Householder transformations.
///   d  out  n        the diagonal of the tridiagonal matrix
///   e  out  n        its sub-diagonal in e(2..n); e(1) = 0
///   z  out  nm x n   the orthogonal matrix of the reduction (rows 1..n)
void tred2(const std::int32_t& nm, const std::int32_t& n, const double* a, double* d, double* e,
           double* z);

/// Eigenvalues and eigenvectors of a symmetric tridiagonal matrix by the
/// implicit QL method, applied to the transformation left by tred2. A matrix
/// whose largest element lies outside [2^-200, 2^200) is iterated on scaled
/// by a power of two and its eigenvalues scaled back (an eigenvalue beyond
/// the double range comes out as +-infinity, one below it as 0 or
/// subnormal). An off-diagonal element also counts as negligible when it is
/// below about 2^-303 times the largest element, whatever the rows before it.
/// Infinite or NaN elements are iterated on unscaled; the loop still ends.
///   d     in/out  n       diagonal in; eigenvalues out, ascending
///   e     in/out  n       sub-diagonal in e(2..n); destroyed
///   z     in/out  nm x n  the reduction's transformation in; eigenvectors out
///   ierr  out             0 success; l when the l-th eigenvalue did not
///                         converge within kTql2IterationLimit iterations:
///                         d(1..l-1) then hold converged (unordered)
///                         eigenvalues with their vectors in z, the rest is
///                         partly transformed; 5 when the work storage of
///                         the routine could not be obtained (d, e, z
///                         untouched)
void tql2(const std::int32_t& nm, const std::int32_t& n, double* d, double* e, double* z,
          std::int32_t& ierr);

/// All eigenvalues and eigenvectors of the real symmetric n x n matrix a.
/// A matrix whose largest element (lower triangle) lies outside
/// [2^-200, 2^200) is reduced scaled by a power of two, so that any finite
/// matrix gives orthonormal eigenvectors and eigenvalues accurate to rounding
/// error relative to the norm of the matrix; an eigenvalue beyond the double
/// range comes out as +-infinity, one below it as 0 or subnormal. A matrix
/// with an infinite or NaN element is reduced as it is: the results are then
/// not numbers, or ierr is l.
///   nm    in              leading dimension of a and z, nm >= n
///   n     in              order of the matrix
///   a     in      nm x n  the matrix; only its lower triangle is read
///   w     out     n       eigenvalues in descending order
///   matz  in              eigenvectors are always computed (the library has
///                         no eigenvalues-only path); the argument is kept for
///                         the published calling sequence
///   z     out     nm x n  column k is the unit eigenvector of w(k); rows
///                         n+1..nm are not computed but travel with their
///                         column when the order is reversed
///   fv1   work    n
///   fv2   work    n
///   ierr  out             0 success; 10*n when n > nm (w and z untouched);
///                         l when tql2 did not converge for its l-th
///                         eigenvalue (the reversal still runs, so the values
///                         that converged sit at w(n-l+2..n)); 5 when the
///                         work storage could not be obtained (w and z
///                         untouched)
void rs(const std::int32_t& nm, const std::int32_t& n, const double* a, double* w,
        const std::int32_t& matz, double* z, double* fv1, double* fv2, std::int32_t& ierr);

/// The work storage of tql2: its record of the plane rotations that wait to be
/// applied to z, room for sixteen full sweeps of an n x n problem. A caller
/// that must obtain all its storage before writing any output makes one
/// (through MakeWork) and passes it to rs.
class Tql2Work {
 public:
  explicit Tql2Work(std::int32_t n);

  /// Starts the sweep that turns columns (m-1, m), (m-2, m-1), ..., (l, l+1)
  /// of z; its m-l rotations follow through Add. Applies what is recorded
  /// first when the new sweep would not fit.
  void Begin(std::int32_t l, std::int32_t m, double* z, std::int32_t ld, std::int32_t n);
  void Add(double c, double s) {
    ++used_;
    const MatrixView<double> rotations = Rotations();
    rotations(1, used_) = c;
    rotations(2, used_) = s;
  }
  /// Applies every recorded rotation to rows 1..n of z and empties the record.
  void Flush(double* z, std::int32_t ld, std::int32_t n);

 private:
  // Column k of the record holds (c, s) of rotation k, in order; column t of
  // the sweep record (l, m, rotations before sweep t).
  MatrixView<double> Rotations() { return MatrixView<double>(cs_.data(), 2, 2, capacity_); }
  MatrixView<std::int32_t> Sweeps() {
    return MatrixView<std::int32_t>(sweeps_.data(), 3, 3, capacity_);
  }

  std::int32_t capacity_;
  WorkArray<double> cs_;
  WorkArray<std::int32_t> sweeps_;
  std::int32_t used_ = 0;
  std::int32_t nSweeps_ = 0;
};

/// rs with the work storage of tql2 obtained by the caller for an order of
/// at least n; ierr as above except that it is never 5 for storage.
void rs(const std::int32_t& nm, const std::int32_t& n, const double* a, double* w,
        const std::int32_t& matz, double* z, double* fv1, double* fv2, std::int32_t& ierr,
        Tql2Work& work);

/// All the work storage of rs for matrices of order up to n: tql2's record
/// and the work vectors fv1 and fv2. This is the path the engines take: they
/// obtain an RsWork through MakeWork, together with the rest of their
/// storage, before writing any output, and call the rs below. The allocating
/// rs above, whose 5 may mean either missing storage or the fifth
/// eigenvalue, is for callers with nothing else to obtain. One RsWork serves
/// any number of calls of order up to n, as the discriminant functions need
/// (two decompositions of order m <= p in a leading dimension p).
struct RsWork {
  explicit RsWork(std::int32_t n) : tql2(n), fv1(Extent(n)), fv2(Extent(n)) {}
  Tql2Work tql2;
  WorkArray<double> fv1, fv2;
};

/// rs on the caller's RsWork (made for an order of at least n): it obtains
/// nothing, and ierr is 0, 10 n or the eigenvalue l that did not converge.
inline void rs(const std::int32_t& nm, const std::int32_t& n, const double* a, double* w,
               const std::int32_t& matz, double* z, std::int32_t& ierr, RsWork& work) {
  rs(nm, n, a, w, matz, z, work.fv1.data(), work.fv2.data(), ierr, work.tql2);
}

namespace test_hooks {
/// The iteration limit tql2 applies; tests lower it to force the
/// non-convergence path. Only tests change it, and only between calls.
extern std::int32_t tql2IterationLimit;
}  // namespace test_hooks

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_PCA_EIGEN_SOLVER_HPP
