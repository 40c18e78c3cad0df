#!/usr/bin/python3
"""Neighbour lists against scikit-learn's brute-force NearestNeighbors.

Both sides get the same table of uniform [0, 1) descriptor values and find
the k = 10 nearest neighbours of every sample among all samples:

- the library: CreateNeighborLists (through libsarstat.so's public
  interface, called by the small program bench/neighbors_time built by the
  bench preset), one thread, the call alone timed inside the program;
- Euclidean: NearestNeighbors(n_neighbors=k + 1, algorithm="brute"),
  fit and kneighbors timed (k + 1 because the sample itself comes first);
- Tanimoto: scikit-learn has no such metric and a Python callable would take
  hours, so the distances 1 - x.y / (x.x + y.y - x.y) are computed with
  NumPy's matrix product (OpenBLAS), 2000 query rows at a time, clipped at 0
  (rounding makes a sample's distance to itself -1e-16) and handed to
  NearestNeighbors(metric="precomputed", algorithm="brute").kneighbors, all
  of it timed.

The sides run in turn (interleaved), each on one core (OPENBLAS_NUM_THREADS=1
and one library thread), and the ratio of the best times is printed. What
both found is checked: with continuous random values there are no ties, so
every sample's list must be the set of scikit-learn's neighbours without
the sample itself.

Then `sarstat neighbors` on a 50000 x 50 CSV table (k = 5, --scale none,
lists written with --csv) is timed as a whole command (reading the table,
the lists, writing the CSV) with --threads 1 and with every core, beside
NearestNeighbors(n_neighbors=6, algorithm="brute") on the same values in
memory; the command's lists are checked the same way.

Run with Debian's Python from the source tree, after building the bench and
release presets (the paths can be given):
    OPENBLAS_NUM_THREADS=1 /usr/bin/python3 bench/neighbors_peer.py \
        [build/bench/bench/neighbors_time] [build/release/tools/sarstat]
"""
import csv
import os
import subprocess
import sys
import tempfile
import time

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")
os.environ.setdefault("OMP_NUM_THREADS", "1")

import numpy as np  # noqa: E402
from sklearn.neighbors import NearestNeighbors  # noqa: E402

K = 10
SIZES = [(5000, 200, 3), (20000, 100, 2)]  # n, p, repetitions of each side
CLI_SIZE = (50000, 50, 5)  # n, p, k
CHUNK = 2000


def table(n, p, seed):
    return np.random.default_rng(seed).uniform(0.0, 1.0, (n, p))


def write_data(path, x):
    n, p = x.shape
    with open(path, "wb") as f:
        np.array([n, p], np.int32).tofile(f)
        np.asfortranarray(x).ravel(order="F").tofile(f)


def read_lists(path, n):
    raw = np.fromfile(path, np.int32)
    lists, at = [], 0
    for _ in range(n):
        count = raw[at]
        lists.append(raw[at + 1:at + 1 + count])
        at += 1 + count
    return lists


def library(program, data, lists_path, metric, n):
    out = subprocess.run([program, data, metric, str(K), "1", "1", lists_path],
                         check=True, capture_output=True, text=True).stdout
    return float(out.split()[0]), read_lists(lists_path, n)


def sklearn_euclidean(x, k):
    start = time.perf_counter()
    nn = NearestNeighbors(n_neighbors=k + 1, algorithm="brute").fit(x)
    _, idx = nn.kneighbors(x)
    return time.perf_counter() - start, idx


def sklearn_tanimoto(x, k):
    import scipy.sparse
    n = x.shape[0]
    start = time.perf_counter()
    # kneighbors uses only the number of samples of the fitted matrix: a
    # sparse diagonal stands for the n x n distances.
    nn = NearestNeighbors(n_neighbors=k + 1, metric="precomputed", algorithm="brute")
    nn.fit(scipy.sparse.csr_matrix((np.ones(n), np.arange(n), np.arange(n + 1)), shape=(n, n)))
    norms = np.einsum("ij,ij->i", x, x)
    parts = []
    for lo in range(0, n, CHUNK):
        s = x[lo:lo + CHUNK] @ x.T
        d = 1.0 - s / (norms[lo:lo + CHUNK, None] + norms[None, :] - s)
        np.maximum(d, 0.0, out=d)  # rounding leaves -1e-16 where x = y; kneighbors refuses it
        parts.append(nn.kneighbors(d, return_distance=False))
    return time.perf_counter() - start, np.vstack(parts)


def mismatches(lists, idx):
    bad = 0
    for i, (ours, theirs) in enumerate(zip(lists, idx)):
        if set(ours.tolist()) != set(theirs.tolist()) - {i}:
            bad += 1
    return bad


def compare_lists(x, metric, program, reps, work):
    n, p = x.shape
    data, lists_path = os.path.join(work, "data.bin"), os.path.join(work, "lists.bin")
    write_data(data, x)
    peer = sklearn_tanimoto if metric == "tanimoto" else sklearn_euclidean
    ours, theirs = [], []
    for _ in range(reps):  # interleaved
        t, lists = library(program, data, lists_path, metric, n)
        ours.append(t)
        t, idx = peer(x, K)
        theirs.append(t)
    bad = mismatches(lists, idx)
    a, b = min(ours), min(theirs)
    print(f"{n} x {p} {metric:9s} k = {K}: library {a:.3f} s, scikit-learn {b:.3f} s, "
          f"library / scikit-learn {a / b:.2f}; lists differing: {bad} of {n}")
    return bad


def run_command(sarstat, csv_path, out_path, threads, k):
    start = time.perf_counter()
    subprocess.run([sarstat, "neighbors", csv_path, "-k", str(k), "--scale", "none",
                    "--threads", str(threads), "--csv", out_path],
                   check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def command_lists(out_path, n):
    lists = [set() for _ in range(n)]
    with open(out_path, newline="") as f:
        for row in csv.DictReader(f):
            lists[int(row["id"][1:])].add(int(row["neighbor"][1:]))
    return lists


def compare_command(sarstat, work):
    n, p, k = CLI_SIZE
    x = table(n, p, 50)
    csv_path, out_path = os.path.join(work, "table.csv"), os.path.join(work, "lists.csv")
    with open(csv_path, "w") as f:
        f.write("id," + ",".join(f"v{j}" for j in range(p)) + "\n")
        for i in range(n):
            f.write(f"c{i}," + ",".join(repr(v) for v in x[i]) + "\n")
    one, every, theirs = [], [], []
    for _ in range(2):  # interleaved
        one.append(run_command(sarstat, csv_path, out_path, 1, k))
        every.append(run_command(sarstat, csv_path, out_path, 0, k))
        t, idx = sklearn_euclidean(x, k)
        theirs.append(t)
    lists = command_lists(out_path, n)
    bad = sum(1 for i in range(n) if lists[i] != set(idx[i].tolist()) - {i})
    a, c, b = min(one), min(every), min(theirs)
    print(f"sarstat neighbors {n} x {p} k = {k} (whole command): one thread {a:.2f} s, "
          f"{os.cpu_count()} threads {c:.2f} s; scikit-learn (in memory) {b:.2f} s; "
          f"one thread / scikit-learn {a / b:.2f}, all threads / scikit-learn {c / b:.2f}; "
          f"lists differing: {bad} of {n}")
    return bad


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    program = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "build", "bench", "bench", "neighbors_time")
    sarstat = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        here, "..", "build", "release", "tools", "sarstat")
    print(f"{os.cpu_count()} cores; one thread each side unless stated")
    bad = 0
    with tempfile.TemporaryDirectory() as work:
        for n, p, reps in SIZES:
            x = table(n, p, n + p)
            for metric in ("euclidean", "tanimoto"):
                bad += compare_lists(x, metric, program, reps, work)
        bad += compare_command(sarstat, work)
    if bad:
        sys.exit(f"{bad} lists differ from scikit-learn's")


if __name__ == "__main__":
    main()
