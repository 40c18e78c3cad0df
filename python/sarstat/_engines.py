"""The analyses: stepwise regression (mlr), partial least squares (pls),
principal components (pca), discriminant analysis (da), nearest neighbours,
scaling and descriptive statistics.

Each function checks its input (ValueError naming the argument and column),
scales the descriptors as the `sarstat` program does (auto: mean 0, sd 1, by
default), runs the engine and returns a result object. The engines share
process-wide state (the random generator, the validation plan): calls are
serialised by a lock inside the compiled core, which releases the GIL while
an engine runs, so other Python threads keep working meanwhile. Ctrl-C during
a validation stops the engine at its next cycle and raises KeyboardInterrupt.

Threads: mlr, pls and da run their validation cycles, and neighbors its
lists, on `threads` threads. The results are the same bits for any number.
The default, None, does what the `sarstat` program does: the number in the
environment variable SARSTAT_THREADS when it is set, otherwise every hardware
thread, since a call here is usually the only work of the moment and the
results do not depend on it. Each call sets the library's (process-wide)
thread count under the engine lock right before its engine runs, so calls
with different settings never affect each other. The estimators default to
1 instead (see sarstat.estimators).
"""

import os
import re

import numpy as np
import pandas as pd

from . import _core
from ._errors import ConvergenceError, SarstatError, SingularMatrixError, check_status
from ._input import as_labels, as_responses, as_table
from ._progress import Progress
from ._results import (DAResult, DescribeResult, MLRResult, NeighborsResult, PCAResult,
                       PLSResult, Standardized)
from ._validation import parse_validation

SCALINGS = {"none": 0, "range": 1, "auto": 2, "center": 3}


def _scaling_kind(scale):
    if scale not in SCALINGS:
        raise ValueError(f"scale={scale!r}: expected one of 'auto', 'range', 'center', 'none'")
    return SCALINGS[scale]


def _scaled(table, scale):
    """The table's values scaled column by column, with scale and offset."""
    values, factor, offset = _core.standardize(table.values, _scaling_kind(scale))
    return np.asfortranarray(values), factor, offset


def _require_variance(table, name):
    for j in range(table.shape[1]):
        column = table.values[:, j]
        if column.size and np.all(column == column[0]):
            raise ValueError(f"{name}: column {table.columns[j]!r} has the same value "
                             f"{column[0]!r} in every row: it carries no information; leave "
                             "it out")


def _require_rows(table, rows, what, name="X"):
    if table.shape[0] < rows:
        raise ValueError(f"{name} has {table.shape[0]} rows; {what} needs at least {rows}")


def _int32(value, name, low=None):
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, (int, np.integer)):
        raise ValueError(f"{name}={value!r}: expected a whole number")
    if low is not None and value < low:
        raise ValueError(f"{name}={value!r}: must be at least {low}")
    if not -2**31 <= value < 2**31:
        raise ValueError(f"{name}={value!r}: beyond 32 bits")
    return int(value)


# The library's largest thread count: a larger request gets this many.
MAX_THREADS = 1024


def _environment_threads():
    """The thread count SARSTAT_THREADS gives, read as the library reads it
    (a decimal number, 0 for every hardware thread; set to anything else, 1),
    or None when it is not set. Read at every call, so that a change made
    through os.environ counts."""
    text = os.environ.get("SARSTAT_THREADS")
    if text is None:
        return None
    if not re.fullmatch(r"[ \t\n\v\f\r]*[+-]?[0-9]+", text):
        return 1
    value = int(text)
    if value < 0 or value >= 2**63:
        return 1
    return min(value, MAX_THREADS)


def _threads(threads):
    """The thread count of one call: None gives SARSTAT_THREADS when set,
    otherwise 0 (every hardware thread); a whole number from 0 is used as
    given (0: every hardware thread)."""
    if threads is None:
        from_environment = _environment_threads()
        return 0 if from_environment is None else from_environment
    if isinstance(threads, (bool, np.bool_)) or not isinstance(threads, (int, np.integer)):
        raise ValueError(f"threads={threads!r}: expected a whole number (0 for every hardware "
                         "thread) or None")
    if threads < 0:
        raise ValueError(f"threads={threads!r}: must be at least 0 (0 for every hardware "
                         "thread)")
    return int(min(threads, MAX_THREADS))


def _real(value, name, low=None):
    try:
        v = float(value)
    except (TypeError, ValueError):
        raise ValueError(f"{name}={value!r}: expected a number") from None
    if not np.isfinite(v) or (low is not None and v < low):
        raise ValueError(f"{name}={value!r}: expected a finite number" +
                         (f" of at least {low}" if low is not None else ""))
    return v


# ---- Stepwise multiple linear regression ------------------------------------

def mlr(X, y, *, scale="auto", f_in=4.0, f_out=3.9, max_steps=None, max_corr=0.9,
        start="none", validate="loo", seed=1, progress=True, threads=None):
    """Stepwise multiple linear regression of y on the descriptors X, with the
    whole selection validated over repeated training/test splits.

    Parameters
    ----------
    X : DataFrame or 2-D array (samples x descriptors)
    y : Series or 1-D array, one response per sample
    scale : 'auto' (default), 'range', 'center' or 'none': how the descriptors
        are scaled before the selection (the model is reported in original
        units).
    f_in, f_out : F-to-enter (4.0) and F-to-remove (3.9).
    max_steps : largest number of selection steps (default twice the number
        of descriptors); 0: no selection, every descriptor is in the model.
    max_corr : largest |r| between two descriptors of the model (0.9).
    start : 'none' (forward selection, default) or 'all' (backward first).
    validate : 'loo' (default), 'groups:G' or 'random:G,F'.
    seed : seed of the random validation's generator (1).
    progress : True for a progress bar, False for none, or a callable
        progress(step, count) that returns False to stop.
    threads : threads the validation cycles run on: a whole number, 0 for
        every hardware thread; None (default) for SARSTAT_THREADS when set,
        otherwise every hardware thread. The results do not depend on it.

    Returns an MLRResult. Raises ValueError for unusable input,
    SingularMatrixError when the model's descriptors are collinear, and
    KeyboardInterrupt when stopped. Engine calls are serialised by a lock;
    the GIL is released while the engine runs.
    """
    table = as_table(X, "X")
    response, _ = as_responses(y, "y", table.shape[0], table.rows)
    if response.shape[1] != 1:
        raise ValueError("y must be one response (1-D); use pls for several")
    n, m = table.shape
    f_in = _real(f_in, "f_in")
    f_out = _real(f_out, "f_out")
    max_corr = _real(max_corr, "max_corr")
    max_steps = 2 * m if max_steps is None else _int32(max_steps, "max_steps", 0)
    if start not in ("none", "all"):
        raise ValueError(f"start={start!r}: expected 'none' or 'all'")
    validation = parse_validation(validate)
    seed = _int32(seed, "seed")
    threads = _threads(threads)
    full_start = start == "all" or max_steps == 0 or np.float32(f_in) <= np.float32(1e-10)
    _require_rows(table, m + 2 if full_start else 3,
                  f"a starting model of all {m} descriptors" if full_start else "mlr")
    _require_variance(table, "X")
    yv = response.values[:, 0]
    if np.all(yv == yv[0]):
        raise ValueError(f"y has the same value {yv[0]!r} for every sample: nothing to model")

    values, factor, offset = _scaled(table, scale)
    data = np.asfortranarray(np.column_stack([values, yv]))
    start_flags = np.zeros(m + 1, dtype=np.int32)
    if start == "all":
        start_flags[:m] = 1
    include = np.ones(n, dtype=np.int32)
    settings = dict(f_in=f_in, f_out=f_out, max_steps=max_steps, max_corr=max_corr,
                    start_flags=start_flags, factor=factor, offset=offset)
    with Progress(progress, "mlr: validation") as bar:
        r = _core.mulreg(data, include, factor, offset, start_flags, f_in, f_out, max_steps,
                         max_corr, validation.kind, validation.groups, validation.factor, seed,
                         threads=threads, callback=bar.callback)
    check_status("mlr", r["status"],
                 hint=": the model's descriptors are collinear; lower max_corr or leave one "
                      "of them out")
    if r["dof"][1] < 1:
        raise ValueError(f"X has fewer rows than the model needs: {n} rows for a model of "
                         f"{r['n_model_vars']} descriptors leaves {r['dof'][1]} degrees of "
                         "freedom (n - k - 1 must be at least 1)")
    return MLRResult(r, table, response, scale, validation, seed, data, settings)


def _mlr_cycle(data, include, settings):
    """One refit of the selection on the rows flagged in include: MulReg on
    them alone, its own validation reduced to one group that trains on none."""
    rows = np.flatnonzero(include)
    sub = np.asfortranarray(data[rows])
    s = settings
    r = _core.mulreg(sub, np.ones(len(rows), dtype=np.int32), s["factor"], s["offset"],
                     s["start_flags"], s["f_in"], s["f_out"], s["max_steps"], s["max_corr"], 1,
                     1, 1.0, 0, threads=1)
    return r


# ---- Partial least squares ----------------------------------------------------

def pls(X, Y, *, scale="auto", n_components=None, auto_components=False, sig_limit=0.95,
        validate="loo", seed=0, progress=True, threads=None):
    """Partial least squares regression (NIPALS) of one or more responses Y on
    the descriptors X, cross-validated.

    Parameters
    ----------
    X : DataFrame or 2-D array (samples x descriptors)
    Y : Series, 1-D array (one response) or DataFrame/2-D array (several)
    scale : 'auto' (default), 'range', 'center' or 'none', for X and Y alike.
    n_components : components extracted (default min(10, descriptors,
        samples - 1)).
    auto_components : retain only the components the cross-validation finds
        significant (prediction ratio at most sig_limit); default: retain all.
    sig_limit : the limit of the prediction ratio (0.95).
    validate : 'loo' (default), 'groups:G' or 'random:G,F'.
    seed : random validation: the generator's seed (0: its own start).
    progress : True, False or a callable progress(step, count).
    threads : threads the validation cycles run on: a whole number, 0 for
        every hardware thread; None (default) for SARSTAT_THREADS when set,
        otherwise every hardware thread. The results do not depend on it.

    Returns a PLSResult. Engine calls are serialised by a lock; the GIL is
    released while the engine runs.
    """
    table = as_table(X, "X")
    responses, one = as_responses(Y, "Y", table.shape[0], table.rows)
    n, p = table.shape
    _require_rows(table, 3, "pls")
    _require_variance(table, "X")
    for j in range(responses.shape[1]):
        column = responses.values[:, j]
        if np.all(column == column[0]):
            raise ValueError(f"Y: response {responses.columns[j]!r} has no variance: every "
                             f"row holds {column[0]!r}")
    most = min(p, n - 1)
    if n_components is None:
        k = min(10, most)
    else:
        k = _int32(n_components, "n_components", 1)
        if k > most:
            raise ValueError(f"n_components={k} is more than the {most} that {p} descriptors "
                             f"and {n} samples allow")
    sig_limit = _real(sig_limit, "sig_limit")
    validation = parse_validation(validate)
    seed = _int32(seed, "seed")
    threads = _threads(threads)
    xs, xf, xo = _scaled(table, scale)
    ys, yf, yo = _scaled(responses, scale)
    data = np.asfortranarray(np.column_stack([xs, ys]))
    factor = np.concatenate([xf, yf])
    offset = np.concatenate([xo, yo])
    include = np.ones(n, dtype=np.int32)
    with Progress(progress, "pls: validation") as bar:
        r = _core.plsanl(data, include, factor, offset, responses.shape[1], p,
                         not auto_components, sig_limit, k, validation.kind, validation.groups,
                         validation.factor, seed, threads=threads, callback=bar.callback)
    if r["status"] == 2:
        raise ConvergenceError("pls: a component did not converge within 1000 iterations")
    check_status("pls", r["status"])
    settings = dict(data=data, factor=factor, offset=offset, k=k, sig_limit=sig_limit,
                    keep_all=not auto_components, raw_x=table.values)
    return PLSResult(r, table, responses, one, scale, validation, seed, k, settings)


def _pls_cycle(settings, include, n_responses, n_predictors):
    s = settings
    return _core.plsanl(s["data"], include, s["factor"], s["offset"], n_responses,
                        n_predictors, s["keep_all"], s["sig_limit"], s["k"], 1, 1, 1.0, 0,
                        threads=1)


# ---- Principal components -----------------------------------------------------

def pca(X, *, scale="auto"):
    """Principal components of the descriptors X (scaled first: 'auto', the
    default, analyses correlations; 'center' covariances).

    Returns a PCAResult with eigenvalues, loadings, centred scores and the
    share of each descriptor's variance the components reproduce. Engine
    calls are serialised by a lock; the GIL is released while it runs.
    """
    table = as_table(X, "X")
    _require_rows(table, 2, "pca")
    _require_variance(table, "X")
    values, factor, offset = _scaled(table, scale)
    r = _core.pcanal(values)
    status = r["status"]
    if status == _core.STATUS_OUT_OF_RANGE:
        raise OverflowError("pca: a result lies beyond the range of double precision")
    if status > 0 and not (status == _core.STATUS_NO_WORK_STORAGE and np.isnan(r["cov"]).all()):
        raise ConvergenceError(f"pca: the eigenvalue solver did not converge (eigenvalue "
                               f"{status})")
    check_status("pca", status)
    return PCAResult(r, table, scale, factor, offset)


# ---- Discriminant analysis ----------------------------------------------------

def _class_codes(labels):
    """Class numbers 1..g of the labels (0 for an unknown one: None, NaN or
    an empty string) and the classes in sorted order."""
    known = np.array([not (v is None or (isinstance(v, float) and np.isnan(v)) or
                           (isinstance(v, str) and v == "")) for v in labels], dtype=bool)
    values = labels[known]
    try:
        classes = np.unique(values)
    except TypeError:
        raise ValueError("classes: the labels must be of one kind (all numbers or all "
                         "strings)") from None
    codes = np.zeros(len(labels), dtype=np.int32)
    codes[known] = np.searchsorted(classes, values) + 1
    return codes, classes


def da(X, classes, *, select="all", validate="loo", seed=0, progress=True, threads=None):
    """Discriminant analysis: samples classified by the nearest class mean in
    the Mahalanobis distance of the pooled within-class covariance, on the
    descriptors selected all at once or forward stepwise, the whole procedure
    validated over repeated training/validation splits.

    Parameters
    ----------
    X : DataFrame or 2-D array (samples x descriptors), used as given.
    classes : one label per sample; None, NaN or '' marks a sample of unknown
        class, which is only classified.
    select : 'all' (default), 'forward' (while a step pays) or 'steps:N' / N.
    validate : 'loo' (default), 'groups:G' or 'random:G,F'.
    seed : random subsets: the generator's seed (0: its own start).
    progress : True, False or a callable progress(step, count).
    threads : threads the validation cycles run on: a whole number, 0 for
        every hardware thread; None (default) for SARSTAT_THREADS when set,
        otherwise every hardware thread. The results do not depend on it.

    Returns a DAResult. Engine calls are serialised by a lock; the GIL is
    released while the engine runs.
    """
    table = as_table(X, "X")
    labels = as_labels(classes, "classes", table.shape[0])
    n, p = table.shape
    codes, names = _class_codes(labels)
    g = len(names)
    _require_rows(table, 3, "da")
    _require_variance(table, "X")
    if g < 2:
        raise ValueError("classes: discriminant analysis needs two or more classes; "
                         f"found {g}")
    counts = np.bincount(codes, minlength=g + 1)[1:]
    small = [names[k] for k in range(g) if counts[k] < 2]
    if small:
        raise ValueError(f"classes: every class needs at least two samples; {small!r} "
                         "has one")
    t = int((codes > 0).sum())
    if isinstance(select, (int, np.integer)) and not isinstance(select, bool):
        select = f"steps:{select}"
    if select == "all":
        sel_mode, sel_steps = 2, 0
        if t - g - 1 < p:
            raise ValueError(f"X: {t} classified samples in {g} classes are too few for all {p} "
                             f"descriptors at once (a validation cycle needs at least "
                             f"{p + g + 1}); use select='forward' or fewer descriptors")
    elif select == "forward":
        sel_mode, sel_steps = 0, 0
    elif isinstance(select, str) and select.startswith("steps:") and select[6:].isdigit() \
            and 1 <= int(select[6:]) <= p:
        sel_mode, sel_steps = 1, int(select[6:])
    else:
        raise ValueError(f"select={select!r}: expected 'all', 'forward' or 'steps:N' with N "
                         f"from 1 to the {p} descriptors")
    validation = parse_validation(validate)
    if validation.groups > t:
        raise ValueError(f"validate={validation.text!r}: more groups than the {t} classified "
                         "samples")
    if not validation.systematic and validation.groups < 2:
        raise ValueError(f"validate={validation.text!r}: random subsets need G from 2")
    seed = _int32(seed, "seed")
    threads = _threads(threads)
    include = (codes > 0).astype(np.int32)
    with Progress(progress, "da: validation") as bar:
        r = _core.disanl(table.values, codes, include, g, sel_mode, sel_steps, validation.kind,
                         validation.groups, validation.factor, seed, threads=threads,
                         callback=bar.callback)
    if r["status"] == 2:
        raise SarstatError("da: no descriptor could be selected")
    check_status("da", r["status"],
                 hint=": the pooled within-class covariance is singular (a descriptor constant "
                      "within every class, or a combination of others; select='forward' "
                      "passes over such descriptors), or the eigenvalues of the discriminant "
                      "functions did not converge")
    return DAResult(r, table, labels, codes, names, select, validation, seed)


# ---- Neighbours, scaling, statistics -----------------------------------------

METRICS = {"euclidean": 0, "tanimoto": 1}
# Distances that agree to this relative difference count as one (ties).
TIE_WIDENING = 1.00000000001


def _rank(indices, distances, k, exact):
    """Nearest first, distances within a relative 1e-11 taken as equal and
    ordered by row; every candidate tied with the k-th unless exact."""
    order = sorted(range(len(indices)),
                   key=lambda i: (np.isnan(distances[i]), distances[i], indices[i]))
    idx = [int(indices[i]) for i in order]
    dist = [float(distances[i]) for i in order]
    kth = min(k, len(idx))
    if kth == 0:
        return np.array([], dtype=np.int64), np.array([], dtype=np.float64)
    limit = dist[kth - 1] * TIE_WIDENING
    end = kth
    while end < len(idx) and dist[end] <= limit:
        end += 1
    idx, dist = idx[:end], dist[:end]
    first, classed = 0, []
    for i in range(len(idx)):
        if not dist[i] <= dist[first] * TIE_WIDENING:
            first = i
        classed.append((first, idx[i], dist[i]))
    classed.sort(key=lambda c: (c[0], c[1]))
    if exact:
        classed = classed[:kth]
    return (np.array([c[1] for c in classed], dtype=np.int64),
            np.array([c[2] for c in classed], dtype=np.float64))


def neighbors(X, *, k=5, metric="euclidean", scale=None, exact=False, query=None,
              threads=None):
    """The k nearest neighbours of every sample among the others, or, with
    `query`, of every query sample among the samples of X.

    metric : 'euclidean' (default) or 'tanimoto'.
    scale : how the columns are scaled first; default 'auto' for Euclidean,
        'none' for Tanimoto. Query samples are scaled like X.
    exact : exactly k neighbours, ties broken by row order; by default every
        sample tied at the k-th distance is included.
    threads : threads the lists of X's own samples are made on: a whole
        number, 0 for every hardware thread; None (default) for
        SARSTAT_THREADS when set, otherwise every hardware thread. The lists
        do not depend on it. The distances to `query` samples are computed
        on the calling thread.

    Returns a NeighborsResult.
    """
    table = as_table(X, "X")
    if metric not in METRICS:
        raise ValueError(f"metric={metric!r}: expected 'euclidean' or 'tanimoto'")
    k = _int32(k, "k", 1)
    threads = _threads(threads)
    if scale is None:
        scale = "none" if metric == "tanimoto" else "auto"
    _require_rows(table, k + (0 if query is not None else 1), f"neighbors with k={k}")
    _require_variance(table, "X")
    values, factor, offset = _scaled(table, scale)
    if query is None:
        lists = _core.neighbor_lists(values, METRICS[metric], k, bool(exact), threads=threads)
        ranked = [_rank(ix, d, k, exact) for ix, d in lists]
        listed_rows = table.rows
    else:
        q = as_table(query, "query")
        if q.shape[1] != table.shape[1]:
            raise ValueError(f"query has {q.shape[1]} columns; X has {table.shape[1]}")
        qs = np.asfortranarray((q.values - offset) / factor)
        d = _core.distances(values, qs, METRICS[metric])
        ranked = [_rank(np.arange(table.shape[0]), d[i], k, exact) for i in range(q.shape[0])]
        listed_rows = q.rows
    return NeighborsResult(ranked, listed_rows, table.rows, k, metric, scale, exact)


def standardize(X, *, method="auto"):
    """Each column scaled as (value - offset) / scale: 'auto' (mean 0, sd 1),
    'range' (onto [-1, 1]), 'center' (mean 0) or 'none'. Returns a
    Standardized result with the scaled data (a DataFrame for a DataFrame),
    and the scale and offset of every column."""
    table = as_table(X, "X")
    values, factor, offset = _scaled(table, method)
    return Standardized(values, table, factor, offset, isinstance(X, pd.DataFrame), method)


def describe(X):
    """Univariate statistics of every column, each over the values it has
    (NaN marks a missing value): count, mean, standard deviation (divisor
    n - 1), minimum, maximum, range, variance (divisor n), mean absolute
    deviation, skewness m3 / s^3 and excess kurtosis m4 / s^4 - 3 (s the
    standard deviation), and the adjusted sample skewness and kurtosis that
    pandas and spreadsheets give (G1, G2). A statistic that is not defined
    (the sd of one value, the skewness of a constant column) is NaN.
    Returns a DescribeResult; to_frame() gives one row per column."""
    table = as_table(X, "X", allow_nan=True)
    nan = float("nan")
    stats = []
    for j in range(table.shape[1]):
        column = table.values[:, j]
        values = np.ascontiguousarray(column[~np.isnan(column)])
        n = len(values)
        if n == 0:
            stats.append({"count": 0})
            continue
        s = _core.univariate(values)
        constant = s["range"] == 0.0
        spread = n > 1 and not constant and s["std"] > 0.0
        if constant:
            # Exact, where the library's sum / n can differ in the last bit.
            s.update(mean=s["minimum"], std=0.0, variance=0.0, mean_abs_dev=0.0)
        if n < 2:
            s["std"] = nan
        if not spread:
            s["skewness"] = s["kurtosis"] = nan
        s["skewness_adjusted"] = (s["skewness"] * n * n / ((n - 1) * (n - 2))
                                  if spread and n >= 3 else nan)
        ratio = n / (n - 1) if n > 1 else nan
        g2 = (s["kurtosis"] + 3.0) * ratio * ratio - 3.0 if spread else nan
        s["kurtosis_adjusted"] = (((n + 1) * g2 + 6.0) * (n - 1) / ((n - 2) * (n - 3))
                                  if spread and n >= 4 else nan)
        stats.append(s)
    frame = pd.DataFrame(stats, index=pd.Index(table.columns))
    frame["count"] = frame["count"].astype(int)
    return DescribeResult(frame)


__all__ = ["mlr", "pls", "pca", "da", "neighbors", "standardize", "describe",
           "SingularMatrixError"]
