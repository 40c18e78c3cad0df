#!/usr/bin/python3
"""Builds the demo descriptor table chembl_demo.csv from the ChEMBL activity set
that Debian's rdkit-data package ships among RDKit's contributed examples.

Run with Debian's own Python 3 (python3-rdkit and rdkit-data installed):

    /usr/bin/python3 tools/demo-data/make_demo.py [output.csv]

The output is deterministic: the same packages give the same file byte for byte.
Compounds keep the order of the SMILES file; descriptors are rounded to fixed
decimals so that the text does not depend on floating-point printing.
"""

import csv
import io
import os
import sys

from rdkit import Chem, RDLogger
from rdkit.Chem import Crippen, Descriptors, Lipinski, rdMolDescriptors

DATA_DIR = "/usr/share/RDKit/Contrib/FreeWilson/data"
SMILES_FILE = os.path.join(DATA_DIR, "CHEMBL2321810.smi")
ACTIVITY_FILE = os.path.join(DATA_DIR, "CHEMBL2321810_act.csv")

# (column name, function, decimals); integers are written with 0 decimals.
DESCRIPTORS = [
    ("MolWt", Descriptors.MolWt, 3),
    ("LogP", Crippen.MolLogP, 4),
    ("MolMR", Crippen.MolMR, 4),
    ("TPSA", rdMolDescriptors.CalcTPSA, 2),
    ("HBD", Lipinski.NumHDonors, 0),
    ("HBA", Lipinski.NumHAcceptors, 0),
    ("RotBonds", Lipinski.NumRotatableBonds, 0),
    ("Rings", rdMolDescriptors.CalcNumRings, 0),
    ("AromRings", rdMolDescriptors.CalcNumAromaticRings, 0),
    ("HeavyAtoms", Lipinski.HeavyAtomCount, 0),
    ("Heteroatoms", rdMolDescriptors.CalcNumHeteroatoms, 0),
    ("FracSP3", rdMolDescriptors.CalcFractionCSP3, 4),
]


# Potency bands of the activity, the demo's classes: below 6, from 6 to below
# 7, and 7 or more (about a third of the compounds each), judged on the
# activity as written, with two decimals.
BANDS = [(6.0, "low"), (7.0, "medium")]
TOP_BAND = "high"


def potency_band(written):
    value = float(written)
    for limit, name in BANDS:
        if value < limit:
            return name
    return TOP_BAND


def read_activities(path):
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    if rows[0] != ["Name", "Act"]:
        sys.exit(f"{path}: unexpected header {rows[0]}")
    return {name: value for name, value in rows[1:]}


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "chembl_demo.csv")
    RDLogger.DisableLog("rdApp.*")
    activities = read_activities(ACTIVITY_FILE)

    buffer = io.StringIO()
    writer = csv.writer(buffer, lineterminator="\n")
    writer.writerow(["compound", "pAct", "potency"] + [name for name, _, _ in DESCRIPTORS])
    with open(SMILES_FILE, encoding="utf-8") as f:
        for line_no, line in enumerate(f, start=1):
            smiles, name = line.split()
            mol = Chem.MolFromSmiles(smiles)
            if mol is None:
                sys.exit(f"{SMILES_FILE}:{line_no}: RDKit cannot parse {smiles}")
            act = f"{float(activities[name]):.2f}"
            row = [name, act, potency_band(act)]
            for _, function, decimals in DESCRIPTORS:
                row.append(f"{function(mol):.{decimals}f}")
            writer.writerow(row)

    with open(out_path, "w", encoding="utf-8", newline="") as f:
        f.write(buffer.getvalue())


if __name__ == "__main__":
    main()
