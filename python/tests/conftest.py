import os

import matplotlib

matplotlib.use("Agg")  # the plots are rendered without a display

import pytest
from hypothesis import settings
from sklearn import datasets

# No example database: the property tests leave nothing in the tree.
settings.register_profile("sarstat", database=None)
settings.load_profile("sarstat")


@pytest.fixture(scope="session")
def diabetes():
    d = datasets.load_diabetes(as_frame=True)
    return d.data, d.target


@pytest.fixture(scope="session")
def iris():
    d = datasets.load_iris(as_frame=True)
    return d.data, d.target.map(dict(enumerate(d.target_names)))


@pytest.fixture(scope="session")
def wine():
    d = datasets.load_wine(as_frame=True)
    return d.data, d.target


@pytest.fixture(scope="session")
def linnerud():
    d = datasets.load_linnerud(as_frame=True)
    return d.data, d.target


@pytest.fixture
def plot_dir(tmp_path):
    """Where the tests write their pictures: SARSTAT_PLOT_DIR when set (to
    look at them), otherwise a temporary directory."""
    where = os.environ.get("SARSTAT_PLOT_DIR")
    if where:
        os.makedirs(where, exist_ok=True)
        return where
    return str(tmp_path)
