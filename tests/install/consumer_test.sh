#!/usr/bin/env bash
# Installs the built library into a fresh prefix and builds and runs a small
# program against it twice: through find_package(sarstat) and through
# pkg-config, the latter as the README says (its runtime path given with
# -Wl,-rpath), so that both start without LD_LIBRARY_PATH. Then runs the
# installed sarstat program, when it was built, from the prefix's bin/.
# Arguments: <build dir> <C++ compiler> <extra compile/link flags>.
set -euo pipefail
build=$1
cxx=$2
flags=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null

# CMake consumer.
cmake -S "$here/consumer" -B "$work/cmake" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
env -u LD_LIBRARY_PATH "$work/cmake/consumer"

# pkg-config consumer.
pcdir=$(dirname "$(find "$work/prefix" -name sarstat.pc | head -n1)")
libdir=$(PKG_CONFIG_PATH="$pcdir" pkg-config --variable=libdir sarstat)
# shellcheck disable=SC2046,SC2086
"$cxx" -std=c++20 $flags "$here/consumer/consumer.cpp" -o "$work/pkgconfig-consumer" \
  $(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs sarstat) -Wl,-rpath,"$libdir"
env -u LD_LIBRARY_PATH "$work/pkgconfig-consumer"

if [ -x "$work/prefix/bin/sarstat" ]; then
  env -u LD_LIBRARY_PATH "$work/prefix/bin/sarstat" --version
fi
echo "consumer built and ran through CMake and pkg-config"
