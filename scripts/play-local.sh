#!/usr/bin/env bash
# Builds the door and starts it in local mode: the sysop plays at the console
# with the example configuration. The door keeps its files in play/.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh"
echo "Building the door in build/ (the first build takes a minute)..."
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRON_TESTS=OFF >/dev/null
# The compiler's progress is shown; a build that is up to date says so in one line.
cmake --build "$top/build" -j"$(nproc)" --target kestron
mkdir -p "$top/play"
cd "$top/play"
# Sample instructions, for the sysop to rewrite; an edited copy is kept.
[ -e KESTRON.INS ] || cp "$top/config/KESTRON.INS" .
exec "$top/build/kestron" "$top/config/KESTRON.CFG" LOCAL
