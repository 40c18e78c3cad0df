#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (AddressSanitizer +
# UndefinedBehaviorSanitizer, warnings as errors) and runs every test; then
# builds the suites that use the library from several threads under
# ThreadSanitizer and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
cmake --preset test
cmake --build --preset test
ctest --preset test
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan
