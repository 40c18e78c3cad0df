"""sarstat: statistics for structure-activity (QSAR) modelling.

Functions (NumPy arrays or pandas DataFrames in, result objects out):
mlr (stepwise regression), pls (partial least squares), pca (principal
components), da (discriminant analysis), neighbors, standardize, describe.
Estimators following scikit-learn's conventions are in sarstat.estimators
(also importable from here): StepwiseRegression, PLSRegression, PCA,
StepwiseDiscriminant.

The engines share process-wide state (the random generator, the validation
plan), so the package serialises engine calls with a lock and releases the
GIL while an engine runs: other Python threads keep working, but two engine
calls never run at once. Ctrl-C during a validation stops the engine within
one cycle and raises KeyboardInterrupt. The validation cycles of mlr, pls
and da run on `threads=` threads (the functions take every core by default,
the estimators one), with the same results for any number.
"""

from ._engines import da, describe, mlr, neighbors, pca, pls, standardize
from ._errors import ConvergenceError, SarstatError, SingularMatrixError
from ._results import (DAResult, DescribeResult, MLRResult, NeighborsResult, PCAResult,
                       PLSResult, Standardized)

__version__ = "0.1.0"


def __getattr__(name):
    # The estimators import scikit-learn, which the functions do not need.
    if name in ("StepwiseRegression", "PLSRegression", "PCA", "StepwiseDiscriminant"):
        import importlib
        return getattr(importlib.import_module(".estimators", __name__), name)
    raise AttributeError(f"module 'sarstat' has no attribute {name!r}")


__all__ = ["mlr", "pls", "pca", "da", "neighbors", "standardize", "describe",
           "SarstatError", "SingularMatrixError", "ConvergenceError",
           "MLRResult", "PLSResult", "PCAResult", "DAResult", "NeighborsResult",
           "Standardized", "DescribeResult",
           "StepwiseRegression", "PLSRegression", "PCA", "StepwiseDiscriminant"]
