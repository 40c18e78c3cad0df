#!/usr/bin/python3
"""Reference figures for the tests of the subtractive random generator.

A second, independent implementation of Knuth's subtractive generator in the
ran3 form of Numerical Recipes (MBIG = 10^9, MSEED = 161803398, MZ = 0),
written from its published description. It only prints the figures that
random_test.cpp embeds; nothing is built from it, installed or linked.

Run with Debian's Python 3 and NumPy:  /usr/bin/python3 ran3_figures.py
"""
import numpy as np

MBIG = 1000000000
MSEED = 161803398
FAC = np.float32(1.0e-9)


class Ran3:
    """The generator for a vector of seeds at once (one state per seed)."""

    def __init__(self, seeds):
        seeds = np.asarray(seeds, dtype=np.int64)
        # The starting state |MSEED - |seed|| mod MBIG, as the published C
        # routine forms it; for |seed| <= MSEED it equals the Fortran form
        # MOD(MSEED - |seed|, MBIG). (With the Fortran form, larger seeds give
        # a negative start from which the states grow without bound.)
        mj = np.abs(MSEED - np.abs(seeds)) % MBIG
        ma = np.zeros((56, seeds.size), dtype=np.int64)  # row 0 unused
        ma[55] = mj
        mk = np.ones(seeds.size, dtype=np.int64)
        for i in range(1, 55):
            ii = (21 * i) % 55
            ma[ii] = mk
            mk = mj - mk
            mk = np.where(mk < 0, mk + MBIG, mk)
            mj = ma[ii].copy()
        for _ in range(4):
            for i in range(1, 56):
                ma[i] = ma[i] - ma[1 + (i + 30) % 55]
                ma[i] = np.where(ma[i] < 0, ma[i] + MBIG, ma[i])
        self.ma = ma
        self.inext = 0
        self.inextp = 31
        self.extreme = int(np.max(np.abs(ma)))

    def next_state(self):
        self.inext = 1 if self.inext == 55 else self.inext + 1
        self.inextp = 1 if self.inextp == 55 else self.inextp + 1
        mj = self.ma[self.inext] - self.ma[self.inextp]
        mj = np.where(mj < 0, mj + MBIG, mj)
        self.ma[self.inext] = mj
        self.extreme = max(self.extreme, int(np.max(np.abs(mj))))
        return mj

    def next(self):
        # Single-precision product of the single-precision state and 1e-9.
        return (self.next_state().astype(np.float32) * FAC).astype(np.float32)


def f32(v):
    return "%.9gf" % float(v)


def sequence(seed, count):
    g = Ran3([seed])
    return [g.next()[0] for _ in range(count)]


def random_training_draws(gen, n, include, need):
    """Sample numbers (1-based) a random training draw takes, in order."""
    flag = [1] * (n + 1)
    taken = []
    while len(taken) < need:
        u = gen.next()[0]
        j = int(np.float32(u) * np.float32(n))  # truncation toward zero
        if j >= n:  # a draw of exactly 1.0 names no sample: draw again
            continue
        if flag[j + 1] != 0 and include[j + 1] != 0:
            flag[j + 1] = 0
            taken.append(j + 1)
    return taken


def main():
    print("seed 0, first 10:", ", ".join(f32(v) for v in sequence(0, 10)))
    print("seed -1, first 10:", ", ".join(f32(v) for v in sequence(-1, 10)))
    print("seed 5, first 2:", ", ".join(f32(v) for v in sequence(5, 2)))
    s0 = sequence(0, 100000)
    print("seed 0, value 1000:", f32(s0[999]), " value 100000:", f32(s0[99999]))

    # Random training draws from a fresh seed-0 generator: n = 10, two cycles
    # of 8 samples each, every sample eligible.
    g = Ran3([0])
    print("training draws, n=10, cycle 1:", random_training_draws(g, 10, [1] * 11, 8))
    print("training draws, n=10, cycle 2:", random_training_draws(g, 10, [1] * 11, 8))

    # Seeds beyond MSEED in magnitude: first values, and the largest state
    # over 20000 draws (it must stay below MBIG).
    for seed in (-2147483648, -999999999, -161803399):
        g = Ran3([seed])
        first = [g.next()[0] for _ in range(3)]
        for _ in range(20000):
            g.next_state()
        print("seed %d: first 3: %s; largest |state| %d"
              % (seed, ", ".join(f32(v) for v in first), g.extreme))

    # A negative seed whose sequence soon reaches a state that rounds to 1.0.
    seeds = -np.arange(1, 200001, dtype=np.int64)
    g = Ran3(seeds)
    for step in range(1, 3001):
        hits = np.nonzero(g.next() == np.float32(1.0))[0]
        if hits.size:
            seed = int(seeds[hits[0]])
            print("seed %d reaches 1.0 at draw %d" % (seed, step))
            h = Ran3([seed])
            before = [h.next()[0] for _ in range(step)]
            print("  its draws %d..%d:" % (step - 2, step), ", ".join(f32(v) for v in before[-3:]))
            # The random training draw whose first draw is that 1.0: n = 10,
            # 8 samples to take, samples 3 and 7 not eligible.
            h = Ran3([seed])
            for _ in range(step - 1):
                h.next()
            include = [1] * 11
            include[3] = include[7] = 0
            print("  training draws from there, n=10, need 8 of 8 eligible:",
                  random_training_draws(h, 10, include, 8))
            break


if __name__ == "__main__":
    main()
