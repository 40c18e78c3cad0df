// PCAnal: principal component analysis of the columns of a data matrix.
//
// Data far from unit scale (a value of 2^448 or more, or columns that all
// vary by less than 2^-448) would overflow the sums of squares of the
// covariance and of the score variances, or lose their digits to underflow.
// They are analysed as a copy in which each column is shifted by its
// midpoint and scaled by a common power of two that brings the largest
// spread to [1, 2). The covariance matrix and the loadings do not depend on
// the shift, the scale is exact, and the figures are taken back at the end:
// covariances and eigenvalues scaled by the inverse square, score means and
// standard deviations by the inverse, the shift's contribution (centre' V)
// added to the means. The scores themselves are formed from the data as
// passed wherever that cannot overflow (else from the copy, like the means).
// Data inside those bounds take the unscaled path, unchanged.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "engine/common/column_ops.hpp"
#include "engine/common/matrix_view.hpp"
#include "engine/common/sspmat.hpp"
#include "engine/common/sspmat_product.hpp"
#include "engine/common/work_storage.hpp"
#include "engine/pca/eigen_solver.hpp"
#include "engine/pca/leading_components.hpp"
#include "engine/pca/pca_scores.hpp"
#include "engine/pca/range_scaling.hpp"
#include "engine/pca/wide_components.hpp"
#include "sarstat/engines.h"

namespace sarstat::engine {
namespace {

// Data whose largest magnitude has a binary exponent below kDataHighExp, and
// whose largest column spread (half the range) is 0 or has an exponent of at
// least kDataLowExp, are used as they are. There every sum of products of
// the covariance and of the score variances (at most n * 4p * 2^(2*448),
// n and p below 2^31) stays below the double range, and the products of the
// largest deviations stay far above the subnormal range.
constexpr std::int32_t kDataLowExp = -448;
constexpr std::int32_t kDataHighExp = 448;

// The status of a call whose figures, taken back to the data's scale, lie
// beyond the double range.
constexpr std::int32_t kPcaStatusOutOfRange = SARSTAT_STATUS_OUT_OF_RANGE;

// Whether the data are analysed shifted and scaled, and by which power of
// two. Not with fewer than two samples (no covariance is formed), inside the
// bounds above, or with a value that is not finite (which no scaling would
// mend).
struct DataScaling {
  bool apply = false;
  std::int32_t exp = 0;  // the copy is (x(i, j) - centre(j)) * 2^exp
  double largest = 0.0;  // the largest magnitude in the data
};

DataScaling PlanScaling(const double* data, const std::int32_t& n, const std::int32_t& p) {
  if (n < 2 || p < 1) return {};
  MatrixView<const double> X(data, n);
  double largest = 0.0;
  double spread = 0.0;  // the largest half range of a column
  for (std::int32_t j = 1; j <= p; ++j) {
    const column_ops::Range r = column_ops::RangeOf(X.column(j), n);
    if (!r.finite) return {};
    largest = std::max(largest, std::max(-r.low, r.high));
    spread = std::max(spread, 0.5 * r.high - 0.5 * r.low);
  }
  if (largest == 0.0) return {};
  if (std::ilogb(largest) < kDataHighExp && (spread == 0.0 || std::ilogb(spread) >= kDataLowExp)) {
    return {};
  }
  return {true, spread > 0.0 ? -std::ilogb(spread) : 0, largest};
}

// xs(i, j) = (data(i, j) - centre(j)) * 2^exp, with centre(j) the midpoint
// of column j; |xs| < 2 by the choice of exp.
void ShiftAndScale(const double* data, const std::int32_t& n, const std::int32_t& p,
                   const std::int32_t& exp, double* xs, double* centre) {
  MatrixView<const double> X(data, n);
  MatrixView<double> Xs(xs, n);
  VectorView<double> c(centre);
  for (std::int32_t j = 1; j <= p; ++j) {
    const column_ops::Range r = column_ops::RangeOf(X.column(j), n);
    c(j) = 0.5 * r.low + 0.5 * r.high;
    for (std::int32_t i = 1; i <= n; ++i) Xs(i, j) = X(i, j) - c(j);
    range_scaling::Scale(Xs.column(j), static_cast<std::size_t>(n), exp);
  }
}

// offset(k) = sum over j of centre(j) V(j, k) 2^exp: what the shift took
// from the scores of component k, at the scale 2^exp that brings the
// largest centre to [1, 2), so that no partial sum overflows (|offset| is
// at most 2 sqrt(p)). Returns exp, 0 when every centre is 0; centre is left
// scaled.
std::int32_t ScoreOffsets(double* centre, const std::int32_t& p, const std::int32_t& kept,
                          const double* loadings, double* offset) {
  const auto count = static_cast<std::size_t>(p);
  const double largest = std::fabs(*std::max_element(
      centre, centre + count, [](double a, double b) { return std::fabs(a) < std::fabs(b); }));
  const std::int32_t exp = largest > 0.0 ? -std::ilogb(largest) : 0;
  range_scaling::Scale(centre, count, exp);
  MatrixView<const double> V(loadings, p);
  VectorView<const double> c(centre);
  VectorView<double> u(offset);
  for (std::int32_t k = 1; k <= kept; ++k) {
    double sum = 0.0;
    for (std::int32_t j = 1; j <= p; ++j) sum += c(j) * V(j, k);
    u(k) = sum;
  }
  return exp;
}

bool AllFinite(const double* v, std::size_t count) {
  return std::all_of(v, v + count, [](double x) { return std::isfinite(x); });
}

// Fewer rows than columns (and at least two): the covariance matrix has
// rank n - 1 at most, and its eigen-decomposition follows from the n x n
// problem of WideComponents instead of the p x p one.
bool WideRoute(const std::int32_t& n, const std::int32_t& p) {
  return n >= 2 && n < p;
}

// Everything a call needs beyond the caller's arrays, obtained before any
// output is written. The cross-product matrix is formed in cov itself; the
// shifted and scaled copy of the data, with its centres and score offsets,
// exists only when the data are scaled. Peak storage beyond the outputs:
// with n >= p (or n = 1) the eigen solver's record of 16 p rotations and
// 3 p doubles; with 2 <= n < p that of WideWork, 3 n p + 3 n^2 + O(n), and
// 3 p doubles; in both the products' buffer of 256 (k + 8) doubles for k
// computed components; n p more for a scaled copy of the data.
struct PcaWork {
  PcaWork(std::int32_t n, std::int32_t p, std::int32_t kept, bool scaled, bool leading)
      : eigen(WideRoute(n, p) ? 0 : p),
        pack(static_cast<std::size_t>(ProductPackSize(kept))),
        lambda(leading ? Extent(n) : 0),
        wide(WideRoute(n, p) ? n : 0, WideRoute(n, p) ? p : 0),
        means(Extent(p)),
        fv1(Extent(p)),
        fv2(Extent(p)),
        scaledData(scaled ? Extent(n, p) : 0),
        centre(scaled ? Extent(p) : 0),
        offset(scaled ? Extent(p) : 0) {}
  Tql2Work eigen;
  WorkArray<double> pack;    // the products' packed right operands
  WorkArray<double> lambda;  // the leading analysis's n eigenvalues
  WideWork wide;
  WorkArray<double> means;
  WorkArray<double> fv1, fv2;
  WorkArray<double> scaledData, centre, offset;
};

// The analysis behind PCAnal (all p components, kept = p, with the
// covariance matrix in cov) and behind the leading components of the class
// layer (2 <= n < p, kept = n - 1, cov null and the column variances in
// variances instead). loadings and cumShare are p x kept, scores n x kept,
// eigVal, scoreMean and scoreSd have kept entries; everything else is as
// PCAnal's arguments say.
void PcaAnl(const double* data, const std::int32_t& n, const std::int32_t& p,
            const std::int32_t& kept, std::int32_t& nComp, double* eigVal, double* loadings,
            double* cov, double* variances, double* cumShare, double* scores, double* scoreMean,
            double* scoreSd, std::int32_t& status) {
  const bool leading = cov == nullptr;
  const DataScaling scaling = PlanScaling(data, n, p);
  auto work = MakeWork<PcaWork>(status, n, p, kept, scaling.apply, leading);
  if (!work) return;

  // The data analysed: as passed, or shifted and scaled.
  const double* x = data;
  if (scaling.apply) {
    ShiftAndScale(data, n, p, scaling.exp, work->scaledData.data(), work->centre.data());
    x = work->scaledData.data();
  }
  // Covariances and eigenvalues go back with the square of the scale.
  const std::int32_t squareExp = -2 * scaling.exp;

  if (!leading) {
    // Covariance matrix: corrected cross-products over n - 1. Fewer than two
    // samples give no estimate; the matrix is then taken as 0.
    SSPMat(x, n, p, n, p, cov, work->means.data());
    MatrixView<double> S(cov, p);
    const double divisor = n >= 2 ? static_cast<double>(n - 1) : 0.0;
    for (std::int32_t j = 1; j <= p; ++j) {
      for (std::int32_t i = 1; i <= p; ++i) S(i, j) = n >= 2 ? S(i, j) / divisor : 0.0;
    }
  } else {
    // Means (those SSPMat gives) and variances of the columns alone.
    MatrixView<const double> X(x, n);
    SSPMatMeans(x, n, n, p, work->means.data());
    VectorView<double> mean(work->means.data()), variance(variances);
    for (std::int32_t j = 1; j <= p; ++j) {
      variance(j) =
          column_ops::CentredSquares(X.column(j), mean(j), n) / static_cast<double>(n - 1);
    }
    range_scaling::Scale(variances, Extent(p), squareExp);
  }

  if (WideRoute(n, p)) {
    // The first n eigenvalues from the n x n problem, the others are 0.
    double* lambda = leading ? work->lambda.data() : eigVal;
    WideComponents(x, n, p, work->means.data(), lambda, status, work->wide);
    if (leading) {
      std::copy(lambda, lambda + kept, eigVal);
      WideLeadingLoadings(n, p, kept, loadings, work->wide, work->pack.data());
    } else {
      std::fill(eigVal + n, eigVal + p, 0.0);
      WideLoadings(n, p, loadings, work->wide, work->pack.data());
    }
  } else {
    const std::int32_t matz = 1;
    rs(p, p, cov, eigVal, matz, loadings, work->fv1.data(), work->fv2.data(), status, work->eigen);
  }
  if (scaling.apply && !leading) range_scaling::Scale(cov, Extent(p, p), squareExp);
  if (status != kStatusOk) {
    if (scaling.apply) range_scaling::Scale(eigVal, Extent(kept), squareExp);
    return;
  }

  VectorView<double> lambda(eigVal);
  for (std::int32_t k = 1; k <= kept; ++k) {
    if (lambda(k) < 0.0) lambda(k) = 0.0;
  }
  if (scaling.apply) range_scaling::Scale(eigVal, Extent(kept), squareExp);

  // Share of each variable's variance reproduced by the leading components;
  // the running value is capped, so once it reaches 1 it stays there. The
  // running values of all variables are carried together (in fv1, free
  // after the eigen solver) so that the loadings are read down their
  // columns; each variable still adds its components in order.
  MatrixView<const double> V(loadings, p);
  MatrixView<double> F(cumShare, p);
  VectorView<double> running(work->fv1.data());
  for (std::int32_t r = 1; r <= p; ++r) running(r) = 0.0;
  for (std::int32_t k = 1; k <= kept; ++k) {
    const double* vk = V.column(k);
    double* fk = F.column(k);
    const double lk = lambda(k);
    for (std::int32_t r = 1; r <= p; ++r) {
      double c = running(r) + vk[r - 1] * vk[r - 1] * lk;
      if (c > 1.0) c = 1.0;
      running(r) = c;
      fk[r - 1] = c;
    }
  }

  // Scores. With one sample the loadings are unit vectors (S = 0) and the
  // scores are the data themselves, their columns in the loadings' order: a
  // zero loading takes nothing from its variable, also when that holds an
  // infinity or NaN, and the standard deviation of one value is 0, given as 1.
  MatrixView<double> T(scores, n);
  VectorView<double> mean(scoreMean);
  if (n == 1) {
    MatrixView<const double> X(data, n);
    VectorView<double> sd(scoreSd);
    for (std::int32_t k = 1; k <= kept; ++k) {
      double t = 0.0;
      for (std::int32_t j = 1; j <= p; ++j) {
        if (V(j, k) != 0.0) t += X(1, j) * V(j, k);
      }
      T(1, k) = t;
      mean(k) = t;
      sd(k) = 1.0;
    }
  } else if (!scaling.apply) {
    const std::int32_t unscaled = 0;
    PcaScr(x, n, p, kept, loadings, unscaled, unscaled, scores, scoreMean, scoreSd,
           work->pack.data());
  } else {
    // T = T' 2^-exp + offset 2^-offsetExp, with T' the scores of the copy.
    // Both terms are added at the larger of the two scales, where neither
    // can overflow (|T'|, |offset| <= 2 sqrt(p)), and the sum is taken to
    // the data's scale after: it overflows only where the score does.
    const std::int32_t offsetExp =
        ScoreOffsets(work->centre.data(), p, kept, loadings, work->offset.data());
    const std::int32_t common = std::max(-scaling.exp, -offsetExp);
    PcaScr(x, n, p, kept, loadings, -scaling.exp - common, -scaling.exp, scores, scoreMean, scoreSd,
           work->pack.data());
    range_scaling::Scale(work->offset.data(), Extent(kept), -offsetExp - common);
    VectorView<const double> u(work->offset.data());
    for (std::int32_t k = 1; k <= kept; ++k) {
      double* tk = T.column(k);
      for (std::int32_t i = 0; i < n; ++i) tk[i] += u(k);
      mean(k) += u(k);
      range_scaling::Scale(tk, static_cast<std::size_t>(n), common);
      range_scaling::Scale(&mean(k), 1, common);
    }
    // The shift put back leaves an error of the order of eps |centre' V| in
    // every score, which swamps a small score beside a huge value in its
    // column. So the scores are formed again from the data as passed, once
    // divided by 2^e where that is needed for no partial sum of X V to
    // overflow (each is at most |x(i, :)| <= sqrt(p) max |x| for unit
    // loadings), and multiplied by 2^e after: exact but for values near the
    // subnormal range, and infinite only where the score itself overflows.
    // Means and standard deviations keep the figures of the scaled copy.
    const double bound = std::sqrt(static_cast<double>(p));
    const double limit = 0.5 * std::numeric_limits<double>::max();
    if (scaling.largest * bound < limit) {
      ScoreMatrix(data, n, p, kept, loadings, scores, work->pack.data());
    } else {
      const std::int32_t e = std::ilogb(2.0 * bound) + 1;
      double* xs = work->scaledData.data();
      std::copy(data, data + Extent(n, p), xs);
      range_scaling::Scale(xs, Extent(n, p), -e);
      ScoreMatrix(xs, n, p, kept, loadings, scores, work->pack.data());
      range_scaling::Scale(scores, Extent(n, kept), e);
    }
  }

  // The upper triangle receives the lower one, in square tiles that stay in
  // cache.
  if (!leading) {
    MatrixView<double> S(cov, p);
    constexpr std::int32_t kTile = 32;
    for (std::int32_t jb = 1; jb <= p; jb += kTile) {
      for (std::int32_t ib = jb; ib <= p; ib += kTile) {
        const std::int32_t jEnd = std::min(jb + kTile - 1, p), iEnd = std::min(ib + kTile - 1, p);
        for (std::int32_t j = jb; j <= jEnd; ++j) {
          for (std::int32_t i = std::max(ib, j + 1); i <= iEnd; ++i) S(j, i) = S(i, j);
        }
      }
    }
  }
  nComp = n > p ? p : (n >= 1 ? n - 1 : 0);

  // Taken back to the data's scale, a figure may lie beyond the double range.
  if (scaling.apply) {
    const std::size_t kCount = Extent(kept);
    const bool covFinite = leading ? AllFinite(variances, Extent(p)) : AllFinite(cov, Extent(p, p));
    if (!(AllFinite(eigVal, kCount) && covFinite && AllFinite(scores, Extent(n, kept)) &&
          AllFinite(scoreMean, kCount) && AllFinite(scoreSd, kCount))) {
      status = kPcaStatusOutOfRange;
    }
  }
}

}  // namespace

void LeadingComponents(const double* data, const std::int32_t& n, const std::int32_t& p,
                       std::int32_t& nComp, double* eigVal, double* loadings, double* variances,
                       double* cumShare, double* scores, double* scoreMean, double* scoreSd,
                       std::int32_t& status) {
  double* const noCovariance = nullptr;
  const std::int32_t kept = n - 1;
  PcaAnl(data, n, p, kept, nComp, eigVal, loadings, noCovariance, variances, cumShare, scores,
         scoreMean, scoreSd, status);
}

}  // namespace sarstat::engine

extern "C" void PCAnal(const double* data, int32_t nSamples, int32_t nVars, int32_t* nComp,
                       double* eigVal, double* loadings, double* cov, double* cumShare,
                       double* scores, double* scoreMean, double* scoreSd, int32_t* status) {
  double* const noVariances = nullptr;
  sarstat::engine::PcaAnl(data, nSamples, nVars, nVars, *nComp, eigVal, loadings, cov, noVariances,
                          cumShare, scores, scoreMean, scoreSd, *status);
}
