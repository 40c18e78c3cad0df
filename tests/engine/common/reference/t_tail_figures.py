#!/usr/bin/python3
"""Reference figures for the two-sided t tail probability of the shared
kernels: P(|T| >= |t|) = 2 * sf(|t|) for Student's t, from scipy.stats.t,
with the continued fraction's own tolerance in mind (kernels_test.cpp
compares to 3e-7 relative).

Run with Debian's Python 3 and SciPy:  /usr/bin/python3 t_tail_figures.py
"""
from scipy import stats

TS = [0.05, 1.0, 2.0, 3.5, 10.0, 40.0, 1e3, -6.0]
NUS = [1, 3, 10, 30, 120]

for nu in NUS:
    row = ", ".join(repr(float(2.0 * stats.t.sf(abs(t), nu))) for t in TS)
    print("{%d, {%s}}," % (nu, row))
