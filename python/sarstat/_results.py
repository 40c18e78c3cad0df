"""The result objects of the analyses: named fields (pandas objects carrying
the row and column names of the input), a short repr, summary() for a
readable report, to_frame() where a table is the natural form, and plots."""

import numpy as np
import pandas as pd

from . import _plots
from ._errors import SingularMatrixError
from ._input import as_table, check_columns


def _fmt(x, digits=4):
    if x is None or (isinstance(x, float) and np.isnan(x)):
        return "-"
    return f"{x:.{digits}g}"


class _Result:
    def __repr__(self):
        return f"<{type(self).__name__}: {self._headline()}>"

    def _repr_pretty_(self, p, cycle):
        p.text(repr(self))

    def __str__(self):
        return self.summary()


# ---- mlr ------------------------------------------------------------------------

class MLRResult(_Result):
    """A stepwise regression model and its validation.

    Fields: response, descriptors (every candidate), model (the descriptors
    chosen), intercept and coefficients (original units), std_errors,
    t_values, p_values, jackknife_se and intercept_jackknife_se (validation
    jackknife), r2, multiple_r, std_error, f_value, f_probability, dof
    (model, residual, total), anova (DataFrame), q2 and press (validation;
    q2 is NaN when a cycle's fit met a singular matrix and the validation was
    abandoned), validated, cycles, observed, fitted, residuals (Series by
    sample), steps (the selection history), selection_counts (how many
    validation cycles chose each descriptor), correlations, scale, offset.
    """

    def __init__(self, r, table, response, scale, validation, seed, data, settings):
        n, m = table.shape
        k = int(r["n_model_vars"])
        idx = r["model_vars"][:k] - 1
        names = list(table.columns)
        self.response = response.columns[0]
        self.descriptors = names
        self.model = [names[i] for i in idx]
        self.validation = validation.describe(n)
        self.cycles = validation.cycles(n)
        self.seed = seed if not validation.systematic else None
        self.scaling = scale
        self.scale = pd.Series(settings["factor"], index=names, name="scale")
        self.offset = pd.Series(settings["offset"], index=names, name="offset")
        self.intercept = float(r["intercept_orig"])
        self.coefficients = pd.Series(r["reg_coef_orig"][:k], index=self.model, name="coefficient")
        self.std_errors = pd.Series(r["coef_se"][idx], index=self.model, name="std_error")
        self.t_values = pd.Series(r["t_value"][idx], index=self.model, name="t")
        self.p_values = pd.Series(r["p_value"][idx], index=self.model, name="p")
        self.validated = not (r["press"] == 0.0 and np.isnan(r["q2"]))
        self.jackknife_se = pd.Series(r["coef_jack_se"][idx], index=self.model,
                                      name="jackknife_se")
        self.intercept_jackknife_se = float(r["intercept_jack_se"])
        self.multiple_r = float(r["mult_r"])
        self.r2 = self.multiple_r ** 2
        self.std_error = float(r["std_err"])
        self.f_value = float(r["f_value"])
        self.f_probability = float(r["f_prob"])
        self.dof = tuple(int(v) for v in r["dof"])
        ssr, sse, syy = (float(v) for v in r["sum_sq"])
        self.anova = pd.DataFrame(
            {"df": list(self.dof),
             "sum_of_squares": [ssr, sse, syy],
             "mean_square": [ssr / self.dof[0] if self.dof[0] else np.nan,
                             sse / self.dof[1], np.nan],
             "F": [self.f_value, np.nan, np.nan],
             "p": [self.f_probability, np.nan, np.nan]},
            index=["regression", "residual", "total"])
        self.q2 = float(r["q2"]) if self.validated else np.nan
        self.press = float(r["press"])
        self.observed = pd.Series(data[:, -1].copy(), index=table.rows, name=self.response)
        self.fitted = pd.Series(r["fitted"], index=table.rows, name="fitted")
        self.residuals = pd.Series(r["residual"], index=table.rows, name="residual")
        s = int(r["n_steps"])
        self.steps = pd.DataFrame(
            {"action": ["entered" if a == 1 else "removed" for a in r["step_action"][:s]],
             "descriptor": [names[v - 1] for v in r["step_var"][:s]],
             "t_squared": r["step_partial_f"][:s].astype(float),
             "F": r["step_f"][:s].astype(float),
             "s": r["step_se"][:s].astype(float)},
            index=pd.RangeIndex(1, s + 1, name="step"))
        self.selection_counts = pd.Series(r["val_sel_count"], index=names, name="cycles")
        self.correlations = pd.DataFrame(r["corr"], index=names + [self.response],
                                         columns=names + [self.response])
        self._data, self._settings, self._order = data, settings, r["order"]
        self._systematic, self._groups = validation.systematic, validation.groups
        self._cv = None

    def _headline(self):
        return (f"{self.response} ~ {' + '.join(self.model) or '1'}; R2={_fmt(self.r2)}, "
                f"q2={_fmt(self.q2)}, n={len(self.fitted)}")

    def predict(self, X):
        """Predictions for new samples (original units: X as the input was)."""
        table = as_table(X, "X")
        check_columns(table, self.descriptors, "X")
        idx = [self.descriptors.index(d) for d in self.model]
        y = self.intercept + table.values[:, idx] @ self.coefficients.to_numpy()
        return pd.Series(y, index=table.rows, name=self.response) if isinstance(
            X, pd.DataFrame) else y

    def cross_validated(self):
        """Each sample's prediction by the model of the validation cycle that
        left it out, the selection repeated on that cycle's training samples
        (systematic validation only; NaN where the cycle's fit failed). The
        cycles are run again here, one engine call each."""
        if not self._systematic:
            raise ValueError("cross-validated predictions need systematic validation ('loo' or "
                             "'groups:G'): random subsets leave a sample out several times")
        if self._cv is None:
            from ._engines import _mlr_cycle
            n = len(self.fitted)
            G = n if self._groups < 1 else min(n, self._groups)
            pred = np.full(n, np.nan)
            for g in range(1, G + 1):
                out = np.zeros(n, dtype=bool)
                for i in range(1, n + 1):
                    if i % G == g % G:
                        out[self._order[i - 1] - 1] = True
                r = _mlr_cycle(self._data, ~out, self._settings)
                if r["status"] != 0:
                    continue
                k = int(r["n_model_vars"])
                cols = r["model_vars"][:k] - 1
                pred[out] = r["intercept"] + self._data[np.ix_(out, cols)] @ r["reg_coef"][:k]
            self._cv = pd.Series(pred, index=self.fitted.index, name="cross_validated")
        return self._cv

    def to_frame(self):
        """One row per sample: observed, fitted, residual."""
        return pd.concat([self.observed.rename("observed"), self.fitted, self.residuals], axis=1)

    def coefficient_table(self):
        """The intercept and the model's coefficients with their statistics."""
        t = pd.DataFrame({"coefficient": self.coefficients, "std_error": self.std_errors,
                          "t": self.t_values, "p": self.p_values,
                          "jackknife_se": self.jackknife_se})
        head = pd.DataFrame({"coefficient": [self.intercept], "std_error": [np.nan],
                             "t": [np.nan], "p": [np.nan],
                             "jackknife_se": [self.intercept_jackknife_se]},
                            index=["(intercept)"])
        return pd.concat([head, t])

    def summary(self):
        terms = " ".join(f"{'+' if c >= 0 else '-'} {abs(c):.6g} * {d}"
                         for d, c in self.coefficients.items())
        lines = [f"Stepwise regression of {self.response} ({len(self.fitted)} samples, "
                 f"{len(self.descriptors)} descriptors, scaling {self.scaling})",
                 f"  {self.response} = {self.intercept:.6g} {terms}", "",
                 self.coefficient_table().to_string(float_format=lambda v: f"{v:.5g}"), "",
                 self.anova.to_string(float_format=lambda v: f"{v:.5g}", na_rep=""), "",
                 f"R2 = {_fmt(self.r2)}, s = {_fmt(self.std_error)}, F = {_fmt(self.f_value)} "
                 f"(p = {_fmt(self.f_probability, 3)})",
                 (f"Validation ({self.validation}): q2 = {_fmt(self.q2)}, PRESS = "
                  f"{_fmt(self.press)}") if self.validated else
                 "Validation abandoned: a cycle's fit met a singular matrix; no q2",
                 "", "Selection:",
                 self.steps.to_string() if len(self.steps) else "  (no steps)"]
        return "\n".join(lines)

    def plot(self, ax=None, cross_validated=None):
        """Observed against predicted: the fitted values and, for systematic
        validation, the cross-validated predictions. Returns the Axes."""
        if cross_validated is None:
            cross_validated = self._systematic
        cv = self.cross_validated() if cross_validated else None
        return _plots.observed_predicted(
            ax, self.observed, self.fitted, cv, self.response,
            f"stepwise MLR: {len(self.model)} descriptors, R² = {self.r2:.3f}, "
            f"q² = {self.q2:.3f}")


# ---- pls ------------------------------------------------------------------------

class PLSResult(_Result):
    """A PLS model and its validation.

    Fields: responses (names), descriptors, n_components (extracted),
    n_retained (the components the model keeps), components (DataFrame per
    response and component: r2, q2, press, rss, prediction_ratio),
    coefficients and jackknife_sd (descriptors x responses, with the
    retained components, original units), intercepts (Series by response),
    coef_all (descriptors x components x responses), fitted (DataFrame),
    sst, scale, offset.
    """

    def __init__(self, r, table, responses, one, scale, validation, seed, k, settings):
        n, p = table.shape
        M = responses.shape[1]
        ratio = r["press_ratio"][:, 0]
        a = int(np.sum(ratio != -1.0))
        self.responses = list(responses.columns)
        self.descriptors = list(table.columns)
        self.n_components = k
        self.n_retained = a
        self.validation = validation.describe(n)
        self.scaling = scale
        self.seed = seed if not validation.systematic else None
        # The engine writes r2, q2 and the prediction ratio for the retained
        # components only; beyond them they follow from rss, press and sst
        # by the same definitions, so that the table shows why the choice
        # stopped.
        rows = []
        for mm in range(M):
            sst = r["sst"][mm]
            for kk in range(k):
                rss, press = r["rss"][kk, mm], r["press"][kk, mm]
                before = sst if kk == 0 else r["rss"][kk - 1, mm]
                rows.append({"response": self.responses[mm], "components": kk + 1,
                             "r2": 1 - rss / sst if sst > 0 else 0.0,
                             "q2": 1 - press / sst if sst > 0 else 0.0,
                             "prediction_ratio": np.sqrt(press / before) if before > 0 else 0.0,
                             "press": press, "rss": rss, "retained": kk < a})
        self.components = pd.DataFrame(rows).set_index(["response", "components"])
        self.coef_all = r["coef"]
        self.jackknife_all = r["coef_jack_sd"]
        self.intercept_all = r["intercept"]
        self.coefficients = pd.DataFrame(r["coef"][:, a - 1, :], index=self.descriptors,
                                         columns=self.responses)
        self.jackknife_sd = pd.DataFrame(r["coef_jack_sd"][:, a - 1, :], index=self.descriptors,
                                         columns=self.responses)
        self.intercepts = pd.Series(r["intercept"][a - 1, :], index=self.responses,
                                    name="intercept")
        self.observed = pd.DataFrame(responses.values, index=table.rows, columns=self.responses)
        self.fitted = pd.DataFrame(r["fitted"], index=table.rows, columns=self.responses)
        self.sst = pd.Series(r["sst"], index=self.responses, name="sst")
        self.q2 = pd.Series(r["q2"][a - 1, :], index=self.responses, name="q2")
        self.r2 = pd.Series(r["r2"][a - 1, :], index=self.responses, name="r2")
        self.scale = pd.Series(settings["factor"], index=self.descriptors + self.responses)
        self.offset = pd.Series(settings["offset"], index=self.descriptors + self.responses)
        self._one = one
        self._engine = r
        self._settings, self._order = settings, r["order"]
        self._systematic, self._groups = validation.systematic, validation.groups
        self._cv = None

    def _headline(self):
        return (f"{', '.join(self.responses)} on {len(self.descriptors)} descriptors, "
                f"{self.n_retained} of {self.n_components} components; "
                f"q2={', '.join(_fmt(v) for v in self.q2)}")

    def predict(self, X, n_components=None):
        """Predictions (original units) with the retained components, or
        with n_components of those extracted."""
        a = self.n_retained if n_components is None else int(n_components)
        if not 1 <= a <= self.n_components:
            raise ValueError(f"n_components={n_components!r}: from 1 to {self.n_components}")
        table = as_table(X, "X")
        check_columns(table, self.descriptors, "X")
        y = self.intercept_all[a - 1, :] + table.values @ self.coef_all[:, a - 1, :]
        if isinstance(X, pd.DataFrame):
            if self._one:
                return pd.Series(y[:, 0], index=table.rows, name=self.responses[0])
            return pd.DataFrame(y, index=table.rows, columns=self.responses)
        return y[:, 0] if self._one else y

    def cross_validated(self):
        """Each sample's prediction by the model of the systematic validation
        cycle that left it out (the retained components), as a DataFrame."""
        if not self._systematic:
            raise ValueError("cross-validated predictions need systematic validation")
        if self._cv is None:
            from ._engines import _pls_cycle
            n, M, p = len(self.fitted), len(self.responses), len(self.descriptors)
            G = n if self._groups < 1 else min(n, self._groups)
            pred = np.full((n, M), np.nan)
            for g in range(1, G + 1):
                include = np.ones(n, dtype=np.int32)
                for i in range(1, n + 1):
                    if i % G == g % G:
                        include[self._order[i - 1] - 1] = 0
                r = _pls_cycle(self._settings, include, M, p)
                if r["status"] != 0:
                    continue
                # The cycle's model with the components the full model retains.
                out = include == 0
                a = self.n_retained
                pred[out] = (r["intercept"][a - 1, :] +
                             self._settings["raw_x"][out] @ r["coef"][:, a - 1, :])
            self._cv = pd.DataFrame(pred, index=self.fitted.index, columns=self.responses)
        return self._cv

    def to_frame(self):
        """One row per sample: observed and fitted for every response."""
        return pd.concat([self.observed.add_suffix("_observed"),
                          self.fitted.add_suffix("_fitted")], axis=1)

    def summary(self):
        lines = [f"PLS regression of {', '.join(self.responses)} on {len(self.descriptors)} "
                 f"descriptors ({len(self.fitted)} samples, scaling {self.scaling})",
                 f"  validation: {self.validation}; {self.n_retained} of {self.n_components} "
                 "components retained", "",
                 self.components.to_string(float_format=lambda v: f"{v:.5g}"), "",
                 "Coefficients (original units) with their jackknife sd:",
                 pd.concat([self.coefficients.add_suffix(" coef"),
                            self.jackknife_sd.add_suffix(" sd")], axis=1)
                 .to_string(float_format=lambda v: f"{v:.5g}"),
                 "Intercepts: " + ", ".join(f"{k} {v:.6g}" for k, v in self.intercepts.items())]
        return "\n".join(lines)

    def plot(self, response=None, ax=None, cross_validated=None):
        """Observed against predicted for one response (default the first)."""
        name = self.responses[0] if response is None else response
        if cross_validated is None:
            cross_validated = self._systematic
        cv = self.cross_validated()[name] if cross_validated else None
        return _plots.observed_predicted(
            ax, self.observed[name], self.fitted[name], cv, name,
            f"PLS: {self.n_retained} components, R² = {self.r2[name]:.3f}, "
            f"q² = {self.q2[name]:.3f}")

    def plot_components(self, response=None, ax=None):
        """R² and q² against the number of components."""
        name = self.responses[0] if response is None else response
        return _plots.components(ax, self.components.loc[name], name)


# ---- pca ------------------------------------------------------------------------

class PCAResult(_Result):
    """Principal components.

    Fields: eigenvalues (Series PC1..), explained_variance_ratio, loadings
    (descriptors x components, unit columns), scores (samples x components,
    centred), n_components (p when n > p, else n - 1), rank (the components
    whose eigenvalue is above p * eps * the largest), covariance, share
    (cumulative share of each descriptor's variance reproduced by components
    1..k), scale, offset.
    """

    def __init__(self, r, table, scale, factor, offset):
        n, p = table.shape
        pcs = [f"PC{k + 1}" for k in range(p)]
        names = list(table.columns)
        self.descriptors = names
        self.scaling = scale
        self.n_components = int(r["n_comp"])
        eig = r["eig_val"]
        self.eigenvalues = pd.Series(eig, index=pcs, name="eigenvalue")
        total = eig.sum()
        self.explained_variance_ratio = pd.Series(eig / total if total > 0 else eig * np.nan,
                                                  index=pcs, name="share")
        self.loadings = pd.DataFrame(r["loadings"], index=names, columns=pcs)
        self.scores = pd.DataFrame(r["scores"] - r["score_mean"], index=table.rows, columns=pcs)
        self.covariance = pd.DataFrame(r["cov"], index=names, columns=names)
        share = r["cum_share"]
        if scale != "auto":
            # The engine's share is the explained variance capped at 1, a
            # fraction only for unit-variance columns: divide by each
            # variable's own variance.
            variance = np.diag(r["cov"])
            with np.errstate(divide="ignore", invalid="ignore"):
                share = np.minimum(1.0, np.cumsum(r["loadings"] ** 2 * eig, axis=1)
                                   / variance[:, None])
        self.share = pd.DataFrame(share, index=names, columns=pcs)
        tol = p * np.finfo(float).eps * (eig[0] if p else 0.0)
        self.rank = int(np.sum(eig[:self.n_components] > tol))
        self.scale = pd.Series(factor, index=names, name="scale")
        self.offset = pd.Series(offset, index=names, name="offset")
        self._mean = r["score_mean"]

    def _headline(self):
        head = ", ".join(f"{v:.1%}" for v in self.explained_variance_ratio[:3])
        return (f"{len(self.descriptors)} descriptors, rank {self.rank}; variance of the first "
                f"components {head}")

    def transform(self, X, n_components=None):
        """Centred scores of new samples (scaled like the data analysed)."""
        a = self.rank if n_components is None else int(n_components)
        table = as_table(X, "X")
        check_columns(table, self.descriptors, "X")
        z = (table.values - self.offset.to_numpy()) / self.scale.to_numpy()
        t = z @ self.loadings.to_numpy()[:, :a] - self._mean[:a]
        if isinstance(X, pd.DataFrame):
            return pd.DataFrame(t, index=table.rows, columns=self.loadings.columns[:a])
        return t

    def to_frame(self):
        """The eigenvalues with their share and cumulative share."""
        return pd.DataFrame({"eigenvalue": self.eigenvalues,
                             "share": self.explained_variance_ratio,
                             "cumulative": self.explained_variance_ratio.cumsum()})

    def summary(self):
        shown = max(1, min(self.rank, 5))
        return "\n".join([
            f"Principal components of {len(self.descriptors)} descriptors "
            f"({len(self.scores)} samples, scaling {self.scaling}); numerical rank {self.rank}",
            "", self.to_frame().iloc[:max(self.rank, 1)].to_string(
                float_format=lambda v: f"{v:.5g}"),
            "", f"Loadings of the first {shown} components:",
            self.loadings.iloc[:, :shown].to_string(float_format=lambda v: f"{v:.4f}")])

    def plot_scores(self, x=1, y=2, ax=None, labels=None, color=None, color_label=None):
        """Scores of component y against component x (1-based); the points
        are named (up to 40) by `labels` or the sample names and coloured by
        the numbers of `color` (an activity, say) under `color_label`."""
        return _plots.scores(ax, self, x, y, labels, color, color_label)

    def biplot(self, x=1, y=2, ax=None, labels=None, color=None, color_label=None):
        """Scores with the loadings drawn as arrows, scaled to the scores."""
        return _plots.biplot(ax, self, x, y, labels, color, color_label)

    def plot_scree(self, ax=None):
        """Eigenvalues by component with the cumulative share of variance."""
        return _plots.scree(ax, self)


# ---- da -------------------------------------------------------------------------

class DAResult(_Result):
    """A discriminant analysis.

    Fields: classes (the labels, class 1..g in order), selected (the
    descriptors of the final model, in variable order), steps (the selection:
    the descriptor added and the training rates), training_table and
    validation_table (actual class x assigned class counts), training_rate,
    validation_rate, validation_class_rates, distances (samples x classes,
    to each class mean), assigned (the nearest class of every sample),
    functions (the discriminant functions' coefficients), eigenvalues,
    selection_counts.
    """

    def __init__(self, r, table, labels, codes, names, select, validation, seed):
        n, p = table.shape
        g = len(names)
        cls = list(names)
        self.classes = cls
        self.descriptors = list(table.columns)
        mask = r["selected"] == 1
        self.selected = [d for d, s in zip(self.descriptors, mask) if s]
        self.validation = validation.describe(int((codes > 0).sum()))
        self.selection = select
        self.seed = seed if not validation.systematic else None
        s = int(r["n_steps"])
        step_var = r["step_var"][:s]
        steps = pd.DataFrame({"descriptor": [self.descriptors[v - 1] if v > 0 else "(all)"
                                             for v in step_var],
                              "training_rate": r["step_rate"][:s].astype(float)},
                             index=pd.RangeIndex(1, s + 1, name="step"))
        for k in range(g):
            steps[f"rate {cls[k]}"] = r["step_class_rate"][:s, k].astype(float)
        self.steps = steps
        index = pd.Index(cls, name="actual")
        columns = pd.Index(cls, name="assigned")
        self.training_table = pd.DataFrame(r["train_table"], index=index, columns=columns)
        self.validation_table = pd.DataFrame(r["val_table"], index=index, columns=columns)
        self.training_rate = float(np.trace(r["train_table"]) / max(r["train_table"].sum(), 1))
        self.validation_rate = float(r["val_rate"])
        self.validation_class_rates = pd.Series(r["val_class_rate"].astype(float), index=cls,
                                                name="validation rate")
        self.distances = pd.DataFrame(r["distance"].astype(float), index=table.rows, columns=cls)
        self.assigned = pd.Series(np.asarray(names, dtype=object)[
            np.argmin(r["distance"], axis=1)], index=table.rows, name="assigned")
        self.actual = pd.Series(labels, index=table.rows, name="actual")
        nf = int(r["n_func"])
        m = len(self.selected)
        self.functions = pd.DataFrame(r["coef"][:m, :nf], index=self.selected,
                                      columns=[f"DF{j + 1}" for j in range(nf)])
        self.eigenvalues = pd.Series(r["eig_val"][:nf], index=self.functions.columns,
                                     name="eigenvalue")
        self.selection_counts = pd.Series(r["val_sel_count"], index=self.descriptors,
                                          name="cycles")
        # The final model's class means and pooled within-class covariance
        # of the selected descriptors, for the distances of new samples.
        x = table.values[:, mask]
        train = codes > 0
        means = np.array([x[codes == k + 1].mean(axis=0) for k in range(g)])
        centred = x[train] - means[codes[train] - 1]
        t = int(train.sum())
        self._means = means
        self._within = centred.T @ centred / (t - g)
        self._mask = mask
        if m > 1:
            eig = np.linalg.eigvalsh(self._within)
            if not eig[0] > m * np.finfo(float).eps * eig[-1]:
                raise SingularMatrixError(
                    "da: the pooled within-class covariance of the selected descriptors is "
                    "singular (a descriptor constant within every class, or a combination of "
                    "others): the distances are undefined; select='forward' passes over such "
                    "descriptors")

    def _headline(self):
        return (f"{len(self.classes)} classes, {len(self.selected)} descriptors; training "
                f"rate {self.training_rate:.1%}, validation rate {self.validation_rate:.1%}")

    def distances_of(self, X):
        """The distance of new samples to each class mean under the final model:
        Mahalanobis in the pooled within-class covariance (the absolute
        difference with one descriptor)."""
        table = as_table(X, "X")
        check_columns(table, self.descriptors, "X")
        x = table.values[:, self._mask]
        diff = x[:, None, :] - self._means[None, :, :]
        if x.shape[1] == 1:
            d = np.abs(diff[:, :, 0])
        else:
            solved = np.linalg.solve(self._within, diff.reshape(-1, x.shape[1]).T).T
            d2 = np.einsum("ij,ij->i", diff.reshape(-1, x.shape[1]), solved)
            d = np.sqrt(np.maximum(d2, 0.0)).reshape(len(x), -1)
        return pd.DataFrame(d, index=table.rows, columns=self.classes)

    def predict(self, X):
        """The nearest class of new samples (the lowest class on a tie)."""
        d = self.distances_of(X).to_numpy()
        return np.asarray(self.classes, dtype=object)[np.argmin(d, axis=1)]

    def to_frame(self):
        """One row per sample: its class, the class assigned and the distances."""
        return pd.concat([self.actual, self.assigned, self.distances.add_prefix("distance ")],
                         axis=1)

    def summary(self):
        return "\n".join([
            f"Discriminant analysis of {len(self.classes)} classes on "
            f"{len(self.descriptors)} descriptors ({self.selection}); "
            f"validation: {self.validation}",
            f"  selected: {', '.join(self.selected)}", "",
            "Selection:", self.steps.to_string(float_format=lambda v: f"{v:.3f}"), "",
            f"Training classification ({self.training_rate:.1%} correct):",
            self.training_table.to_string(), "",
            f"Validation classification ({self.validation_rate:.1%} correct):",
            self.validation_table.to_string(), "",
            "Discriminant functions:",
            pd.concat([self.functions,
                       self.eigenvalues.to_frame().T.rename(index={"eigenvalue": "(eigenvalue)"})])
            .to_string(float_format=lambda v: f"{v:.4f}")])

    def plot_distances(self, x=None, y=None, ax=None):
        """Each sample's distance to class y's mean against its distance to
        class x's (default the first two classes), coloured by actual class;
        the diagonal is where the two classes are equally near."""
        x = self.classes[0] if x is None else x
        y = self.classes[1] if y is None else y
        return _plots.da_distances(ax, self, x, y)

    def plot_table(self, which="validation", ax=None):
        """The classification table (actual against assigned class) as a
        heat map with its counts: 'validation' (default) or 'training'."""
        if which not in ("validation", "training"):
            raise ValueError("which: 'validation' or 'training'")
        table = self.validation_table if which == "validation" else self.training_table
        rate = self.validation_rate if which == "validation" else self.training_rate
        return _plots.class_table(ax, table, f"{which} classification, {rate:.1%} correct")


# ---- neighbours, scaling, statistics ---------------------------------------------

class NeighborsResult(_Result):
    """The neighbours of every listed sample: indices (0-based rows of X) and
    distances, nearest first, one array per listed sample."""

    def __init__(self, ranked, listed_rows, rows, k, metric, scale, exact):
        self.indices = [ix for ix, _ in ranked]
        self.distances = [d for _, d in ranked]
        self.k, self.metric, self.scaling, self.exact = k, metric, scale, exact
        self._listed, self._rows = listed_rows, rows

    def _headline(self):
        return f"{len(self.indices)} samples, k={self.k}, {self.metric}"

    def to_frame(self):
        """One row per (sample, neighbour): sample, rank, neighbor, distance."""
        records = [(self._listed[i], r + 1, self._rows[j], d)
                   for i, (ix, ds) in enumerate(zip(self.indices, self.distances))
                   for r, (j, d) in enumerate(zip(ix, ds))]
        return pd.DataFrame(records, columns=["sample", "rank", "neighbor", "distance"])

    def summary(self):
        return (f"Nearest neighbours (k={self.k}, {self.metric}, scaling {self.scaling}):\n"
                + self.to_frame().to_string(index=False))


class Standardized(_Result):
    """Scaled data: data (a DataFrame when the input was one), scale and
    offset (value = scaled * scale + offset)."""

    def __init__(self, values, table, factor, offset, frame, method):
        self.method = method
        self.data = (pd.DataFrame(values, index=table.rows, columns=table.columns) if frame
                     else values)
        self.scale = pd.Series(factor, index=table.columns, name="scale")
        self.offset = pd.Series(offset, index=table.columns, name="offset")

    def _headline(self):
        return f"{len(self.scale)} columns, {self.method}"

    def to_frame(self):
        return pd.DataFrame({"offset": self.offset, "scale": self.scale})

    def summary(self):
        return f"Scaling {self.method}:\n" + self.to_frame().to_string()

    def __iter__(self):  # data, scale, offset = sarstat.standardize(X)
        return iter((self.data, self.scale, self.offset))


class DescribeResult(_Result):
    """Univariate statistics, one row per column (to_frame())."""

    def __init__(self, frame):
        self._frame = frame

    def __getitem__(self, column):
        return self._frame.loc[column]

    def _headline(self):
        return f"{len(self._frame)} columns"

    def to_frame(self):
        return self._frame.copy()

    def summary(self):
        return self._frame.to_string(float_format=lambda v: f"{v:.5g}")
