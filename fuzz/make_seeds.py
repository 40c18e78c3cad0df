#!/usr/bin/python3
"""Writes the seed corpora of the harnesses into fuzz/corpus/<harness>/.

Each seed is encoded the way the harness decodes its bytes (fuzz_support.hpp's
ByteReader and the harness's own reading order), from the tests' fixtures and
the cases of the faults the harnesses are meant to keep found. Run it again
after changing a harness's decoding:  /usr/bin/python3 fuzz/make_seeds.py
"""
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def raw(v):
    """Double() kind 14: the value's 64 bits, high word first."""
    return bytes([14]) + struct.pack(">d", v)


def special(name):
    return bytes([{"nan": 8, "inf": 9, "-inf": 10, "max": 11 | 16, "1e-310": 12, "0": 13}[name]])


def write(harness, name, data):
    folder = os.path.join(HERE, "corpus", harness)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def pcanal(name, columns, exponent=None):
    """A table for pcanal_fuzzer: n, p, shape, [exponent], then the values
    column after column (a value is a float, or a name of special())."""
    n, p = len(columns[0]) if columns else 0, len(columns)
    shape = 1 if exponent is not None else 0
    out = bytes([n, p, shape])
    if exponent is not None:
        out += struct.pack("b", exponent)
    for column in columns:
        for v in column:
            out += special(v) if isinstance(v, str) else raw(v)
    write("pcanal_fuzzer", name, out)


# The Linnerud exercise data (tests/support/linnerud.hpp).
chins = [5, 2, 12, 12, 13, 4, 8, 6, 15, 17, 17, 13, 14, 1, 6, 12, 4, 11, 15, 2]
situps = [162, 110, 101, 105, 155, 101, 101, 125, 200, 251, 120, 210, 215, 50, 70, 210, 60, 230, 225, 110]
jumps = [60, 60, 101, 37, 58, 42, 38, 40, 40, 250, 38, 115, 105, 50, 31, 120, 25, 80, 73, 43]
linnerud = [[float(v) for v in c] for c in (chins, situps, jumps)]
pcanal("linnerud", linnerud)
# A 6 x 4 table far from unit scale: about 1e78 (2^261) and 1e-100 (2^-333).
six = [[0.1 * (i + 1) + (j + 1) / 3.0 + ((i * 7 + j * 3) % 5) / 7.0 for i in range(6)] for j in range(4)]
pcanal("six_by_four_1e78", six, exponent=29)
pcanal("six_by_four_1e-100", six, exponent=-37)
# A covariance with subnormal entries: data (0, 0 | 0, 1e-310 | 0, 1).
pcanal("subnormal_covariance", [[0.0, 0.0], [0.0, "1e-310"], [0.0, 1.0]])
# One sample holding NaN and infinity; no sample; more variables than samples.
pcanal("one_sample_nan", [[1.5], ["nan"], ["inf"]])
pcanal("no_sample", [[], []])
pcanal("wide", [[0.3 * i + j / 7.0 for i in range(3)] for j in range(6)])
pcanal("huge", [["max", 1.0, -2.5], [0.5, "max", 3.25]])
# Finite data whose covariance overflows: (x - mean)^2 is above the largest double.
pcanal("covariance_overflow", [[-1e160, 1e160], [0.1, 0.3]])

# ---- cluster_fuzzer: a family byte (even: merge sequence, odd: data) ------
rng = random.Random(20261218)
for k in range(4):
    n = [5, 12, 24, 2][k]
    write("cluster_fuzzer", f"merge_sequence_{n}", bytes([0, n]) + bytes(rng.randrange(256) for _ in range(160)))

# Two samples joined at step 0, cut above every height, with the step's merge
# centre damaged to INT32_MIN and both samples given one label: the centre of
# that cluster must be refused, not computed as INT32_MIN - 1.
write("cluster_fuzzer", "merge_centre_int32_min",
      bytes([0, 2, 0, 0, 0, 0, 1, 5, 0, 9, 0, 8, 0, 0, 0, 0, 1, 1, 0]))


def table(name, samples, metric, ops):
    """A data matrix for cluster_fuzzer, samples given row by row; shape 0, so
    after the first sample each one starts with an unused 'from' byte."""
    n, p = len(samples), len(samples[0])
    out = bytes([1, p, n, 0])
    for i, sample in enumerate(samples):
        if i > 0:
            out += bytes([0])
        for v in sample:
            out += raw(v)
    out += bytes([metric]) + ops
    write("cluster_fuzzer", name, out)


# Neighbours: op 3, samples = n (odd byte), k (Int(0, 6)) after a byte not
# divisible by 8, exact flag, list count. Then the other operations once each.
others = bytes([0, 0, 1]) + bytes([1, 1, 2, 0]) + bytes([2, 1, 1, 0]) + bytes([4, 3, 2, 2, 0, 1, 0, 1, 0])
# Three samples on one axis (the neighbour-list tests), Euclidean, k = 1.
table("three_on_an_axis", [[0.0], [1.0], [2.0]], 0, bytes([3, 1, 1, 1, 0, 0]) + others)
# Near-identical vectors whose Tanimoto distances round below zero.
m0 = [4.7500000000000266, -8, -8, -8, -8]
m1 = [4.7500000000000053, -8, -8, -8, -8]
table("tanimoto_near_identical", [m0, m1, m1, [1, 1, 1, 1, 1]], 1, bytes([3, 1, 1, 1, 0, 0]) + others)
table("linnerud_exercises", [list(r) for r in zip(*linnerud)][:12], 0, bytes([3, 1, 1, 3, 1, 0]) + others)

# ---- tables_fuzzer: a family byte, then operations ------------------------
for family, name in enumerate(["dense", "incomplete", "strings", "input", "results"]):
    for k in range(2):
        write("tables_fuzzer", f"{name}_{k}", bytes([family]) + bytes(rng.randrange(256) for _ in range(200)))

# ---- cli_fuzzer: command, settings, counts, selection, then the file ------
small = b"id,a,b\nr1,1,2\nr2,2,3\nr3,3,5\nr4,4,11\n"
with open(os.path.join(HERE, "..", "tools", "demo-data", "chembl_demo.csv"), "rb") as f:
    demo = b"".join(f.readlines()[:16])
latin = b"id,pK\xe9,logP\ncaf\xe9,1.5,0.25\nth\xe9,2.5,0.75\nsucre,3.25,0.5\n"
utf16 = b"\xff\xfe" + "id,x,y\np0,0,2\np1,1,6\np2,2,4\n".encode("utf-16-le")
missing = b"id,a,b\nr1,1,2\nr2,NA,3\nr3,3,\nr5,4,3\nr6,0.5,7\n"
counts = b"id,u,v\np0,1,0\np1,1,1\np2,0,3\n"
quoted = b'"id","a, b";"c"\r\n"x ""1""",0.1;2\r\n"y",0.2;3\r\n"z",0.4;1\r\n'
seeds = {
    "describe_text": (0, 0, 0, 0, small),
    "describe_json_latin1": (4, 0, 0, 0, latin),
    "pca_json_scores_demo": (1 | 4 | 8, 0, 2, 0, demo),
    "pca_text_range_missing": (1, 1, 1, 1, missing),
    "neighbors_tanimoto_csv": (2 | 8, 3 | 4, 0, 0, counts),
    "neighbors_json_exact_utf16": (2 | 4, 8, 1, 2, utf16),
    "neighbors_semicolons": (2, 0, 2, 0, quoted),
    # An error message quoting a cell that holds a line break.
    "describe_line_break_in_message": (0, 0, 0, 0, b'id,a\nr1,"1\n2"\nr2,3\n'),
}
for name, (command, settings, k, selection, text) in seeds.items():
    write("cli_fuzzer", name, bytes([command, settings, k, selection]) + text)
