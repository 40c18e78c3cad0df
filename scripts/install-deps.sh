#!/usr/bin/env bash
# Installs the Debian packages the project needs that are not yet present.
# Usage: scripts/install-deps.sh [test|fuzz|bench|tools|reference|python|all]   (default: test)
# `reference` installs what the scripts that computed the tests' reference
# figures need (R, NumPy, SciPy, scikit-learn); the tests themselves never
# run them.
set -euo pipefail

want=${1:-test}
packages=(cmake g++ make pkg-config googletest libgtest-dev libgmock-dev)
# The fuzz preset: clang-14, and the runtimes of libFuzzer and the sanitizers
# for it (libclang-rt-14-dev, which clang-14 only recommends), and
# llvm-symbolizer (llvm-14) for readable stack traces.
fuzz=(clang-14 libclang-rt-14-dev llvm-14)
# The Python package (python/): its build (pybind11, the Python headers,
# setuptools, pip and venv), its dependencies and what its tests and example
# use (RDKit with its data files).
python=(pybind11-dev python3-pybind11 python3-dev python3-numpy python3-pandas python3-sklearn
        python3-scipy python3-matplotlib python3-tqdm python3-pytest python3-hypothesis
        python3-rdkit rdkit-data python3-setuptools python3-pip python3-venv pkg-config)
case "$want" in
  test) packages+=(nlohmann-json3-dev libcli11-dev libfmt-dev "${fuzz[@]}" "${python[@]}") ;;
  fuzz) packages+=(nlohmann-json3-dev libcli11-dev libfmt-dev "${fuzz[@]}") ;;
  bench) packages+=(libbenchmark-dev libopenblas-dev liblapack-dev python3-sklearn) ;;
  tools) packages+=(nlohmann-json3-dev libcli11-dev libfmt-dev) ;;
  reference) packages+=(r-base-core r-cran-pls r-cran-mass python3-numpy python3-scipy
                        python3-sklearn) ;;
  python) packages+=("${python[@]}") ;;
  all) packages+=(nlohmann-json3-dev libcli11-dev libfmt-dev libbenchmark-dev libopenblas-dev
                  liblapack-dev clang-format "${fuzz[@]}" "${python[@]}") ;;
  *) echo "usage: $0 [test|fuzz|bench|tools|reference|python|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
