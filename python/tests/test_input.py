"""Refused input: each a ValueError (TypeError for a sparse matrix) naming
the argument and, where it is about one, the column and row; never a crash."""

import numpy as np
import pandas as pd
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st
from hypothesis.extra.numpy import arrays

import sarstat

rng = np.random.default_rng(3)
FRAME = pd.DataFrame(rng.normal(size=(12, 3)) * [0.3, 1.7, 11.0] + [0.1, 2.0, -5.0],
                     columns=["logP", "MR", "TPSA"],
                     index=[f"cpd{i}" for i in range(12)])
Y = pd.Series(FRAME @ [0.7, -0.2, 0.03] + rng.normal(scale=0.1, size=12), name="pIC50")
CLASSES = np.array(["a", "b", "c"] * 4)


def with_cell(value, column="MR", row="cpd4"):
    X = FRAME.astype(object) if isinstance(value, str) else FRAME.copy()
    X.loc[row, column] = value
    return X


def every_analysis(X):
    return {
        "mlr": lambda: sarstat.mlr(X, Y, progress=False),
        "pls": lambda: sarstat.pls(X, Y, progress=False),
        "pca": lambda: sarstat.pca(X),
        "da": lambda: sarstat.da(X, CLASSES, progress=False),
        "neighbors": lambda: sarstat.neighbors(X, k=2),
        "describe": lambda: sarstat.describe(X),
        "standardize": lambda: sarstat.standardize(X),
    }


@pytest.mark.parametrize("value,words", [
    (np.nan, ["X", "'MR'", "NaN", "'cpd4'"]),
    (np.inf, ["X", "'MR'", "infinity", "'cpd4'"]),
    ("high", ["X", "'MR'", "not numeric", "'high'"]),
])
@pytest.mark.parametrize("analysis", list(every_analysis(FRAME)))
def test_bad_cells_name_their_column(value, words, analysis):
    if analysis == "describe" and value is np.nan:
        return  # describe takes NaN as a missing value (test_reference)
    run = every_analysis(with_cell(value))[analysis]
    with pytest.raises(ValueError) as error:
        run()
    for word in words:
        assert word in str(error.value)


def test_missing_values_of_nullable_columns_are_nan():
    X = FRAME.assign(HBD=pd.array([1, 2, None, 0] * 3, dtype="Int64"))
    with pytest.raises(ValueError, match=r"column 'HBD' holds NaN \(row 'cpd2'\)"):
        sarstat.pca(X)
    r = sarstat.pca(X.fillna({"HBD": 1}))
    assert r.loadings.index[-1] == "HBD"


def test_bad_cells_of_an_array_name_the_column_number():
    X = FRAME.to_numpy().copy()
    X[2, 1] = np.nan
    with pytest.raises(ValueError, match=r"column 'x1' holds NaN \(row 2\)"):
        sarstat.pca(X)


def test_response_errors():
    with pytest.raises(ValueError, match=r"y: column 'pIC50' holds NaN \(row 'cpd3'\)"):
        sarstat.mlr(FRAME, Y.where(Y.index != "cpd3"), progress=False)
    with pytest.raises(ValueError, match="y has 11 rows but X has 12"):
        sarstat.mlr(FRAME, Y.iloc[:11], progress=False)
    with pytest.raises(ValueError, match="same value"):
        sarstat.mlr(FRAME, np.full(12, 0.3), progress=False)
    with pytest.raises(ValueError, match="Y: response 'pIC50' has no variance"):
        sarstat.pls(FRAME, Y * 0 + 1.1, progress=False)
    with pytest.raises(ValueError, match="one response"):
        sarstat.mlr(FRAME, np.column_stack([Y, Y]), progress=False)


@pytest.mark.parametrize("call,message", [
    (lambda: sarstat.pca(FRAME["MR"]), "must be 2-D.*Series"),
    (lambda: sarstat.pca(FRAME["MR"].to_numpy()), r"must be 2-D.*reshape\(-1, 1\)"),
    (lambda: sarstat.pca(np.zeros((2, 2, 2))), "must be 2-D"),
    (lambda: sarstat.pca(FRAME.iloc[:1]), "X has 1 rows; pca needs at least 2"),
    (lambda: sarstat.mlr(FRAME.iloc[:2], Y.iloc[:2], progress=False), "at least 3"),
    (lambda: sarstat.mlr(FRAME.iloc[:4], Y.iloc[:4], start="all", progress=False),
     "at least 5"),
    (lambda: sarstat.pls(FRAME.iloc[:2], Y.iloc[:2], progress=False), "at least 3"),
    (lambda: sarstat.pls(FRAME, Y, n_components=4, progress=False),
     "n_components=4 is more than the 3"),
    (lambda: sarstat.pca(FRAME.assign(MR=0.4)), "column 'MR' has the same value"),
    (lambda: sarstat.pca(FRAME, scale="unit"), "scale='unit'"),
    (lambda: sarstat.mlr(FRAME, Y, validate="groups:1", progress=False), "validate"),
    (lambda: sarstat.mlr(FRAME, Y, validate="random:2,0", progress=False), "validate"),
    (lambda: sarstat.mlr(FRAME, Y, start="some", progress=False), "start="),
    (lambda: sarstat.mlr(FRAME, Y, max_steps=2.5, progress=False), "max_steps"),
    (lambda: sarstat.mlr(FRAME, Y, f_in="x", progress=False), "f_in"),
    (lambda: sarstat.da(FRAME, ["a"] * 12, progress=False), "two or more classes"),
    (lambda: sarstat.da(FRAME, ["a"] * 11 + ["b"], progress=False),
     r"at least two samples; \['b'\]"),
    (lambda: sarstat.da(FRAME, CLASSES[:10], progress=False), "classes has 10 labels"),
    (lambda: sarstat.da(FRAME.iloc[:6], CLASSES[:6], progress=False), "too few for all 3"),
    (lambda: sarstat.da(FRAME, CLASSES, select="steps:4", progress=False), "select="),
    (lambda: sarstat.neighbors(FRAME, k=12), "at least 13"),
    (lambda: sarstat.neighbors(FRAME, metric="cosine"), "metric="),
    (lambda: sarstat.neighbors(FRAME, query=FRAME.iloc[:, :2]), "query has 2 columns"),
    (lambda: sarstat.mlr(FRAME, Y, progress=False).predict(FRAME.iloc[:, :2]),
     "X has 2 columns; the model was made with 3"),
])
def test_refused_arguments(call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_sparse_input_is_refused():
    from scipy import sparse
    with pytest.raises(TypeError, match="sparse"):
        sarstat.pca(sparse.csr_matrix(FRAME.to_numpy()))


def test_names_are_carried_into_the_results():
    r = sarstat.mlr(FRAME, Y, max_steps=0, progress=False)
    assert list(r.fitted.index) == list(FRAME.index)
    assert r.model == ["logP", "MR", "TPSA"]
    assert r.response == "pIC50"
    p = sarstat.pca(FRAME)
    assert list(p.scores.index) == list(FRAME.index)
    assert list(p.loadings.index) == ["logP", "MR", "TPSA"]


# Property: whatever finite table comes in, pca ends with orthonormal
# loadings and scores that reproduce the centred, scaled data, or refuses it.
@settings(max_examples=60, deadline=None)
@given(arrays(np.float64, st.tuples(st.integers(2, 9), st.integers(1, 6)),
              elements=st.floats(-1e6, 1e6, allow_nan=False, width=64)))
def test_pca_of_any_finite_table(X):
    try:
        r = sarstat.pca(X)
    except ValueError as error:
        assert "same value" in str(error)
        return
    V = r.loadings.to_numpy()
    np.testing.assert_allclose(V.T @ V, np.eye(X.shape[1]), atol=1e-9)
    Z = sarstat.standardize(X).data
    np.testing.assert_allclose(r.scores.to_numpy() @ V.T, Z - Z.mean(axis=0),
                               atol=1e-8 * max(1.0, np.abs(Z).max()))


# Property: the stepwise regression of any finite table ends with a model, or
# with one of the documented errors, and its fitted values are its
# predictions.
@settings(max_examples=40, deadline=None)
@given(arrays(np.float64, st.tuples(st.integers(3, 12), st.integers(1, 5)),
              elements=st.floats(-1e3, 1e3, allow_nan=False, width=64)),
       st.integers(0, 2**31 - 1))
def test_mlr_of_any_finite_table(X, seed):
    y = np.random.default_rng(seed).normal(size=X.shape[0])
    try:
        r = sarstat.mlr(X, y, progress=False)
    except (ValueError, sarstat.SingularMatrixError):
        return
    np.testing.assert_allclose(r.predict(X), r.fitted,
                               atol=1e-7 * max(1.0, np.abs(r.fitted).max()))


def test_collinear_descriptors_raise_singular_matrix_error():
    X = FRAME.assign(copy=FRAME["MR"])
    # Every descriptor in the model, the collinearity limit at 1.
    with pytest.raises(sarstat.SingularMatrixError, match="collinear"):
        sarstat.mlr(X, Y, max_steps=0, max_corr=1.0, progress=False)
    with pytest.raises(sarstat.SingularMatrixError, match="singular"):
        sarstat.da(X, CLASSES, progress=False)
    # Forward selection passes over the copy.
    r = sarstat.da(X, CLASSES, select="forward", progress=False)
    assert not {"MR", "copy"} <= set(r.selected)


# Property: the neighbours are the nearest samples, nearest first: with
# exact=True the k smallest distances to the others, and without it every
# sample tied with the k-th besides.
@settings(max_examples=60, deadline=None)
@given(arrays(np.float64, st.tuples(st.integers(3, 14), st.integers(1, 4)),
              elements=st.integers(-3, 3).map(float)), st.integers(1, 12))
def test_neighbors_are_the_nearest(X, k):
    k = min(k, X.shape[0] - 1)
    try:
        exact = sarstat.neighbors(X, k=k, scale="none", exact=True)
    except ValueError as error:
        assert "same value" in str(error)
        return
    loose = sarstat.neighbors(X, k=k, scale="none")
    D = np.sqrt(((X[:, None, :] - X[None, :, :]) ** 2).sum(axis=2))
    for i in range(X.shape[0]):
        others = np.sort(np.delete(D[i], i))
        np.testing.assert_allclose(exact.distances[i], others[:k], rtol=1e-12)
        assert i not in exact.indices[i]
        np.testing.assert_allclose(D[i, exact.indices[i]], exact.distances[i], rtol=1e-12)
        tied = np.sum(others <= others[k - 1] * (1 + 1e-11))
        assert len(loose.indices[i]) == tied
        assert np.all(np.diff(loose.distances[i]) >= -1e-12 * others[k - 1])
