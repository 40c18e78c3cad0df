// The correlations the regression screens its descriptors with, from the
// corrected cross-products W: the whole matrix (CorrelationMatrix), or its
// columns one at a time as a selection reads them (CorrelationColumns).
//
// corr(i, j) = W(i, j) / sqrt(W(i, i) W(j, j)) when W(i, i) > 0 and
// W(j, j) > 0, otherwise W(i, j) itself (a column without spread keeps its
// cross-products, 0); the diagonal is 1. Both forms give the same values,
// bit for bit, and a symmetric matrix: the expression is symmetric in i and
// j.
#ifndef SARSTAT_ENGINE_MLR_CORRELATION_HPP
#define SARSTAT_ENGINE_MLR_CORRELATION_HPP

#include <cstdint>

namespace sarstat::engine {

/// CorrelationMatrix: the correlations of the p columns.
///
///   W     in   double p x p (leading dimension p), from SSPMat; symmetric.
///   p     in   number of columns.
///   corr  out  double p x p (leading dimension p): every element.
///   diag  -    double, p: work (W's diagonal, contiguous).
void CorrelationMatrix(const double* W, const std::int32_t& p, double* corr, double* diag);

/// The correlation matrix of W filled a column at a time, when a column is
/// first asked for. A validation cycle's selection reads only the columns
/// of the descriptors in its models (the entry test compares each candidate
/// with those), a few of p; forming the whole matrix cost it as much as its
/// fits. The caller provides the storage: corr (p x p), diag (p) and filled
/// (p flags).
class CorrelationColumns {
 public:
  /// Starts the matrix of W afresh: no column is filled.
  void Reset(const double* W, std::int32_t p, double* corr, double* diag, std::int32_t* filled);
  /// Fills column j (every row) unless it is filled.
  void Column(std::int32_t j);
  /// Fills the columns of every descriptor 1..m whose flag is 1.
  void Columns(const std::int32_t* flags, std::int32_t m);

 private:
  const double* W_ = nullptr;
  std::int32_t p_ = 0;
  double* corr_ = nullptr;
  double* diag_ = nullptr;
  std::int32_t* filled_ = nullptr;
  bool spread_ = false;  // every diagonal element of W positive
};

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_MLR_CORRELATION_HPP
