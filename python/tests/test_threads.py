"""threads=: the validation cycles (and the neighbour lists) on several
threads give the same bits as on one; each call runs on the threads it asks
for and no other; a stop still ends the run within a cycle; the estimators
carry the setting through scikit-learn's parameter protocol."""

import os
import time

import numpy as np
import pytest
from sklearn.base import clone

import sarstat
from sarstat import _core
from sarstat.estimators import PLSRegression, StepwiseDiscriminant, StepwiseRegression

rng = np.random.default_rng(19)
N = 60
X = rng.normal(size=(N, 8)) * [1.0, 0.3, 2.5, 0.1, 1.7, 0.6, 4.0, 1.1]
Y = X @ [0.4, -1.3, 0.2, 3.0, 0.0, 0.5, 0.05, -0.7] + rng.normal(scale=0.4, size=N)
Y2 = np.column_stack([Y, X[:, 0] - 0.3 * X[:, 2] + rng.normal(scale=0.2, size=N)])
CLASSES = np.digitize(Y, np.quantile(Y, [1 / 3, 2 / 3]))  # three classes of 20

# Each engine's run, and the core function whose every output is compared.
# The random validation ("random:5,4", 20 cycles) draws its subsets from the
# seeded process-wide generator.
RUNS = {
    "mlr": ("mulreg", lambda v, **kw: sarstat.mlr(X, Y, validate=v, seed=7, **kw)),
    "pls": ("plsanl", lambda v, **kw: sarstat.pls(X, Y2, n_components=4, validate=v, seed=7,
                                                  **kw)),
    "da": ("disanl", lambda v, **kw: sarstat.da(X, CLASSES, select="forward", validate=v,
                                                seed=7, **kw)),
}
CYCLES = {"loo": N, "random:5,4": 20}


def tasks():
    return len(os.listdir("/proc/self/task"))


needs_proc = pytest.mark.skipif(not os.path.isdir("/proc/self/task"),
                                reason="counts the process's threads through /proc")


def capture(monkeypatch, name):
    """Records every dict the core function `name` returns."""
    real = getattr(_core, name)
    seen = []

    def spy(*args, **kwargs):
        r = real(*args, **kwargs)
        seen.append(r)
        return r

    monkeypatch.setattr(_core, name, spy)
    return seen


def assert_same_bits(a, b, what):
    a, b = np.asarray(a), np.asarray(b)
    assert (a.dtype, a.shape) == (b.dtype, b.shape), what
    assert a.tobytes() == b.tobytes(), what


def assert_same_outputs(r1, r2):
    assert r1.keys() == r2.keys()
    for key in r1:
        assert_same_bits(r1[key], r2[key], key)


@pytest.mark.parametrize("validate", list(CYCLES))
@pytest.mark.parametrize("engine", list(RUNS))
def test_every_output_is_the_same_bits_for_any_thread_count(monkeypatch, engine, validate):
    name, run = RUNS[engine]
    seen = capture(monkeypatch, name)
    results = [run(validate, threads=t, progress=False) for t in (1, 2, 0, 3, 2**40)]
    assert len(seen) == 5 and seen[0]["status"] == 0
    for r in seen[1:]:
        assert_same_outputs(seen[0], r)
    # The validation did something that a fault could change.
    statistic = {"mlr": "press", "pls": "press", "da": "val_rate"}[engine]
    assert np.all(np.isfinite(seen[0][statistic]))
    assert repr(results[0]) == repr(results[1])


# Continuous data, and data on a coarse grid whose many equal distances make
# the tie rules decide the lists.
GRID = np.round(rng.normal(size=(300, 4)) * 2.0) / 2.0
NEIGHBOR_CASES = {
    "euclidean": dict(X=rng.normal(size=(300, 5)) * [1.0, 0.2, 3.0, 0.7, 1.3], k=6),
    "euclidean-ties": dict(X=GRID, k=4),
    "euclidean-ties-exact": dict(X=GRID, k=4, exact=True),
    "tanimoto": dict(X=np.abs(rng.normal(size=(300, 6))) + 0.1, k=5, metric="tanimoto"),
}


@pytest.mark.parametrize("case", list(NEIGHBOR_CASES))
def test_the_neighbour_lists_are_the_same_for_any_thread_count(case):
    results = [sarstat.neighbors(**NEIGHBOR_CASES[case], threads=t) for t in (1, 2, 0, 5)]
    first = results[0]
    assert len(first.indices) == 300
    for r in results[1:]:
        assert len(r.indices) == len(first.indices)
        for i in range(len(first.indices)):
            assert_same_bits(first.indices[i], r.indices[i], f"indices of {i}")
            assert_same_bits(first.distances[i], r.distances[i], f"distances of {i}")


# For counting an engine's workers: enough random cycles that none of them
# can run out of cycles, and end, before the second cycle is reported (the
# workers run ahead of the reports by at most 64 cycles each).
HARDWARE = os.cpu_count() or 1
COUNTED_CYCLES = 80 * HARDWARE + 40
SMALL_X, SMALL_Y, SMALL_CLASSES = X[:40, :4], Y[:40], CLASSES[:40]
COUNTED = f"random:4,{COUNTED_CYCLES // 4}"
COUNTED_RUNS = {
    "mlr": lambda **kw: sarstat.mlr(SMALL_X, SMALL_Y, validate=COUNTED, seed=3, **kw),
    "pls": lambda **kw: sarstat.pls(SMALL_X, SMALL_Y, n_components=2, validate=COUNTED, seed=3,
                                    **kw),
    "da": lambda **kw: sarstat.da(SMALL_X, SMALL_CLASSES, validate=COUNTED, seed=3, **kw),
}


def settled(before):
    """The process's threads beyond `before` once the ones that ended are
    gone (a joined thread can stay listed for a moment)."""
    for _ in range(200):
        if tasks() <= before:
            break
        time.sleep(0.005)
    return tasks() - before


def threads_seen(run, **kw):
    """The threads the process had beyond its own while `run` reported its
    second cycle (its engine's workers), and those it still had once `run`
    returned (threads left behind)."""
    before = tasks()
    during = []

    def record(step, count):
        if step == 2:
            during.append(tasks() - before)

    run(progress=record, **kw)
    return during[0], settled(before)


@needs_proc
@pytest.mark.parametrize("engine", list(RUNS))
def test_each_call_runs_on_the_threads_it_asks_for(monkeypatch, engine):
    run = COUNTED_RUNS[engine]
    monkeypatch.delenv("SARSTAT_THREADS", raising=False)
    # Each call sets the count afresh: nothing carries over to the next one.
    assert threads_seen(run, threads=3) == (3, 0)
    assert threads_seen(run, threads=1) == (0, 0)
    assert threads_seen(run, threads=0) == (HARDWARE, 0)
    assert threads_seen(run, threads=1) == (0, 0)
    # None: SARSTAT_THREADS when set (read as the library reads it), else
    # every hardware thread.
    assert threads_seen(run) == (HARDWARE, 0)
    for text, workers in [("2", 2), (" +4", 4), ("1", 0), ("0", HARDWARE), ("-3", 0),
                          ("two", 0), ("3 ", 0), ("", 0)]:
        monkeypatch.setenv("SARSTAT_THREADS", text)
        assert threads_seen(run) == (workers, 0), text


def stop_at_5(calls):
    def callback(step, count):
        calls.append(step)
        return step < 5
    return callback


def raise_at_5(calls):
    def callback(step, count):
        calls.append(step)
        if step == 5:
            raise ZeroDivisionError("from the callback")
    return callback


@needs_proc
@pytest.mark.parametrize("validate", list(CYCLES))
@pytest.mark.parametrize("engine", list(RUNS))
@pytest.mark.parametrize("stop,error", [(stop_at_5, KeyboardInterrupt),
                                        (raise_at_5, ZeroDivisionError)],
                         ids=["false", "exception"])
def test_a_stop_on_several_threads_ends_the_run_at_its_cycle(engine, validate, stop, error):
    name, run = RUNS[engine]
    reference = run(validate, threads=1, progress=False)
    calls = []
    before = tasks()
    with pytest.raises(error):
        run(validate, threads=4, progress=stop(calls))
    assert calls == [1, 2, 3, 4, 5]
    assert settled(before) == 0  # the workers were stopped and joined
    # The engine's state is whole again: the next run gives the same result.
    assert repr(run(validate, threads=4, progress=False)) == repr(reference)


@pytest.mark.parametrize("bad", [-1, -2**40, 1.5, 2.0, "2", True, [2]])
def test_a_thread_count_that_is_not_a_whole_number_from_0_is_refused(bad):
    runs = [lambda: sarstat.mlr(X, Y, threads=bad), lambda: sarstat.pls(X, Y, threads=bad),
            lambda: sarstat.da(X, CLASSES, threads=bad),
            lambda: sarstat.neighbors(X, threads=bad),
            lambda: StepwiseRegression(threads=bad).fit(X, Y),
            lambda: PLSRegression(threads=bad).fit(X, Y),
            lambda: StepwiseDiscriminant(threads=bad).fit(X, CLASSES)]
    for run in runs:
        with pytest.raises(ValueError, match=r"threads="):
            run()


def test_a_numpy_integer_is_a_thread_count():
    a = sarstat.mlr(X, Y, threads=np.int64(2), progress=False)
    b = sarstat.mlr(X, Y, threads=np.int32(1), progress=False)
    assert repr(a) == repr(b)


ESTIMATORS = [pytest.param(cls, y, id=cls.__name__) for cls, y in
              [(StepwiseRegression, Y), (PLSRegression, Y2), (StepwiseDiscriminant, CLASSES)]]


@pytest.mark.parametrize("cls,y", ESTIMATORS)
def test_the_estimators_threads_round_trip_and_default_to_one(cls, y):
    assert cls().get_params()["threads"] == 1
    est = cls(threads=3)
    assert est.get_params()["threads"] == 3
    assert clone(est).threads == 3
    assert clone(est.set_params(threads=None)).get_params()["threads"] is None
    assert clone(est.set_params(threads=0)).threads == 0


@needs_proc
@pytest.mark.parametrize("cls,y", ESTIMATORS)
def test_the_estimators_fit_on_their_threads_with_the_same_results(cls, y):
    def fitted(**kw):
        return threads_seen(lambda progress: cls(progress=progress, validate=COUNTED,
                                                 **kw).fit(SMALL_X, y[:40]))

    assert fitted() == (0, 0)
    assert fitted(threads=2) == (2, 0)
    one, two = cls().fit(X, y), clone(cls(threads=2)).fit(X, y)
    for attribute in ["coef_", "q2_", "press_", "validation_table_", "validation_rate_"]:
        if hasattr(one, attribute):
            assert_same_bits(getattr(one, attribute), getattr(two, attribute), attribute)
