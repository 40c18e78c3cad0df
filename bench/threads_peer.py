#!/usr/bin/python3
"""The leave-one-out runs of MulReg, PlsAnl and DisAnl on one thread and on
every core, beside scikit-learn's cross_val_score(..., cv=LeaveOneOut(),
n_jobs=-1) of the closest model on the same cores, in one run.

    cmake --preset bench && cmake --build --preset bench
    /usr/bin/python3 bench/threads_peer.py [build/bench/src/libsarstat.so]

The engines are called through the C interface (SetEngineThreads(1), then
SetEngineThreads(0)); scikit-learn gets n_jobs=-1, one process per core,
each with one BLAS thread (OPENBLAS_NUM_THREADS=1, set before NumPy loads).
The three runs of a size are interleaved repetition by repetition, so that
they meet the same load, and the best of each is reported. The peers:
  - MulReg: stepwise selection (F-in 4, F-out 3.9, at most 20 steps, |r| up
    to 0.9) repeated in every cycle; scikit-learn's LinearRegression of the
    descriptors the selection on all compounds took (less work than the
    library's: no selection inside the cycles);
  - PlsAnl: ten components of centred spectra; PLSRegression(n_components=10,
    scale=False);
  - DisAnl: every descriptor at once, and forward selection repeated in every
    cycle; LinearDiscriminantAnalysis of every descriptor.
What is checked: every output the script reads is the same bits on one
thread and on every core; PlsAnl's model of all rows has scikit-learn's
coefficients; the leave-one-out figures of both sides are printed beside
each other.
"""
import ctypes
import os
import sys
import time
import warnings

os.environ["OPENBLAS_NUM_THREADS"] = "1"
os.environ["OMP_NUM_THREADS"] = "1"

import numpy as np  # noqa: E402
from sklearn.cross_decomposition import PLSRegression  # noqa: E402
from sklearn.discriminant_analysis import LinearDiscriminantAnalysis  # noqa: E402
from sklearn.linear_model import LinearRegression  # noqa: E402
from sklearn.model_selection import LeaveOneOut, cross_val_score  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mulreg_peer  # noqa: E402
import pls_peer  # noqa: E402

warnings.filterwarnings("ignore", category=FutureWarning)

i32, f32, f64 = ctypes.c_int32, ctypes.c_float, ctypes.c_double
P = ctypes.POINTER


def ptr(a):
    kind = {np.float64: f64, np.float32: f32, np.int32: i32}[a.dtype.type]
    return a.ctypes.data_as(P(kind))


# ---- MulReg --------------------------------------------------------------------


def mulreg(lib, x, y):
    """The stepwise leave-one-out run: its outputs and the selected columns."""
    n, m = x.shape
    p = m + 1
    data = np.asfortranarray(np.column_stack([x, y]))
    labels = np.zeros(2 * n, np.int32)
    order = np.arange(1, n + 1, dtype=np.int32)
    include = np.ones(n, np.int32)
    scale, offset = np.ones(m), np.zeros(m)
    selected = np.zeros(p, np.int32)
    arrays = {k: np.zeros(s) for k, s in [("corr", p * p), ("fitted", n), ("residual", n),
                                          ("sumSq", 3), ("regCoefOrig", m), ("regCoef", m),
                                          ("coefJackSe", m), ("coefSe", m), ("tValue", m),
                                          ("pValue", m)]}
    scalars = [f64() for _ in range(9)]
    floats = [f32(), f32()]
    steps = 20
    ints = {k: np.zeros(s, np.int32) for k, s in [("dof", 3), ("modelVars", p),
                                                  ("valSelCount", m), ("stepAction", steps),
                                                  ("stepVar", steps)]}
    stepf = [np.zeros(steps, np.float32) for _ in range(3)]
    nModelVars, nSteps, status, goOn, maxCycles = i32(), i32(), i32(), i32(), i32(n)
    lib.MulReg(ptr(data), ptr(labels), ptr(order), ptr(include), n, p, ptr(scale), ptr(offset),
               ptr(arrays["corr"]), 0, 4.0, 3.9, steps, 0.9, ptr(selected), 1, 0, 1.0,
               ptr(arrays["fitted"]), ptr(arrays["residual"]), ctypes.byref(floats[0]),
               ctypes.byref(floats[1]), *[ctypes.byref(s) for s in scalars], ptr(ints["dof"]),
               ptr(arrays["sumSq"]), ptr(arrays["regCoefOrig"]), ptr(arrays["regCoef"]),
               ptr(arrays["coefJackSe"]), ptr(arrays["coefSe"]), ptr(arrays["tValue"]),
               ptr(arrays["pValue"]), ptr(ints["modelVars"]), ptr(ints["valSelCount"]),
               ptr(stepf[0]), ptr(stepf[1]), ptr(stepf[2]), ptr(ints["stepAction"]),
               ptr(ints["stepVar"]), ctypes.byref(nModelVars), ctypes.byref(nSteps),
               ctypes.byref(maxCycles), ctypes.byref(status), None, ctypes.byref(goOn))
    if status.value != 0:
        sys.exit("MulReg: status %d" % status.value)
    columns = ints["modelVars"][:nModelVars.value] - 1
    bits = b"".join(a.tobytes() for a in [*arrays.values(), *ints.values(), selected])
    bits += b"".join(bytes(s) for s in scalars)
    return bits, columns, scalars[7].value  # PRESS


def mulreg_peer_score(x, y):
    scores = cross_val_score(LinearRegression(), x, y, cv=LeaveOneOut(),
                             scoring="neg_mean_squared_error", n_jobs=-1)
    return -float(np.sum(scores))


# ---- PlsAnl --------------------------------------------------------------------


def plsanl(lib, x, y):
    _, coef, press = pls_peer.library_loo(lib, x, y)
    return coef.tobytes() + press.tobytes(), coef, press[pls_peer.K - 1]


def pls_peer_score(x, y):
    scores = cross_val_score(PLSRegression(n_components=pls_peer.K, scale=False), x, y,
                             cv=LeaveOneOut(), scoring="neg_mean_squared_error", n_jobs=-1)
    return -float(np.sum(scores))


# ---- DisAnl --------------------------------------------------------------------


def da_problem(n, p, g):
    """n samples in g classes of nearly equal size: the first quarter of the
    descriptors (at least two) shift with the class, neighbours correlate."""
    rng = np.random.default_rng(1789 + n * 31 + p * 7 + g)
    classes = np.arange(n) % g
    x = np.empty((n, p))
    previous = np.zeros(n)
    informative = max(2, p // 4)
    for j in range(p):
        noise = 0.6 * previous + rng.standard_normal(n)
        previous = noise
        shift = 0.8 * ((classes * (j + 1)) % g) if j < informative else 0.0
        x[:, j] = 10.0 + shift + noise
    return x, classes + 1


def disanl(lib, x, classes, g, sel_mode):
    n, p = x.shape
    data = np.asfortranarray(x)
    class_info = np.zeros(2 * n, np.int32)
    class_info[:n] = classes
    order = np.arange(1, n + 1, dtype=np.int32)
    include = np.ones(n, np.int32)
    coef, eig = np.zeros(p * g), np.zeros(g)
    step_rate, step_class_rate = np.zeros(p, np.float32), np.zeros(p * g, np.float32)
    val_rate, val_class_rate = f32(), np.zeros(g, np.float32)
    distance = np.zeros(n * g, np.float32)
    selected, val_sel, step_var = (np.zeros(p, np.int32) for _ in range(3))
    train_table, val_table = np.zeros(g * g, np.int32), np.zeros(g * g, np.int32)
    n_steps, n_func, status, go_on = i32(), i32(), i32(), i32()
    lib.DisAnl(ptr(data), ptr(class_info), ptr(order), ptr(include), n, p, g, sel_mode, 0, 1, 0,
               1.0, ptr(coef), ptr(eig), ptr(step_rate), ptr(step_class_rate),
               ctypes.byref(val_rate), ptr(val_class_rate), ptr(distance), ptr(selected),
               ptr(val_sel), ptr(step_var), ptr(train_table), ptr(val_table),
               ctypes.byref(n_steps), ctypes.byref(n_func), ctypes.byref(status), None,
               ctypes.byref(go_on))
    if status.value != 0:
        sys.exit("DisAnl: status %d" % status.value)
    bits = b"".join(a.tobytes() for a in [coef, eig, val_class_rate, distance, selected, val_sel,
                                          val_table]) + bytes(val_rate)
    return bits, float(val_rate.value)


def da_peer_score(x, classes):
    scores = cross_val_score(LinearDiscriminantAnalysis(), x, classes, cv=LeaveOneOut(),
                             n_jobs=-1)
    return float(np.mean(scores))


# ---- The runs ------------------------------------------------------------------


def timed(call):
    start = time.perf_counter()
    result = call()
    return time.perf_counter() - start, result


def compare(lib, name, repeats, ours, theirs, check):
    """ours() -> (bits, figure); theirs() -> figure. Interleaved runs."""
    one, every, peer = [], [], []
    for _ in range(repeats):
        lib.SetEngineThreads(1)
        t1, (bits1, figure) = timed(ours)
        lib.SetEngineThreads(0)
        tn, (bitsn, _) = timed(ours)
        tp, peer_figure = timed(theirs)
        if bits1 != bitsn:
            sys.exit("%s: the outputs on every core differ from one thread's" % name)
        one.append(t1)
        every.append(tn)
        peer.append(tp)
    a, b, c = min(one), min(every), min(peer)
    print("%-34s 1 thread %9.1f ms  all %8.1f ms  speed-up %5.2f  scikit-learn %8.1f ms "
          "(%5.2f x ours)  %s" % (name, 1e3 * a, 1e3 * b, a / b, 1e3 * c, c / b,
                                  check(figure, peer_figure)))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "build", "bench", "src", "libsarstat.so")
    lib = mulreg_peer.load(path)
    lib.PlsAnl.restype = None
    lib.PlsAnl.argtypes = pls_peer.load_library(path).PlsAnl.argtypes
    lib.SetEngineThreads.restype = None
    lib.SetEngineThreads.argtypes = [i32]
    lib.DisAnl.restype = None
    ip, fp, dp = P(i32), P(f32), P(f64)
    lib.DisAnl.argtypes = ([dp, ip, ip, ip, i32, i32, i32, i32, i32, i32, i32, f32, dp, dp, fp, fp,
                            fp, fp, fp, ip, ip, ip, ip, ip, ip, ip, ip, ctypes.c_void_p, ip])
    cores = os.cpu_count()
    print("%d hardware threads; load average %.1f %.1f %.1f at the start" %
          (cores, *os.getloadavg()))
    print("leave-one-out, best of the repetitions; speed-up = 1 thread / all threads; goal "
          "%.1f (0.7 x cores)" % (0.7 * cores))

    for n, m, repeats in [(163, 160, 3), (1000, 200, 2)]:
        x, y = mulreg_peer.problem(n, m)
        _, columns, _ = mulreg(lib, x, y)
        compare(lib, "MulReg %d x %d (%d selected)" % (n, m, len(columns)), repeats,
                lambda: (lambda r: (r[0], r[2]))(mulreg(lib, x, y)),
                lambda: mulreg_peer_score(x[:, columns], y),
                lambda a, b: "PRESS %.6g (selection in every cycle) vs %.6g" % (a, b))

    for n, p, repeats in [(60, 401, 3), (500, 1000, 2)]:
        x, y = pls_peer.spectra(n, p, 7 * n + p)
        _, coef, _ = plsanl(lib, x, y)
        full = PLSRegression(n_components=pls_peer.K, scale=False).fit(x, y)
        worst = np.max(np.abs(coef - np.ravel(full.coef_))) / np.max(np.abs(full.coef_))
        if worst > 1e-8:
            sys.exit("PlsAnl %d x %d: coefficients differ from scikit-learn's by %.1e" %
                     (n, p, worst))
        compare(lib, "PlsAnl %d x %d, 10 components" % (n, p), repeats,
                lambda: (lambda r: (r[0], r[2]))(plsanl(lib, x, y)),
                lambda: pls_peer_score(x, y),
                lambda a, b: "PRESS %.6g vs %.6g (scikit-learn re-centres)" % (a, b))

    for n, p, g, repeats in [(178, 13, 3, 3), (1000, 30, 4, 2)]:
        x, classes = da_problem(n, p, g)
        for mode, label in [(2, "all"), (0, "forward")]:
            compare(lib, "DisAnl %d x %d x %d, %s" % (n, p, g, label), repeats,
                    lambda: disanl(lib, x, classes, g, mode),
                    lambda: da_peer_score(x, classes),
                    lambda a, b: "rate %.4f vs %.4f (all descriptors)" % (a, b))
    print("load average %.1f %.1f %.1f at the end" % os.getloadavg())


if __name__ == "__main__":
    main()
