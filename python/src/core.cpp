// sarstat._core: the library's engines and utilities for Python.
//
// Each function takes NumPy arrays (column-major copies are made where the
// argument is not already a Fortran-ordered float64 or int32 array), calls
// the library and returns a dict of NumPy arrays and numbers named after the
// engine's outputs. Argument checks and the meaning of the status codes are
// left to the pure-Python layer above (sarstat/_engines.py); this module
// refuses only what would make it read outside an array.
//
// Concurrency: the engines share process-wide state (the random generator
// of the random validation, the validation plan), so every engine call holds
// one process-wide lock; the GIL is released while it runs, so other Python
// threads keep working. A progress callback that starts another analysis
// gets RuntimeError instead of waiting for ever for the lock. The
// class-layer utilities (standardize, describe, distances, neighbour lists)
// have no shared state and take no lock.
//
// Threads: the validating engines take the number of threads their cycles
// run on (`threads`: 1 = the calling thread alone, 0 = every hardware
// thread). The library keeps it as a process-wide setting, so each call sets
// it afresh under the engine lock, right before the engine runs: a call never
// inherits the setting of the one before. The results do not depend on it.
//
// Progress: every engine call that runs validation cycles hosts the
// library's progress protocol. With a callback(step, count), at each cycle
// the host takes the GIL, lets Python run its pending signal handlers (so
// Ctrl-C raises KeyboardInterrupt there) and calls the callback. A raised
// exception, or a callback returning False, answers "stop"; the engine ends
// with status 999 and the exception is raised again once the engine has
// returned and the lock is free. Without a callback no cycle takes the GIL
// (a busy Python thread would otherwise delay every cycle by the
// interpreter's switch interval): on the main thread a SIGINT handler,
// chained in front of Python's for the call, records Ctrl-C, the next cycle
// answers "stop", and Python's KeyboardInterrupt is raised after the call.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <sarstat/sarstat.hpp>

namespace py = pybind11;

namespace {

using Doubles = py::array_t<double, py::array::f_style | py::array::forcecast>;
using Ints = py::array_t<std::int32_t, py::array::f_style | py::array::forcecast>;
template <class T>
using Out = py::array_t<T, py::array::f_style>;

// Serialises every engine call (and the reseeding of the generator before it).
std::mutex& EngineLock() {
  static std::mutex lock;
  return lock;
}

// Whether this thread is inside an engine call (in its progress callback).
thread_local bool inEngineCall = false;

// One engine call: the GIL released and then the engine lock held for the
// object's life. A call made from inside another (by a progress callback)
// is refused: it would wait for ever for the lock its own thread holds.
class EngineCall {
 public:
  EngineCall() : entered_(Enter()), lock_(EngineLock()) { inEngineCall = true; }
  EngineCall(const EngineCall&) = delete;
  EngineCall& operator=(const EngineCall&) = delete;
  ~EngineCall() { inEngineCall = false; }

 private:
  static bool Enter() {
    if (inEngineCall) {
      throw std::runtime_error(
          "sarstat: an analysis cannot be started from a progress callback of another");
    }
    return true;
  }
  bool entered_;  // first: the check comes before the GIL is released
  py::gil_scoped_release release_;
  std::lock_guard<std::mutex> lock_;
};

std::int32_t Count(py::ssize_t n, const char* what) {
  if (n < 0 || n > std::numeric_limits<std::int32_t>::max()) {
    throw py::value_error(std::string(what) + " is beyond the library's 32-bit counts");
  }
  return static_cast<std::int32_t>(n);
}

// The extents of a 2-D array, as the library's counts.
std::pair<std::int32_t, std::int32_t> Shape2(const py::array& a, const char* what) {
  if (a.ndim() != 2) throw py::value_error(std::string(what) + " must be a 2-D array");
  return {Count(a.shape(0), what), Count(a.shape(1), what)};
}

// Requires a 1-D array of exactly `n` entries.
template <class A>
void RequireLength(const A& a, py::ssize_t n, const char* what) {
  if (a.ndim() != 1 || a.shape(0) != n) {
    throw py::value_error(std::string(what) + " must be a 1-D array of " + std::to_string(n) +
                          " entries");
  }
}

template <class T>
Out<T> Filled(std::vector<py::ssize_t> shape, T value) {
  Out<T> a(shape);
  std::fill(a.mutable_data(), a.mutable_data() + a.size(), value);
  return a;
}

#if defined(__unix__) || defined(__APPLE__)
#define SARSTAT_PY_SIGACTION 1
#endif

// Set by the SIGINT handler of an engine call without a callback.
std::atomic<bool> interrupted{false};

#ifdef SARSTAT_PY_SIGACTION
struct sigaction pythonSigint;  // the handler the call's handler chains to

extern "C" void OnSigint(int signal, siginfo_t* info, void* context) {
  interrupted.store(true);
  if (pythonSigint.sa_flags & SA_SIGINFO) {
    if (pythonSigint.sa_sigaction) pythonSigint.sa_sigaction(signal, info, context);
  } else if (pythonSigint.sa_handler != SIG_DFL && pythonSigint.sa_handler != SIG_IGN) {
    pythonSigint.sa_handler(signal);
  }
}
#endif

// Records SIGINT during one engine call, in front of Python's own handler,
// when `active`; restores Python's on destruction. Made with the engine lock
// held, so that calls never nest. Where Python does not handle SIGINT (the
// default action or ignored), nothing is installed.
class SigintWatch {
 public:
  explicit SigintWatch(bool active) {
#ifdef SARSTAT_PY_SIGACTION
    if (!active) return;
    struct sigaction current {};
    if (sigaction(SIGINT, nullptr, &current) != 0) return;
    if (!(current.sa_flags & SA_SIGINFO) &&
        (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN)) {
      return;
    }
    pythonSigint = current;
    struct sigaction mine {};
    mine.sa_sigaction = OnSigint;
    mine.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&mine.sa_mask);
    interrupted.store(false);
    installed_ = sigaction(SIGINT, &mine, nullptr) == 0;
#else
    (void)active;
#endif
  }
  SigintWatch(const SigintWatch&) = delete;
  SigintWatch& operator=(const SigintWatch&) = delete;
  ~SigintWatch() {
#ifdef SARSTAT_PY_SIGACTION
    if (installed_) sigaction(SIGINT, &pythonSigint, nullptr);
#endif
  }
  bool Installed() const {
    return installed_;
  }

 private:
  bool installed_ = false;
};

// The host side of the progress protocol for one engine call (see the file
// comment). Made and destroyed while the GIL is held; ReportProgress runs
// on the engine's thread with the GIL released and takes it only to call
// the callback.
class PythonProgress final : public ISBProgressMonitor {
 public:
  explicit PythonProgress(py::object callback) : callback_(std::move(callback)) {
    monitor_.SetProgressMonitor(TevComPtr<ISBProgressMonitor>(this));
    if (callback_.is_none()) {
      py::module_ threading = py::module_::import("threading");
      const py::object main = threading.attr("main_thread")().attr("ident");
      const py::object current = threading.attr("get_ident")();
      mainThread_ = main.equal(current);
    }
  }
  PythonProgress(const PythonProgress&) = delete;
  PythonProgress& operator=(const PythonProgress&) = delete;
  ~PythonProgress() = default;

  std::intptr_t Handle() { return reinterpret_cast<std::intptr_t>(&monitor_); }

  // Whether the call watches for SIGINT itself (no callback, main thread).
  bool WatchesSigint() const { return callback_.is_none() && mainThread_; }
  // The SIGINT watch of the call, made once the engine lock is held.
  void Watch(const SigintWatch* watch) { watch_ = watch; }

  // Raises what the host caught during the call, if anything (GIL held):
  // the callback's exception, or the KeyboardInterrupt of a Ctrl-C seen
  // without a callback.
  void RaisePending() {
    if (sigintStop_ && PyErr_CheckSignals() != 0) throw py::error_already_set();
    if (error_) {
      py::error_already_set error = std::move(*error_);
      error_.reset();
      throw error;
    }
  }
  // Whether the callback asked to stop without raising.
  bool StoppedByCallback() const { return stopped_; }

  TevCom::HRESULT QueryInterface(const TevCom::GUID&, void** object) override {
    if (object) *object = nullptr;
    return static_cast<TevCom::HRESULT>(0x80004002u);
  }
  TevCom::ULONG AddRef() override { return ++references_; }
  TevCom::ULONG Release() override { return --references_; }  // owned by its creator
  TevCom::HRESULT GetTypeInfoCount(std::uint32_t* count) override {
    if (count) *count = 0;
    return 0;
  }
  TevCom::HRESULT GetTypeInfo(std::uint32_t, std::uint32_t, void** info) override {
    if (info) *info = nullptr;
    return static_cast<TevCom::HRESULT>(0x80004001u);
  }
  TevCom::HRESULT GetIDsOfNames(const TevCom::GUID&, char**, std::uint32_t, std::uint32_t,
                                std::int32_t*) override {
    return static_cast<TevCom::HRESULT>(0x80004001u);
  }
  TevCom::HRESULT Invoke(std::int32_t, const TevCom::GUID&, std::uint32_t, std::uint16_t, void*,
                         void*, void*, std::uint32_t*) override {
    return static_cast<TevCom::HRESULT>(0x80004001u);
  }

  TevCom::HRESULT ReportProgress(std::int32_t, std::int32_t, TevCom::VARIANT,
                                 TevCom::VARIANT_BOOL* answer) override {
    bool goOn = true;
    if (callback_.is_none()) {
      // Read without the GIL: callback_ is not changed during the call.
      if (watch_ && watch_->Installed() && interrupted.load()) sigintStop_ = true;
      goOn = !sigintStop_;
    } else {
      py::gil_scoped_acquire gil;
      if (error_ || stopped_) {
        goOn = false;
      } else {
        try {
          if (PyErr_CheckSignals() != 0) throw py::error_already_set();
          if (!callback_.is_none()) {
            py::object r = callback_(monitor_.CurrentMinor(), monitor_.MinorIterationCount());
            const int truth = r.is_none() ? 1 : PyObject_IsTrue(r.ptr());
            if (truth < 0) throw py::error_already_set();
            if (truth == 0) stopped_ = true;
          }
        } catch (py::error_already_set& e) {
          error_.emplace(std::move(e));
        }
        goOn = !error_ && !stopped_;
      }
    }
    if (answer) *answer = goOn ? TevCom::VARIANT_TRUE : TevCom::VARIANT_FALSE;
    return 0;
  }

 private:
  py::object callback_;
  std::optional<py::error_already_set> error_;
  bool stopped_ = false;
  bool mainThread_ = false;
  bool sigintStop_ = false;
  const SigintWatch* watch_ = nullptr;
  TevCom::ULONG references_ = 0;
  // Declared last: destroyed first, while this sink still exists.
  ProgressMonitor monitor_;
};

// Starts the random generator for a call's random validation: afresh, and
// from -seed when seed is not 0. Called with the engine lock held.
void Reseed(std::int32_t valKind, std::int32_t seed) {
  if (valKind == 1) return;
  Nmrrst();
  if (seed != 0) Nmrand(-seed);
}

py::dict Pca(const Doubles& data) {
  const auto [n, p] = Shape2(data, "data");
  const auto N = py::ssize_t(n), P = py::ssize_t(p);
  // cov starts as NaN, so that a caller can tell status 5 (nothing written)
  // from the fifth eigenvalue failing to converge (cov written).
  Out<double> eigVal({P}), loadings({P, P}), cumShare({P, P}), scores({N, P}), scoreMean({P}),
      scoreSd({P});
  Out<double> cov = Filled<double>({P, P}, std::numeric_limits<double>::quiet_NaN());
  std::int32_t nComp = 0, status = 0;
  {
    const EngineCall call;
    PCAnal(data.data(), n, p, &nComp, eigVal.mutable_data(), loadings.mutable_data(),
           cov.mutable_data(), cumShare.mutable_data(), scores.mutable_data(),
           scoreMean.mutable_data(), scoreSd.mutable_data(), &status);
  }
  py::dict out;
  out["status"] = status;
  out["n_comp"] = nComp;
  out["eig_val"] = eigVal;
  out["loadings"] = loadings;
  out["cov"] = cov;
  out["cum_share"] = cumShare;
  out["scores"] = scores;
  out["score_mean"] = scoreMean;
  out["score_sd"] = scoreSd;
  return out;
}

// An ordered 1..n sample list.
Out<std::int32_t> Order(std::int32_t n) {
  Out<std::int32_t> order({py::ssize_t(n)});
  for (std::int32_t i = 0; i < n; ++i) order.mutable_data()[i] = i + 1;
  return order;
}

py::dict Mlr(const Doubles& data, const Ints& include, const Doubles& scale, const Doubles& offset,
             const Ints& start, float fIn, float fOut, std::int32_t maxSteps, float maxCorr,
             std::int32_t valKind, std::int32_t valGroups, float valFactor, std::int32_t seed,
             std::int32_t threads, py::object callback) {
  const auto [n, p] = Shape2(data, "data");
  if (p < 1) throw py::value_error("data needs the response column");
  const std::int32_t m = p - 1;
  const auto N = py::ssize_t(n), P = py::ssize_t(p), M = py::ssize_t(m);
  RequireLength(include, N, "include");
  RequireLength(scale, M, "scale");
  RequireLength(offset, M, "offset");
  RequireLength(start, P, "start");
  const auto S = py::ssize_t(std::max(maxSteps, 1));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Out<std::int32_t> order = Order(n), labels = Filled<std::int32_t>({N, 2}, 0);
  // Every output starts filled: the engine writes only the model's entries
  // (and nothing on an early error), and the rest must not be left as
  // whatever the allocation held.
  Out<std::int32_t> selected({P}),
      dof = Filled<std::int32_t>({3}, 0), modelVars = Filled<std::int32_t>({P}, 0),
      valSelCount = Filled<std::int32_t>({M}, 0), stepAction = Filled<std::int32_t>({S}, -1),
      stepVar = Filled<std::int32_t>({S}, -1);
  std::copy(start.data(), start.data() + P, selected.mutable_data());
  Out<double> corr = Filled<double>({P, P}, nan), fitted = Filled<double>({N}, nan),
              residual = Filled<double>({N}, nan), sumSq = Filled<double>({3}, nan),
              regCoefOrig = Filled<double>({M}, 0.0), regCoef = Filled<double>({M}, 0.0),
              coefJackSe = Filled<double>({M}, nan), coefSe = Filled<double>({M}, 0.0),
              tValue = Filled<double>({M}, 0.0), pValue = Filled<double>({M}, 0.0);
  const float nanf = std::numeric_limits<float>::quiet_NaN();
  Out<float> stepPartialF = Filled<float>({S}, nanf), stepF = Filled<float>({S}, nanf),
             stepSe = Filled<float>({S}, nanf);
  float startF = 0, startSe = 0;
  double interceptOrig = 0, intercept = 0, multR = 0, fValue = 0, stdErr = 0, fProb = 0, q2 = 0,
         press = 0, interceptJackSe = nan;
  std::int32_t nModelVars = 0, nSteps = 0, status = 0, goOn = 1;
  const std::int32_t maxCycles = 0;
  PythonProgress progress(std::move(callback));
  {
    const EngineCall call;
    const SigintWatch watch(progress.WatchesSigint());
    progress.Watch(&watch);
    SetEngineThreads(threads);
    Reseed(valKind, seed);
    MulReg(data.data(), labels.data(), order.mutable_data(), include.data(), n, p, scale.data(),
           offset.data(), corr.mutable_data(), 0, fIn, fOut, maxSteps, maxCorr,
           selected.mutable_data(), valKind, valGroups, valFactor, fitted.mutable_data(),
           residual.mutable_data(), &startF, &startSe, &interceptOrig, &intercept, &multR, &fValue,
           &stdErr, &fProb, &q2, &press, &interceptJackSe, dof.mutable_data(), sumSq.mutable_data(),
           regCoefOrig.mutable_data(), regCoef.mutable_data(), coefJackSe.mutable_data(),
           coefSe.mutable_data(), tValue.mutable_data(), pValue.mutable_data(),
           modelVars.mutable_data(), valSelCount.mutable_data(), stepPartialF.mutable_data(),
           stepF.mutable_data(), stepSe.mutable_data(), stepAction.mutable_data(),
           stepVar.mutable_data(), &nModelVars, &nSteps, &maxCycles, &status, progress.Handle(),
           &goOn);
  }
  progress.RaisePending();
  py::dict out;
  out["status"] = status;
  out["stopped"] = progress.StoppedByCallback();
  out["order"] = order;
  out["corr"] = corr;
  out["selected"] = selected;
  out["fitted"] = fitted;
  out["residual"] = residual;
  out["start_f"] = startF;
  out["start_se"] = startSe;
  out["intercept_orig"] = interceptOrig;
  out["intercept"] = intercept;
  out["mult_r"] = multR;
  out["f_value"] = fValue;
  out["std_err"] = stdErr;
  out["f_prob"] = fProb;
  out["q2"] = q2;
  out["press"] = press;
  out["intercept_jack_se"] = interceptJackSe;
  out["dof"] = dof;
  out["sum_sq"] = sumSq;
  out["reg_coef_orig"] = regCoefOrig;
  out["reg_coef"] = regCoef;
  out["coef_jack_se"] = coefJackSe;
  out["coef_se"] = coefSe;
  out["t_value"] = tValue;
  out["p_value"] = pValue;
  out["model_vars"] = modelVars;
  out["val_sel_count"] = valSelCount;
  out["step_partial_f"] = stepPartialF;
  out["step_f"] = stepF;
  out["step_se"] = stepSe;
  out["step_action"] = stepAction;
  out["step_var"] = stepVar;
  out["n_model_vars"] = nModelVars;
  out["n_steps"] = nSteps;
  return out;
}

py::dict Pls(const Doubles& data, const Ints& include, const Doubles& scale, const Doubles& offset,
             std::int32_t nResponses, std::int32_t nPredictors, bool keepAll, float sigLimit,
             std::int32_t nComp, std::int32_t valKind, std::int32_t valGroups, float valFactor,
             std::int32_t seed, std::int32_t threads, py::object callback) {
  const auto [n, l] = Shape2(data, "data");
  if (nResponses < 1 || nPredictors < 0 || std::int64_t(nResponses) + nPredictors > l) {
    throw py::value_error("data must hold the predictors and then the responses");
  }
  if (nComp < 0) throw py::value_error("the number of components must not be negative");
  const auto N = py::ssize_t(n), L = py::ssize_t(l), P = py::ssize_t(nPredictors),
             M = py::ssize_t(nResponses), K = py::ssize_t(nComp);
  RequireLength(include, N, "include");
  RequireLength(scale, L, "scale");
  RequireLength(offset, L, "offset");
  Out<std::int32_t> order = Order(n), labels = Filled<std::int32_t>({N, 2}, 0);
  Out<double> scaleCopy({L});
  std::copy(scale.data(), scale.data() + L, scaleCopy.mutable_data());
  Out<double> coef = Filled<double>({P, K, M}, 0.0), coefJackSd = Filled<double>({P, K, M}, 0.0),
              pressRatio = Filled<double>({K, M}, -1.0), q2 = Filled<double>({K, M}, 0.0),
              r2 = Filled<double>({K, M}, 0.0), rss = Filled<double>({K, M}, 0.0),
              sst = Filled<double>({M}, 0.0), intercept = Filled<double>({K, M}, 0.0),
              fitted = Filled<double>({N, M}, 0.0), press = Filled<double>({K, M}, 0.0);
  std::int32_t status = 0, goOn = 1;
  PythonProgress progress(std::move(callback));
  {
    const EngineCall call;
    const SigintWatch watch(progress.WatchesSigint());
    progress.Watch(&watch);
    SetEngineThreads(threads);
    Reseed(valKind, seed);
    PlsAnl(data.data(), labels.data(), order.mutable_data(), include.data(), n, l, 0,
           scaleCopy.mutable_data(), offset.data(), nullptr, nResponses, nPredictors,
           keepAll ? 1 : 0, sigLimit, nComp, 1, valKind, valGroups, valFactor, coef.mutable_data(),
           coefJackSd.mutable_data(), pressRatio.mutable_data(), q2.mutable_data(),
           r2.mutable_data(), rss.mutable_data(), sst.mutable_data(), intercept.mutable_data(),
           fitted.mutable_data(), press.mutable_data(), &status, progress.Handle(), &goOn);
  }
  progress.RaisePending();
  py::dict out;
  out["status"] = status;
  out["stopped"] = progress.StoppedByCallback();
  out["order"] = order;
  out["coef"] = coef;
  out["coef_jack_sd"] = coefJackSd;
  out["press_ratio"] = pressRatio;
  out["q2"] = q2;
  out["r2"] = r2;
  out["rss"] = rss;
  out["sst"] = sst;
  out["intercept"] = intercept;
  out["fitted"] = fitted;
  out["press"] = press;
  return out;
}

py::dict Da(const Doubles& data, const Ints& classes, const Ints& include, std::int32_t nClasses,
            std::int32_t selMode, std::int32_t selSteps, std::int32_t valKind,
            std::int32_t valGroups, float valFactor, std::int32_t seed, std::int32_t threads,
            py::object callback) {
  const auto [n, p] = Shape2(data, "data");
  if (nClasses < 1) throw py::value_error("the number of classes must be at least 1");
  const auto N = py::ssize_t(n), P = py::ssize_t(p), G = py::ssize_t(nClasses),
             F = std::max<py::ssize_t>(1, G - 1);
  RequireLength(classes, N, "classes");
  RequireLength(include, N, "include");
  Out<std::int32_t> classInfo = Filled<std::int32_t>({N, 2}, 0), order = Order(n);
  std::copy(classes.data(), classes.data() + N, classInfo.mutable_data());
  const float nanf = std::numeric_limits<float>::quiet_NaN();
  Out<double> coef = Filled<double>({P, F}, 0.0), eigVal = Filled<double>({F}, 0.0);
  Out<float> stepRate = Filled<float>({P}, nanf), stepClassRate = Filled<float>({P, G}, nanf),
             valClassRate = Filled<float>({G}, nanf), distance = Filled<float>({N, G}, nanf);
  Out<std::int32_t> selected = Filled<std::int32_t>({P}, 0),
                    valSelCount = Filled<std::int32_t>({P}, 0),
                    stepVar = Filled<std::int32_t>({P}, 0),
                    trainTable = Filled<std::int32_t>({G, G}, 0),
                    valTable = Filled<std::int32_t>({G, G}, 0);
  float valRate = nanf;
  std::int32_t nSteps = 0, nFunc = 0, status = 0, goOn = 1;
  PythonProgress progress(std::move(callback));
  {
    const EngineCall call;
    const SigintWatch watch(progress.WatchesSigint());
    progress.Watch(&watch);
    SetEngineThreads(threads);
    Reseed(valKind, seed);
    DisAnl(data.data(), classInfo.data(), order.mutable_data(), include.data(), n, p, nClasses,
           selMode, selSteps, valKind, valGroups, valFactor, coef.mutable_data(),
           eigVal.mutable_data(), stepRate.mutable_data(), stepClassRate.mutable_data(), &valRate,
           valClassRate.mutable_data(), distance.mutable_data(), selected.mutable_data(),
           valSelCount.mutable_data(), stepVar.mutable_data(), trainTable.mutable_data(),
           valTable.mutable_data(), &nSteps, &nFunc, &status, progress.Handle(), &goOn);
  }
  progress.RaisePending();
  py::dict out;
  out["status"] = status;
  out["stopped"] = progress.StoppedByCallback();
  out["order"] = order;
  out["coef"] = coef;
  out["eig_val"] = eigVal;
  out["step_rate"] = stepRate;
  out["step_class_rate"] = stepClassRate;
  out["val_rate"] = valRate;
  out["val_class_rate"] = valClassRate;
  out["distance"] = distance;
  out["selected"] = selected;
  out["val_sel_count"] = valSelCount;
  out["step_var"] = stepVar;
  out["train_table"] = trainTable;
  out["val_table"] = valTable;
  out["n_steps"] = nSteps;
  out["n_func"] = nFunc;
  return out;
}

// The columns of a column-major n x p array as the class layer's data matrix.
std::vector<std::vector<double>> Columns(const Doubles& data, std::int32_t n, std::int32_t p) {
  std::vector<std::vector<double>> columns(static_cast<std::size_t>(p));
  for (std::int32_t j = 0; j < p; ++j) {
    const double* c = data.data() + std::size_t(j) * std::size_t(n);
    columns[std::size_t(j)].assign(c, c + n);
  }
  return columns;
}

py::tuple Standardize(const Doubles& data, std::int32_t kind) {
  const auto [n, p] = Shape2(data, "data");
  std::vector<double> values(data.data(), data.data() + data.size());
  std::vector<double> scale(std::size_t(p), 1.0), offset(std::size_t(p), 0.0);
  {
    py::gil_scoped_release release;
    for (std::int32_t c = 0; c < p; ++c) {
      StatsCalcUtils::StandardizeData(values, n, p, c,
                                      static_cast<StatsCalcUtils::STATS_STANDARDIZATION_TYPE>(kind),
                                      scale[std::size_t(c)], offset[std::size_t(c)]);
    }
  }
  Out<double> outValues({py::ssize_t(n), py::ssize_t(p)}), outScale({py::ssize_t(p)}),
      outOffset({py::ssize_t(p)});
  std::copy(values.begin(), values.end(), outValues.mutable_data());
  std::copy(scale.begin(), scale.end(), outScale.mutable_data());
  std::copy(offset.begin(), offset.end(), outOffset.mutable_data());
  return py::make_tuple(outValues, outScale, outOffset);
}

py::dict Univariate(const Doubles& values) {
  if (values.ndim() != 1 || values.shape(0) < 1) {
    throw py::value_error("values must be a 1-D array of at least one value");
  }
  const std::int32_t n = Count(values.shape(0), "values");
  const std::vector<double> v(values.data(), values.data() + n);
  double range = 0, maximum = 0, minimum = 0, mean = 0, stdDev = 0, variance = 0, meanAbsDev = 0,
         skewness = 0, kurtosis = 0;
  StatsCalcUtils::UnivariateStatistics(v, n, range, maximum, minimum, mean, stdDev, variance,
                                       meanAbsDev, skewness, kurtosis);
  py::dict out;
  out["count"] = n;
  out["mean"] = mean;
  out["std"] = stdDev;
  out["minimum"] = minimum;
  out["maximum"] = maximum;
  out["range"] = range;
  out["variance"] = variance;
  out["mean_abs_dev"] = meanAbsDev;
  out["skewness"] = skewness;
  out["kurtosis"] = kurtosis;
  return out;
}

// Each sample's neighbour candidates (CreateNeighborLists on up to `threads`
// threads, 0 for every hardware thread) with their distances: a list of
// (indices, distances) pairs, 0-based.
py::list NeighborLists(const Doubles& data, std::int32_t metric, std::int32_t k, bool exact,
                       std::int32_t threads) {
  const auto [n, p] = Shape2(data, "data");
  if (k < 0) throw py::value_error("k must not be negative");
  const auto columns = Columns(data, n, p);
  const auto type = static_cast<StatsDistanceUtils::STATS_DIST_TYPE>(metric);
  std::vector<std::vector<std::int32_t>> lists;
  std::vector<std::vector<double>> distances;
  {
    py::gil_scoped_release release;
    StatsClusterUtils::CreateNeighborLists(columns, n, type, k, exact, lists, threads);
    distances.resize(lists.size());
    for (std::size_t i = 0; i < lists.size(); ++i) {
      for (std::int32_t j : lists[i]) {
        distances[i].push_back(
            StatsDistanceUtils::CalculateDistance(columns, std::int32_t(i), j, type));
      }
    }
  }
  py::list out;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    Out<std::int32_t> index({py::ssize_t(lists[i].size())});
    Out<double> distance({py::ssize_t(lists[i].size())});
    std::copy(lists[i].begin(), lists[i].end(), index.mutable_data());
    std::copy(distances[i].begin(), distances[i].end(), distance.mutable_data());
    out.append(py::make_tuple(index, distance));
  }
  return out;
}

// The distance of every query point (rows of `points`) to every sample of
// `data`: a queries x samples array.
Out<double> Distances(const Doubles& data, const Doubles& points, std::int32_t metric) {
  const auto [n, p] = Shape2(data, "data");
  const auto [q, pq] = Shape2(points, "points");
  if (pq != p) throw py::value_error("points must have as many columns as data");
  const auto columns = Columns(data, n, p);
  const auto type = static_cast<StatsDistanceUtils::STATS_DIST_TYPE>(metric);
  Out<double> out({py::ssize_t(q), py::ssize_t(n)});
  double* d = out.mutable_data();
  const double* x = points.data();
  {
    py::gil_scoped_release release;
    std::vector<double> point(static_cast<std::size_t>(p));
    for (std::int32_t r = 0; r < q; ++r) {
      for (std::int32_t c = 0; c < p; ++c) point[std::size_t(c)] = x[std::size_t(c) * q + r];
      for (std::int32_t j = 0; j < n; ++j) {
        d[std::size_t(j) * q + r] = StatsDistanceUtils::CalculateDistance(columns, j, point, type);
      }
    }
  }
  return out;
}

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() = "The compiled core of sarstat: thin wrappers of the library's C interface.";
  py::register_exception_translator([](std::exception_ptr e) {
    try {
      if (e) std::rethrow_exception(e);
    } catch (const TevResult& r) {
      PyErr_SetString(PyExc_RuntimeError, r.what());
    }
  });
  m.def("pcanal", &Pca, py::arg("data"));
  m.def("mulreg", &Mlr, py::arg("data"), py::arg("include"), py::arg("scale"), py::arg("offset"),
        py::arg("start"), py::arg("f_in"), py::arg("f_out"), py::arg("max_steps"),
        py::arg("max_corr"), py::arg("val_kind"), py::arg("val_groups"), py::arg("val_factor"),
        py::arg("seed"), py::kw_only(), py::arg("threads") = 1, py::arg("callback") = py::none());
  m.def("plsanl", &Pls, py::arg("data"), py::arg("include"), py::arg("scale"), py::arg("offset"),
        py::arg("n_responses"), py::arg("n_predictors"), py::arg("keep_all"), py::arg("sig_limit"),
        py::arg("n_comp"), py::arg("val_kind"), py::arg("val_groups"), py::arg("val_factor"),
        py::arg("seed"), py::kw_only(), py::arg("threads") = 1, py::arg("callback") = py::none());
  m.def("disanl", &Da, py::arg("data"), py::arg("classes"), py::arg("include"),
        py::arg("n_classes"), py::arg("sel_mode"), py::arg("sel_steps"), py::arg("val_kind"),
        py::arg("val_groups"), py::arg("val_factor"), py::arg("seed"), py::kw_only(),
        py::arg("threads") = 1, py::arg("callback") = py::none());
  m.def("standardize", &Standardize, py::arg("data"), py::arg("kind"));
  m.def("univariate", &Univariate, py::arg("values"));
  m.def("neighbor_lists", &NeighborLists, py::arg("data"), py::arg("metric"), py::arg("k"),
        py::arg("exact"), py::kw_only(), py::arg("threads") = 1);
  m.def("distances", &Distances, py::arg("data"), py::arg("points"), py::arg("metric"));
  m.def(
      "nmrand",
      [](std::int32_t seed) {
        const EngineCall call;
        return Nmrand(seed);
      },
      py::arg("seed"));
  m.def("nmrrst", [] {
    const EngineCall call;
    return Nmrrst();
  });
  m.attr("STATUS_OK") = SARSTAT_STATUS_OK;
  m.attr("STATUS_SINGULAR") = SARSTAT_STATUS_SINGULAR;
  m.attr("STATUS_NO_WORK_STORAGE") = SARSTAT_STATUS_NO_WORK_STORAGE;
  m.attr("STATUS_CANCELLED") = SARSTAT_STATUS_CANCELLED;
  m.attr("STATUS_ARGUMENT_REFUSED") = SARSTAT_STATUS_ARGUMENT_REFUSED;
  m.attr("STATUS_OUT_OF_RANGE") = SARSTAT_STATUS_OUT_OF_RANGE;
}
