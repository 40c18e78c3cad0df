#!/usr/bin/python3
"""Prints the reference figures of describe's program tests: the adjusted
skewness G1 and excess kurtosis G2 (scipy.stats.skew and kurtosis with
bias=False, as pandas and spreadsheets give them) and the moment statistics
b1 = m3 / s^3 and b2 = m4 / s^4 - 3 with s the n - 1 standard deviation.

Run with Debian's own Python 3:
    /usr/bin/python3 tests/tools/reference/describe_reference.py
"""
import numpy as np
from scipy import stats

COLUMNS = {
    "kSmall a": [1, 2, 3, 4],
    "kSmall b": [2, 3, 5, 11],
    "three": [0.5, 1.5, 4],
}

for name, values in COLUMNS.items():
    x = np.array(values, dtype=float)
    n = len(x)
    d = x - x.mean()
    s = x.std(ddof=1)
    b1 = np.mean(d**3) / s**3
    b2 = np.mean(d**4) / s**4 - 3
    g1 = stats.skew(x, bias=False) if n >= 3 else float("nan")
    g2 = stats.kurtosis(x, bias=False) if n >= 4 else float("nan")
    print(f"{name}: mean {x.mean()!r} sd {s!r} mad {np.mean(abs(d))!r} b1 {b1!r} b2 {b2!r} "
          f"G1 {g1!r} G2 {g2!r}")
