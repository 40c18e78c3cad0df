"""The estimators under scikit-learn's own checks and in its tools."""

import numpy as np
import pytest
from sklearn.base import clone
from sklearn.model_selection import GridSearchCV, KFold, cross_val_score
from sklearn.pipeline import make_pipeline
from sklearn.utils.estimator_checks import check_estimator

import sarstat
from sarstat.estimators import PCA, PLSRegression, StepwiseDiscriminant, StepwiseRegression


@pytest.mark.parametrize("estimator", [StepwiseRegression(), PLSRegression(), PCA(),
                                       StepwiseDiscriminant()],
                         ids=lambda e: type(e).__name__)
def test_check_estimator(estimator):
    # Checks that cannot apply are skipped with a SkipTestWarning (see each
    # estimator's tags); any other failing check raises.
    check_estimator(estimator)


def test_pls_with_data_that_is_not_an_array():
    # check_estimator skips this check for any estimator named PLSRegression
    # (scikit-learn's own are not deterministic); this one is, so it runs
    # under another name.
    from sklearn.utils.estimator_checks import check_regressor_data_not_an_array
    check_regressor_data_not_an_array("SarstatPLS", PLSRegression())


def test_regression_attributes_and_units(diabetes):
    X, y = diabetes
    est = StepwiseRegression().fit(X, y)
    r = sarstat.mlr(X, y, progress=False)
    assert list(X.columns[est.support_]) == r.model
    np.testing.assert_array_equal(est.coef_[est.support_], r.coefficients)
    assert (est.coef_[~est.support_] == 0).all()
    assert est.q2_ == r.q2 and est.press_ == r.press
    assert list(est.feature_names_in_) == list(X.columns)
    np.testing.assert_allclose(est.predict(X), r.fitted, rtol=1e-12)
    assert est.score(X, y) == pytest.approx(r.r2, rel=1e-12)


def test_pipeline_and_grid_search(diabetes):
    X, y = diabetes
    X, y = X.iloc[:200], y.iloc[:200]
    search = GridSearchCV(make_pipeline(PCA(n_components=5), StepwiseRegression(
        validate="groups:5")), {"stepwiseregression__f_in": [2.0, 4.0, 8.0]},
        cv=KFold(3, shuffle=True, random_state=0))
    search.fit(X, y)
    assert search.best_params_["stepwiseregression__f_in"] in (2.0, 4.0, 8.0)
    scores = cross_val_score(PLSRegression(n_components=3, validate="groups:4"), X, y, cv=3)
    assert np.all(scores > 0.2)
    model = clone(search.best_estimator_).fit(X, y)
    assert model.predict(X).shape == (200,)


def test_pls_multioutput_and_pca_transform(linnerud, wine):
    X, Y = linnerud
    est = PLSRegression(n_components=2).fit(X, Y)
    assert est.predict(X).shape == (20, 3)
    assert est.coef_.shape == (3, 3) and est.press_.shape == (2, 3)
    Xw = wine[0]
    pca = PCA(n_components=3).fit(Xw)
    np.testing.assert_allclose(pca.transform(Xw), pca.result_.scores.iloc[:, :3], atol=1e-10)
    assert list(pca.get_feature_names_out()) == ["pca0", "pca1", "pca2"]


def test_discriminant_classes_and_decision(iris):
    X, y = iris
    est = StepwiseDiscriminant().fit(X, y)
    assert list(est.classes_) == sorted(set(y))
    assert est.validation_table_.sum() == len(y)
    d = est.decision_function(X)
    np.testing.assert_array_equal(est.classes_[np.argmax(d, axis=1)], est.predict(X))
    two = y != "setosa"
    est2 = StepwiseDiscriminant(select="forward").fit(X[two], y[two])
    d2 = est2.decision_function(X[two])
    np.testing.assert_array_equal(np.where(d2 > 0, est2.classes_[1], est2.classes_[0]),
                                  est2.predict(X[two]))


def test_estimator_errors_name_the_feature(diabetes):
    X, y = diabetes
    X = X.copy()
    X.iloc[5, 2] = np.nan
    with pytest.raises(ValueError, match="column 'bmi' holds NaN"):
        StepwiseRegression().fit(X, y)
