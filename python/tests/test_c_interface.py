"""The package's results against the library's C interface called directly
through ctypes, with the same inputs: every output the package reports must
be the engine's own, under its own name."""

import ctypes

import numpy as np
import pytest

import sarstat
from sarstat import _core

i32, f32, f64 = np.int32, np.float32, np.float64


@pytest.fixture(scope="module")
def lib():
    # The copy of libsarstat.so the extension loaded.
    with open("/proc/self/maps") as maps:
        paths = {line.split()[-1] for line in maps if "libsarstat.so" in line}
    assert paths, "the extension did not load libsarstat.so"
    return ctypes.CDLL(sorted(paths)[0])


def ptr(a):
    return a.ctypes.data_as(ctypes.c_void_p)


def test_pca_outputs_are_the_engines(lib, wine):
    X = wine[0]
    r = sarstat.pca(X, scale="none")
    data = np.asfortranarray(X.to_numpy(dtype=f64))
    n, p = data.shape
    eig, sm, sd = (np.zeros(p) for _ in range(3))
    load, cov, share = (np.zeros((p, p), order="F") for _ in range(3))
    scores = np.zeros((n, p), order="F")
    ncomp, status = ctypes.c_int32(), ctypes.c_int32()
    lib.PCAnal(ptr(data), ctypes.c_int32(n), ctypes.c_int32(p), ctypes.byref(ncomp), ptr(eig),
               ptr(load), ptr(cov), ptr(share), ptr(scores), ptr(sm), ptr(sd),
               ctypes.byref(status))
    assert status.value == 0
    assert r.n_components == ncomp.value
    np.testing.assert_array_equal(r.eigenvalues, eig)
    np.testing.assert_array_equal(r.loadings, load)
    np.testing.assert_array_equal(r.covariance, cov)
    np.testing.assert_array_equal(r.scores, scores - sm)


def test_mlr_outputs_are_the_engines(lib, diabetes):
    X, y = diabetes
    X, y = X.iloc[:150], y.iloc[:150]
    r = sarstat.mlr(X, y, validate="groups:6", progress=False)
    n, m = X.shape
    p = m + 1
    S = 2 * m
    data = np.asfortranarray(np.column_stack([(X.to_numpy() - r.offset.to_numpy())
                                              / r.scale.to_numpy(), y.to_numpy()]))
    labels = np.zeros((n, 2), i32, order="F")
    order = np.arange(1, n + 1, dtype=i32)
    include = np.ones(n, i32)
    scale, offset = r.scale.to_numpy().copy(), r.offset.to_numpy().copy()
    corr = np.zeros((p, p), order="F")
    selected = np.zeros(p, i32)
    fitted, residual = np.zeros(n), np.zeros(n)
    scal = {k: ctypes.c_double() for k in
            "interceptOrig intercept multR fValue stdErr fProb q2 press jack".split()}
    startF, startSe = ctypes.c_float(), ctypes.c_float()
    dof, sumSq = np.zeros(3, i32), np.zeros(3)
    coefOrig, coef, jack, se, t, pv = (np.zeros(m) for _ in range(6))
    modelVars, valSel = np.zeros(p, i32), np.zeros(m, i32)
    stepPF, stepF, stepSe = (np.zeros(S, f32) for _ in range(3))
    stepAction, stepVar = np.zeros(S, i32), np.zeros(S, i32)
    nModel, nSteps, status, goOn = (ctypes.c_int32() for _ in range(4))
    maxCycles = ctypes.c_int32(0)
    lib.MulReg(ptr(data), ptr(labels), ptr(order), ptr(include), ctypes.c_int32(n),
               ctypes.c_int32(p), ptr(scale), ptr(offset), ptr(corr), ctypes.c_int32(0),
               ctypes.c_float(4.0), ctypes.c_float(3.9), ctypes.c_int32(S), ctypes.c_float(0.9),
               ptr(selected), ctypes.c_int32(1), ctypes.c_int32(6), ctypes.c_float(1.0),
               ptr(fitted), ptr(residual), ctypes.byref(startF), ctypes.byref(startSe),
               *(ctypes.byref(scal[k]) for k in
                 "interceptOrig intercept multR fValue stdErr fProb q2 press jack".split()),
               ptr(dof), ptr(sumSq), ptr(coefOrig), ptr(coef), ptr(jack), ptr(se), ptr(t),
               ptr(pv), ptr(modelVars), ptr(valSel), ptr(stepPF), ptr(stepF), ptr(stepSe),
               ptr(stepAction), ptr(stepVar), ctypes.byref(nModel), ctypes.byref(nSteps),
               ctypes.byref(maxCycles), ctypes.byref(status), ctypes.c_ssize_t(0),
               ctypes.byref(goOn))
    assert status.value == 0
    k = nModel.value
    vars_ = modelVars[:k] - 1
    assert r.model == [X.columns[v] for v in vars_]
    np.testing.assert_array_equal(r.coefficients, coefOrig[:k])
    np.testing.assert_array_equal(r.std_errors, se[vars_])
    np.testing.assert_array_equal(r.t_values, t[vars_])
    np.testing.assert_array_equal(r.p_values, pv[vars_])
    np.testing.assert_array_equal(r.jackknife_se, jack[vars_])
    np.testing.assert_array_equal(r.fitted, fitted)
    np.testing.assert_array_equal(r.residuals, residual)
    np.testing.assert_array_equal(r.selection_counts, valSel)
    np.testing.assert_array_equal(r.correlations, corr)
    assert (r.intercept, r.q2, r.press, r.intercept_jackknife_se) == (
        scal["interceptOrig"].value, scal["q2"].value, scal["press"].value, scal["jack"].value)
    assert (r.multiple_r, r.f_value, r.std_error, r.f_probability) == (
        scal["multR"].value, scal["fValue"].value, scal["stdErr"].value, scal["fProb"].value)
    assert r.dof == tuple(dof)
    np.testing.assert_array_equal(r.anova["sum_of_squares"], sumSq)
    s = nSteps.value
    assert list(r.steps["descriptor"]) == [X.columns[v - 1] for v in stepVar[:s]]
    np.testing.assert_array_equal(r.steps["t_squared"], stepPF[:s])
    np.testing.assert_array_equal(r.steps["F"], stepF[:s])
    np.testing.assert_array_equal(r.steps["s"], stepSe[:s])


def test_da_outputs_are_the_engines(lib, wine):
    X, y = wine
    r = sarstat.da(X, y, select="forward", validate="groups:5", progress=False)
    data = np.asfortranarray(X.to_numpy(dtype=f64))
    n, p = data.shape
    g = 3
    classes = np.zeros((n, 2), i32, order="F")
    classes[:, 0] = y.to_numpy() + 1
    order = np.arange(1, n + 1, dtype=i32)
    include = np.ones(n, i32)
    coef, eig = np.zeros((p, g - 1), order="F"), np.zeros(g - 1)
    stepRate, stepClass = np.zeros(p, f32), np.zeros((p, g), f32, order="F")
    valRate, valClass = ctypes.c_float(), np.zeros(g, f32)
    dist = np.zeros((n, g), f32, order="F")
    selected, valSel, stepVar = (np.zeros(p, i32) for _ in range(3))
    train, val = (np.zeros((g, g), i32, order="F") for _ in range(2))
    nSteps, nFunc, status, goOn = (ctypes.c_int32() for _ in range(4))
    c = ctypes.c_int32
    lib.DisAnl(ptr(data), ptr(classes), ptr(order), ptr(include), c(n), c(p), c(g), c(0), c(0),
               c(1), c(5), ctypes.c_float(1.0), ptr(coef), ptr(eig), ptr(stepRate),
               ptr(stepClass), ctypes.byref(valRate), ptr(valClass), ptr(dist), ptr(selected),
               ptr(valSel), ptr(stepVar), ptr(train), ptr(val), ctypes.byref(nSteps),
               ctypes.byref(nFunc), ctypes.byref(status), ctypes.c_ssize_t(0),
               ctypes.byref(goOn))
    assert status.value == 0
    assert r.selected == [X.columns[j] for j in range(p) if selected[j] == 1]
    s = nSteps.value
    assert list(r.steps["descriptor"]) == [X.columns[v - 1] for v in stepVar[:s]]
    np.testing.assert_array_equal(r.steps["training_rate"], stepRate[:s])
    np.testing.assert_array_equal(r.steps.iloc[:, 2:], stepClass[:s])
    assert r.validation_rate == valRate.value
    np.testing.assert_array_equal(r.validation_class_rates, valClass)
    np.testing.assert_array_equal(r.distances, dist)
    np.testing.assert_array_equal(r.training_table, train)
    np.testing.assert_array_equal(r.validation_table, val)
    np.testing.assert_array_equal(r.selection_counts, valSel)
    np.testing.assert_array_equal(r.functions, coef[:len(r.selected), :nFunc.value])
    np.testing.assert_array_equal(r.eigenvalues, eig[:nFunc.value])


def test_random_validation_reseeds_the_generator_per_call(diabetes):
    # A seeded random validation gives the same figures however the
    # process-wide generator was left by earlier calls.
    X, y = diabetes
    X, y = X.iloc[:80], y.iloc[:80]
    first = sarstat.mlr(X, y, validate="random:4,3", seed=7, progress=False)
    _core.nmrand(-12345)
    _core.nmrand(0)
    again = sarstat.mlr(X, y, validate="random:4,3", seed=7, progress=False)
    other = sarstat.mlr(X, y, validate="random:4,3", seed=8, progress=False)
    assert first.press == again.press
    assert first.press != other.press
