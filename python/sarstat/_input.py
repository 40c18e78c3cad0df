"""Input handling: NumPy arrays, pandas objects and sequences into the
column-major float64 tables the engines take, with the row and column names
carried along. Every refusal is a ValueError that names the argument, and the
column (and row) where it is about one."""

import numbers

import numpy as np
import pandas as pd


class Table:
    """A numeric table: `values` (n x p, Fortran order, float64), `rows`
    (a pandas Index of n names) and `columns` (a list of p names)."""

    def __init__(self, values, rows, columns):
        self.values = values
        self.rows = rows
        self.columns = columns

    @property
    def shape(self):
        return self.values.shape


def _column_name(columns, j):
    return columns[j] if columns is not None else f"x{j}"


def _numeric_column(values, name, label):
    """One column as float64, refusing what is not a number."""
    if values.dtype.kind in "biuf":
        return values.astype(np.float64, copy=False)
    if values.dtype.kind == "c":
        raise ValueError(f"{name}: column {label!r} holds complex numbers")
    try:
        return values.astype(np.float64)
    except (TypeError, ValueError):
        bad = next((v for v in values if not _is_number(v)), None)
        raise ValueError(
            f"{name}: column {label!r} is not numeric (it holds {bad!r}); "
            "descriptors must be numbers") from None


def _frame_column(column, name, label):
    """A DataFrame column as float64; pandas' nullable numbers (Int64,
    Float64, boolean) with their missing values as NaN."""
    if pd.api.types.is_extension_array_dtype(column.dtype) and \
            pd.api.types.is_numeric_dtype(column.dtype):
        return column.to_numpy(dtype=np.float64, na_value=np.nan)
    return _numeric_column(column.to_numpy(), name, label)


def _is_number(v):
    if isinstance(v, (numbers.Real, np.number)) and not isinstance(v, (bool, np.bool_)):
        return True
    try:
        float(v)
        return not isinstance(v, str)
    except (TypeError, ValueError):
        return False


def _require_finite(values, name, columns, rows, allow_nan=False):
    bad = np.isinf(values) if allow_nan else ~np.isfinite(values)
    if bad.any():
        j = int(np.argmax(bad.any(axis=0)))
        i = int(np.argmax(bad[:, j]))
        what = "NaN" if np.isnan(values[i, j]) else "an infinity"
        raise ValueError(
            f"{name}: column {columns[j]!r} holds {what} (row {rows[i]!r}); NaN and inf values "
            "are not allowed: drop or impute them first")


def as_table(X, name="X", *, min_rows=1, min_columns=1, allow_nan=False):
    """X (DataFrame, 2-D array or nested sequence) as a Table; NaN (a
    missing value) is refused unless allow_nan, infinities always."""
    if isinstance(X, pd.Series):
        raise ValueError(f"{name} must be 2-D (samples x descriptors); got a Series: use "
                         f"{name}.to_frame() for one descriptor")
    if isinstance(X, pd.DataFrame):
        columns = list(X.columns)
        rows = X.index
        cols = [_frame_column(X.iloc[:, j], name, columns[j]) for j in range(X.shape[1])]
        values = (np.column_stack(cols) if cols else np.empty((len(rows), 0)))
    else:
        if hasattr(X, "toarray") or hasattr(X, "tocsr"):
            raise TypeError(f"{name}: sparse matrices are not supported; pass a dense array")
        a = np.asarray(X)
        if a.ndim != 2:
            raise ValueError(f"{name} must be 2-D (samples x descriptors); got an array of "
                             f"shape {a.shape}" +
                             (f": use {name}.reshape(-1, 1) for one descriptor" if a.ndim == 1
                              else ""))
        columns = [f"x{j}" for j in range(a.shape[1])]
        rows = pd.RangeIndex(a.shape[0])
        cols = [_numeric_column(a[:, j], name, columns[j]) for j in range(a.shape[1])]
        values = np.column_stack(cols) if cols else np.empty((a.shape[0], 0))
    values = np.asfortranarray(values, dtype=np.float64)
    n, p = values.shape
    if p < min_columns:
        raise ValueError(f"{name} has {p} columns; at least {min_columns} needed")
    if n < min_rows:
        raise ValueError(f"{name} has {n} rows; the analysis needs at least {min_rows}")
    _require_finite(values, name, columns, rows, allow_nan)
    return Table(values, rows, columns)


def as_responses(Y, name, n_rows, rows):
    """Y (Series, DataFrame, 1-D or 2-D array) as a Table of n_rows rows.
    Returns (Table, one_dimensional)."""
    one = False
    if isinstance(Y, pd.Series):
        table = as_table(Y.to_frame(name=Y.name if Y.name is not None else name), name)
        one = True
    elif isinstance(Y, pd.DataFrame):
        table = as_table(Y, name)
    else:
        a = np.asarray(Y)
        if a.ndim == 1:
            one = True
            a = a.reshape(-1, 1)
        if a.ndim != 2:
            raise ValueError(f"{name} must be 1-D or 2-D; got an array of shape {a.shape}")
        table = as_table(a, name)
        table.rows = rows
        if one:
            table.columns = [name]
        else:
            table.columns = [f"{name}{j}" for j in range(a.shape[1])]
    if table.shape[0] != n_rows:
        raise ValueError(f"{name} has {table.shape[0]} rows but X has {n_rows}: they must "
                         "have one entry per sample")
    return table, one


def as_labels(y, name, n_rows):
    """Class labels as a 1-D object array of n_rows labels (None/NaN: unknown)."""
    a = y.to_numpy() if isinstance(y, (pd.Series, pd.Index)) else np.asarray(y)
    if a.ndim == 2 and a.shape[1] == 1:
        a = a[:, 0]
    if a.ndim != 1:
        raise ValueError(f"{name} must be 1-D: one class label per sample")
    if a.shape[0] != n_rows:
        raise ValueError(f"{name} has {a.shape[0]} labels but X has {n_rows} rows")
    return a


def check_columns(table, columns, name):
    """Requires `table` to have the columns a model was made with."""
    if table.shape[1] != len(columns):
        raise ValueError(f"{name} has {table.shape[1]} columns; the model was made with "
                         f"{len(columns)}")
