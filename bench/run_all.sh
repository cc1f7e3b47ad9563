#!/usr/bin/env bash
# Builds the door for speed (Release, build-bench/) and runs every benchmark:
# the ranking and screen benchmarks of bench_score_table, the standings benchmarks
# of bench_standings and the league tool's of bench_league, each beside its
# baseline from the same run; the
# other bench_* programs as they are; and the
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

json="$(mktemp -d)"
trap 'rm -rf "$json"' EXIT
# The programs whose figures the table below names, each run three times.
tabled="score_table standings league"
echo "== in-process benchmarks ($(date -u +%Y-%m-%d), median of 3 repetitions)"
for name in $tabled; do
    # The writes of the program before on the disk first: an import's flushes
    # would otherwise wait for the files of a million players.
    sync
    # Repetitions of a figure and of its baseline interleaved: a shared machine's
    # load that changes meanwhile falls on both.
    "$build/bench/bench_$name" --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true \
        --benchmark_report_aggregates_only=true \
        --benchmark_format=json >"$json/$name.json" 2>/dev/null
done
/usr/bin/python3 - "$json" <<'EOF'
import json, os, sys
runs = {}
for name in os.listdir(sys.argv[1]):
    for b in json.load(open(os.path.join(sys.argv[1], name)))["benchmarks"]:
        if b.get("aggregate_name") == "median":
            runs[name[:-5] + ":" + b["run_name"]] = b
def row(name, value, baseline, unit):
    print("%-52s %12s %12s %8.2f" % (name, "%.4g %s" % (value, unit), "%.4g %s" % (baseline, unit),
                                     value / baseline))
def time(run):
    return runs[run]["real_time"]
print("%-52s %12s %12s %8s" % ("figure", "value", "baseline", "ratio"))
for n in ("1000", "10000", "100000", "1000000"):
    rank, bare = runs["score_table:rank/" + n], runs["score_table:bare/" + n]
    row("rank %s records, ms (vs read-and-sort)" % n, rank["real_time"], bare["real_time"], "ms")
    row("rank %s records, peak MB (vs read-and-sort)" % n, rank["peak_MB"], bare["peak_MB"], "MB")
inPlace = runs["score_table:bareInPlace/1000000"]["peak_MB"]
row("rank 1000000, peak MB (vs read, sort in place)", runs["score_table:rank/1000000"]["peak_MB"], inPlace, "MB")
row("  three rebuilds in a row, peak MB", runs["score_table:rank/1000000"]["peak_3_MB"], inPlace, "MB")
for n in ("100000", "1000000"):
    run = runs["score_table:players/" + n]
    row("kestron players %s, ms (vs read, sort, print)" % n, run["real_time"],
        time("score_table:playersBare/" + n), "ms")
    row("  peak MB (vs the file)", run["peak_MB"], run["file_MB"], "MB")
bare = time("score_table:bare/100000")
row("top players screen 100000, ms (vs sort)", time("score_table:topPlayers/100000/bulletins:0"), bare, "ms")
row("  and both bulletins, ms (vs sort)", time("score_table:topPlayers/100000/bulletins:1"), bare, "ms")
row("new player's first board 100000, ms (vs sort)", time("score_table:newPlayerFirstBoard/100000"), bare, "ms")
for n in ("1000", "10000", "100000"):
    row("standings update %s players, ms (vs bare read)" % n, time("standings:update/" + n),
        time("standings:read/" + n), "ms")
row("  most entries stale, 100000, ms (vs bare read)", time("standings:updateStale/100000"),
    time("standings:read/100000"), "ms")
row("standings load and rank 100000, ms (vs read-and-sort)", time("standings:loadAndRank/100000"),
    time("standings:bare/100000"), "ms")
for n in ("100000", "1000000"):
    row("visit's end, standings on, %s players, ms (vs least)" % n, time("standings:visitEnd/" + n),
        time("standings:visitEndLeast/" + n), "ms")
for n in ("10", "30", "100"):
    row("league import at the hub, %s boards, ms (vs least)" % n, time("league:import/" + n),
        time("league:importLeast/" + n), "ms")
export = runs["league:exportTable/100"]
row("league export at the hub, 100 boards, MB written", export["written_MB"], export["table_MB"], "MB")
row("  ms (vs writing one table)", export["real_time"], time("league:exportLeast/100"), "ms")
EOF
for bench in "$build"/bench/bench_*; do
    case " $tabled " in *" $(basename "$bench" | sed 's/^bench_//') "*) continue ;; esac
    echo "== $(basename "$bench")"
    "$bench" 2>/dev/null | sed -n '/^-----/,$p'
done
echo "== process-level figures"
/usr/bin/python3 "$top/bench/door_bench.py" "$build/kestron" "$@"
