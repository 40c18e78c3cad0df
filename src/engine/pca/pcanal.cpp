// PCAnal: principal component analysis of the columns of a data matrix.
#include <cstdint>

#include "engine/common/matrix_view.hpp"
#include "engine/common/sspmat.hpp"
#include "engine/common/work_storage.hpp"
#include "engine/pca/eigen_solver.hpp"
#include "engine/pca/pca_scores.hpp"
#include "sarstat/engines.h"

namespace sarstat::engine {
namespace {

// Everything a call needs beyond the caller's arrays, obtained before any
// output is written. The cross-product matrix is formed in cov itself.
struct PcaWork {
  explicit PcaWork(std::int32_t p) : eigen(p), means(Extent(p)), fv1(Extent(p)), fv2(Extent(p)) {}
  Tql2Work eigen;
  WorkArray<double> means;
  WorkArray<double> fv1, fv2;
};

void PcaAnl(const double* data, const std::int32_t& n, const std::int32_t& p, std::int32_t& nComp,
            double* eigVal, double* loadings, double* cov, double* cumShare, double* scores,
            double* scoreMean, double* scoreSd, std::int32_t& status) {
  auto work = MakeWork<PcaWork>(status, p);
  if (!work) return;

  // Covariance matrix: corrected cross-products over n - 1. Fewer than two
  // samples give no estimate; the matrix is then taken as 0.
  SSPMat(data, n, p, n, p, cov, work->means.data());
  MatrixView<double> S(cov, p);
  const double divisor = n >= 2 ? static_cast<double>(n - 1) : 0.0;
  for (std::int32_t j = 1; j <= p; ++j) {
    for (std::int32_t i = 1; i <= p; ++i) S(i, j) = n >= 2 ? S(i, j) / divisor : 0.0;
  }

  const std::int32_t matz = 1;
  rs(p, p, cov, eigVal, matz, loadings, work->fv1.data(), work->fv2.data(), status, work->eigen);
  if (status != kStatusOk) return;

  VectorView<double> lambda(eigVal);
  for (std::int32_t k = 1; k <= p; ++k) {
    if (lambda(k) < 0.0) lambda(k) = 0.0;
  }

  // Share of each variable's variance reproduced by the leading components;
  // the running value is capped, so once it reaches 1 it stays there.
  MatrixView<const double> V(loadings, p);
  MatrixView<double> F(cumShare, p);
  for (std::int32_t r = 1; r <= p; ++r) {
    double c = 0.0;
    for (std::int32_t k = 1; k <= p; ++k) {
      c += V(r, k) * V(r, k) * lambda(k);
      if (c > 1.0) c = 1.0;
      F(r, k) = c;
    }
  }

  PcaScr(data, n, p, loadings, scores, scoreMean, scoreSd);

  // The upper triangle receives the lower one.
  for (std::int32_t j = 1; j <= p; ++j) {
    for (std::int32_t i = j + 1; i <= p; ++i) S(j, i) = S(i, j);
  }
  nComp = n > p ? p : (n >= 1 ? n - 1 : 0);
}

}  // namespace
}  // namespace sarstat::engine

extern "C" void PCAnal(const double* data, int32_t nSamples, int32_t nVars, int32_t* nComp,
                       double* eigVal, double* loadings, double* cov, double* cumShare,
                       double* scores, double* scoreMean, double* scoreSd, int32_t* status) {
  sarstat::engine::PcaAnl(data, nSamples, nVars, *nComp, eigVal, loadings, cov, cumShare, scores,
                          scoreMean, scoreSd, *status);
}
