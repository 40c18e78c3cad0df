#!/usr/bin/python3
"""MulReg's leave-one-out PRESS of a full linear model against scikit-learn's,
timed side by side.

Stepwise selection by F-to-enter and F-to-remove has no counterpart in
scikit-learn, so the comparison is of the part that has one: the
leave-one-out validation of a model of every descriptor (MulReg with
maxSteps 0; scikit-learn's cross_val_predict of LinearRegression with
LeaveOneOut). Both run on one core (OPENBLAS_NUM_THREADS=1, set before NumPy
loads), interleaved repetition by repetition, and the script checks that
both computed the same PRESS before it prints the times.

    cmake --preset bench && cmake --build --preset bench
    /usr/bin/python3 bench/mulreg_peer.py build/bench/src/libsarstat.so
"""
import ctypes
import os
import sys
import time

os.environ["OPENBLAS_NUM_THREADS"] = "1"
os.environ["OMP_NUM_THREADS"] = "1"

import numpy as np  # noqa: E402
from sklearn.linear_model import LinearRegression  # noqa: E402
from sklearn.model_selection import LeaveOneOut, cross_val_predict  # noqa: E402

SIZES = [(163, 20), (163, 80), (1000, 200)]
REPEATS = 3

i32 = ctypes.c_int32
f32 = ctypes.c_float
P = ctypes.POINTER


def load(path):
    lib = ctypes.CDLL(path)
    lib.MulReg.restype = None
    lib.MulReg.argtypes = (
        [P(ctypes.c_double), P(i32), P(i32), P(i32), i32, i32, P(ctypes.c_double),
         P(ctypes.c_double), P(ctypes.c_double), i32, f32, f32, i32, f32, P(i32), i32, i32, f32]
        + [P(ctypes.c_double)] * 2 + [P(f32)] * 2 + [P(ctypes.c_double)] * 9 + [P(i32)]
        + [P(ctypes.c_double)] * 7 + [P(i32)] * 2 + [P(f32)] * 3 + [P(i32)] * 5
        + [P(i32), ctypes.c_void_p, P(i32)])
    return lib


def problem(n, m):
    """n compounds, m autoscaled descriptors sharing a factor, y from five."""
    rng = np.random.default_rng(20240611 + n * 31 + m)
    factor = rng.standard_normal(n)
    x = rng.standard_normal((n, m)) + 0.33 * factor[:, None]
    x = (x - x.mean(axis=0)) / x.std(axis=0, ddof=1)
    y = 5.0 + 0.9 * rng.standard_normal(n) + x[:, :5] @ np.array([0.8, 0.65, 0.5, 0.35, 0.2])
    return x, y


def ptr(a, ctype):
    return a.ctypes.data_as(P(ctype))


def mulreg_press(lib, x, y):
    n, m = x.shape
    p = m + 1
    data = np.asfortranarray(np.column_stack([x, y]), dtype=np.float64)
    labels = np.zeros(2 * n, dtype=np.int32)
    order = np.arange(1, n + 1, dtype=np.int32)
    include = np.ones(n, dtype=np.int32)
    scale, offset = np.ones(m), np.zeros(m)
    selected = np.zeros(p, dtype=np.int32)
    d = {name: np.zeros(size) for name, size in [
        ("corr", p * p), ("fitted", n), ("residual", n), ("sumSq", 3), ("regCoefOrig", m),
        ("regCoef", m), ("coefJackSe", m), ("coefSe", m), ("tValue", m), ("pValue", m)]}
    scalars = [ctypes.c_double() for _ in range(9)]  # interceptOrig .. interceptJackSe
    floats = [f32(), f32()]
    ints = {name: np.zeros(size, dtype=np.int32) for name, size in [
        ("dof", 3), ("modelVars", p), ("valSelCount", m), ("stepAction", 1), ("stepVar", 1)]}
    steps = [np.zeros(1, dtype=np.float32) for _ in range(3)]
    nModelVars, nSteps, status, goOn = i32(), i32(), i32(), i32()
    maxCycles = i32(n)
    lib.MulReg(ptr(data, ctypes.c_double), ptr(labels, i32), ptr(order, i32), ptr(include, i32),
               n, p, ptr(scale, ctypes.c_double), ptr(offset, ctypes.c_double),
               ptr(d["corr"], ctypes.c_double), 0, 4.0, 3.9, 0, 1.0, ptr(selected, i32), 1, 0,
               1.0, ptr(d["fitted"], ctypes.c_double), ptr(d["residual"], ctypes.c_double),
               ctypes.byref(floats[0]), ctypes.byref(floats[1]),
               *[ctypes.byref(s) for s in scalars[:8]], ctypes.byref(scalars[8]),
               ptr(ints["dof"], i32), ptr(d["sumSq"], ctypes.c_double),
               ptr(d["regCoefOrig"], ctypes.c_double), ptr(d["regCoef"], ctypes.c_double),
               ptr(d["coefJackSe"], ctypes.c_double), ptr(d["coefSe"], ctypes.c_double),
               ptr(d["tValue"], ctypes.c_double), ptr(d["pValue"], ctypes.c_double),
               ptr(ints["modelVars"], i32), ptr(ints["valSelCount"], i32),
               ptr(steps[0], f32), ptr(steps[1], f32), ptr(steps[2], f32),
               ptr(ints["stepAction"], i32), ptr(ints["stepVar"], i32), ctypes.byref(nModelVars),
               ctypes.byref(nSteps), ctypes.byref(maxCycles), ctypes.byref(status), None,
               ctypes.byref(goOn))
    if status.value != 0 or nModelVars.value != m:
        raise RuntimeError("MulReg: status %d, %d descriptors" % (status.value, nModelVars.value))
    return scalars[7].value  # press


def sklearn_press(x, y):
    yhat = cross_val_predict(LinearRegression(), x, y, cv=LeaveOneOut())
    return float(np.sum((y - yhat) ** 2))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    lib = load(sys.argv[1])
    print("leave-one-out PRESS of the full model, one core each, best of %d" % REPEATS)
    for n, m in SIZES:
        x, y = problem(n, m)
        ours, theirs = [], []
        for _ in range(REPEATS):  # interleaved, so both meet the same load
            t0 = time.perf_counter()
            press = mulreg_press(lib, x, y)
            t1 = time.perf_counter()
            reference = sklearn_press(x, y)
            t2 = time.perf_counter()
            ours.append(t1 - t0)
            theirs.append(t2 - t1)
        agreement = abs(press - reference) / reference
        if agreement > 1e-8:
            sys.exit("n x m = %d x %d: PRESS %.17g against scikit-learn's %.17g" %
                     (n, m, press, reference))
        print("n x m = %4d x %3d: MulReg %8.1f ms, scikit-learn %8.1f ms, ratio %.2f; "
              "PRESS agree to %.1e" % (n, m, 1e3 * min(ours), 1e3 * min(theirs),
                                       min(theirs) / min(ours), agreement))
    print("cores: %d (one used by each side)" % os.cpu_count())


if __name__ == "__main__":
    main()
