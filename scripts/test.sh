#!/usr/bin/env bash
# Builds the door and its tests with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test: unit tests and the end-to-end tests of the real binary.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh" --tests
build="$top/build-test"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DKESTRON_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
ctest --output-on-failure -j"$(( $(nproc) > 8 ? 8 : $(nproc) ))" "$@"
