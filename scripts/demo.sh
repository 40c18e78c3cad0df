#!/usr/bin/env bash
# The main job: installs what is missing, builds the release configuration and
# runs `sarstat describe`, `sarstat pca`, `sarstat mlr` (a validated model of
# pAct), `sarstat da` and `sarstat pls` on the demo data set (1017 ChEMBL
# compounds with RDKit descriptors and potency bands,
# tools/demo-data/README.md). The build shows its progress one line per step;
# its whole output is kept in build/release-build.log and shown when it fails.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== Checking the Debian packages (scripts/install-deps.sh tools)"
scripts/install-deps.sh tools

log=build/release-build.log
mkdir -p build
: >"$log"
fail() {
  echo "sarstat demo: $1 failed; the last lines of $log:" >&2
  tail -n 40 "$log" >&2
  exit 1
}

echo "== Configuring the release build (cmake --preset release)"
cmake --preset release >>"$log" 2>&1 || fail "configuring"

# "[ 42%] Building CXX object src/CMakeFiles/x.dir/engine/pca/pcanal.cpp.o"
# becomes "  [ 42%] compiling engine/pca/pcanal.cpp"; links are shown as they are.
echo "== Building (cmake --build --preset release; about a minute the first time)"
cmake --build --preset release 2>&1 | tee -a "$log" | awk '
  match($0, /^\[ *[0-9]+%\] /) {
    step = substr($0, 1, RLENGTH); rest = substr($0, RLENGTH + 1)
    if (rest ~ /^Building/) {
      file = $NF; sub(/\.o$/, "", file); sub(/^.*\.dir\//, "", file)
      rest = "compiling " file
    }
    print "  " step rest; fflush()
  }' || fail "the build"

sarstat=build/release/tools/sarstat
demo=tools/demo-data/chembl_demo.csv

echo
echo "\$ sarstat describe $demo --response pAct --classes potency"
"$sarstat" describe "$demo" --response pAct --classes potency
echo
echo "\$ sarstat pca $demo --response pAct --classes potency"
"$sarstat" pca "$demo" --response pAct --classes potency
echo
echo "\$ sarstat da $demo --response pAct --classes potency --select forward"
"$sarstat" da "$demo" --response pAct --classes potency --select forward
echo
echo "\$ sarstat mlr $demo --response pAct --exclude potency"
"$sarstat" mlr "$demo" --response pAct --exclude potency
echo
echo "\$ sarstat pls $demo --response pAct --classes potency --auto-components"
"$sarstat" pls "$demo" --response pAct --classes potency --auto-components
echo
echo "The program is $sarstat; to run it as plain 'sarstat', see \"Put sarstat on"
echo "your PATH\" in README.md (for example: cmake --install build/release --prefix ~/.local)."
