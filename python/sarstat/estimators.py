"""scikit-learn estimators over the analyses: StepwiseRegression,
PLSRegression, PCA and StepwiseDiscriminant.

They follow scikit-learn's conventions (parameters stored as given, fit
returns self, fitted attributes end in "_", clone, Pipeline and GridSearchCV
work) and keep what the engines compute beyond the model: after fit,
`result_` holds the full result object of the analysis, and the validation
statistics (q2_, press_, jackknife errors, validation tables) are attributes.

Engine calls are serialised by a process-wide lock and run with the GIL
released, so estimators fitted from several threads (GridSearchCV with a
threading backend, say) run one engine at a time while the other threads
keep working. The progress bar is off by default here (progress=False),
since a search fits many models; Ctrl-C still stops a fit within one
validation cycle and raises KeyboardInterrupt.

Threads: StepwiseRegression, PLSRegression and StepwiseDiscriminant run
their validation cycles on `threads` threads, 1 by default, where the
functions (sarstat.mlr, ...) take every core. That is scikit-learn's
convention (n_jobs=None means one): the parallelism belongs to the tool
that fits many models, and GridSearchCV(n_jobs=-1) or cross_val_score with
processes would otherwise start every core's worth of threads in each of
its workers. Set threads=0 for every hardware thread when one fit is the
whole job, or threads=None for SARSTAT_THREADS when set, otherwise every
hardware thread. (With a threading backend the engine lock runs one fit at
a time anyway, so there threads=0 is what spreads the work.) The results
are the same bits for any number.
"""

import numpy as np
import pandas as pd
from sklearn.base import (BaseEstimator, ClassifierMixin, ClassNamePrefixFeaturesOutMixin,
                          RegressorMixin, TransformerMixin)
from sklearn.utils.multiclass import check_classification_targets
from sklearn.utils.validation import check_is_fitted

from ._engines import da, mlr, pca, pls


def _frame(estimator, X):
    """X as validated by scikit-learn, as a DataFrame with the feature names
    seen in fit (x0, x1, ... without), so that errors name the column."""
    names = getattr(estimator, "feature_names_in_", None)
    if names is None:
        names = [f"x{j}" for j in range(X.shape[1])]
    return pd.DataFrame(X, columns=list(names))


def _validated(estimator, X, y="no y", *, reset, min_samples=1, **kw):
    """Checks X (and y, when given, None included) as scikit-learn does,
    leaving NaN and inf for the package's own check, whose message names the
    column."""
    if isinstance(y, str) and y == "no y":
        X = estimator._validate_data(X, reset=reset, force_all_finite=False,
                                     ensure_min_samples=min_samples, dtype=np.float64)
        return _frame(estimator, X)
    X, y = estimator._validate_data(X, y, reset=reset, force_all_finite=False,
                                    ensure_min_samples=min_samples, dtype=np.float64, **kw)
    return _frame(estimator, X), y


class StepwiseRegression(RegressorMixin, BaseEstimator):
    """Stepwise multiple linear regression, the selection validated over
    repeated training/test splits (see sarstat.mlr for the parameters).

    Attributes after fit: coef_ (one per feature, 0 for a feature not in the
    model), intercept_, support_ (the features of the model), q2_, press_,
    r2_ (of the fit), jackknife_se_ (per feature, NaN outside the model),
    selection_counts_, n_features_in_, feature_names_in_, result_ (the
    MLRResult).

    threads : threads of the validation cycles (1; 0 for every hardware
    thread, None for SARSTAT_THREADS or every hardware thread; see the
    module's documentation for why one by default).
    """

    def __init__(self, *, scale="auto", f_in=4.0, f_out=3.9, max_steps=None, max_corr=0.9,
                 start="none", validate="loo", seed=1, progress=False, threads=1):
        self.scale = scale
        self.f_in = f_in
        self.f_out = f_out
        self.max_steps = max_steps
        self.max_corr = max_corr
        self.start = start
        self.validate = validate
        self.seed = seed
        self.progress = progress
        self.threads = threads

    def fit(self, X, y):
        X, y = _validated(self, X, y, reset=True, min_samples=3, y_numeric=True)
        r = mlr(X, y, scale=self.scale, f_in=self.f_in, f_out=self.f_out,
                max_steps=self.max_steps, max_corr=self.max_corr, start=self.start,
                validate=self.validate, seed=self.seed, progress=self.progress,
                threads=self.threads)
        names = list(X.columns)
        support = np.array([c in r.model for c in names])
        coef = np.zeros(len(names))
        jack = np.full(len(names), np.nan)
        for c, v in r.coefficients.items():
            coef[names.index(c)] = v
            jack[names.index(c)] = r.jackknife_se[c]
        self.coef_ = coef
        self.intercept_ = r.intercept
        self.support_ = support
        self.q2_ = r.q2
        self.press_ = r.press
        self.r2_ = r.r2
        self.jackknife_se_ = jack
        self.selection_counts_ = r.selection_counts.to_numpy()
        self.result_ = r
        return self

    def predict(self, X):
        check_is_fitted(self)
        X = _validated(self, X, reset=False)
        return self.result_.predict(X).to_numpy()


class PLSRegression(RegressorMixin, BaseEstimator):
    """Partial least squares regression by NIPALS, cross-validated (see
    sarstat.pls for the parameters; n_components=None extracts
    min(10, features, samples - 1)).

    Attributes after fit: coef_ ((n_targets, n_features), or (n_features,)
    for a 1-D y; original units, with the retained components), intercept_,
    n_components_ (extracted), n_retained_, q2_ and r2_ (per target, with the
    retained components), press_ (components x targets), jackknife_sd_ (like
    coef_), result_ (the PLSResult).

    threads : threads of the validation cycles (1; 0 for every hardware
    thread, None for SARSTAT_THREADS or every hardware thread; see the
    module's documentation for why one by default).
    """

    def __init__(self, *, n_components=None, scale="auto", auto_components=False,
                 sig_limit=0.95, validate="loo", seed=0, progress=False, threads=1):
        self.n_components = n_components
        self.scale = scale
        self.auto_components = auto_components
        self.sig_limit = sig_limit
        self.validate = validate
        self.seed = seed
        self.progress = progress
        self.threads = threads

    def fit(self, X, y):
        X, y = _validated(self, X, y, reset=True, min_samples=3, y_numeric=True,
                          multi_output=True)
        y = np.asarray(y, dtype=np.float64)
        self._one = y.ndim == 1
        r = pls(X, y, scale=self.scale, n_components=self.n_components,
                auto_components=self.auto_components, sig_limit=self.sig_limit,
                validate=self.validate, seed=self.seed, progress=self.progress,
                threads=self.threads)
        coef = r.coefficients.to_numpy().T
        sd = r.jackknife_sd.to_numpy().T
        self.coef_ = coef[0] if self._one else coef
        self.jackknife_sd_ = sd[0] if self._one else sd
        intercept = r.intercepts.to_numpy()
        self.intercept_ = intercept[0] if self._one else intercept
        self.n_components_ = r.n_components
        self.n_retained_ = r.n_retained
        self.q2_ = r.q2.to_numpy()
        self.r2_ = r.r2.to_numpy()
        self.press_ = r.components["press"].to_numpy().reshape(len(r.responses), -1).T
        self.result_ = r
        return self

    def predict(self, X):
        check_is_fitted(self)
        X = _validated(self, X, reset=False)
        return self.result_.predict(X).to_numpy()

    def _more_tags(self):
        return {"multioutput": True}


class PCA(ClassNamePrefixFeaturesOutMixin, TransformerMixin, BaseEstimator):
    """Principal component analysis of the scaled features (scale='auto', the
    default, analyses correlations; 'center' covariances, as scikit-learn's
    PCA does). n_components=None keeps the numerical rank.

    Attributes after fit: components_ ((n_components_, n_features), unit
    rows), explained_variance_, explained_variance_ratio_, mean_ and scale_
    (the scaling applied before the analysis), n_components_, rank_,
    result_ (the PCAResult). transform gives the centred scores.
    """

    def __init__(self, n_components=None, *, scale="auto"):
        self.n_components = n_components
        self.scale = scale

    def fit(self, X, y=None):
        X = _validated(self, X, reset=True, min_samples=2)
        r = pca(X, scale=self.scale)
        p = X.shape[1]
        if self.n_components is None:
            k = r.rank
        else:
            if isinstance(self.n_components, bool) or not isinstance(
                    self.n_components, (int, np.integer)) or not 1 <= self.n_components <= p:
                raise ValueError(f"n_components={self.n_components!r}: expected a whole number "
                                 f"from 1 to the {p} features")
            k = int(self.n_components)
        self.n_components_ = k
        self.rank_ = r.rank
        self.components_ = r.loadings.to_numpy()[:, :k].T
        self.explained_variance_ = r.eigenvalues.to_numpy()[:k]
        self.explained_variance_ratio_ = r.explained_variance_ratio.to_numpy()[:k]
        self.mean_ = r.offset.to_numpy()
        self.scale_ = r.scale.to_numpy()
        self._n_features_out = k
        self.result_ = r
        return self

    def transform(self, X):
        check_is_fitted(self)
        X = _validated(self, X, reset=False)
        return self.result_.transform(X, self.n_components_).to_numpy()


class StepwiseDiscriminant(ClassifierMixin, BaseEstimator):
    """Discriminant analysis by the nearest class mean in the Mahalanobis
    distance of the pooled within-class covariance, the descriptors selected
    all at once or forward stepwise, validated (see sarstat.da).

    Attributes after fit: classes_, support_ (the features selected),
    training_rate_, validation_rate_, validation_table_ and training_table_
    (actual x assigned counts, in the order of classes_),
    validation_class_rates_, functions_ (discriminant function coefficients
    of the selected features), result_ (the DAResult). decision_function
    gives minus the distances to the class means (for two classes, the
    distance to the first class's mean minus that to the second's).

    threads : threads of the validation cycles (1; 0 for every hardware
    thread, None for SARSTAT_THREADS or every hardware thread; see the
    module's documentation for why one by default).
    """

    def __init__(self, *, select="all", validate="loo", seed=0, progress=False, threads=1):
        self.select = select
        self.validate = validate
        self.seed = seed
        self.progress = progress
        self.threads = threads

    def fit(self, X, y):
        X, y = _validated(self, X, y, reset=True, min_samples=3)
        check_classification_targets(y)
        r = da(X, y, select=self.select, validate=self.validate, seed=self.seed,
               progress=self.progress, threads=self.threads)
        self.classes_ = np.asarray(r.classes)
        self.support_ = np.array([c in r.selected for c in X.columns])
        self.training_rate_ = r.training_rate
        self.validation_rate_ = r.validation_rate
        self.training_table_ = r.training_table.to_numpy()
        self.validation_table_ = r.validation_table.to_numpy()
        self.validation_class_rates_ = r.validation_class_rates.to_numpy()
        self.functions_ = r.functions.to_numpy()
        self.result_ = r
        return self

    def _distances(self, X):
        check_is_fitted(self)
        X = _validated(self, X, reset=False)
        return self.result_.distances_of(X).to_numpy()

    def decision_function(self, X):
        d = self._distances(X)
        return d[:, 0] - d[:, 1] if len(self.classes_) == 2 else -d

    def predict(self, X):
        d = self._distances(X)
        return self.classes_[np.argmin(d, axis=1)]

    def _more_tags(self):
        return {"_xfail_checks": {
            "check_estimators_dtypes":
                "its classes are its first feature's values, so that feature is constant "
                "within every class and the pooled within-class covariance is singular; "
                "fit refuses such data with SingularMatrixError"}}
