#!/usr/bin/env bash
# Builds the door for speed (Release, build-bench/) and runs every benchmark:
# the ranking and screen benchmarks of bench_score_table, each beside the bare
# read-and-sort of the same file; the other bench_* programs as they are; and the
# process-level figures of door_bench.py (bytes, writes and polls per board,
# idle, first screen), each beside its baseline.
#
#   bench/run_all.sh [BASELINE_BINARY] [--idle SECONDS]
#
# BASELINE_BINARY: an older build of kestron to compare the process-level figures
# with (for instance one built from an earlier commit); without it those rows show
# only the baselines of the same binary. Prints a table; passes or fails nothing.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build-bench"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTRON_TESTS=OFF -DKESTRON_BENCHMARKS=ON >/dev/null
# (the compiler's notes of a release build are not this table's business)
cmake --build "$build" -j"$(nproc)" >/dev/null 2>&1 || { echo "build failed" >&2; exit 1; }

json="$(mktemp)"
trap 'rm -f "$json"' EXIT
echo "== in-process benchmarks ($(date -u +%Y-%m-%d), median of 3 repetitions)"
"$build/bench/bench_score_table" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_format=json >"$json" 2>/dev/null
/usr/bin/python3 - "$json" <<'EOF'
import json, sys
runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        runs[b["run_name"]] = b
def row(name, value, baseline, unit):
    print("%-44s %12s %12s %8.2f" % (name, "%.4g %s" % (value, unit), "%.4g %s" % (baseline, unit),
                                     value / baseline))
print("%-44s %12s %12s %8s" % ("figure", "value", "baseline", "ratio"))
for n in ("1000", "10000", "100000", "1000000"):
    rank, bare = runs["rank/" + n], runs["bare/" + n]
    row("rank %s records, ms (vs read-and-sort)" % n, rank["real_time"], bare["real_time"], "ms")
    row("rank %s records, peak MB (vs read-and-sort)" % n, rank["peak_MB"], bare["peak_MB"], "MB")
bare = runs["bare/100000"]["real_time"]
row("top players screen 100000, ms (vs sort)", runs["topPlayers/100000/bulletins:0"]["real_time"],
    bare, "ms")
row("  and both bulletins, ms (vs sort)", runs["topPlayers/100000/bulletins:1"]["real_time"], bare, "ms")
row("new player's first board 100000, ms (vs sort)", runs["newPlayerFirstBoard/100000"]["real_time"],
    bare, "ms")
EOF
for bench in "$build"/bench/bench_*; do
    [ "$(basename "$bench")" = bench_score_table ] && continue
    echo "== $(basename "$bench")"
    "$bench" 2>/dev/null | sed -n '/^-----/,$p'
done
echo "== process-level figures"
/usr/bin/python3 "$top/bench/door_bench.py" "$build/kestron" "$@"
