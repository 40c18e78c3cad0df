// The meaningful principal components: PCAnal for tall tables, its leading
// components alone for wide ones.
#include "sarstat/utils/principal_components.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/pca/leading_components.hpp"
#include "sarstat/engines.h"

namespace StatsPcaUtils {

namespace {

std::size_t Size(std::int32_t a, std::int32_t b) {
  return static_cast<std::size_t>(a) * static_cast<std::size_t>(b);
}

// n > p and n = p: PCAnal itself, its results cut to the first k columns
// (all p when n > p).
void Tall(const double* data, PrincipalComponents& r) {
  const std::int32_t n = r.rows, p = r.columns;
  std::vector<double> eig(Size(p, 1)), loadings(Size(p, p)), cov(Size(p, p)), share(Size(p, p)),
      scores(Size(n, p)), mean(Size(p, 1)), sd(Size(p, 1));
  std::int32_t k = 0;
  PCAnal(data, n, p, &k, eig.data(), loadings.data(), cov.data(), share.data(), scores.data(),
         mean.data(), sd.data(), &r.status);
  if (r.status != 0 && r.status != SARSTAT_STATUS_OUT_OF_RANGE) return;
  r.components = k;
  eig.resize(Size(k, 1));
  mean.resize(Size(k, 1));
  sd.resize(Size(k, 1));
  loadings.resize(Size(p, k));
  share.resize(Size(p, k));
  scores.resize(Size(n, k));
  r.variances.resize(Size(p, 1));
  for (std::int32_t j = 0; j < p; ++j) r.variances[Size(j, 1)] = cov[Size(j, p) + Size(j, 1)];
  r.eigenvalues = std::move(eig);
  r.loadings = std::move(loadings);
  r.cumulativeShare = std::move(share);
  r.scores = std::move(scores);
  r.scoreMean = std::move(mean);
  r.scoreSd = std::move(sd);
}

// n < p: the leading components alone, written into the result; a failure
// leaves only the extents.
void Wide(const double* data, PrincipalComponents& r) {
  const std::int32_t n = r.rows, p = r.columns, k = n - 1;
  r.eigenvalues.resize(Size(k, 1));
  r.loadings.resize(Size(p, k));
  r.variances.resize(Size(p, 1));
  r.cumulativeShare.resize(Size(p, k));
  r.scores.resize(Size(n, k));
  r.scoreMean.resize(Size(k, 1));
  r.scoreSd.resize(Size(k, 1));
  std::int32_t components = 0;
  sarstat::engine::LeadingComponents(
      data, n, p, components, r.eigenvalues.data(), r.loadings.data(), r.variances.data(),
      r.cumulativeShare.data(), r.scores.data(), r.scoreMean.data(), r.scoreSd.data(), r.status);
  if (r.status != 0 && r.status != SARSTAT_STATUS_OUT_OF_RANGE) {
    const std::int32_t status = r.status;
    r = PrincipalComponents{};
    r.status = status;
    r.rows = n;
    r.columns = p;
    return;
  }
  r.components = components;
}

}  // namespace

PrincipalComponents ComputePrincipalComponents(const double* data, std::int32_t rows,
                                               std::int32_t columns) {
  PrincipalComponents r;
  r.rows = rows;
  r.columns = columns;
  if (rows < 2 || columns < 1) return r;
  if (rows >= columns) {
    Tall(data, r);
  } else {
    Wide(data, r);
  }
  return r;
}

}  // namespace StatsPcaUtils
