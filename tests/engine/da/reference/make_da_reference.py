#!/usr/bin/python3
"""Writes da_reference.inc: reference figures for the discriminant analysis
tests, from data sets shipped with Debian's scikit-learn (iris, wine).

Two independent sources:
  - R's MASS::lda (Debian r-base-core and r-cran-mass), run through Rscript:
    with equal priors, the classes it assigns to the training samples and
    the leave-one-out classes of lda(CV = TRUE); with the default priors
    (the class proportions, which weight the between-class scatter by class
    size as the engine does), its scaling, the canonical directions;
  - NumPy/SciPy: class means and pooled covariance, Mahalanobis distances,
    the generalized eigenvalues of the between- against the within-class
    scatter (scipy.linalg.eigh), and a separate implementation of the
    forward selection rule and of explicit validation refits, written from
    the rule's description (rates, separations and their thresholds in
    single precision, as the engine documents them).

Run with Debian's own Python 3 from this directory:
    /usr/bin/python3 make_da_reference.py > ../da_reference.inc
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
import scipy.linalg
import sklearn

DATA = os.path.join(os.path.dirname(sklearn.__file__), "datasets", "data")
F32 = np.float32
SLACK = F32(1.0e-5)
GAIN = F32(1.05)
CEILING = F32(0.999999)


def load(name):
    rows = []
    with open(os.path.join(DATA, name)) as f:
        next(f)  # header: sample count, feature count, class names
        for line in f:
            rows.append([float(v) for v in line.strip().split(",")])
    a = np.array(rows)
    return a[:, :-1], a[:, -1].astype(int) + 1  # classes 1..g


# ---- R's MASS::lda --------------------------------------------------------

R_SCRIPT = r"""
suppressMessages(library(MASS))
args <- commandArgs(TRUE)
d <- as.matrix(read.csv(args[1], header = FALSE))
p <- ncol(d) - 1
x <- d[, 1:p, drop = FALSE]
y <- factor(d[, p + 1])
g <- nlevels(y)
fit <- lda(x, y, prior = rep(1 / g, g))
cat("fit", as.integer(predict(fit, x)$class), "\n")
cv <- lda(x, y, prior = rep(1 / g, g), CV = TRUE)
cat("cv", as.integer(cv$class), "\n")
# The between-class scatter of the engine weights each class by its size,
# as lda does with the default priors (the class proportions).
cat("scaling", sprintf("%.17g", as.vector(lda(x, y)$scaling)), "\n")
cat("version", R.version$major, R.version$minor, as.character(packageVersion("MASS")), "\n")
"""


def r_lda(x, y):
    with tempfile.TemporaryDirectory() as tmp:
        csv = os.path.join(tmp, "d.csv")
        np.savetxt(csv, np.column_stack([x, y]), delimiter=",", fmt="%.17g")
        script = os.path.join(tmp, "lda.R")
        with open(script, "w") as f:
            f.write(R_SCRIPT)
        out = subprocess.run(["Rscript", script, csv], check=True, capture_output=True,
                             text=True).stdout
    res = {}
    for line in out.splitlines():
        key, *vals = line.split()
        res[key] = vals
    p, g = x.shape[1], int(y.max())
    return dict(fit=np.array(res["fit"], dtype=int), cv=np.array(res["cv"], dtype=int),
                scaling=np.array(res["scaling"], dtype=float).reshape((p, min(p, g - 1)),
                                                                      order="F"),
                version=" ".join(res["version"]))


# ---- NumPy: class model, distances, discriminant functions -----------------

def class_model(x, y, g):
    t, p = x.shape
    means = np.zeros((p, g))
    for k in range(1, g + 1):
        if np.any(y == k):
            means[:, k - 1] = x[y == k].mean(axis=0)
    dev = x - means[:, y - 1].T
    w = dev.T @ dev / (t - g)
    return means, w


def inverse_of(w, sel):
    block = w[np.ix_(sel, sel)].copy()
    for r in range(len(sel)):
        if block[r, r] == 0.0:
            block[r, r] = 1.0
    return np.linalg.inv(block)


def distances(x, means, winv, sel):
    """Mahalanobis distances of each row of x to each class mean."""
    diff = x[:, sel][:, :, None] - means[sel][None, :, :]  # rows x m x g
    return np.sqrt(np.einsum("iak,ab,ibk->ik", diff, winv, diff))


def nearest(d):
    return np.argmin(d, axis=1) + 1  # the first minimum: the lowest class


def evaluate(x, y, g, means, w, sel):
    """Training rate, separation and per-class rates of one selection."""
    t = len(y)
    sizes = np.array([np.sum(y == k) for k in range(1, g + 1)])
    sep = F32(0.0)
    if len(sel) == 1:
        j = sel[0]
        assigned = nearest((x[:, [j]] - means[j][None, :]) ** 2)
        s = F32(np.sqrt(w[j, j]))
        if not s > 0:
            s = F32(1.0)
        for k in range(g):
            for l in range(k + 1, g):
                sep = F32(float(sep) + abs(means[j, k] - means[j, l]) / float(s))
    else:
        winv = inverse_of(w, sel)
        assigned = nearest(distances(x, means, winv, sel))
        for k in range(g):
            for l in range(k + 1, g):
                delta = means[sel, k] - means[sel, l]
                sep = F32(float(sep) + np.sqrt(delta @ winv @ delta))
    right = assigned == y
    rate = F32(np.sum(right)) / F32(t)
    per_class = np.array([F32(np.sum(right & (y == k))) / F32(sizes[k - 1])
                          for k in range(1, g + 1)], dtype=np.float32)
    return rate, sep, per_class


def forward(x, y, g, mode, steps):
    """The forward selection rule: steps as (variable, rate, per-class)."""
    p = x.shape[1]
    means, w = class_model(x, y, g)
    sel, history = [], []
    prev_rate, prev_sep = F32(0.0), F32(0.0)
    while True:
        best_rate, best_sep, chosen, best_t = F32(0.0), F32(0.0), None, None
        for j in range(p):
            if j in sel:
                continue
            rate, sep, per_class = evaluate(x, y, g, means, w, sorted(sel + [j]))
            if g == 2:
                better = rate > best_rate or (abs(rate - best_rate) <= SLACK and sep > best_sep)
            else:
                better = sep > best_sep or (abs(sep - best_sep) <= SLACK and rate > best_rate)
            if better:
                best_rate, best_sep, chosen, best_t = rate, sep, j, per_class
        if mode == 0:
            if prev_rate > best_rate:
                break
            if abs(best_rate - prev_rate) < SLACK and GAIN * prev_sep > best_sep:
                break
        if chosen is None:
            break
        sel.append(chosen)
        history.append((chosen, best_rate, best_t))
        prev_rate, prev_sep = best_rate, best_sep
        if mode == 1 and len(sel) >= steps:
            break
        if len(sel) >= p:
            break
        if mode == 0 and best_rate >= CEILING:
            break
    return history


def model_of(x, y, g, mode, steps):
    """Selection, means and inverse of one training set."""
    means, w = class_model(x, y, g)
    if mode == 2 and steps < 1:
        sel = list(range(x.shape[1]))
    else:
        sel = sorted(h[0] for h in forward(x, y, g, mode, steps))
    return sel, means, w


def classify(rows, sel, means, w):
    if len(sel) == 1:
        j = sel[0]
        return nearest(np.abs(rows[:, [j]] - means[j][None, :]))
    return nearest(distances(rows, means, inverse_of(w, sel), sel))


def systematic_validation(x, y, include, g, mode, steps, groups):
    """Explicit refits over the systematic plan: the training samples in
    class order (stable), cycle c leaving out positions c, c + R, ...;
    every sample that is not a training sample is classified in every
    cycle."""
    n, p = x.shape
    train = np.flatnonzero(include == 1)
    t = len(train)
    order = train[np.argsort(y[train], kind="stable")]
    cycles = t if groups < 1 else min(t, groups)
    table = np.zeros((g, g), dtype=int)
    sel_count = np.zeros(p, dtype=int)
    for c in range(1, cycles + 1):
        out_pos = [i for i in range(1, t + 1) if i % cycles == c % cycles]
        left = set(order[np.array(out_pos) - 1])
        fit_rows = np.array([s for s in train if s not in left])
        sel, means, w = model_of(x[fit_rows], y[fit_rows], g, mode, steps)
        sel_count[sel] += 1
        test = np.array(sorted(left | set(np.flatnonzero(include != 1))))
        assigned = classify(x[test], sel, means, w)
        for a, b in zip(y[test], assigned):
            if a > 0:
                table[a - 1, b - 1] += 1
    return table, sel_count, cycles


def functions(x, y, g, sel):
    """Generalized eigenvalues of B against E over the selection, descending,
    with unit eigenvectors."""
    means, w = class_model(x, y, g)
    t = len(y)
    xs = x[:, sel]
    dev = xs - xs.mean(axis=0)
    total = dev.T @ dev
    within = w[np.ix_(sel, sel)] * (t - g)
    between = total - within
    vals, vecs = scipy.linalg.eigh(between, within)
    vals, vecs = vals[::-1], vecs[:, ::-1]
    vecs = vecs / np.linalg.norm(vecs, axis=0)
    return vals, vecs


# ---- Output ----------------------------------------------------------------

def emit(name, a, kind="double"):
    flat = np.asarray(a).flatten(order="F")  # column-major
    if kind == "double":
        text = [repr(float(v)) for v in flat]
    elif kind == "float":
        text = [repr(float(F32(v))) + "f" for v in flat]
    else:
        text = [str(int(v)) for v in flat]
    per = 4 if kind != "int" else 16
    body = ",\n    ".join(", ".join(text[i:i + per]) for i in range(0, len(text), per))
    print(f"inline constexpr {kind if kind != 'int' else 'std::int32_t'} {name}[] = {{\n"
          f"    {body}}};")


def table_of(true, assigned, g):
    t = np.zeros((g, g), dtype=int)
    for a, b in zip(true, assigned):
        t[a - 1, b - 1] += 1
    return t


def emit_data(prefix, x, y):
    n, p = x.shape
    print(f"inline constexpr std::int32_t {prefix}N = {n};")
    print(f"inline constexpr std::int32_t {prefix}P = {p};")
    print(f"inline constexpr std::int32_t {prefix}G = {int(y.max())};")
    emit(f"{prefix}Data", x)
    emit(f"{prefix}Class", y, "int")


def emit_all_variables(prefix, x, y):
    """All variables at once, leave-one-out: R's lda and NumPy."""
    g = int(y.max())
    r = r_lda(x, y)
    print(f"// R {r['version'].split()[0]}.{r['version'].split()[1]}, MASS "
          f"{r['version'].split()[2]}: lda(x, y, prior = rep(1/g, g)) and CV = TRUE; "
          "scaling of lda(x, y).")
    emit(f"{prefix}TrainTable", table_of(y, r["fit"], g), "int")
    emit(f"{prefix}LooTable", table_of(y, r["cv"], g), "int")
    scaling = r["scaling"] / np.linalg.norm(r["scaling"], axis=0)
    emit(f"{prefix}RScalingUnit", scaling)
    sel = list(range(x.shape[1]))
    means, w = class_model(x, y, g)
    d = distances(x, means, inverse_of(w, sel), sel)
    print("// NumPy: distances to the class means, generalized eigenvalues (SciPy).")
    emit(f"{prefix}Distance", d)
    vals, vecs = functions(x, y, g, sel)
    emit(f"{prefix}EigVal", vals[:g - 1])
    emit(f"{prefix}Functions", vecs[:, :g - 1])
    emit(f"{prefix}Means", means)
    emit(f"{prefix}PooledCov", w)
    t = len(y)
    dev = x - x.mean(axis=0)
    emit(f"{prefix}Within", w * (t - g))
    emit(f"{prefix}Between", dev.T @ dev - w * (t - g))
    rate, _, per_class = evaluate(x, y, g, means, w, sel)
    emit(f"{prefix}TrainRate", [rate], "float")
    emit(f"{prefix}TrainClassRate", per_class, "float")


def emit_forward(prefix, x, y, mode, steps):
    g = int(y.max())
    h = forward(x, y, g, mode, steps)
    print(f"// NumPy forward selection, mode {mode}, steps {steps}: {len(h)} steps.")
    print(f"inline constexpr std::int32_t {prefix}Steps = {len(h)};")
    emit(f"{prefix}StepVar", [v + 1 for v, _, _ in h], "int")
    emit(f"{prefix}StepRate", [r for _, r, _ in h], "float")
    emit(f"{prefix}StepClassRate", np.array([t for _, _, t in h]), "float")
    sel = sorted(v for v, _, _ in h)
    if len(sel) >= 2:
        vals, vecs = functions(x, y, g, sel)
        m = min(g - 1, len(sel))
        emit(f"{prefix}EigVal", vals[:m])
        emit(f"{prefix}Functions", vecs[:, :m])


def emit_validation(prefix, x, y, include, mode, steps, groups):
    g = int(y.max())
    table, count, cycles = systematic_validation(x, y, include, g, mode, steps, groups)
    print(f"// NumPy explicit refits, systematic groups {groups}, mode {mode}, steps {steps}.")
    print(f"inline constexpr std::int32_t {prefix}Cycles = {cycles};")
    emit(f"{prefix}ValTable", table, "int")
    emit(f"{prefix}ValSelCount", count, "int")


def main():
    iris_x, iris_y = load("iris.csv")
    wine_x, wine_y = load("wine_data.csv")
    print("// Generated by tests/engine/da/reference/make_da_reference.py with Debian's")
    print(f"// /usr/bin/python3, NumPy {np.__version__}, SciPy {scipy.__version__}, and R's "
          "MASS::lda; do not edit.")
    print("#ifndef SARSTAT_TESTS_DA_REFERENCE_INC")
    print("#define SARSTAT_TESTS_DA_REFERENCE_INC")
    print("#include <cstdint>")
    print("namespace da_reference {")
    print("// Iris (scikit-learn's iris.csv), classes setosa, versicolor, virginica = 1..3.")
    emit_data("iris", iris_x, iris_y)
    emit_all_variables("iris", iris_x, iris_y)
    print("// Wine (scikit-learn's wine_data.csv), 13 descriptors, classes 1..3.")
    emit_data("wine", wine_x, wine_y)
    emit_all_variables("wine", wine_x, wine_y)
    emit_forward("wineMode0", wine_x, wine_y, 0, 0)
    emit_forward("wineMode1", wine_x, wine_y, 1, 3)
    emit_forward("wineRanked", wine_x, wine_y, 2, 1)
    emit_validation("wineGroups5", wine_x, wine_y, np.ones(len(wine_y), dtype=int), 1, 3, 5)
    emit_validation("wineLooMode0", wine_x, wine_y, np.ones(len(wine_y), dtype=int), 0, 0, 0)
    # Two classes: versicolor and virginica (iris rows 51..150) as classes 1, 2.
    two_x, two_y = iris_x[50:], iris_y[50:] - 1
    print("// Two classes: iris rows 51..150 (versicolor = 1, virginica = 2).")
    emit_forward("twoMode0", two_x, two_y, 0, 0)
    emit_forward("twoRanked", two_x, two_y, 2, 1)
    # A partial training set: every seventh iris sample (1-based 7, 14, ...)
    # only classified.
    include = np.ones(len(iris_y), dtype=int)
    include[6::7] = 0
    print("// Iris with samples 7, 14, 21, ... not trained on, all variables.")
    emit("irisPartialInclude", include, "int")
    emit_validation("irisPartialLoo", iris_x, iris_y, include, 2, 0, 0)
    emit_validation("irisPartialGroups4", iris_x, iris_y, include, 2, 0, 4)
    train = include == 1
    sel = list(range(4))
    means, w = class_model(iris_x[train], iris_y[train], 3)
    emit("irisPartialDistance", distances(iris_x, means, inverse_of(w, sel), sel))
    print("}  // namespace da_reference")
    print("#endif  // SARSTAT_TESTS_DA_REFERENCE_INC")


if __name__ == "__main__":
    sys.exit(main())
