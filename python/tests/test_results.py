"""What the result objects show: repr, summary() and to_frame()."""

import os
import subprocess
import sys

import numpy as np
import pytest

import sarstat

HERE = os.path.dirname(os.path.abspath(__file__))


def test_reports_show_the_figures(diabetes, iris):
    X, y = diabetes
    r = sarstat.mlr(X, y, progress=False)
    assert repr(r).startswith("<MLRResult: target ~ bmi + ") or "bmi" in repr(r)
    text = r.summary()
    for figure in (f"{r.q2:.4g}", f"{r.intercept:.6g}", "(intercept)", "regression"):
        assert figure in text
    assert str(r) == text
    frame = r.to_frame()
    assert list(frame.columns) == ["observed", "fitted", "residual"]
    np.testing.assert_allclose(frame["observed"] - frame["fitted"], frame["residual"],
                               atol=1e-9)
    assert r.coefficient_table().index[0] == "(intercept)"

    p = sarstat.pls(X, y, n_components=3, progress=False)
    assert "3 of 3 components" in repr(p) and "prediction_ratio" in p.summary()
    assert p.to_frame().shape == (len(y), 2)

    c = sarstat.pca(iris[0])
    assert "rank 4" in repr(c)
    np.testing.assert_allclose(c.to_frame()["cumulative"].iloc[-1], 1.0)

    d = sarstat.da(*iris, progress=False)
    assert "validation rate 98.0%" in repr(d)
    assert "Validation classification (98.0% correct)" in d.summary()
    assert list(d.to_frame().columns[:2]) == ["actual", "assigned"]

    n = sarstat.neighbors(iris[0], k=1, exact=True)
    assert n.to_frame().shape == (150, 4)
    assert "mean" in sarstat.describe(iris[0]).summary()


def test_the_example_runs(tmp_path):
    pytest.importorskip("rdkit")
    example = os.path.join(HERE, "..", "examples", "qsar_from_smiles.py")
    out = subprocess.run([sys.executable, example, "--out", str(tmp_path), "--limit", "150",
                          "--no-progress"], capture_output=True, text=True, timeout=120,
                         env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)})
    assert out.returncode == 0, out.stderr
    assert "150 compounds" in out.stdout and "q2 = " in out.stdout
    pictures = sorted(os.listdir(tmp_path))
    assert pictures == sorted(["mlr_observed_predicted.png", "pls_observed_predicted.png",
                               "pls_components.png", "pca_biplot.png", "pca_scree.png",
                               "da_distances.png", "da_classification.png"])
