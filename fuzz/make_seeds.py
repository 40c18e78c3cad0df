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

# ---- mulreg_fuzzer, plsanl_fuzzer, disanl_fuzzer: the engines' fixtures ------
# Settings are encoded as the harnesses read them (ByteReader.Int(lo, hi) with
# a span of at most 256 takes one byte b as lo + b % span; ReadSetting takes
# [4, index into the harness's list]; AnyInt32 takes [4, value % 16]).
ONE_FLAG = bytes([3])  # ReadFlag: 1
SMALL_INT = bytes([4, 0])  # AnyInt32: 0


def table_bytes(columns, shape=0):
    out = bytes([shape])
    for column in columns:
        for v in column:
            out += special(v) if isinstance(v, str) else raw(v)
    return out


def validation(n, kind, groups, factor_index):
    """ReadValidation: kind 1 systematic or 2 random; groups in -2..n+2;
    factor as an index into its list (0, .5, 1, 1, 1.5, 2, 3), from 2 on."""
    kind_byte = {1: 2, 2: 1}[kind]
    factor_byte = next(b for b in range(2, 256) if b % 7 == factor_index and b % 8 >= 2)
    return bytes([kind_byte, 1, (groups + 2) % (n + 5), factor_byte])


def mulreg(name, columns, include=None, f_in=7, f_out=6, max_steps=10, max_corr=2,
           kind=1, groups=0, factor=2, start=None):
    """columns: descriptors then y. f_in/f_out index (0, 1e-11, 1e-10, .5, 1, 2,
    3.9, 4, 10, 1e6); max_corr index (0, .3, .9, .99, .99999, 1, 2)."""
    n, p = len(columns[0]), len(columns)
    out = bytes([n, p]) + table_bytes(columns) + SMALL_INT * (2 * n) + bytes([0])
    out += b"".join(ONE_FLAG if include is None or include[i] else bytes([0]) for i in range(n))
    out += (raw(1.0) + raw(0.0)) * (p - 1)
    out += b"".join(ONE_FLAG if start and start[j] else bytes([0]) for j in range(p))
    out += bytes([4, f_in, 4, f_out, max_steps + 2, 4, max_corr])
    out += validation(n, kind, groups, factor) + bytes([1, n])
    write("mulreg_fuzzer", name, out)


x1 = [0.3, 1.7, 2.2, 0.9, 1.1, 2.8, 0.4, 1.6]
x2 = [1.0 / 3, 0.52, 0.1, 0.91, 2.0 / 3, 0.25, 0.7, 0.13]
x3 = [0.11, 0.95, 0.42, 0.38, 0.77, 0.2, 0.64, 0.58]
y8 = [1.21, 2.93, 3.07, 2.38, 2.61, 3.87, 1.52, 2.66]
# tests/engine/mlr/mulreg_test.cpp: the stepwise fixture, leave-one-out and
# random subsets; a start from every descriptor; a sample not included.
mulreg("stepwise_loo", [x1, x2, x3, y8], f_in=4, f_out=3)
mulreg("stepwise_random", [x1, x2, x3, y8], f_in=4, f_out=3, kind=2, groups=3, factor=6)
mulreg("backward_from_all", [x1, x2, x3, y8], f_in=1, start=[1, 1, 1, 0], max_corr=2)
mulreg("excluded_sample", [x1, y8], include=[1, 1, 0, 1, 1, 1, 1, 1], max_steps=-2)
# Two descriptors equal but at sample 8: the cycle that leaves it out is
# singular and the validation is abandoned.
mulreg("abandoned_validation", [x1, x1[:7] + [x1[7] + 0.37], x3, y8], max_steps=-2, max_corr=5)
# One sample included: the cycle that leaves it out has nothing to train on.
mulreg("one_sample_included", [x1, y8], include=[0, 0, 1, 0, 0, 0, 0, 0], max_steps=-2)
# Four descriptors on two samples: negative degrees of freedom.
mulreg("negative_dof", [[1.22, 4.9406564584124654e-324], [-210.08333333333334, 0.0], [0.0, 0.0],
                        [0.0, 0.0], [-209.41666666666666, 0.0]], max_steps=-2, max_corr=6)
# The Linnerud exercises: jumps on chins and situps (first 20 rows).
mulreg("linnerud_jumps", [linnerud[0], linnerud[1], linnerud[2]], kind=1, groups=4)


def plsanl(name, predictors, responses, include=None, scaled=True, k=3, keep_all=False,
           limit=3, kind=1, groups=0, factor=2):
    """limit: index into (0, .5, .9, .95, 1, 2)."""
    columns = predictors + responses
    n, P, M = len(columns[0]), len(predictors), len(responses)
    out = bytes([n, P, M, 0]) + table_bytes(columns) + SMALL_INT * (2 * n) + bytes([0, 1])
    out += b"".join(ONE_FLAG if include is None or include[i] else bytes([0]) for i in range(n))
    out += bytes([1 if scaled else 0])
    out += (raw(0.7) + raw(0.25)) * len(columns)
    out += bytes([1, k - 1, 0 if keep_all else 1, 4, limit]) + validation(n, kind, groups, factor)
    write("plsanl_fuzzer", name, out)


# tests/engine/pls/plsanl_test.cpp's shapes on the regression fixture and the
# Linnerud exercises (16 rows): one response, three responses, a row not
# included, random subsets, every component kept.
plsanl("one_response_loo", [x1, x2, x3], [y8])
plsanl("one_response_random", [x1, x2, x3], [y8], kind=2, groups=3, factor=6, keep_all=True)
plsanl("row_not_included", [x1, x2, x3], [y8], include=[1, 1, 1, 0, 1, 1, 1, 1], scaled=False)
plsanl("linnerud_three_responses", [x1 + x1, x2 + x3], [[c / 10.0 for c in col[:16]] for col in linnerud],
       k=2, groups=4)


def read_array(path, name):
    text = open(os.path.join(HERE, "..", path)).read()
    body = text[text.index(name + "[] = {") + len(name) + 6:]
    body = body[:body.index("};")]
    return [float(v) for v in body.replace("\n", " ").split(",") if v.strip()]


def disanl(name, columns, classes, g, include=None, mode=2, steps=0, kind=1, groups=0, factor=2):
    n, p = len(columns[0]), len(columns)
    out = bytes([n, p, g]) + table_bytes(columns) + bytes([0, 1])
    for i in range(n):
        out += ONE_FLAG if include is None or include[i] else bytes([0])
        # A class c of 1..g: a byte b with b % 16 >= 2 and b % g == c - 1.
        out += bytes([next(b for b in range(2, 256) if b % 16 >= 2 and b % max(g, 1) == classes[i] - 1)])
        out += SMALL_INT
    out += bytes([next(b for b in range(1, 256) if b % 16 != 0 and b % 3 == mode), steps + 1])
    out += validation(n, kind, groups, factor)
    write("disanl_fuzzer", name, out)


# Eight samples of each iris species (tests/engine/da/da_reference.inc).
iris = read_array("tests/engine/da/da_reference.inc", "irisData")
rows = [r for c in range(3) for r in range(50 * c, 50 * c + 8)]
iris_columns = [[iris[j * 150 + r] for r in rows] for j in range(4)]
iris_classes = [1 + r // 50 for r in rows]
disanl("iris_all_at_once_loo", iris_columns, iris_classes, 3)
disanl("iris_forward_groups", iris_columns, iris_classes, 3, mode=0, groups=4)
disanl("iris_two_steps_random", iris_columns, iris_classes, 3, mode=1, steps=2, kind=2, groups=3, factor=4)
disanl("iris_partial_training", iris_columns, iris_classes, 3,
       include=[i % 5 != 0 for i in range(24)])
# Two classes far apart, every assignment correct: the validation rate is 1.
x22 = [(0.1 if i < 11 else 10.3) + 0.37 * (i % 11) / 3.0 for i in range(22)]
disanl("rate_of_one_random", [x22], [1 if i < 11 else 2 for i in range(22)], 2, kind=2, groups=7,
       factor=6)

# ---- cli_fuzzer, the model commands: 0x10 mlr, 0x20 pls, 0x30 da, then the
# response or classes column, three option bytes, which values are strings,
# and the file ---------------------------------------------------------------
regression = b"id,logP,TPSA,MolWt,pIC50\n" + b"".join(
    f"c{i},{x1[i]},{x2[i]:.4f},{x3[i] * 300:.1f},{y8[i]}\n".encode() for i in range(8))
classes = b"id,a,b,label\n" + b"".join(
    f"s{i},{iris_columns[0][i]},{iris_columns[1][i]},{'ABC'[iris_classes[i] - 1]}\n".encode()
    for i in range(24))
model_seeds = {
    # command, settings, counts, selection, column, a, b, c (c: --validate)
    "mlr_loo_predictions": (0x10 | 8, 0, 0, 0, 4, 0, 0, 0),
    "mlr_json_groups_all": (0x10 | 4, 4, 0, 0, 4, 0x12, 0x03, 1),
    "mlr_random_seed": (0x10, 1, 0, 0, 4, 0, 0, 0x80 | 3),
    "pls_two_responses": (0x20 | 8, 0, 0, 0, 0x80 | 3 | (4 << 3), 2, 0, 0),
    "pls_auto_json": (0x20 | 4, 4, 0, 0, 4, 3, 1, 2),
    "da_all_distances": (0x30 | 8, 0, 0, 0, 3, 0, 0, 0),
    "da_forward_json_random": (0x30 | 4, 0, 0, 0, 3, 1, 0, 4),
    "da_bad_selection": (0x30, 0, 0, 0, 3, 5, 0, 0),
}
for name, (command, settings, k, selection, column, a, b, c) in model_seeds.items():
    text = classes if command & 0x30 == 0x30 else regression
    write("cli_fuzzer", name, bytes([command, settings, k, selection, column, a, b, c, 0]) + text)
# Option values as strings: --validate "groups:" and --f-in "1e999".
write("cli_fuzzer", "mlr_option_strings",
      bytes([0x10, 0, 0, 0, 4, 0, 0, 0, 3, 7]) + b"groups:" + bytes([5]) + b"1e999" + regression)
