#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (AddressSanitizer +
# UndefinedBehaviorSanitizer, warnings as errors) and runs every test; then
# builds the suites that use the library from several threads under
# ThreadSanitizer and runs them; then builds the Python extension without
# sanitizers (an extension linked with AddressSanitizer does not load into a
# Python that is not) and runs the pytest suite of python/ with Debian's
# Python; then builds the libFuzzer harnesses (clang) and fuzzes with each
# for SARSTAT_FUZZ_SECONDS (30), all at once.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
cmake --preset test
cmake --build --preset test
ctest --preset test
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan
cmake --preset python
cmake --build --preset python
PYTHONPATH="$PWD/build/python/python" /usr/bin/python3 -m pytest -q -p no:cacheprovider python/tests
cmake --preset fuzz -DSARSTAT_FUZZ_SECONDS="${SARSTAT_FUZZ_SECONDS:-30}"
cmake --build --preset fuzz
ctest --preset fuzz
