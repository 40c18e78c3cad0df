#!/usr/bin/env bash
# The main job: installs what is missing, builds the release configuration and
# runs `sarstat describe` and `sarstat pca` on the demo data set (1017 ChEMBL
# compounds with RDKit descriptors, tools/demo-data/README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh tools
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
sarstat=build/release/tools/sarstat
demo=tools/demo-data/chembl_demo.csv

echo "\$ sarstat describe $demo"
"$sarstat" describe "$demo"
echo
echo "\$ sarstat pca $demo --exclude pAct"
"$sarstat" pca "$demo" --exclude pAct
