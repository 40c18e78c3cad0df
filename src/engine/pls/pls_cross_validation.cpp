// PlsFit and PlsCvl: the model of one validation cycle, and the cycles.
//
// Method: cross-validation of the prediction error (PRESS) over repeated
// training/test splits, with the jackknife estimate of the variance of the
// regression coefficients from the models of the splits (B. Efron, "The
// jackknife, the bootstrap and other resampling plans", SIAM 1982; for PLS
// coefficients, H. Martens and M. Martens, Food Quality and Preference 11
// (2000) 5-16): (G - 1) / G times the sum of squared deviations of the G
// cycles' coefficients from their mean.
#include "engine/pls/pls_cross_validation.hpp"

#include <cmath>
#include <cstdint>

#include "engine/common/cycle_runner.hpp"
#include "engine/common/matrix_view.hpp"
#include "engine/common/status.hpp"
#include "engine/common/validation.hpp"

namespace sarstat::engine {

namespace {

// The status of the cross-validation while it runs.
constexpr std::int32_t kPlsStatusInterim = 1;

// The chain's arrays as views for P predictors, K components, M responses.
struct ChainViews {
  ChainViews(PlsChain& chain, std::int32_t P, std::int32_t K, std::int32_t M)
      : w(chain.weights.data(), P, P, K),
        p(chain.loadings.data(), P, P, K),
        q(chain.q.data(), K, K, M),
        b(chain.b.data(), K) {}
  MatrixView<double> w, p, q;
  VectorView<double> b;
};

// The jackknife standard deviation from the sum and the sum of squares of G
// values (deviations from the first of them), with weight d: 0 where
// rounding takes the squared deviations below 0, not the NaN of a negative
// square root.
double JackknifeSd(double sum, double sumSq, double G, double d) {
  const double v = (sumSq - sum * sum / G) * ((G - 1.0) / G) * d;
  if (std::isnan(v)) return v;
  return v > 0.0 ? std::sqrt(v) : 0.0;
}

}  // namespace

void PlsFit(double* W, const std::int32_t& N, const std::int32_t& L, const std::int32_t& P,
            const std::int32_t& M, const std::int32_t& K, PlsChain& chain, double* coef,
            std::int32_t& status, PlsFitWork& work) {
  const ChainViews c(chain, P, K, M);
  const VectorView<const double> q(work.q.data(), M);
  status = kPlsStatusInterim;
  for (std::int32_t k = 1; k <= K; ++k) {
    double b = 0.0;
    PlsCmpDeflate(W, N, L, P, M, work.t.data(), c.w.column(k), c.p.column(k), work.q.data(), b,
                  status, work.cmp, k < K);
    if (status != kStatusOk) return;
    for (std::int32_t m = 1; m <= M; ++m) c.q(k, m) = q(m);
    c.b(k) = b;
  }
  PlsCoefficients(c.w.data(), c.p.data(), c.b.data(), c.q.data(), P, K, M, coef,
                  work.unitScores.data());
  status = kStatusOk;
}

namespace {

// The cycles of one PlsCvl call: what they read, and where they leave their
// results.
class PlsCycles final : public CycleTasks {
 public:
  PlsCycles(const double* data, const std::int32_t* labels, const std::int32_t* include,
            const std::int32_t& N, const std::int32_t& L, const std::int32_t& M,
            const std::int32_t& P, const std::int32_t& A, const std::int32_t& K, double* press,
            std::int32_t& status, PlsCvlWork& work, bool rowSpace)
      : data_(data),
        labels_(labels),
        include_(include),
        N_(N),
        L_(L),
        M_(M),
        P_(P),
        A_(A),
        K_(K),
        press_(press),
        status_(status),
        work_(work),
        rowSpace_(rowSpace) {}

  // The model of cycle g's training rows, and its predictions of the rows
  // it did not train on.
  void Fit(std::int32_t g, std::int32_t worker, std::int32_t slot) override {
    PlsCycleScratch& w = work_.workers[worker];
    PlsCycleResult& out = work_.slots[slot];
    const std::int32_t N = N_, L = L_, M = M_, P = P_, K = K_;
    std::int32_t nOut = 0, pOut = 0;
    if (rowSpace_) {
      // The training rows alone (no columns copied), then the cycle from the
      // rows' cross-products, unless one of its guards hands it back.
      const std::int32_t noColumns = 0;
      CycleTrainingSet(work_.draws, data_, labels_, w.table.data(), w.labels.data(), N, noColumns,
                       work_.order.data(), w.flag.data(), include_, nOut, g);
      std::int32_t nTest = 0;
      if (PlsKernelCycle(data_, work_.gram.data(), N, P, K, w.flag.data(), out.coef.data(),
                         out.errors.data(), nTest, w.rowSpace)) {
        // The predictions, K x nTest in the errors' place, become the
        // weighted squared errors of the rows in ascending order.
        const double d = validationPlan.pressWeight;
        const MatrixView<double> errors(out.errors.data(), K, K, N);
        const VectorView<const double> y(data_ + static_cast<std::size_t>(P) * N, N);
        const VectorView<const std::int32_t> flag(w.flag.data(), N);
        for (std::int32_t i = 1, r = 0; i <= N; ++i) {
          if (flag(i) == 0) continue;
          ++r;
          for (std::int32_t k = 1; k <= A_; ++k) {
            const double e = y(i) - errors(k, r);
            errors(k, r) = d * (e * e);
          }
        }
        out.status = kStatusOk;
        out.nTest = nTest;
        test_hooks::plsKernelCycles.fetch_add(1, std::memory_order_relaxed);
        return;
      }
      test_hooks::plsKernelHandedBack.fetch_add(1, std::memory_order_relaxed);
    }
    CycleTrainingSet(work_.draws, data_, labels_, w.table.data(), w.labels.data(), N, L,
                     work_.order.data(), w.flag.data(), include_, nOut, g);
    PlsFit(w.table.data(), N, L, P, M, K, w.chain, out.coef.data(), out.status, w.fit);
    if (out.status != kStatusOk) return;

    std::int32_t nTest = 0;
    TstSet(data_, labels_, w.table.data(), w.labels.data(), N, L, work_.order.data(), w.flag.data(),
           nTest, pOut);
    out.nTest = nTest;
    if (K < 1) return;
    const double d = validationPlan.pressWeight;
    const ChainViews chain(w.chain, P, K, M);
    const MatrixView<const double> Wv(w.table.data(), N, N, L);
    const MatrixView<double> xw(w.prd.xw.data(), P, P, K);
    const VectorView<const double> cum(w.prd.cum.data(), K);
    const CubeView<double> errors(out.errors.data(), K, N, M);
    for (std::int32_t m = 1; m <= M; ++m) {
      for (std::int32_t i = 1; i <= nTest; ++i) {
        for (std::int32_t j = 1; j <= P; ++j) xw(j, 1) = Wv(i, j);
        PlsPrd(xw.data(), K, P, K, chain.q.column(m), chain.b.data(), chain.w.data(),
               chain.p.data(), w.prd.part.data(), w.prd.cum.data());
        const double y = Wv(i, P + m);
        for (std::int32_t k = 1; k <= A_; ++k) {
          const double e = y - cum(k);
          errors(k, i, m) = d * (e * e);
        }
      }
    }
  }

  // The cycle's coefficients into the jackknife sums and its errors into
  // PRESS, in cycle order.
  bool Accumulate(std::int32_t g, std::int32_t slot) override {
    PlsCycleResult& out = work_.slots[slot];
    if (out.status != kStatusOk) {
      status_ = out.status;
      return false;
    }
    const std::int32_t M = M_, P = P_, K = K_;
    const CubeView<double> coef(out.coef.data(), P, K, M), shift(work_.shift.data(), P, K, M),
        sum(work_.sum.data(), P, K, M), sumSq(work_.sumSq.data(), P, K, M);
    // The coefficients' deviations from those of the first cycle: their
    // sums give the squared deviations from the mean without cancelling
    // the large sums of the coefficients themselves.
    for (std::int32_t m = 1; m <= M; ++m) {
      for (std::int32_t k = 1; k <= A_; ++k) {
        if (g == 1) Copy(coef.col(k, m), shift.col(k, m));
        for (std::int32_t j = 1; j <= P; ++j) {
          const double v = coef(j, k, m) - shift(j, k, m);
          sum(j, k, m) += v;
          sumSq(j, k, m) += v * v;
        }
      }
    }
    if (K < 1) return true;
    const MatrixView<double> pr(press_, K, K, M);
    const CubeView<double> errors(out.errors.data(), K, N_, M);
    for (std::int32_t m = 1; m <= M; ++m) {
      for (std::int32_t i = 1; i <= out.nTest; ++i) {
        for (std::int32_t k = 1; k <= A_; ++k) pr(k, m) += errors(k, i, m);
      }
    }
    return true;
  }

 private:
  const double* data_;
  const std::int32_t* labels_;
  const std::int32_t* include_;
  const std::int32_t N_, L_, M_, P_, A_, K_;
  double* press_;
  std::int32_t& status_;
  PlsCvlWork& work_;
  const bool rowSpace_;  // cycles from the rows' cross-products where they can
};

}  // namespace

void PlsCvl(const double* data, const std::int32_t* labels, double* W, std::int32_t* wlabels,
            std::int32_t* rowList, const std::int32_t* include, const std::int32_t& N,
            const std::int32_t& L, const std::int32_t& M, const std::int32_t& P,
            const std::int32_t& A, const std::int32_t& K, double* press, double* sd,
            std::int32_t& status, const std::intptr_t& progress, std::int32_t& goOn,
            const std::int32_t& threads, PlsCvlWork& work) {
  goOn = 1;
  status = kPlsStatusInterim;
  const MatrixView<const double> X(data, N, N, L);
  const MatrixView<double> Wv(W, N, N, L);
  const VectorView<const std::int32_t> inc(include, N);
  const VectorView<std::int32_t> list(rowList, N), order(work.order.data(), N),
      rows(work.rows.data(), N);

  // The included rows, compacted in ascending order into the top of W.
  std::int32_t nIncluded = 0;
  CompactedRows(include, N, rows.data(), nIncluded);
  for (std::int32_t j = 1; j <= L; ++j) {
    const ColumnSpan<double> to = Wv.col(j);
    Fill(to, 0.0);
    for (std::int32_t c = 1; c <= nIncluded; ++c) to(c) = X(rows(c), j);
  }
  for (std::int32_t c = 1; c <= nIncluded; ++c) list(c) = rows(c);

  // The plan: the positions of W ordered by the first response, turned into
  // row numbers of data, the cycles planned over the included rows alone
  // (they fill the first nIncluded entries of the order, in the same order).
  // Without a response there is no column to order by, and the positions
  // stay as they are.
  const std::int32_t byColumn = 2, unordered = 0;
  const std::int32_t firstResponse = P + 1;
  for (std::int32_t i = 1; i <= N; ++i) order(i) = i;
  GrpSet(W, wlabels, rowList, N, firstResponse, M >= 1 ? byColumn : unordered, order.data(),
         firstResponse, status, work.grpSet);
  PositionsToRows(order.data(), N, rows.data());
  PlanIncluded(order.data(), N, nIncluded);
  // The row list: that order, then the rows not included, in ascending order.
  std::int32_t excluded = 0;  // the last row not included placed so far
  for (std::int32_t i = 1; i <= N; ++i) {
    if (order(i) != 0) {
      list(i) = order(i);
      continue;
    }
    do {
      ++excluded;
    } while (excluded < N && inc(excluded) == 1);
    list(i) = excluded;
  }

  const MatrixView<double> pr(press, K, K, M);
  const CubeView<double> deviation(sd, P, K, M), sum(work.sum.data(), P, K, M),
      sumSq(work.sumSq.data(), P, K, M);
  for (std::int32_t m = 1; m <= M; ++m) {
    for (std::int32_t k = 1; k <= A; ++k) {
      pr(k, m) = 0.0;
      Fill(sum.col(k, m), 0.0);
      Fill(sumSq.col(k, m), 0.0);
    }
  }

  // The cycles, each fitting a model on its training rows and predicting
  // the rows it did not train on.
  const std::int32_t G = validationPlan.cycles;
  const double d = validationPlan.pressWeight;
  // The rows' cross-products, once, where the row-space cycles were chosen
  // and the data (hence every product) are finite.
  const bool rowSpace = work.kernel && test_hooks::plsKernelRoute != 1 && M == 1 && K >= 1 &&
                        PlsGram(data, N, P, work.gram.data(), work.gramPack.data());
  PlsCycles tasks(data, labels, include, N, L, M, P, A, K, press, status, work, rowSpace);
  std::int32_t endCycle = 0;
  if (RunCycles(threads, work.slotCount, N, include, work.draws, progress, goOn, status, tasks,
                endCycle) != CyclesEnd::kCompleted) {
    return;
  }
  if (M < 1) {
    status = kStatusOk;
    return;
  }

  // Jackknife standard deviations of the coefficients.
  const double cycles = static_cast<double>(G);
  for (std::int32_t m = 1; m <= M; ++m) {
    for (std::int32_t k = 1; k <= A; ++k) {
      for (std::int32_t j = 1; j <= P; ++j) {
        deviation(j, k, m) = JackknifeSd(sum(j, k, m), sumSq(j, k, m), cycles, d);
      }
    }
  }
  status = kStatusOk;
}

}  // namespace sarstat::engine
