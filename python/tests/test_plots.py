"""The plots, rendered with the Agg backend: each shows the data it is
about (the points, the axes, the labels). Set SARSTAT_PLOT_DIR to keep the
pictures."""

import os

import matplotlib.pyplot as plt
import numpy as np
import pytest

import sarstat


def offsets(ax):
    return [c.get_offsets() for c in ax.collections if len(c.get_offsets())]


def save(ax, plot_dir, name):
    path = os.path.join(plot_dir, name + ".png")
    ax.figure.savefig(path, dpi=80)
    plt.close(ax.figure)
    assert os.path.getsize(path) > 5000


def test_observed_against_predicted(diabetes, plot_dir):
    X, y = diabetes
    r = sarstat.mlr(X, y, validate="groups:10", progress=False)
    ax = r.plot()
    fitted, cv = offsets(ax)
    np.testing.assert_allclose(fitted, np.column_stack([y, r.fitted]))
    np.testing.assert_allclose(cv, np.column_stack([y, r.cross_validated()]))
    assert ax.get_xlabel() == "observed target"
    assert "q² = " in ax.get_title()
    save(ax, plot_dir, "mlr_observed_predicted")
    p = sarstat.pls(X, y, n_components=4, validate="groups:10", progress=False)
    ax = p.plot()
    assert len(offsets(ax)) == 2
    save(ax, plot_dir, "pls_observed_predicted")
    ax = p.plot_components()
    assert [len(line.get_xdata()) for line in ax.lines[:2]] == [4, 4]
    save(ax, plot_dir, "pls_components")


def test_random_validation_plots_the_fit_only(diabetes):
    X, y = diabetes
    r = sarstat.mlr(X.iloc[:60], y.iloc[:60], validate="random:3,2", progress=False)
    ax = r.plot()
    assert len(offsets(ax)) == 1
    plt.close(ax.figure)


def test_pca_plots(wine, plot_dir):
    X, y = wine
    r = sarstat.pca(X)
    ax = r.plot_scores(color=y.to_numpy())
    (points,) = offsets(ax)
    np.testing.assert_allclose(points, r.scores.iloc[:, :2])
    assert ax.get_xlabel().startswith("PC1 (36.2%")
    save(ax, plot_dir, "pca_scores")
    ax = r.biplot(color=y.to_numpy())
    assert len([t for t in ax.texts if t.get_text() in X.columns]) == X.shape[1]
    save(ax, plot_dir, "pca_biplot")
    ax = r.plot_scree()
    assert len(ax.patches) == X.shape[1]
    save(ax, plot_dir, "pca_scree")
    # Class labels colour the points by class, with a legend.
    ax = r.plot_scores(color=y.map({0: "barolo", 1: "grignolino", 2: "barbera"}),
                       color_label="cultivar")
    assert [len(p) for p in offsets(ax)] == list(y.value_counts(sort=False).sort_index())
    assert [t.get_text() for t in ax.get_legend().get_texts()] == ["barolo", "grignolino",
                                                                   "barbera"]
    save(ax, plot_dir, "pca_scores_classes")


def test_discriminant_plots(iris, plot_dir):
    X, y = iris
    r = sarstat.da(X, y, progress=False)
    ax = r.plot_distances("versicolor", "virginica")
    sets = offsets(ax)
    assert len(sets) == 3 and sum(len(s) for s in sets) == len(y)
    save(ax, plot_dir, "da_distances")
    ax = r.plot_table()
    texts = [int(t.get_text()) for t in ax.texts]
    assert texts == list(r.validation_table.to_numpy().ravel())
    save(ax, plot_dir, "da_table")
    with pytest.raises(ValueError):
        r.plot_table("test")
