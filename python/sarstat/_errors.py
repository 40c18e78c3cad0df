"""The exceptions of sarstat and the translation of the engines' status codes."""

import numpy as np

from . import _core


class SarstatError(RuntimeError):
    """A computation the library could not finish."""


class SingularMatrixError(SarstatError, np.linalg.LinAlgError):
    """A matrix the analysis had to invert is singular (collinear descriptors, say)."""


class ConvergenceError(SarstatError):
    """An iteration (eigenvalues, PLS components) did not converge."""


def check_status(engine, status, hint=""):
    """Raises the exception that an engine's status stands for; returns on 0.

    Status 5 becomes MemoryError, 999 (the host answered "stop")
    KeyboardInterrupt, -1 (an argument refused) ValueError, 1 (a singular
    matrix) SingularMatrixError; the rest SarstatError or a subclass.
    """
    if status == _core.STATUS_OK:
        return
    if status == _core.STATUS_NO_WORK_STORAGE:
        raise MemoryError(f"{engine}: the work storage for the analysis could not be obtained")
    if status == _core.STATUS_CANCELLED:
        raise KeyboardInterrupt(f"{engine}: stopped during the validation")
    if status == _core.STATUS_ARGUMENT_REFUSED:
        raise ValueError(f"{engine}: an argument was refused (a sample or class number out of range)")
    if status == _core.STATUS_SINGULAR:
        raise SingularMatrixError(f"{engine}: a matrix that had to be inverted is singular" + hint)
    raise SarstatError(f"{engine}: the analysis ended with status {status}{hint}")
