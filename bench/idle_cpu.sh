#!/usr/bin/env bash
# How much the door costs while it waits for a key: runs it idle at the
# instructions prompt under a pty (real clock, no faketime) and reads its CPU
# time and wake-ups from /proc before and after.
#
#   bench/idle_cpu.sh [seconds] [local|bbs] [binary]
#
# Prints the CPU use as a percentage of one core and the voluntary wake-ups
# (context switches) per second. Target: under 0.002% and at most three wake-ups
# a minute (a stdio or socket line; a device line looks at its carrier every second).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
mode="${2:-local}"
binary="${3:-${KESTRON_BINARY:-$top/build/kestron}}"
[ -x "$binary" ] || { echo "no kestron binary at $binary (build it or pass its path)" >&2; exit 1; }

exec /usr/bin/python3 - "$seconds" "$mode" "$binary" "$top/tests/e2e" <<'EOF'
import os, shutil, sys, tempfile, time
seconds, mode, binary, harness_dir = float(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
sys.path.insert(0, harness_dir)
import harness

ticks = os.sysconf("SC_CLK_TCK")

def sample(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    cpu = (int(fields[11]) + int(fields[12])) / ticks      # utime + stime
    try:  # the scheduler's own count, in nanoseconds: finer than the ticks
        with open("/proc/%d/schedstat" % pid) as f:
            runtime = int(f.read().split()[0]) / 1e9
    except (OSError, ValueError, IndexError):
        runtime = None
    with open("/proc/%d/status" % pid) as f:
        status = dict(line.split(":", 1) for line in f if ":" in line)
    return cpu, runtime, int(status["voluntary_ctxt_switches"]), int(status["nonvoluntary_ctxt_switches"])

work = tempfile.mkdtemp(prefix="kestron-idle-")
try:
    harness.write_config(os.path.join(work, "KESTRON.CFG"),
                         drop_path=os.path.join(work, "DOOR.SYS"))
    if mode == "local":
        door = harness.Door(work, ["KESTRON.CFG", "LOCAL"], local=True, binary=binary)
    else:
        harness.write_lines(os.path.join(work, "DOOR.SYS"), harness.door_sys_lines(l19="999"))
        door = harness.Door(work, [os.path.join(work, "KESTRON.CFG"), "/FD"], binary=binary)
    try:
        door.wait_for(" Want Instructions? ", row=22, timeout=30)
        door.settle()
        time.sleep(1)
        door.drain(0.01)
        cpu0, run0, vol0, inv0 = sample(door.pid)
        t0 = time.monotonic()
        while time.monotonic() - t0 < seconds:
            door.pump(1.0)          # keep reading what it sends (the status line refresh)
        elapsed = time.monotonic() - t0
        cpu1, run1, vol1, inv1 = sample(door.pid)
        if door.poll_exit() is not None:
            sys.exit("the door ended while idle (exit %r)" % door.exit_code)
    finally:
        door.close()
    print("mode %s, idle %.1f s at the instructions prompt" % (mode, elapsed))
    print("cpu      %.4f%% of one core (utime+stime %.2f s)" % (
        100.0 * (cpu1 - cpu0) / elapsed, cpu1 - cpu0))
    if run0 is not None:
        print("         %.4f%% of one core (scheduler run time %.4f s)" % (
            100.0 * (run1 - run0) / elapsed, run1 - run0))
    print("wake-ups %.2f per second (%d voluntary, %d involuntary switches)" % (
        (vol1 - vol0) / elapsed, vol1 - vol0, inv1 - inv0))
finally:
    shutil.rmtree(work, ignore_errors=True)
EOF
