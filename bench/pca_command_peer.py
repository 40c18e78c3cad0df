#!/usr/bin/python3
"""`sarstat pca` and `sarstat neighbors` as whole commands against NumPy.

Each table is a descriptor-like CSV file (a few latent factors, column
offsets and scales, and noise, written with six significant digits), made
with a fixed seed in a temporary folder. The command is timed as a user runs
it: reading the table, scaling, the analysis and the text report (written to
/dev/null). Beside it, in the same run and interleaved:

- pca: NumPy's SVD (np.linalg.svd, full_matrices=False) of the autoscaled
  values (mean 0, sd 1 with n - 1), the values already in memory;
- neighbors (k = 5, --scale none, the lists written with --csv, one
  thread): NearestNeighbors(n_neighbors=6, algorithm="brute") fit and
  kneighbors on the same values in memory.

Both sides run on one core (OPENBLAS_NUM_THREADS=1, --threads 1), the best
of several runs of each is kept and the ratio command / peer is printed. What
the command computed is checked once per table: its eigenvalues (--json)
agree with the squared singular values / (n - 1) to 1e-9 of the largest, and
its neighbour lists are scikit-learn's.

Run with Debian's Python from the source tree, after building the release
preset (the program's path can be given):
    /usr/bin/python3 bench/pca_command_peer.py [build/release/tools/sarstat]
"""
import csv
import json
import os
import subprocess
import sys
import tempfile
import time

os.environ["OPENBLAS_NUM_THREADS"] = "1"
os.environ["OMP_NUM_THREADS"] = "1"

import numpy as np  # noqa: E402
from sklearn.neighbors import NearestNeighbors  # noqa: E402

from pca_peer import descriptors  # noqa: E402  (the same kind of table)

REPEATS = 5
K = 5


def write_table(path, x):
    """Writes the table and returns the values exactly as the file holds them."""
    n, p = x.shape
    with open(path, "w") as f:
        f.write("id," + ",".join(f"d{j + 1}" for j in range(p)) + "\n")
        for i in range(n):
            f.write(f"c{i + 1}," + ",".join(f"{v:.6g}" for v in x[i]) + "\n")
    return np.array([[float(f"{v:.6g}") for v in row] for row in x])


def interleaved(sides):
    """Runs the sides in turn REPEATS times; the best time of each."""
    best = [float("inf")] * len(sides)
    for _ in range(REPEATS):
        for s, run in enumerate(sides):
            t = time.perf_counter()
            run()
            best[s] = min(best[s], time.perf_counter() - t)
    return best


def autoscaled(x):
    return (x - x.mean(axis=0)) / x.std(axis=0, ddof=1)


def check_pca(sarstat, path, x):
    out = subprocess.run([sarstat, "pca", "--json", path], check=True, capture_output=True,
                         text=True).stdout
    ours = np.array([c["eigenvalue"] for c in json.loads(out)["components"]])
    s = np.linalg.svd(autoscaled(x), compute_uv=False)
    theirs = (s * s / (x.shape[0] - 1))[: len(ours)]
    gap = np.max(np.abs(ours - theirs)) / theirs[0]
    if gap > 1e-9:
        sys.exit(f"pca {path}: eigenvalues differ from NumPy's by {gap:.1e} of the largest")


def pca_case(sarstat, folder, n, p, seed):
    path = os.path.join(folder, f"pca_{n}x{p}.csv")
    x = write_table(path, descriptors(n, p, seed))
    check_pca(sarstat, path, x)

    def command():
        subprocess.run([sarstat, "pca", path], check=True, stdout=subprocess.DEVNULL)

    def numpy_svd():
        np.linalg.svd(autoscaled(x), full_matrices=False)

    ours, peer = interleaved([command, numpy_svd])
    print(f"sarstat pca {n:6d} x {p:5d}: {ours:8.3f} s   NumPy SVD {peer:8.3f} s   "
          f"ratio {ours / peer:6.2f}")


def neighbors_case(sarstat, folder, n, p, seed):
    path = os.path.join(folder, f"neighbors_{n}x{p}.csv")
    lists = os.path.join(folder, f"neighbors_{n}x{p}_lists.csv")
    x = write_table(path, descriptors(n, p, seed))

    def command():
        subprocess.run([sarstat, "neighbors", path, "-k", str(K), "--scale", "none", "--threads",
                        "1", "--csv", lists], check=True, stdout=subprocess.DEVNULL)

    found = {}

    def brute():
        nn = NearestNeighbors(n_neighbors=K + 1, algorithm="brute").fit(x)
        found["lists"] = nn.kneighbors(x, return_distance=False)

    ours, peer = interleaved([command, brute])
    # Continuous values leave no ties: every list is scikit-learn's without
    # the compound itself.
    with open(lists) as f:
        rows = list(csv.reader(f))
    mine = {}
    for compound, _, neighbour, _ in rows[1:]:  # id, rank, neighbor, distance
        mine.setdefault(compound, set()).add(neighbour)
    for i in range(n):
        theirs = {f"c{j + 1}" for j in found["lists"][i] if j != i}
        if mine.get(f"c{i + 1}") != theirs:
            sys.exit(f"neighbors: the lists of c{i + 1} differ from scikit-learn's")
    print(f"sarstat neighbors {n:6d} x {p:3d}: {ours:8.3f} s   NearestNeighbors {peer:8.3f} s   "
          f"ratio {ours / peer:6.2f}")


def main():
    sarstat = sys.argv[1] if len(sys.argv) > 1 else "build/release/tools/sarstat"
    with tempfile.TemporaryDirectory() as folder:
        pca_case(sarstat, folder, 100, 4000, 1)
        pca_case(sarstat, folder, 100, 20000, 2)
        pca_case(sarstat, folder, 50000, 50, 3)
        neighbors_case(sarstat, folder, 50000, 50, 3)


if __name__ == "__main__":
    main()
