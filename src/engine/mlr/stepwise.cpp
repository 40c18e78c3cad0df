// ColFlt and StpWis.
#include "engine/mlr/stepwise.hpp"

#include <cmath>
#include <cstdint>

#include "engine/common/matrix_view.hpp"
#include "engine/common/status.hpp"
#include "engine/common/thresholds.hpp"
#include "engine/common/work_storage.hpp"
#include "engine/mlr/regression_fit.hpp"

namespace sarstat::engine {

void ColFlt(const float& maxCorr, const double* corr, const std::int32_t& ldc,
            const std::int32_t& m, std::int32_t* flags) {
  const double limit = CollinearityLimit(maxCorr);
  MatrixView<const double> r(corr, ldc);
  VectorView<std::int32_t> f(flags);
  for (std::int32_t i = 1; i <= m; ++i) {
    for (std::int32_t j = i + 1; j <= m; ++j) {
      if (f(i) == 1 && std::fabs(r(j, i)) > limit) f(j) = 0;
    }
  }
}

void StpWis(const double* X, const std::int32_t& n, const std::int32_t& p,
            const std::int32_t& nRows, const std::int32_t& maxSteps, const std::int32_t& m,
            const double* W, const double* means, const float& fIn, const float& fOut,
            std::int32_t* flags, double* S, const double* corr, const float& maxCorr, double* b,
            double& b0, double* t, std::int32_t* action, std::int32_t* var, std::int32_t& nSteps,
            float& startF, float& startSe, float* partialF, float* modelF, float* modelSe,
            std::int32_t& status, std::int32_t* inList, std::int32_t* outList) {
  status = kStatusOk;
  auto work = MakeWork<RegFitWork>(status, n, p);
  if (!work) return;
  StpWis(X, n, p, nRows, maxSteps, m, W, means, fIn, fOut, flags, S, corr, maxCorr, b, b0, t,
         action, var, nSteps, startF, startSe, partialF, modelF, modelSe, status, inList, outList,
         *work);
}

namespace {

// The step history, or nothing when the caller keeps none.
class History {
 public:
  History(std::int32_t* action, std::int32_t* var, float* partialF, float* modelF, float* modelSe)
      : kept_(action != nullptr),
        action_(action),
        var_(var),
        partialF_(partialF),
        modelF_(modelF),
        modelSe_(modelSe) {}

  void Step(std::int32_t step, std::int32_t action, std::int32_t v) const {
    if (!kept_) return;
    action_(step) = action;
    var_(step) = v;
  }
  void Partial(std::int32_t step, double f) const {
    if (kept_) partialF_(step) = static_cast<float>(f);
  }
  void Model(std::int32_t step, float F, float s) const {
    if (!kept_) return;
    modelF_(step) = F;
    modelSe_(step) = s;
  }

 private:
  bool kept_;
  VectorView<std::int32_t> action_, var_;
  VectorView<float> partialF_, modelF_, modelSe_;
};

}  // namespace

void StpWis(const double* X, const std::int32_t& n, const std::int32_t& p,
            const std::int32_t& nRows, const std::int32_t& maxSteps, const std::int32_t& m,
            const double* W, const double* means, const float& fIn, const float& fOut,
            std::int32_t* flags, double* S, const double* corr, const float& maxCorr, double* b,
            double& b0, double* t, std::int32_t* action, std::int32_t* var, std::int32_t& nSteps,
            float& startF, float& startSe, float* partialF, float* modelF, float* modelSe,
            std::int32_t& status, std::int32_t* inList, std::int32_t* outList, RegFitWork& work) {
  const History history(action, var, partialF, modelF, modelSe);
  VectorView<std::int32_t> f(flags);
  VectorView<const double> tv(t);
  const std::int32_t yCol = m + 1;
  const double enterLimit = fIn, removeLimit = fOut;
  std::int32_t step = 0;
  std::int32_t last = 0;  // the descriptor the previous step entered
  bool final = false;
  status = kStatusOk;

  for (;;) {
    // Fit the current model; it names the candidates to enter and remove.
    std::int32_t enter = 0, remove = 0;
    float F = 0.0f, s = 0.0f;
    RegFit(X, n, p, nRows, yCol, flags, W, means, S, corr, maxCorr, b, b0, enter, remove, t, F, s,
           status, inList, outList, work);
    if (step == 0) {
      startF = F;
      startSe = s;
    } else {
      history.Model(step, F, s);
    }
    if (final) {
      // The attempt that ended the selection counts neither as a step nor
      // does the refit after it.
      nSteps = step - 2;
      return;
    }
    if (status != kStatusOk || maxSteps < 1 || step >= maxSteps) {
      nSteps = step;
      return;
    }
    ++step;

    // The entry test of the previous step's descriptor, on its t^2 now that
    // it is in the model: a failure takes it out again and ends the
    // selection after one more fit.
    if (last > 0) {
      const double t2 = tv(last) * tv(last);
      history.Partial(step - 1, t2);
      if (enterLimit > t2) {
        f(last) = 0;
        final = true;
        continue;
      }
    }

    // Removal of the weakest descriptor comes before any entry.
    if (remove > 0) {
      const double t2 = tv(remove) * tv(remove);
      if (removeLimit > t2) {
        f(remove) = 0;
        history.Step(step, 0, remove);
        history.Partial(step, t2);
        if (remove == last) final = true;
        last = 0;
        continue;
      }
    }

    // Entry of the best candidate, unconditionally; its test follows.
    if (enter <= 0) {
      nSteps = step - 1;
      return;
    }
    f(enter) = 1;
    last = enter;
    history.Step(step, 1, enter);
  }
}

}  // namespace sarstat::engine
