#!/usr/bin/python3
"""PCAnal against NumPy and scikit-learn, side by side, on one core.

Every side gets the same descriptor-like table (a few latent factors, column
offsets and scales, and noise) and computes the principal components of its
columns:
  - the library's PCAnal through its C interface (libsarstat.so): covariance
    matrix, all p eigenvalues and loadings, cumulative shares and scores;
  - NumPy: np.cov, np.linalg.eigh and the scores X V;
  - scikit-learn: PCA(svd_solver="full").fit_transform.
The three are timed in turn (interleaved), one thread each, and each ratio
is the best time of the peer over the best time of the library.

What they compute is checked: the eigenvalues of all three agree with one
another (relative to the largest one), and the leading components of the
library agree with NumPy's up to sign (loadings of well-separated
eigenvalues, and the centred scores of those components).

Run with Debian's Python from the source tree, after building the bench
preset (or pass the library's path):
    OPENBLAS_NUM_THREADS=1 /usr/bin/python3 bench/pca_peer.py [libsarstat.so]
"""
import ctypes
import os
import sys
import time

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")
os.environ.setdefault("OMP_NUM_THREADS", "1")

import numpy as np  # noqa: E402
from sklearn.decomposition import PCA  # noqa: E402

SIZES = [(200, 50, 15), (1000, 200, 7), (2000, 500, 5), (500, 2000, 3), (200, 5000, 3)]


def descriptors(n, p, seed):
    rng = np.random.default_rng(seed)
    factors = 8
    x = rng.standard_normal((n, factors)) @ rng.standard_normal((factors, p))
    x += 0.3 * rng.standard_normal((n, p))
    return x * rng.uniform(0.5, 3.0, p) + rng.uniform(-5.0, 20.0, p)


def load_library(path):
    lib = ctypes.CDLL(path)
    d = ctypes.POINTER(ctypes.c_double)
    i = ctypes.POINTER(ctypes.c_int32)
    lib.PCAnal.restype = None
    lib.PCAnal.argtypes = [d, ctypes.c_int32, ctypes.c_int32, i, d, d, d, d, d, d, d, i]
    return lib


def ptr(a):
    kind = ctypes.c_double if a.dtype == np.float64 else ctypes.c_int32
    return a.ctypes.data_as(ctypes.POINTER(kind))


def library_pca(lib, x):
    n, p = x.shape
    data = np.asfortranarray(x)
    eig, mean, sd = np.zeros(p), np.zeros(p), np.zeros(p)
    loadings = np.zeros((p, p), order="F")
    cov = np.zeros((p, p), order="F")
    share = np.zeros((p, p), order="F")
    scores = np.zeros((n, p), order="F")
    ncomp, status = np.zeros(1, np.int32), np.zeros(1, np.int32)
    start = time.perf_counter()
    lib.PCAnal(ptr(data), n, p, ptr(ncomp), ptr(eig), ptr(loadings), ptr(cov), ptr(share),
               ptr(scores), ptr(mean), ptr(sd), ptr(status))
    elapsed = time.perf_counter() - start
    if status[0] != 0:
        sys.exit(f"PCAnal status {status[0]}")
    return elapsed, eig, loadings, scores - mean


def numpy_pca(x):
    start = time.perf_counter()
    s = np.cov(x, rowvar=False)
    w, v = np.linalg.eigh(s)
    w, v = w[::-1], v[:, ::-1]
    t = x @ v
    elapsed = time.perf_counter() - start
    return elapsed, w, v, t - t.mean(axis=0)


def sklearn_pca(x):
    start = time.perf_counter()
    model = PCA(svd_solver="full")
    model.fit_transform(x)
    elapsed = time.perf_counter() - start
    return elapsed, model.explained_variance_


def leading_agreement(eig, v, t, eig_np, v_np, t_np):
    """Largest difference, up to sign, of the loadings and centred scores of
    the leading components whose eigenvalue is separated from its neighbours
    by at least 1% of the largest one."""
    worst_v, worst_t = 0.0, 0.0
    gap = 1e-2 * eig_np[0]
    scale = np.max(np.abs(t_np[:, 0]))
    for k in range(min(8, len(eig_np) - 1)):
        if min(eig_np[k] - eig_np[k + 1], eig_np[k - 1] - eig_np[k] if k else gap) < gap:
            continue
        sign = np.sign(v[:, k] @ v_np[:, k])
        worst_v = max(worst_v, np.max(np.abs(sign * v[:, k] - v_np[:, k])))
        worst_t = max(worst_t, np.max(np.abs(sign * t[:, k] - t_np[:, k])) / scale)
    return worst_v, worst_t


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "build", "bench", "src", "libsarstat.so")
    lib = load_library(path)
    print(f"{os.cpu_count()} cores, one thread each side; NumPy {np.__version__}")
    for n, p, reps in SIZES:
        x = descriptors(n, p, 31 * n + p)
        ours, numpy_times, sklearn_times = [], [], []
        for _ in range(reps):  # interleaved
            t, eig, v, scores = library_pca(lib, x)
            ours.append(t)
            t, eig_np, v_np, scores_np = numpy_pca(x)
            numpy_times.append(t)
            t, eig_sk = sklearn_pca(x)
            sklearn_times.append(t)
        m = min(n, p)
        eig_np = np.maximum(eig_np, 0.0)
        worst_np = np.max(np.abs(eig - eig_np)) / eig_np[0]
        worst_sk = np.max(np.abs(eig[:len(eig_sk)] - eig_sk)) / eig_np[0]
        worst_v, worst_t = leading_agreement(eig, v, scores, eig_np, v_np, scores_np)
        if max(worst_np, worst_sk) > 1e-12 or worst_v > 1e-8 or worst_t > 1e-8:
            sys.exit(f"{n} x {p}: results differ: eigenvalues {worst_np:.1e} (NumPy), "
                     f"{worst_sk:.1e} (scikit-learn); loadings {worst_v:.1e}, scores {worst_t:.1e}")
        a, b, c = min(ours), min(numpy_times), min(sklearn_times)
        print(f"{n} x {p}: PCAnal {a * 1e3:.1f} ms, NumPy {b * 1e3:.1f} ms, scikit-learn "
              f"{c * 1e3:.1f} ms; peer/PCAnal: NumPy {b / a:.2f}, scikit-learn {c / a:.2f}, "
              f"fastest peer {min(b, c) / a:.2f}; eigenvalues agree to {max(worst_np, worst_sk):.1e} "
              f"of the largest (first {m}), leading loadings to {worst_v:.1e}, "
              f"scores to {worst_t:.1e}")


if __name__ == "__main__":
    main()
