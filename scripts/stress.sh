#!/usr/bin/env bash
# The long stress run, by hand: a Release build, 32 nodes on one door directory,
# about ten minutes in all (load with a month turn, no record locking, random
# kills, then every fault kind at many points), with the doors' clock ten times
# faster (their 5-second lock waits shrink with it). Prints the figures of each part;
# the exit status is 1 when any count that must be zero is not.
#   STRESS_NODES=8 bash scripts/stress.sh     # fewer nodes
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh" --tests
build="$top/build-stress"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target kestron kestron_fault_inject
export KESTRON_BINARY="$build/kestron" KESTRON_FAULT_LIB="$build/libkestron_fault_inject.so"
nodes="${STRESS_NODES:-32}"
cd "$top/tests/stress"
echo "Kestron Dice stress run: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs, $(uname -srm)"
status=0
/usr/bin/python3 stress.py --speed 10 --nodes "$nodes" --seconds 300 load || status=1
/usr/bin/python3 stress.py --speed 10 --nodes "$nodes" --seconds 90 nolock || status=1
/usr/bin/python3 stress.py --speed 10 --nodes "$nodes" --seconds 120 kill || status=1
/usr/bin/python3 stress.py --speed 10 --nodes "$nodes" --cases 40 faults || status=1
/usr/bin/python3 stress.py --speed 10 --nodes "$nodes" --seconds 60 admin || status=1
exit $status
