"""From SMILES to a validated QSAR model and its plots.

The compounds are a public ChEMBL series (document CHEMBL2321810: aryl
sulfonamides with their pIC50) that Debian's rdkit-data package ships with
RDKit's FreeWilson example; any CSV with a SMILES and an activity column
works too (--csv FILE --smiles COLUMN --activity COLUMN).

    /usr/bin/python3 python/examples/qsar_from_smiles.py --out plots

RDKit computes a dozen whole-molecule descriptors; sarstat then selects a
stepwise regression model validated in 10 groups, fits a PLS model, maps the
descriptors by PCA and separates potent from weak compounds by discriminant
analysis. Each plot is written as a PNG to --out.
"""

import argparse
import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import pandas as pd  # noqa: E402
from rdkit import Chem, RDConfig, RDLogger  # noqa: E402
from rdkit.Chem import Descriptors  # noqa: E402

import sarstat  # noqa: E402

DESCRIPTORS = ["MolLogP", "MolMR", "TPSA", "MolWt", "NumHDonors", "NumHAcceptors",
               "NumRotatableBonds", "FractionCSP3", "NumAromaticRings", "RingCount",
               "LabuteASA", "BertzCT"]


def shipped_series():
    folder = os.path.join(RDConfig.RDContribDir, "FreeWilson", "data")
    smiles = pd.read_csv(os.path.join(folder, "CHEMBL2321810.smi"), sep=" ", header=None,
                         names=["smiles", "id"])
    activity = pd.read_csv(os.path.join(folder, "CHEMBL2321810_act.csv"))
    table = smiles.merge(activity, left_on="id", right_on="Name")
    return table.set_index(table["id"].astype(str))[["smiles", "Act"]].rename(
        columns={"Act": "pIC50"})


def descriptors(smiles):
    """RDKit descriptors of every parsable SMILES (the others are dropped)."""
    RDLogger.DisableLog("rdApp.*")
    rows = {}
    for name, s in smiles.items():
        mol = Chem.MolFromSmiles(s)
        if mol is not None:
            rows[name] = {d: getattr(Descriptors, d)(mol) for d in DESCRIPTORS}
    return pd.DataFrame.from_dict(rows, orient="index")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", default="sarstat-plots", help="folder of the PNG files")
    parser.add_argument("--csv", help="a CSV of compounds instead of the shipped series")
    parser.add_argument("--smiles", default="smiles", help="the SMILES column of --csv")
    parser.add_argument("--activity", default="pIC50", help="the activity column of --csv")
    parser.add_argument("--limit", type=int, help="use a random sample of N compounds")
    parser.add_argument("--no-progress", action="store_true", help="no progress bars")
    args = parser.parse_args()

    if args.csv:
        table = pd.read_csv(args.csv).rename(columns={args.smiles: "smiles",
                                                      args.activity: "pIC50"})
    else:
        table = shipped_series()
    if args.limit and args.limit < len(table):
        table = table.sample(n=args.limit, random_state=0)
    X = descriptors(table["smiles"])
    X = X.loc[:, X.nunique() > 1]  # a descriptor equal for every compound says nothing
    y = table.loc[X.index, "pIC50"]
    print(f"{len(X)} compounds, {X.shape[1]} descriptors\n")
    print(sarstat.describe(X).to_frame()[["mean", "std", "minimum", "maximum"]], "\n")
    os.makedirs(args.out, exist_ok=True)
    progress = not args.no_progress

    def save(ax, name):
        path = os.path.join(args.out, name)
        ax.figure.savefig(path, dpi=100)
        plt.close(ax.figure)
        print(f"  wrote {path}")

    model = sarstat.mlr(X, y, validate="groups:10", progress=progress)
    print(model.summary(), "\n")
    save(model.plot(), "mlr_observed_predicted.png")

    plsr = sarstat.pls(X, y, auto_components=True, validate="groups:10", progress=progress)
    print(plsr.summary(), "\n")
    save(plsr.plot(), "pls_observed_predicted.png")
    save(plsr.plot_components(), "pls_components.png")

    components = sarstat.pca(X)
    print(components.summary(), "\n")
    save(components.biplot(color=y.to_numpy(), color_label="pIC50"), "pca_biplot.png")
    save(components.plot_scree(), "pca_scree.png")

    potency = pd.Series("weak", index=y.index).where(y < 7.0, "potent")
    classes = sarstat.da(X, potency, select="forward", validate="groups:10", progress=progress)
    print(classes.summary(), "\n")
    save(classes.plot_distances("potent", "weak"), "da_distances.png")
    save(classes.plot_table(), "da_classification.png")


if __name__ == "__main__":
    main()
