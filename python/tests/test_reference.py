"""The analyses against figures computed independently by NumPy and
scikit-learn on public data sets (scikit-learn's bundled diabetes, iris,
wine and Linnerud tables)."""

import numpy as np
import pandas as pd
import pytest
from scipy import stats
from sklearn.decomposition import PCA as SkPCA
from sklearn.discriminant_analysis import LinearDiscriminantAnalysis
from sklearn.cross_decomposition import PLSRegression as SkPLS
from sklearn.linear_model import LinearRegression
from sklearn.model_selection import LeaveOneOut, cross_val_predict
from sklearn.neighbors import NearestNeighbors

import sarstat


def autoscaled(X):
    X = np.asarray(X, dtype=float)
    return (X - X.mean(axis=0)) / X.std(axis=0, ddof=1)


def aligned(a, b):
    """b with each column's sign flipped to agree with a's (component signs
    are arbitrary)."""
    signs = np.sign(np.sum(a * b, axis=0))
    signs[signs == 0] = 1
    return b * signs


# ---- PCA --------------------------------------------------------------------

@pytest.mark.parametrize("name", ["iris", "wine", "diabetes"])
@pytest.mark.parametrize("scale", ["auto", "center"])
def test_pca_matches_sklearn(request, name, scale):
    X = request.getfixturevalue(name)[0]
    r = sarstat.pca(X, scale=scale)
    Z = autoscaled(X) if scale == "auto" else np.asarray(X, float)
    sk = SkPCA().fit(Z)
    np.testing.assert_allclose(r.eigenvalues, sk.explained_variance_, rtol=1e-10)
    np.testing.assert_allclose(r.explained_variance_ratio, sk.explained_variance_ratio_,
                               rtol=1e-10)
    loadings = r.loadings.to_numpy()
    np.testing.assert_allclose(aligned(sk.components_.T, loadings), sk.components_.T,
                               atol=1e-9)
    scores = aligned(sk.transform(Z), r.scores.to_numpy())
    np.testing.assert_allclose(scores, sk.transform(Z), atol=1e-9 * np.abs(scores).max())
    # New samples are scaled like the data and centred like the scores.
    np.testing.assert_allclose(r.transform(X.iloc[:7], n_components=X.shape[1]),
                               r.scores.iloc[:7], atol=1e-9 * np.abs(scores).max())
    assert r.rank == X.shape[1]
    assert list(r.loadings.index) == list(X.columns)


def test_pca_share_is_a_fraction_of_each_variable_variance(wine):
    X = wine[0]
    for scale in ("auto", "center", "none"):
        r = sarstat.pca(X, scale=scale)
        # All components reproduce every variable's variance.
        np.testing.assert_allclose(r.share.iloc[:, -1], 1.0, rtol=1e-9)
        # The first component's share is loading^2 * eigenvalue / variance.
        Z = sarstat.standardize(X, method=scale).data.to_numpy()
        expect = r.loadings.iloc[:, 0] ** 2 * r.eigenvalues.iloc[0] / Z.var(axis=0, ddof=1)
        np.testing.assert_allclose(r.share.iloc[:, 0], np.minimum(expect, 1.0), rtol=1e-9)


def test_pca_rank_of_a_table_with_a_dependent_column(iris):
    X = iris[0].copy()
    X["sum"] = X.iloc[:, 0] + X.iloc[:, 1]
    r = sarstat.pca(X, scale="center")
    assert r.rank == 4
    assert r.eigenvalues.iloc[-1] < 1e-12 * r.eigenvalues.iloc[0]


# ---- Regression -----------------------------------------------------------------

def test_mlr_every_descriptor_matches_least_squares(diabetes):
    X, y = diabetes
    r = sarstat.mlr(X, y, max_steps=0, progress=False)
    assert r.model == list(X.columns)
    lr = LinearRegression().fit(X, y)
    np.testing.assert_allclose(r.coefficients, lr.coef_, rtol=1e-10)
    assert r.intercept == pytest.approx(lr.intercept_, rel=1e-12)
    np.testing.assert_allclose(r.fitted, lr.predict(X), rtol=1e-12)
    # Standard errors, t and p from sigma^2 (A'A)^-1 with A = [1 X].
    n, m = X.shape
    A = np.column_stack([np.ones(n), X])
    e = y - lr.predict(X)
    s2 = e @ e / (n - m - 1)
    se = np.sqrt(np.diag(np.linalg.inv(A.T @ A)) * s2)[1:]
    np.testing.assert_allclose(r.std_errors, se, rtol=1e-9)
    np.testing.assert_allclose(r.t_values, lr.coef_ / se, rtol=1e-9)
    # The library's incomplete beta function stops its continued fraction at
    # a relative change of 3e-7.
    np.testing.assert_allclose(r.p_values, 2 * stats.t.sf(np.abs(lr.coef_ / se), n - m - 1),
                               rtol=1e-6)
    assert r.r2 == pytest.approx(lr.score(X, y), rel=1e-12)
    assert r.std_error == pytest.approx(np.sqrt(s2), rel=1e-12)
    f = (r.r2 / m) / ((1 - r.r2) / (n - m - 1))
    assert r.f_value == pytest.approx(f, rel=1e-10)
    assert r.dof == (m, n - m - 1, n - 1)


def test_mlr_leave_one_out_press_matches_the_hat_matrix(diabetes):
    # Without selection every cycle refits the same model, so the
    # leave-one-out residuals are e_i / (1 - h_ii). (s1 and s2 correlate by
    # 0.897: the collinearity limit is raised so that no cycle drops one.)
    X, y = diabetes
    r = sarstat.mlr(X, y, max_steps=0, max_corr=0.99, progress=False)
    A = np.column_stack([np.ones(len(y)), X])
    h = np.einsum("ij,ji->i", A, np.linalg.solve(A.T @ A, A.T))
    e = y - LinearRegression().fit(X, y).predict(X)
    press = np.sum((e / (1 - h)) ** 2)
    assert r.press == pytest.approx(press, rel=1e-9)
    assert r.q2 == pytest.approx(1 - press / np.sum((y - y.mean()) ** 2), rel=1e-9)
    np.testing.assert_allclose(r.cross_validated(), y - e / (1 - h), rtol=1e-9)


def test_mlr_stepwise_model_is_the_least_squares_fit_of_its_descriptors(diabetes):
    X, y = diabetes
    r = sarstat.mlr(X, y, progress=False)
    assert 1 <= len(r.model) < X.shape[1]
    lr = LinearRegression().fit(X[r.model], y)
    np.testing.assert_allclose(r.coefficients, lr.coef_, rtol=1e-9)
    np.testing.assert_allclose(r.predict(X), lr.predict(X[r.model]), rtol=1e-10)
    # The first step enters the descriptor most correlated with y.
    assert r.steps.iloc[0]["descriptor"] == X.corrwith(y).abs().idxmax()
    # The selection of every leave-one-out cycle is counted per descriptor.
    assert r.selection_counts.max() <= len(y)
    assert (r.selection_counts[r.model] > 0).all()


def test_mlr_q2_agrees_with_the_cycles_predictions(diabetes):
    X, y = diabetes
    r = sarstat.mlr(X.iloc[:120], y.iloc[:120], validate="groups:7", progress=False)
    cv = r.cross_validated()
    q2 = 1 - np.sum((y.iloc[:120] - cv) ** 2) / np.sum((y.iloc[:120] - y.iloc[:120].mean()) ** 2)
    assert r.q2 == pytest.approx(q2, rel=1e-9)


# ---- PLS -----------------------------------------------------------------------------

@pytest.mark.parametrize("k", [1, 2, 4])
def test_pls_one_response_matches_sklearn(diabetes, k):
    X, y = diabetes
    r = sarstat.pls(X, y, n_components=k, progress=False)
    sk = SkPLS(n_components=k, scale=True).fit(X, y)
    np.testing.assert_allclose(r.predict(X), sk.predict(X).ravel(), rtol=1e-9)
    np.testing.assert_allclose(r.fitted.iloc[:, 0], sk.predict(X).ravel(), rtol=1e-9)
    assert r.r2.iloc[0] == pytest.approx(sk.score(X, y), rel=1e-9)


def test_pls_several_responses_match_sklearn(linnerud):
    X, Y = linnerud
    r = sarstat.pls(X, Y, n_components=2, progress=False)
    sk = SkPLS(n_components=2, scale=True, tol=1e-12, max_iter=5000).fit(X, Y)
    # Both iterate each component to a tolerance (1e-6 here, on the scores).
    np.testing.assert_allclose(r.predict(X), sk.predict(X), rtol=1e-4)
    assert list(r.coefficients.columns) == list(Y.columns)


def test_pls_q2_agrees_with_the_cycles_predictions(diabetes):
    X, y = diabetes
    X, y = X.iloc[:100], y.iloc[:100]
    r = sarstat.pls(X, y, n_components=3, validate="groups:9", progress=False)
    cv = r.cross_validated().iloc[:, 0]
    q2 = 1 - np.sum((y - cv) ** 2) / np.sum((y - y.mean()) ** 2)
    assert r.q2.iloc[0] == pytest.approx(q2, rel=1e-9)


def test_pls_auto_components_retains_the_significant_ones(diabetes):
    X, y = diabetes
    r = sarstat.pls(X, y, auto_components=True, validate="groups:10", progress=False)
    ratios = r.components.loc[y.name, "prediction_ratio"]
    # Retained: the components before the first whose ratio exceeds the
    # limit (at least one).
    first_bad = next((k for k, v in ratios.items() if v > 0.95), r.n_components + 1)
    assert r.n_retained == max(first_bad - 1, 1)
    assert r.n_retained < r.n_components
    # The table's statistics beyond the retained components follow the
    # engine's definitions: on the retained ones they are the engine's.
    full = sarstat.pls(X, y, validate="groups:10", progress=False)
    numbers = ["r2", "q2", "prediction_ratio", "press", "rss"]
    np.testing.assert_allclose(r.components[numbers], full.components[numbers], rtol=1e-12)
    assert list(r.components["retained"]) == [k <= r.n_retained for k in range(1, 11)]
    for field in ("q2", "r2", "press_ratio"):
        name = "prediction_ratio" if field == "press_ratio" else field
        np.testing.assert_allclose(full.components[name], full._engine[field][:, 0],
                                   rtol=1e-12)


# ---- Discriminant analysis -----------------------------------------------------------

@pytest.mark.parametrize("name", ["iris", "wine"])
def test_da_matches_linear_discriminant_analysis(request, name):
    X, y = request.getfixturevalue(name)
    r = sarstat.da(X, y, progress=False)
    g = len(r.classes)
    lda = LinearDiscriminantAnalysis(priors=np.full(g, 1.0 / g))
    assigned = lda.fit(X, y).predict(X)
    np.testing.assert_array_equal(r.assigned.to_numpy(), assigned)
    # Leave-one-out with every descriptor refits LDA without each sample.
    loo = cross_val_predict(lda, X, y, cv=LeaveOneOut())
    assert r.validation_rate == pytest.approx(np.mean(loo == y), abs=1e-6)
    table = pd.crosstab(pd.Series(y.to_numpy(), name="actual"),
                        pd.Series(loo, name="assigned")).reindex(index=r.classes,
                                                                 columns=r.classes,
                                                                 fill_value=0)
    np.testing.assert_array_equal(r.validation_table.to_numpy(), table.to_numpy())
    # The distances are the Mahalanobis distances of the pooled covariance.
    Xv = X.to_numpy()
    means = np.array([Xv[(y == c).to_numpy()].mean(axis=0) for c in r.classes])
    within = sum(np.cov(Xv[(y == c).to_numpy()].T, ddof=1) * ((y == c).sum() - 1)
                 for c in r.classes) / (len(y) - g)
    diff = Xv[:, None, :] - means[None]
    d = np.sqrt(np.einsum("ikj,jl,ikl->ik", diff, np.linalg.inv(within), diff))
    np.testing.assert_allclose(r.distances, d, rtol=2e-6)  # single precision
    np.testing.assert_allclose(r.distances_of(X), d, rtol=2e-6)


def test_da_forward_selection_and_unknown_samples(iris):
    X, y = iris
    labels = y.astype(object).copy()
    labels.iloc[[0, 60, 120]] = None  # classified only
    r = sarstat.da(X, labels, select="forward", progress=False)
    assert 1 <= len(r.selected) <= 4
    assert r.training_table.to_numpy().sum() == len(y) - 3
    np.testing.assert_array_equal(r.predict(X.iloc[[0, 60, 120]]),
                                  r.assigned.iloc[[0, 60, 120]].to_numpy())
    assert r.steps.index[-1] == len(r.steps)


# ---- Neighbours, scaling, statistics --------------------------------------------

def test_neighbors_match_sklearn(wine):
    X = wine[0]
    r = sarstat.neighbors(X, k=3, exact=True)
    Z = autoscaled(X)
    dist, idx = NearestNeighbors(n_neighbors=4).fit(Z).kneighbors(Z)
    np.testing.assert_allclose(np.array(r.distances), dist[:, 1:], rtol=1e-12)
    np.testing.assert_array_equal(np.array(r.indices), idx[:, 1:])
    q = sarstat.neighbors(X, k=2, query=X.iloc[:5], exact=True)
    np.testing.assert_array_equal(np.array(q.indices)[:, 0], np.arange(5))
    np.testing.assert_allclose(np.array(q.distances)[:, 1], dist[:5, 1], rtol=1e-12)


def test_neighbors_keep_ties_unless_exact():
    X = np.array([[0.0, 0.1], [1.0, 0.1], [-1.0, 0.1], [0.0, 1.1], [3.3, 0.7]])
    r = sarstat.neighbors(X, k=1, scale="none")
    np.testing.assert_array_equal(r.indices[0], [1, 2, 3])  # three at distance 1
    r = sarstat.neighbors(X, k=1, scale="none", exact=True)
    np.testing.assert_array_equal(r.indices[0], [1])


def test_tanimoto_neighbors_of_fingerprints():
    fp = np.array([[1, 1, 0, 0], [1, 1, 1, 0], [0, 0, 1, 1], [1, 0, 0, 1]], dtype=float)
    r = sarstat.neighbors(fp, k=1, metric="tanimoto", exact=True)
    assert r.scaling == "none"
    # 1 - |a & b| / |a | b|: rows 0 and 1 share 2 of 3 bits.
    assert r.indices[0][0] == 1 and r.distances[0][0] == pytest.approx(1 / 3, rel=1e-12)


@pytest.mark.parametrize("method,center,spread", [
    ("auto", lambda x: x.mean(0), lambda x: x.std(0, ddof=1)),
    ("center", lambda x: x.mean(0), lambda x: np.ones(x.shape[1])),
    ("range", lambda x: (x.max(0) + x.min(0)) / 2, lambda x: (x.max(0) - x.min(0)) / 2),
    ("none", lambda x: np.zeros(x.shape[1]), lambda x: np.ones(x.shape[1])),
])
def test_standardize(wine, method, center, spread):
    X = wine[0]
    data, scale, offset = sarstat.standardize(X, method=method)
    x = X.to_numpy()
    np.testing.assert_allclose(offset, center(x), rtol=1e-12)
    np.testing.assert_allclose(scale, spread(x), rtol=1e-12)
    np.testing.assert_allclose(data, (x - center(x)) / spread(x), rtol=1e-12, atol=1e-13)
    assert list(data.columns) == list(X.columns)


def test_describe(wine):
    X = wine[0].copy()
    X.iloc[[3, 70], 2] = np.nan  # missing values are left out of their column
    X["constant"] = 0.1
    t = sarstat.describe(X).to_frame()
    assert list(t.index) == list(X.columns)
    pd.testing.assert_series_equal(t["count"], X.count(), check_names=False)
    # A constant column's figures are exact (pandas leaves rounding noise in
    # its sd) and its skewness and kurtosis undefined.
    assert t.loc["constant", "mean"] == 0.1 and t.loc["constant", "std"] == 0.0
    assert t.loc["constant", ["skewness", "kurtosis", "skewness_adjusted"]].isna().all()
    t, X = t.drop(index="constant"), X.drop(columns="constant")
    np.testing.assert_allclose(t["mean"], X.mean(), rtol=1e-12)
    np.testing.assert_allclose(t["std"], X.std(), rtol=1e-12)
    np.testing.assert_allclose(t["variance"], X.var(ddof=0), rtol=1e-12)
    np.testing.assert_allclose(t["range"], X.max() - X.min(), rtol=1e-12)
    # pandas' skew and kurt are the adjusted G1 and G2.
    np.testing.assert_allclose(t["skewness_adjusted"], X.skew(), rtol=1e-10)
    np.testing.assert_allclose(t["kurtosis_adjusted"], X.kurt(), rtol=1e-10)
    x = X.iloc[:, 0].to_numpy()
    b1 = ((x - x.mean()) ** 3).mean() / x.std(ddof=1) ** 3
    assert t["skewness"].iloc[0] == pytest.approx(b1, rel=1e-10)
