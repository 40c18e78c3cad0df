// RegFit, EntCnd, RemCnd and PrdRes.
#include "engine/mlr/regression_fit.hpp"

#include <cmath>
#include <cstdint>

#include "engine/common/column_ops.hpp"
#include "engine/common/matrix_view.hpp"
#include "engine/common/selected_inverse.hpp"
#include "engine/common/status.hpp"
#include "engine/common/thresholds.hpp"
#include "engine/common/var_list.hpp"
#include "engine/common/work_storage.hpp"

namespace sarstat::engine {

namespace {

// f(r) = b0 + sum over i of b(i) X(r, inList(i)) for r = 1..nRows, formed
// column by column along the contiguous columns of X.
void FitRows(MatrixView<const double> X, const std::int32_t& nRows, const std::int32_t& k,
             VectorView<const std::int32_t> inList, const double& b0, VectorView<const double> b,
             ColumnSpan<double> f) {
  Fill(f, b0);
  for (std::int32_t i = 1; i <= k; ++i) Axpy(b(i), X.col(inList(i), 1, nRows), f);
}

}  // namespace

EntCndWork::EntCndWork(std::int32_t p)
    : Z(Extent(p, p)),
      uu(Extent(p)),
      eu(Extent(p)),
      crit(Extent(p)),
      h(Extent(p)),
      coef(Extent(p)),
      skip(Extent(p)),
      g(Extent(p)),
      z(Extent(p)) {}

RegFitWork::RegFitWork(std::int32_t n, std::int32_t p)
    : fitted(Extent(n)), residual(Extent(n)), inversion(p), entry(p) {}

void RegCoef(const std::int32_t& p, const std::int32_t& yCol, const std::int32_t* flags,
             const double* W, const double* means, double* S, double* b, double& b0,
             std::int32_t& status, std::int32_t& k, std::int32_t* inList, std::int32_t& kOut,
             std::int32_t* outList, GaussjWork& work) {
  status = kStatusOk;
  const std::int32_t m = yCol - 1;
  VarLst(p, m, flags, k, inList, kOut, outList);

  // The inverse of the model's block of W, a zero diagonal taken as 1.
  InvertSelection(inList, k, W, p, S, p, status, work);
  if (status != kStatusOk) return;

  // Coefficients and intercept from the normal equations.
  MatrixView<const double> w(W, p), inv(S, p);
  VectorView<const double> mean(means);
  VectorView<const std::int32_t> in(inList);
  VectorView<double> coef(b);
  double beta0 = mean(yCol);
  for (std::int32_t i = 1; i <= k; ++i) {
    double bi = 0.0;
    for (std::int32_t j = 1; j <= k; ++j) bi += inv(i, j) * w(in(j), yCol);
    coef(i) = bi;
  }
  for (std::int32_t i = 1; i <= k; ++i) beta0 -= mean(in(i)) * coef(i);
  b0 = beta0;
}

void RegFit(const double* X, const std::int32_t& n, const std::int32_t& p,
            const std::int32_t& nRows, const std::int32_t& yCol, const std::int32_t* flags,
            const double* W, const double* means, double* S, const double* corr,
            const float& maxCorr, double* b, double& b0, std::int32_t& enter, std::int32_t& remove,
            double* t, float& F, float& s, std::int32_t& status, std::int32_t* inList,
            std::int32_t* outList) {
  status = kStatusOk;
  auto work = MakeWork<RegFitWork>(status, n, p);
  if (!work) return;
  RegFit(X, n, p, nRows, yCol, flags, W, means, S, corr, maxCorr, b, b0, enter, remove, t, F, s,
         status, inList, outList, *work);
}

void RegFit(const double* X, const std::int32_t& n, const std::int32_t& p,
            const std::int32_t& nRows, const std::int32_t& yCol, const std::int32_t* flags,
            const double* W, const double* means, double* S, const double* corr,
            const float& maxCorr, double* b, double& b0, std::int32_t& enter, std::int32_t& remove,
            double* t, float& F, float& s, std::int32_t& status, std::int32_t* inList,
            std::int32_t* outList, RegFitWork& work) {
  // The model's lists, inverse, coefficients and intercept.
  std::int32_t k = 0, kOut = 0;
  RegCoef(p, yCol, flags, W, means, S, b, b0, status, k, inList, kOut, outList, work.inversion);
  if (status != kStatusOk) return;
  MatrixView<const double> x(X, n), w(W, p);
  VectorView<const std::int32_t> in(inList);
  if (work.correlations != nullptr) {
    for (std::int32_t i = 1; i <= k; ++i) work.correlations->Column(in(i));
  }

  // Fitted values, residuals and their sums over the rows in use.
  const std::int32_t rows = nRows > 0 ? nRows : 0;
  ColumnSpan<double> f(work.fitted.data(), rows), e(work.residual.data(), rows);
  if (rows > 0) {
    FitRows(x, rows, k, in, b0, VectorView<const double>(b), f);
    for (std::int32_t r = 1; r <= rows; ++r) e(r) = x(r, yCol) - f(r);
  }
  const double SSE = column_ops::Dot(e.data(), e.data(), e.size());
  const double meanE = 0.0;  // the entry test does not read it

  // The candidates to enter and to remove.
  EntCnd(X, n, p, nRows, kOut, outList, e.data(), k, inList, W, S, corr, maxCorr, means, SSE, meanE,
         enter, status, work.entry);
  if (status != kStatusOk) return;
  RemCnd(SSE, k, inList, nRows, b, p, S, t, remove);

  // The model's F and standard error, in single precision.
  const double SYY = w(yCol, yCol);
  const std::int32_t df = nRows - k - 1;
  const float dfF = static_cast<float>(df);
  if (k >= 1) {
    F = static_cast<float>((SYY - SSE) / SSE) * (dfF / static_cast<float>(k));
  } else {
    const double D = SSE == 0.0 ? 1.0 : SSE;
    F = static_cast<float>((SYY - SSE) / D) * dfF;
  }
  s = std::sqrt(static_cast<float>(SSE) / dfF);
}

void EntCnd(const double* X, const std::int32_t& n, const std::int32_t& p,
            const std::int32_t& nRows, const std::int32_t& kOut, const std::int32_t* outList,
            const double* e, const std::int32_t& k, const std::int32_t* inList, const double* W,
            const double* S, const double* corr, const float& maxCorr, const double* means,
            const double& SSE, const double& meanE, std::int32_t& enter, std::int32_t& status) {
  status = kStatusOk;
  auto work = MakeWork<EntCndWork>(status, p);
  if (!work) return;
  EntCnd(X, n, p, nRows, kOut, outList, e, k, inList, W, S, corr, maxCorr, means, SSE, meanE, enter,
         status, *work);
}

namespace {

// Kernels of the entry test. Each runs over rows 0..count-1 of contiguous
// columns (the rows are the variables, the candidates among them), so that
// it vectorises; the sums over the model's descriptors are formed in their
// order, one term per row at a time.

// skip[c] = 1 where |r_i[c]| > limit for some column r_i of corr.
SARSTAT_VECTOR_CLONES void MarkCollinear(const double* r, double limit, std::int32_t* skip,
                                         std::int32_t count) {
  for (std::int32_t c = 0; c < count; ++c) skip[c] |= std::fabs(r[c]) > limit ? 1 : 0;
}

// z[c] = sum over j of coef[j] col_j[c]: the coefficient on one model
// descriptor of every variable regressed on the model.
SARSTAT_VECTOR_CLONES void CombineColumns(const double* coef, const double* const* cols,
                                          std::int32_t k, double* z, std::int32_t count) {
  for (std::int32_t c = 0; c < count; ++c) z[c] = 0.0;
  for (std::int32_t j = 0; j < k; ++j) {
    const double a = coef[j];
    const double* x = cols[j];
    for (std::int32_t c = 0; c < count; ++c) z[c] += a * x[c];
  }
}

// uu[c] -= sum over i of g_i[c] z_i[c] and eu[c] -= sum over i of h[i] z_i[c]:
// the model's share of every variable's residual sums.
SARSTAT_VECTOR_CLONES void SubtractShares(const double* const* g, const double* const* z,
                                          const double* h, std::int32_t k, double* uu, double* eu,
                                          std::int32_t count) {
  for (std::int32_t i = 0; i < k; ++i) {
    const double* gi = g[i];
    const double* zi = z[i];
    const double hi = h[i];
    for (std::int32_t c = 0; c < count; ++c) {
      uu[c] -= gi[c] * zi[c];
      eu[c] -= hi * zi[c];
    }
  }
}

// crit[c] = (eu[c] / sqrt(uu[c] sse))^2: every variable's squared partial
// correlation with y given the model.
SARSTAT_VECTOR_CLONES void Criteria(const double* uu, const double* eu, double sse, double* crit,
                                    std::int32_t count) {
  for (std::int32_t c = 0; c < count; ++c) {
    const double q = eu[c] / std::sqrt(uu[c] * sse);
    crit[c] = q * q;
  }
}

}  // namespace

void EntCnd(const double* /*X*/, const std::int32_t& /*n*/, const std::int32_t& p,
            const std::int32_t& /*nRows*/, const std::int32_t& kOut, const std::int32_t* outList,
            const double* /*e*/, const std::int32_t& k, const std::int32_t* inList, const double* W,
            const double* S, const double* corr, const float& maxCorr, const double* /*means*/,
            const double& SSE, const double& /*meanE*/, std::int32_t& enter, std::int32_t& status,
            EntCndWork& work) {
  status = kStatusOk;
  enter = 0;
  if (kOut < 1) return;  // no candidate
  const double limit = CollinearityLimit(maxCorr);
  const std::int32_t yCol = p;
  MatrixView<const double> w(W, p), inv(S, p, k, k), r(corr, p);
  VectorView<const std::int32_t> out(outList), in(inList);
  // The sums are formed for every variable v = 1..p at once, along the
  // contiguous columns of W and corr (which are symmetric), and only the
  // candidates' are read: row v of Z holds v's coefficients on the model's
  // descriptors, column i belonging to in(i).
  MatrixView<double> Z = work.Z.mat(p);
  VectorView<double> uu = work.uu.vec(), eu = work.eu.vec(), h = work.h.vec(),
                     coef = work.coef.vec();
  VectorView<std::int32_t> skip = work.skip.vec();
  VectorView<const double*> g = work.g.vec();
  VectorView<double*> z = work.z.vec();
  for (std::int32_t i = 1; i <= k; ++i) {
    g(i) = w.column(in(i));
    z(i) = Z.column(i);
    h(i) = w(in(i), yCol);
  }

  // Which variables are too strongly correlated with a model descriptor.
  for (std::int32_t v = 1; v <= p; ++v) skip(v) = 0;
  for (std::int32_t i = 1; i <= k; ++i) MarkCollinear(r.column(in(i)), limit, skip.data(), p);
  // Their coefficients on the model's descriptors: Z = W(., in) S.
  for (std::int32_t i = 1; i <= k; ++i) {
    for (std::int32_t j = 1; j <= k; ++j) coef(j) = inv(i, j);
    CombineColumns(coef.data(), g.data(), k, z(i), p);
  }
  // Their residual sums: of squares, and with y's residuals.
  for (std::int32_t v = 1; v <= p; ++v) uu(v) = w(v, v);
  Copy(w.col(yCol), ColumnSpan<double>(eu.data(), p));
  SubtractShares(g.data(), z.data(), h.data(), k, uu.data(), eu.data(), p);

  // The candidate of largest squared partial correlation, a later one
  // winning a tie; one the model already explains has the criterion 0/0.
  VectorView<double> crit = work.crit.vec();
  Criteria(uu.data(), eu.data(), SSE, crit.data(), p);
  double best = 0.0;
  for (std::int32_t c = 1; c <= kOut; ++c) {
    const std::int32_t v = out(c);
    if (skip(v) != 0 || uu(v) <= kCandidateRoundingLevel * w(v, v)) continue;
    if (crit(v) >= best) {
      best = crit(v);
      enter = v;
    }
  }
}

void RemCnd(const double& SSE, const std::int32_t& k, const std::int32_t* inList,
            const std::int32_t& nRows, const double* b, const std::int32_t& ldS, const double* S,
            double* t, std::int32_t& remove) {
  const double s2 = SSE / static_cast<double>(nRows - k - 1);
  if (k < 1) {
    remove = 0;
    return;
  }
  MatrixView<const double> inv(S, ldS);
  VectorView<const std::int32_t> in(inList);
  VectorView<const double> coef(b);
  VectorView<double> tv(t);
  double best = 0.0;
  for (std::int32_t i = 1; i <= k; ++i) {
    const std::int32_t v = in(i);
    tv(v) = coef(i) / std::sqrt(std::fabs(inv(i, i) * s2));
    const double t2 = tv(v) * tv(v);
    if (i == 1 || t2 <= best) {
      best = t2;
      remove = v;
    }
  }
}

void PrdRes(const double* X, const std::int32_t& n, const std::int32_t& yCol, const std::int32_t& k,
            const std::int32_t* inList, const double& b0, const double* b, double* fitted,
            double* residual, double& SSE) {
  SSE = 0.0;
  if (n < 1) return;
  MatrixView<const double> x(X, n);
  ColumnSpan<double> f(fitted, n), e(residual, n);
  FitRows(x, n, k, VectorView<const std::int32_t>(inList), b0, VectorView<const double>(b), f);
  for (std::int32_t r = 1; r <= n; ++r) e(r) = x(r, yCol) - f(r);
  SSE = column_ops::Dot(residual, residual, n);
}

}  // namespace sarstat::engine
