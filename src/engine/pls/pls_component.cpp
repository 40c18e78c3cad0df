// PlsCmp and PlsDeflate: one NIPALS component and its removal.
//
// Method: the NIPALS algorithm for partial least squares regression in the
// form given by P. Geladi and B. R. Kowalski, "Partial least-squares
// regression: a tutorial", Analytica Chimica Acta 185 (1986) 1-17: weights
// from the response scores, scores from the weights, response loadings from
// the scores and response scores from the loadings, repeated until the
// response scores settle; then the predictor loadings, scaled to unit length
// with the scores and weights scaled the other way, and the inner relation
// b = t'u / t't.
//
// Departures from the published loop, and why:
//   - every divisor (u'u, w'w, t't, q'q) that is exactly 0 is taken as 1,
//     so that a zero response column gives zero weights and scores instead
//     of 0/0;
//   - the response loadings are normalised only when their length exceeds
//     1.0e-10 (single precision, widened), so that a response that the
//     component does not explain keeps loadings of their true, small size;
//   - with one response the first pass is final (it cannot change u again),
//     and the pass limit is tested before convergence;
//   - each sum of products is divided once by its divisor, not product by
//     product: the same figure up to rounding, without N P divisions a pass.
// The sums over rows run in the interleaved partial sums of column_ops.
//
// With one response the single pass is followed by what removes the
// component from the table (PlsCmpDeflate): the loadings, the deflation of
// the predictors and the next component's weights and scores all need each
// predictor column once, so they are formed in one sweep over the columns,
// four at a time, instead of one sweep each; a table larger than the cache
// is then read and written once per component.
#include "engine/pls/pls_component.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/common/column_ops.hpp"
#include "engine/common/matrix_view.hpp"
#include "engine/common/status.hpp"
#include "engine/common/thresholds.hpp"

namespace sarstat::engine {

namespace test_hooks {
std::int32_t plsPassLimit = 0;
}  // namespace test_hooks

namespace {

// The status of PlsCmp while it iterates.
constexpr std::int32_t kPlsStatusInterim = 1;

// A divisor that is exactly 0 counts as 1.
double Guarded(double v) {
  return v == 0.0 ? 1.0 : v;
}

double Dot(ColumnSpan<const double> x, ColumnSpan<const double> y) {
  return column_ops::Dot(x.data(), y.data(), x.size());
}

// Columns added together in one sweep over the result.
constexpr std::int32_t kColumnBlock = 4;

// out(j) = A(:, j)' v / divisor for j = 1..out.size(), each dot product in
// the lanes of column_ops::Dot.
SARSTAT_VECTOR_CLONES
void CrossProducts(MatrixView<const double> A, ColumnSpan<const double> v, const double divisor,
                   ColumnSpan<double> out) {
  for (std::int32_t j = 1; j <= out.size(); ++j) {
    out(j) = column_ops::Dot(A.column(j), v.data(), v.size()) / divisor;
  }
}

// out = (sum over j of A(:, j) c(j)) / divisor, each row summed in column
// order; kColumnBlock columns are added in one sweep over out.
SARSTAT_VECTOR_CLONES
void Combination(MatrixView<const double> A, ColumnSpan<const double> c, const double divisor,
                 ColumnSpan<double> out) {
  Fill(out, 0.0);
  double* o = out.data();
  const std::int32_t n = out.size();
  std::int32_t j = 1;
  for (; j + kColumnBlock - 1 <= c.size(); j += kColumnBlock) {
    const double *a0 = A.column(j), *a1 = A.column(j + 1), *a2 = A.column(j + 2),
                 *a3 = A.column(j + 3);
    const double c0 = c(j), c1 = c(j + 1), c2 = c(j + 2), c3 = c(j + 3);
    for (std::int32_t i = 0; i < n; ++i) {
      double v = o[i];
      v = v + a0[i] * c0;
      v = v + a1[i] * c1;
      v = v + a2[i] * c2;
      v = v + a3[i] * c3;
      o[i] = v;
    }
  }
  for (; j <= c.size(); ++j) {
    const double cj = c(j);
    const double* a = A.column(j);
    for (std::int32_t i = 0; i < n; ++i) o[i] += a[i] * cj;
  }
  for (std::int32_t i = 0; i < n; ++i) o[i] /= divisor;
}

// x / |x| unless x is 0.
void ToUnitLength(ColumnSpan<double> x) {
  const double s = Dot(x, x);
  if (s == 0.0) return;
  const double r = std::sqrt(s);
  for (double& v : x) v /= r;
}

// x / |x| only when |x| exceeds `floor`.
void ToUnitLengthAbove(ColumnSpan<double> x, const double floor) {
  const double s = Dot(x, x);
  if (s == 0.0) return;
  const double r = std::sqrt(s);
  if (!(r > floor)) return;
  for (double& v : x) v /= r;
}

// Whether some |u(i) - uOld(i)| exceeds the tolerance (false for NaN).
bool Moved(ColumnSpan<const double> u, ColumnSpan<const double> uOld) {
  for (std::int32_t i = 1; i <= u.size(); ++i) {
    if (std::fabs(u(i) - uOld(i)) > kPlsScoreTolerance) return true;
  }
  return false;
}

// The predictor loadings p scaled to unit length, with the weights w and
// scores t scaled the other way so that t = X w still holds; then the inner
// relation b, the response scores u regressed on the scores (0 without rows).
void FinishComponent(ColumnSpan<double> t, ColumnSpan<double> w, ColumnSpan<double> p,
                     ColumnSpan<const double> u, double& b) {
  const double s = Dot(p, p);
  const double g = s == 0.0 ? 1.0 : std::sqrt(s);
  for (double& v : p) v /= g;
  for (double& v : w) v *= g;
  for (double& v : t) v *= g;
  b = t.size() >= 1 ? Dot(t, u) / Guarded(Dot(t, t)) : 0.0;
}

// The share of C predictor columns x[0..C-1] (N rows each) in ColumnSweep.
template <std::int32_t C>
[[gnu::always_inline]] inline void SweepColumns(double* const (&x)[C], const std::int32_t N,
                                                const double* t, const double tt, const double* y,
                                                const double uu, const bool loadings,
                                                const bool next, double* p, double* start,
                                                double* acc) {
  using column_ops::BlockAt;
  using column_ops::CombineBlock;
  using column_ops::LaneBlock;
  constexpr std::int32_t kL = column_ops::kLanes;
  const std::int32_t whole = N - N % kL;

  // Loadings: x(:, c)'t / tt, summed in the lanes of column_ops::Dot.
  double pc[C] = {};
  if (loadings) {
    LaneBlock s[C] = {};
    for (std::int32_t i = 0; i < whole; i += kL) {
      const LaneBlock tb = BlockAt(t + i);
      for (std::int32_t c = 0; c < C; ++c) s[c] += BlockAt(x[c] + i) * tb;
    }
    for (std::int32_t i = whole, r = 0; i < N; ++i, ++r) {
      for (std::int32_t c = 0; c < C; ++c) s[c][r] += x[c][i] * t[i];
    }
    for (std::int32_t c = 0; c < C; ++c) p[c] = pc[c] = CombineBlock(s[c]) / tt;
  }
  if (!next) return;

  // Deflation x(:, c) -= t p(c) (with loadings), and the cross-products
  // x(:, c)'y of the deflated columns.
  double wc[C];
  {
    LaneBlock s[C] = {};
    for (std::int32_t i = 0; i < whole; i += kL) {
      const LaneBlock tb = BlockAt(t + i), yb = BlockAt(y + i);
      for (std::int32_t c = 0; c < C; ++c) {
        LaneBlock& xb = BlockAt(x[c] + i);
        if (loadings) xb = xb - tb * pc[c];
        s[c] += xb * yb;
      }
    }
    for (std::int32_t i = whole, r = 0; i < N; ++i, ++r) {
      for (std::int32_t c = 0; c < C; ++c) {
        if (loadings) x[c][i] = x[c][i] - t[i] * pc[c];
        s[c][r] += x[c][i] * y[i];
      }
    }
    for (std::int32_t c = 0; c < C; ++c) {
      start[c] = CombineBlock(s[c]);
      wc[c] = start[c] / uu;
    }
  }

  // The next scores' sums, each row added to in column order.
  for (std::int32_t i = 0; i < whole; i += kL) {
    LaneBlock a = BlockAt(acc + i);
    for (std::int32_t c = 0; c < C; ++c) a = a + BlockAt(x[c] + i) * wc[c];
    BlockAt(acc + i) = a;
  }
  for (std::int32_t i = whole; i < N; ++i) {
    double a = acc[i];
    for (std::int32_t c = 0; c < C; ++c) a = a + x[c][i] * wc[c];
    acc[i] = a;
  }
}

// One sweep over the predictor columns X(:, j), j = 1..P, of the N x P
// table X:
//   with `loadings`: p(j) = X(:, j)'t / tt;
//   with `next`: the deflation X(:, j) -= t p(j) (when `loadings` is set
//   too), start(j) = X(:, j)'y of the (deflated) column, and the sums
//   acc = sum over j of X(:, j) start(j) / uu, in column order (acc is
//   cleared first).
// Four columns are taken at a time, so that t, y and acc are read once for
// the four; every sum over rows is formed in the lanes of column_ops::Dot.
SARSTAT_VECTOR_CLONES
void ColumnSweep(MatrixView<double> X, ColumnSpan<const double> t, const double tt,
                 ColumnSpan<const double> y, const double uu, const bool loadings, const bool next,
                 ColumnSpan<double> p, ColumnSpan<double> start, ColumnSpan<double> acc) {
  const std::int32_t N = t.size(), P = p.size();
  if (next) Fill(acc, 0.0);
  std::int32_t j = 1;
  for (; j + 3 <= P; j += 4) {
    double* const x[4] = {X.column(j), X.column(j + 1), X.column(j + 2), X.column(j + 3)};
    SweepColumns<4>(x, N, t.data(), tt, y.data(), uu, loadings, next, &p(j), &start(j), acc.data());
  }
  for (; j <= P; ++j) {
    double* const x[1] = {X.column(j)};
    SweepColumns<1>(x, N, t.data(), tt, y.data(), uu, loadings, next, &p(j), &start(j), acc.data());
  }
}

}  // namespace

void PlsCmp(const double* Wk, const std::int32_t& N, const std::int32_t& L, const std::int32_t& P,
            const std::int32_t& M, double* t, double* w, double* p, double* q, double& b,
            std::int32_t& status) {
  auto work = MakeWork<PlsCmpWork>(status, N, P);
  if (!work) return;
  PlsCmp(Wk, N, L, P, M, t, w, p, q, b, status, *work);
}

void PlsCmp(const double* Wk, const std::int32_t& N, const std::int32_t& /*L*/,
            const std::int32_t& P, const std::int32_t& M, double* t, double* w, double* p,
            double* q, double& b, std::int32_t& status, PlsCmpWork& work) {
  const MatrixView<const double> table(Wk, N, N, P + M);
  const MatrixView<const double> X(Wk, N, N, P);
  // Y: columns P+1..P+M (none when M < 1: the iteration then starts from 0).
  const MatrixView<const double> Y(M >= 1 ? table.column(P + 1) : Wk, N, N, M);
  const ColumnSpan<double> tv(t, N), wv(w, P), pv(p, P), qv(q, M);
  const ColumnSpan<double> u(work.u.data(), N), uOld(work.uOld.data(), N);
  const std::int32_t limit =
      test_hooks::plsPassLimit > 0 ? test_hooks::plsPassLimit : kPlsPassLimit;

  status = kPlsStatusInterim;
  // Cross-products formed by the deflation serve this call only.
  const bool startReady = work.startReady && M >= 1;
  work.startReady = work.scoresReady = false;
  if (M >= 1) {
    Copy(Y.col(1), u);
  } else {
    Fill(u, 0.0);
  }
  double tt = 1.0;
  for (std::int32_t pass = 1;; ++pass) {
    // Weights from the response scores, to unit length.
    const double uu = Guarded(Dot(u, u));
    if (pass == 1 && startReady) {
      const VectorView<const double> start(work.start.data(), P);
      for (std::int32_t j = 1; j <= P; ++j) wv(j) = start(j) / uu;
    } else {
      CrossProducts(X, u, uu, wv);
    }
    ToUnitLength(wv);
    // Scores from the weights.
    Combination(X, wv, Guarded(Dot(wv, wv)), tv);
    // Response loadings from the scores, to unit length unless shorter than
    // the widened single-precision 1.0e-10.
    tt = Guarded(Dot(tv, tv));
    CrossProducts(Y, tv, tt, qv);
    ToUnitLengthAbove(qv, kTinyWidened);
    // Response scores from the loadings.
    Combination(Y, qv, Guarded(Dot(qv, qv)), u);

    if (M < 2) break;  // one response: u can no longer change
    if (pass >= limit) {
      status = kPlsStatusNoConvergence;
      return;
    }
    if (pass > 1 && !Moved(u, uOld)) break;
    Copy(u, uOld);
  }

  // Predictor loadings, then the scaling and the inner relation.
  CrossProducts(X, tv, tt, pv);
  FinishComponent(tv, wv, pv, u, b);
  status = kStatusOk;
}

SARSTAT_VECTOR_CLONES
void PlsDeflate(double* Wk, const std::int32_t& N, const std::int32_t& P, const std::int32_t& M,
                const double* t, const double* p, const double* q, const double& b,
                PlsCmpWork* next) {
  const MatrixView<double> table(Wk, N, N, P + M);
  const VectorView<const double> tv(t, N), pv(p, P), qv(q, M);
  const double* ti = tv.data();
  for (std::int32_t c = 1; c <= M; ++c) {
    const double qc = qv(c);
    double* y = table.column(P + c);
    for (std::int32_t i = 0; i < N; ++i) y[i] -= ti[i] * qc * b;
  }
  // The next component starts from the deflated first response.
  const bool carry = next != nullptr && M >= 1;
  const double* y1 = M >= 1 ? table.column(P + 1) : nullptr;
  const VectorView<double> start(carry ? next->start.data() : nullptr, P);
  for (std::int32_t j = 1; j <= P; ++j) {
    const double pj = pv(j);
    double* x = table.column(j);
    for (std::int32_t i = 0; i < N; ++i) x[i] -= ti[i] * pj;
    if (carry) start(j) = column_ops::Dot(x, y1, N);
  }
  if (next != nullptr) {
    next->startReady = carry;
    next->scoresReady = false;
  }
}

void PlsCmpDeflate(double* Wk, const std::int32_t& N, const std::int32_t& L, const std::int32_t& P,
                   const std::int32_t& M, double* t, double* w, double* p, double* q, double& b,
                   std::int32_t& status, PlsCmpWork& work, const bool& more) {
  if (M != 1) {
    PlsCmp(Wk, N, L, P, M, t, w, p, q, b, status, work);
    if (status == kStatusOk && more) PlsDeflate(Wk, N, P, M, t, p, q, b, &work);
    return;
  }

  // One response: the single pass of PlsCmp, on the weights and score sums
  // that the sweep removing the previous component left, or that one sweep
  // forms now.
  const MatrixView<double> table(Wk, N, N, P + 1), X(Wk, N, N, P);
  const MatrixView<const double> Y(table.column(P + 1), N, N, 1);
  const ColumnSpan<double> y = table.col(P + 1);
  const ColumnSpan<double> tv(t, N), wv(w, P), pv(p, P), qv(q, 1);
  const ColumnSpan<double> u(work.u.data(), N), start(work.start.data(), P),
      acc(work.scores.data(), N);
  status = kPlsStatusInterim;
  const double uu = Guarded(Dot(y, y));
  if (!(work.startReady && work.scoresReady)) {
    ColumnSweep(X, tv, 1.0, y, uu, false, true, pv, start, acc);
  }
  work.startReady = work.scoresReady = false;
  for (std::int32_t j = 1; j <= P; ++j) wv(j) = start(j) / uu;
  const double length = Dot(wv, wv) == 0.0 ? 1.0 : std::sqrt(Dot(wv, wv));
  ToUnitLength(wv);
  const double ww = Guarded(Dot(wv, wv));
  for (std::int32_t i = 1; i <= N; ++i) tv(i) = acc(i) / length / ww;
  const double tt = Guarded(Dot(tv, tv));
  CrossProducts(Y, tv, tt, qv);
  ToUnitLengthAbove(qv, kTinyWidened);
  Combination(Y, qv, Guarded(Dot(qv, qv)), u);

  // The response deflated by b t q = t q (t'u / t't), the same product with
  // the scores before their scaling; then the sweep: loadings, deflation and
  // the next component's start.
  double uuNext = 1.0;
  if (more) {
    const double bt = N >= 1 ? Dot(tv, u) / tt : 0.0;
    const double qc = qv(1);
    for (std::int32_t i = 1; i <= N; ++i) y(i) -= tv(i) * qc * bt;
    uuNext = Guarded(Dot(y, y));
  }
  ColumnSweep(X, tv, tt, y, uuNext, true, more, pv, start, acc);
  work.startReady = work.scoresReady = more;

  FinishComponent(tv, wv, pv, u, b);
  status = kStatusOk;
}

}  // namespace sarstat::engine
