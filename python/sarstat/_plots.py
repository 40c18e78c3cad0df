"""Plots of the results with matplotlib (imported only when a plot is drawn).
Every function draws on the given Axes, or on a new figure's, and returns
the Axes."""

import numpy as np


def _axes(ax, size=(5.5, 5)):
    if ax is not None:
        return ax
    import matplotlib.pyplot as plt
    _, ax = plt.subplots(figsize=size, layout="constrained")
    return ax


def _label_points(ax, xs, ys, labels, limit=40):
    if labels is None or len(xs) > limit:
        return
    for x, y, text in zip(xs, ys, labels):
        ax.annotate(str(text), (x, y), textcoords="offset points", xytext=(3, 3), fontsize=7,
                    alpha=0.8)


def observed_predicted(ax, observed, fitted, cv, response, title):
    ax = _axes(ax)
    ax.scatter(observed, fitted, s=22, color="tab:blue", alpha=0.8, label="fitted",
               edgecolor="none")
    values = [observed.to_numpy(), fitted.to_numpy()]
    if cv is not None:
        ax.scatter(observed, cv, s=26, facecolor="none", edgecolor="tab:orange",
                   label="cross-validated")
        values.append(cv.to_numpy())
    finite = np.concatenate([v[np.isfinite(v)] for v in values])
    low, high = finite.min(), finite.max()
    pad = 0.05 * (high - low or 1.0)
    ax.plot([low - pad, high + pad], [low - pad, high + pad], color="0.5", lw=1, ls="--",
            label="observed = predicted")
    ax.set_xlim(low - pad, high + pad)
    ax.set_ylim(low - pad, high + pad)
    ax.set_aspect("equal", adjustable="box")
    ax.set_xlabel(f"observed {response}")
    ax.set_ylabel(f"predicted {response}")
    ax.set_title(title, fontsize=10)
    ax.legend(loc="upper left", fontsize=8)
    return ax


def components(ax, table, response):
    ax = _axes(ax, (5.5, 4))
    k = table.index.to_numpy()
    ax.plot(k, table["r2"], marker="o", label="R² (fit)")
    ax.plot(k, table["q2"], marker="s", label="q² (cross-validated)")
    ax.set_xlabel("components")
    ax.set_ylabel("fraction of the variance of " + str(response))
    ax.set_xticks(k)
    ax.axhline(0, color="0.7", lw=0.8)
    ax.legend(fontsize=8)
    ax.set_title(f"PLS: fit and prediction of {response} by components", fontsize=10)
    return ax


def _pc_label(result, k):
    return f"PC{k} ({result.explained_variance_ratio.iloc[k - 1]:.1%} of the variance)"


def scores(ax, result, x, y, labels, color, color_label=None):
    ax = _axes(ax)
    s = result.scores
    u, v = s.iloc[:, x - 1].to_numpy(), s.iloc[:, y - 1].to_numpy()
    if color is None:
        ax.scatter(u, v, s=22)
    elif np.issubdtype(np.asarray(color).dtype, np.number):
        points = ax.scatter(u, v, c=np.asarray(color), s=22, cmap="viridis")
        ax.figure.colorbar(points, ax=ax, shrink=0.8, label=color_label)
    else:  # categories (classes): one colour each, with a legend
        color = np.asarray(color, dtype=object)
        for k, category in enumerate(dict.fromkeys(color)):
            member = color == category
            ax.scatter(u[member], v[member], s=22, color=f"C{k}", label=str(category))
        ax.legend(fontsize=8, title=color_label)
    _label_points(ax, s.iloc[:, x - 1], s.iloc[:, y - 1],
                  s.index if labels is None else labels)
    ax.axhline(0, color="0.7", lw=0.8)
    ax.axvline(0, color="0.7", lw=0.8)
    ax.set_xlabel(_pc_label(result, x))
    ax.set_ylabel(_pc_label(result, y))
    ax.set_title("PCA scores", fontsize=10)
    return ax


def biplot(ax, result, x, y, labels, color, color_label=None):
    ax = scores(ax, result, x, y, labels, color, color_label)
    load = result.loadings.iloc[:, [x - 1, y - 1]].to_numpy()
    s = result.scores.iloc[:, [x - 1, y - 1]].to_numpy()
    # One factor for both axes, so that the arrows keep their directions,
    # small enough that every arrow and its label stay inside the scores.
    reach = 0.8 * np.min(np.abs(s).max(axis=0) / np.maximum(np.abs(load).max(axis=0), 1e-300))
    for name, (u, v) in zip(result.loadings.index, load):
        ax.annotate("", xy=(u * reach, v * reach), xytext=(0, 0),
                    arrowprops=dict(arrowstyle="->", color="tab:red", lw=1))
        ax.text(u * reach * 1.07, v * reach * 1.07, str(name), color="tab:red", fontsize=8,
                ha="center", va="center")
    ax.set_title(f"PCA biplot (loadings x {reach:.3g})", fontsize=10)
    return ax


def scree(ax, result):
    ax = _axes(ax, (6, 4))
    k = np.arange(1, len(result.eigenvalues) + 1)
    ax.bar(k, result.eigenvalues, color="tab:blue", alpha=0.8, label="eigenvalue")
    if result.scaling == "auto":
        ax.axhline(1.0, color="0.5", ls="--", lw=1, label="eigenvalue 1")
    ax.set_xlabel("component")
    ax.set_ylabel("eigenvalue")
    ax.set_xticks(k)
    twin = ax.twinx()
    twin.plot(k, 100 * result.explained_variance_ratio.cumsum(), color="tab:orange",
              marker="o", label="cumulative share")
    twin.set_ylabel("cumulative share of the variance (%)")
    twin.set_ylim(0, 105)
    handles = ax.get_legend_handles_labels()
    more = twin.get_legend_handles_labels()
    ax.legend(handles[0] + more[0], handles[1] + more[1], loc="center right", fontsize=8)
    ax.set_title("Scree plot", fontsize=10)
    return ax


def da_distances(ax, result, x, y):
    ax = _axes(ax)
    d = result.distances
    actual = result.actual
    for k, cls in enumerate(result.classes):
        member = (actual == cls).to_numpy()
        ax.scatter(d.loc[member, x], d.loc[member, y], s=22, label=f"class {cls}",
                   color=f"C{k}", alpha=0.85)
    unknown = ~actual.isin(result.classes).to_numpy()
    if unknown.any():
        ax.scatter(d.loc[unknown, x], d.loc[unknown, y], s=30, marker="x", color="k",
                   label="unknown class")
    high = float(np.nanmax(d[[x, y]].to_numpy())) * 1.05
    ax.plot([0, high], [0, high], color="0.5", ls="--", lw=1, label="equally near")
    ax.set_xlim(0, high)
    ax.set_ylim(0, high)
    ax.set_aspect("equal", adjustable="box")
    ax.set_xlabel(f"distance to the mean of class {x}")
    ax.set_ylabel(f"distance to the mean of class {y}")
    ax.set_title("Discriminant analysis: Mahalanobis distances", fontsize=10)
    ax.legend(fontsize=8)
    return ax


def class_table(ax, table, title):
    ax = _axes(ax, (5, 4.5))
    counts = table.to_numpy()
    with np.errstate(invalid="ignore", divide="ignore"):
        share = counts / counts.sum(axis=1, keepdims=True)
    image = ax.imshow(np.nan_to_num(share), cmap="Blues", vmin=0, vmax=1)
    for i in range(counts.shape[0]):
        for j in range(counts.shape[1]):
            ax.text(j, i, str(counts[i, j]), ha="center", va="center",
                    color="white" if share[i, j] > 0.6 else "black")
    ax.set_xticks(range(counts.shape[1]), [str(c) for c in table.columns])
    ax.set_yticks(range(counts.shape[0]), [str(c) for c in table.index])
    ax.set_xlabel("assigned class")
    ax.set_ylabel("actual class")
    ax.set_title(title, fontsize=10)
    ax.figure.colorbar(image, ax=ax, shrink=0.8, label="share of the actual class")
    return ax
