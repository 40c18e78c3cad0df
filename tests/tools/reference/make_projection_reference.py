#!/usr/bin/python3
"""Prints the reference figures of the program tests for `pca --project`:
the scores of new compounds on the components of a training table, their
score distance and residual distance, and the eigenvalues of a table of
rank 2, computed with NumPy (numpy.linalg.eigh of numpy.cov) independently
of the program.

Run with Debian's own Python 3:
    /usr/bin/python3 make_projection_reference.py
and copy the figures into program_test.cpp.
"""
import numpy as np

# The training table kThree of program_test.cpp: columns x, y, z.
TRAIN = np.array([[1, 2, 0.5], [2, 1, 1.5], [3, 4, 1], [4, 3, 3.5], [5, 6, 2], [6, 4, 4.5]])
# The new compounds n1, n2, n4 of the test (n3 has a missing value and is dropped).
NEW = np.array([[2.5, 3, 1.2], [7, 1, 5], [3.5, 3.5, 2.25]])


def scaled(x, how):
    if how == "auto":
        return (x - TRAIN.mean(axis=0)) / TRAIN.std(axis=0, ddof=1)
    return x  # none


def project(how, a):
    z = scaled(TRAIN, how)
    mean = z.mean(axis=0)
    lam, v = np.linalg.eigh(np.cov(z, rowvar=False, ddof=1))
    lam, v = lam[::-1], v[:, ::-1]
    lam, v = lam[:a], v[:, :a]

    def distances(rows):
        c = rows - mean
        t = c @ v
        sd = np.sqrt((t * t / lam).sum(axis=1))
        rd = np.linalg.norm(c - t @ v.T, axis=1)
        return t, sd, rd

    t, sd, rd = distances(scaled(NEW, how))
    _, sd_train, rd_train = distances(z)
    print(f"--scale {how}, {a} components")
    print("  |scores| of n1, n2, n4:")
    for row in np.abs(t):
        print("   ", ", ".join(repr(float(x)) for x in row))
    print("  score distance:", ", ".join(repr(float(x)) for x in sd))
    print("  residual distance:", ", ".join(repr(float(x)) for x in rd))
    print("  largest over the training rows:", repr(float(sd_train.max())),
          repr(float(rd_train.max())))


for how, a in [("auto", 3), ("auto", 2), ("none", 2)]:
    project(how, a)


# The table kDependent of program_test.cpp: c = a + b in the file's decimals.
DEPENDENT = np.array([[0.1, 1.3, 1.4], [0.7, 0.2, 0.9], [1.1, 0.9, 2.0], [0.4, 1.7, 2.1],
                      [1.5, 0.6, 2.1], [0.3, 0.3, 0.6]])
z = (DEPENDENT - DEPENDENT.mean(axis=0)) / DEPENDENT.std(axis=0, ddof=1)
lam = np.linalg.eigvalsh(np.cov(z, rowvar=False, ddof=1))[::-1]
print("kDependent autoscaled: eigenvalues", ", ".join(repr(float(x)) for x in lam),
      "matrix_rank", np.linalg.matrix_rank(z))
