#!/usr/bin/env bash
# Installs the Debian packages the project needs that are not yet present.
# Usage: scripts/install-deps.sh [test|fuzz|bench|tools|report|reference|all]   (default: test)
# `reference` installs what the scripts that computed the tests' reference
# figures need (R, NumPy, SciPy, scikit-learn); the tests themselves never
# run them. `report` installs npm and, through it, the pinned plotting scripts
# that the program embeds in its HTML reports (tools/sarstat/report/js), and
# Chromium, in which the tests open those reports; `test` and `all` include it,
# `tools` includes the scripts without Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."

want=${1:-test}
packages=(cmake g++ make pkg-config googletest libgtest-dev libgmock-dev)
# The fuzz preset: clang-14, and the runtimes of libFuzzer and the sanitizers
# for it (libclang-rt-14-dev, which clang-14 only recommends), and
# llvm-symbolizer (llvm-14) for readable stack traces.
fuzz=(clang-14 libclang-rt-14-dev llvm-14)
report=(npm chromium)
scripts=false  # the report's plotting scripts, from the npm registry
case "$want" in
  test) packages+=(nlohmann-json3-dev libcli11-dev libfmt-dev "${fuzz[@]}" "${report[@]}")
        scripts=true ;;
  fuzz) packages+=(nlohmann-json3-dev libcli11-dev libfmt-dev "${fuzz[@]}") ;;
  bench) packages+=(libbenchmark-dev libopenblas-dev liblapack-dev python3-sklearn) ;;
  tools) packages+=(nlohmann-json3-dev libcli11-dev libfmt-dev npm); scripts=true ;;
  report) packages+=("${report[@]}"); scripts=true ;;
  reference) packages+=(r-base-core r-cran-pls r-cran-mass python3-numpy python3-scipy
                        python3-sklearn) ;;
  all) packages+=(nlohmann-json3-dev libcli11-dev libfmt-dev libbenchmark-dev libopenblas-dev
                  liblapack-dev clang-format "${fuzz[@]}" "${report[@]}")
       scripts=true ;;
  *) echo "usage: $0 [test|fuzz|bench|tools|report|reference|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  # An npm from elsewhere (Node.js's own packages) serves as well as Debian's,
  # which could not be installed beside it.
  if [ "$p" = npm ] && command -v npm >/dev/null 2>&1; then continue; fi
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

# The exact versions of package-lock.json, installed again only when the lock
# file is newer than the installation (or the scripts are missing), so that an
# unchanged installation does not make the build embed them again.
if $scripts; then
  js=tools/sarstat/report/js
  installed=$js/node_modules/.package-lock.json
  if [ ! -f "$installed" ] || [ "$js/package-lock.json" -nt "$installed" ] ||
     [ ! -f "$js/node_modules/vega-embed/build/vega-embed.min.js" ]; then
    echo "Installing the report's plotting scripts (npm ci in $js)"
    npm ci --prefix "$js" --no-audit --no-fund --loglevel=error
  fi
fi
