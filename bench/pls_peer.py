#!/usr/bin/python3
"""PlsAnl against scikit-learn's PLSRegression, leave-one-out, side by side.

Both sides get the same near-infrared-like spectra (smooth absorption bands
on a sloping baseline; the response a combination of the band strengths),
centred, with ten components and one response. The library's leave-one-out
PlsAnl call (through its C interface, libsarstat.so) and the same loop with
scikit-learn (PLSRegression(n_components=10, scale=False) refitted on each
training set, the left-out row predicted) are timed in turn, one thread
each, and the ratio of the best times is reported.

What both compute is checked: the models of all rows must have the same
coefficients (both are NIPALS PLS of the centred data). Their PRESS differs
a little by design: PLSRegression centres each training set again, while
PlsAnl fits every cycle to the data as passed (centred once); the two are
printed side by side.

Run with Debian's Python from the source tree, after building the bench
preset (or pass the library's path):
    OPENBLAS_NUM_THREADS=1 /usr/bin/python3 bench/pls_peer.py [libsarstat.so]
"""
import ctypes
import os
import sys
import time
import warnings

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")
os.environ.setdefault("OMP_NUM_THREADS", "1")

import numpy as np  # noqa: E402
from sklearn.cross_decomposition import PLSRegression  # noqa: E402

# scikit-learn 1.2 announces a change of coef_'s shape on every fit.
warnings.filterwarnings("ignore", category=FutureWarning)

K = 10
SIZES = [(60, 401, 7), (500, 1000, 3)]  # n, p, repetitions of each side


def spectra(n, p, seed):
    rng = np.random.default_rng(seed)
    bands = 6
    centre = rng.uniform(0, 1, bands)
    width = 0.02 + 0.08 * rng.uniform(0, 1, bands)
    weight = rng.standard_normal(bands)
    lam = np.linspace(0, 1, p)
    strength = 1.0 + 0.3 * rng.standard_normal((n, bands))
    x = (0.1 * rng.standard_normal((n, 1)) + 0.05 * rng.standard_normal((n, 1)) * lam
         + strength @ np.exp(-0.5 * ((lam[None, :] - centre[:, None]) / width[:, None]) ** 2)
         + 1e-3 * rng.standard_normal((n, p)))
    y = strength @ weight + 0.01 * rng.standard_normal(n)
    return x - x.mean(axis=0), y - y.mean()


def load_library(path):
    lib = ctypes.CDLL(path)
    d = ctypes.POINTER(ctypes.c_double)
    i = ctypes.POINTER(ctypes.c_int32)
    c_int, c_float = ctypes.c_int32, ctypes.c_float
    lib.PlsAnl.restype = None
    lib.PlsAnl.argtypes = [d, i, i, i, c_int, c_int, c_int, d, d, ctypes.c_void_p, c_int, c_int,
                           c_int, c_float, c_int, c_int, c_int, c_int, c_float,
                           d, d, d, d, d, d, d, d, d, d, i, ctypes.c_ssize_t, i]
    return lib


def ptr(a):
    kind = ctypes.c_double if a.dtype == np.float64 else ctypes.c_int32
    return a.ctypes.data_as(ctypes.POINTER(kind))


def library_loo(lib, x, y):
    n, p = x.shape
    data = np.asfortranarray(np.column_stack([x, y]))
    labels = np.zeros(2 * n, np.int32)
    order = np.arange(1, n + 1, dtype=np.int32)
    include = np.ones(n, np.int32)
    scale, offset = np.ones(p + 1), np.zeros(p + 1)
    coef, sd = np.zeros(p * K), np.zeros(p * K)
    ratio, q2, r2, rss, intercept, press = (np.zeros(K) for _ in range(6))
    sst, fitted = np.zeros(1), np.zeros(n)
    status, go_on = np.zeros(1, np.int32), np.zeros(1, np.int32)
    start = time.perf_counter()
    lib.PlsAnl(ptr(data), ptr(labels), ptr(order), ptr(include), n, p + 1, 0, ptr(scale),
               ptr(offset), None, 1, p, 1, 0.0, K, 0, 1, 0, 1.0, ptr(coef), ptr(sd), ptr(ratio),
               ptr(q2), ptr(r2), ptr(rss), ptr(sst), ptr(intercept), ptr(fitted), ptr(press),
               ptr(status), 0, ptr(go_on))
    elapsed = time.perf_counter() - start
    if status[0] != 0:
        sys.exit(f"PlsAnl status {status[0]}")
    return elapsed, coef.reshape(K, p)[K - 1], press


def sklearn_loo(x, y):
    n = x.shape[0]
    press = 0.0
    start = time.perf_counter()
    for i in range(n):
        train = np.arange(n) != i
        model = PLSRegression(n_components=K, scale=False).fit(x[train], y[train])
        press += (y[i] - model.predict(x[i:i + 1]).ravel()[0]) ** 2
    elapsed = time.perf_counter() - start
    full = PLSRegression(n_components=K, scale=False).fit(x, y)
    return elapsed, np.ravel(full.coef_), press


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "build", "bench", "src", "libsarstat.so")
    lib = load_library(path)
    print(f"{os.cpu_count()} cores, one thread each side; {K} components, one response")
    for n, p, reps in SIZES:
        x, y = spectra(n, p, 7 * n + p)
        ours, theirs = [], []
        for _ in range(reps):  # interleaved
            t, coef, press = library_loo(lib, x, y)
            ours.append(t)
            t, coef_sk, press_sk = sklearn_loo(x, y)
            theirs.append(t)
        worst = np.max(np.abs(coef - coef_sk)) / np.max(np.abs(coef_sk))
        if worst > 1e-8:
            sys.exit(f"{n} x {p}: coefficients differ by {worst:.2e} (relative)")
        a, b = min(ours), min(theirs)
        print(f"{n} x {p}: PlsAnl {a * 1e3 / n:.3f} ms per cycle, scikit-learn "
              f"{b * 1e3 / n:.3f} ms per cycle, ratio {b / a:.1f}; coefficients agree to "
              f"{worst:.1e}; PRESS({K}) {press[K - 1]:.6g} vs {press_sk:.6g} "
              f"(scikit-learn re-centres each training set)")


if __name__ == "__main__":
    main()
