"""Progress, cancel and threads: every validation cycle is reported, a stop
(a callback's False, an exception, Ctrl-C) ends the engine within one cycle
as KeyboardInterrupt or the exception, and engine calls from several
threads are serialised without holding the GIL."""

import signal
import threading
import time

import numpy as np
import pytest

import sarstat

rng = np.random.default_rng(11)
X = rng.normal(size=(40, 6)) * [1.0, 0.5, 2.0, 0.1, 3.0, 1.3]
Y = X @ [0.4, -1.0, 0.3, 2.0, 0.0, 0.1] + rng.normal(scale=0.3, size=40)
CLASSES = np.where(Y > np.median(Y), "active", "inactive")

RUNS = {
    "mlr": lambda progress: sarstat.mlr(X, Y, progress=progress),
    "pls": lambda progress: sarstat.pls(X, Y, progress=progress),
    "da": lambda progress: sarstat.da(X, CLASSES, progress=progress),
}

# A longer run for the interruptions: about 1 ms per cycle, 600 cycles.
LONG_X = rng.normal(size=(600, 30))
LONG_CLASSES = (LONG_X[:, :3].sum(axis=1) > 0).astype(int)


def long_run(progress=False, threads=None):
    return sarstat.da(LONG_X, LONG_CLASSES, select="forward", progress=progress, threads=threads)


@pytest.mark.parametrize("engine", list(RUNS))
def test_every_cycle_is_reported(engine):
    calls = []
    RUNS[engine](lambda step, count: calls.append((step, count)))
    assert calls == [(s, 40) for s in range(1, 41)]


@pytest.mark.parametrize("engine", list(RUNS))
def test_a_callback_stops_the_run(engine):
    calls = []

    def stop_at_3(step, count):
        calls.append(step)
        return step < 3

    with pytest.raises(KeyboardInterrupt, match="stopped during the validation"):
        RUNS[engine](stop_at_3)
    assert calls == [1, 2, 3]
    RUNS[engine](False)  # the lock was given back


def test_an_exception_in_the_callback_passes_through():
    calls = []

    def fail_at_2(step, count):
        calls.append(step)
        if step == 2:
            raise ZeroDivisionError("from the callback")

    with pytest.raises(ZeroDivisionError, match="from the callback"):
        sarstat.mlr(X, Y, progress=fail_at_2)
    assert calls == [1, 2]
    with pytest.raises(TypeError):
        sarstat.mlr(X, Y, progress=lambda step: None)  # wrong signature


def interrupt_main_after(seconds):
    main = threading.main_thread().ident
    timer = threading.Timer(seconds, signal.pthread_kill, (main, signal.SIGINT))
    timer.start()
    return timer


def test_ctrl_c_stops_an_engine_running_without_a_callback():
    start = time.perf_counter()
    long_run()
    full = time.perf_counter() - start
    timer = interrupt_main_after(full / 5)
    start = time.perf_counter()
    with pytest.raises(KeyboardInterrupt):
        long_run()
    stopped = time.perf_counter() - start
    timer.join()
    assert stopped < full / 2, (stopped, full)


@pytest.mark.parametrize("threads", [1, 4])
def test_ctrl_c_stops_within_one_cycle(threads):
    steps, sent = [], []

    def record(step, count):
        steps.append(step)
        if step == 50:
            sent.append(len(steps))
            threading.Thread(target=signal.pthread_kill,
                             args=(threading.main_thread().ident, signal.SIGINT)).start()
            time.sleep(0.05)  # the signal arrives while this cycle is reported

    with pytest.raises(KeyboardInterrupt):
        long_run(record, threads)
    assert len(steps) - sent[0] <= 1


def test_the_progress_bar(capsys):
    sarstat.mlr(X, Y, progress=True)
    err = capsys.readouterr().err
    assert "mlr: validation" in err and "cycle" in err
    sarstat.mlr(X, Y, progress=False)
    assert capsys.readouterr().err == ""


def test_other_threads_run_while_an_engine_runs():
    # One engine thread: on every core, the busy thread below would compete
    # with the engine's own workers for the cores, which is not what is
    # measured here.
    start = time.perf_counter()
    long_run(threads=1)
    alone = time.perf_counter() - start
    took = []

    def work():
        start = time.perf_counter()
        long_run(threads=1)
        took.append(time.perf_counter() - start)

    worker = threading.Thread(target=work)
    count = 0
    worker.start()
    while worker.is_alive():
        count += 1
    worker.join()
    # Holding the GIL for the run would leave this thread a few switches;
    # taking it at every cycle would make the busy thread delay each cycle
    # by the switch interval (5 ms, several times the cycle).
    assert count > 10000
    assert took[0] < 3 * alone, (took, alone)


def test_concurrent_calls_give_the_serial_results():
    def run(seed):
        return sarstat.mlr(X, Y, validate="random:5,4", seed=seed, progress=False).press

    serial = [run(seed) for seed in range(1, 9)]
    results = [None] * 8
    threads = [threading.Thread(target=lambda i=i: results.__setitem__(i, run(i + 1)))
               for i in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == serial
    assert len(set(serial)) > 1  # the seeds matter


def test_an_analysis_started_from_a_callback_is_refused():
    # It would wait for the engine lock that its own thread holds.
    def nested(step, count):
        sarstat.pca(X)

    with pytest.raises(RuntimeError, match="cannot be started from a progress callback"):
        sarstat.mlr(X, Y, progress=nested)
    sarstat.mlr(X, Y, progress=False)  # and the lock was given back
