#!/usr/bin/env python3
"""Process-level figures of the door, each beside a baseline from the same run.

    bench/door_bench.py BINARY [BASELINE_BINARY] [--idle SECONDS]

- the caller's bytes, writes and polls for the first board, a redraw (R) and one
  turn, from strace of the door on a pty with the test harness as the caller:
  for a 38,400 bps caller (against the baseline binary when one is given) and
  for a 2,400 bps caller (against the 38,400 bps stream of the same binary);
- idle at a prompt: CPU (scheduler run time) and wake-ups over SECONDS, against
  a process blocked in poll() with a 60-second time-out, measured alike;
- start to the first screen for a caller who answers the cursor request at once
  (against the baseline binary when one is given).

Prints one line a figure: name, value, baseline, ratio. Never a pass or fail.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import board    # noqa: E402
import harness  # noqa: E402

# With -y each descriptor shows what it names: the door writes to the caller's
# terminal (the harness's pty, its only terminal) through standard output or a
# second descriptor of its own on it.
WRITE = re.compile(r"^(\d+\s+)?write\((\d+)(<[^>]*>)?, .*\)\s*=\s*(\d+)$")
POLL = re.compile(r"^(\d+\s+)?(poll|ppoll)\(")


def strace_counts(lines):
    writes = bytes_ = polls = 0
    for line in lines:
        m = WRITE.match(line)
        if m and m.group(2) != "2" and (m.group(2) == "1" or (m.group(3) or "").startswith("</dev/pts/")):
            writes += 1
            bytes_ += int(m.group(4))
        elif POLL.match(line):
            polls += 1
    return {"bytes": bytes_, "writes": writes, "polls": polls}


def screen_figures(binary, rate, local=False):
    """Bytes, writes and polls to the caller (local: to the sysop's terminal) for the
    first board, a redraw and a turn."""
    work = tempfile.mkdtemp(prefix="kestron-bench-")
    trace = os.path.join(work, "trace")
    try:
        harness.write_config(os.path.join(work, "KESTRON.CFG"),
                             drop_path=os.path.join(work, "DOOR.SYS"))
        if not local:
            harness.write_lines(os.path.join(work, "DOOR.SYS"),
                                harness.door_sys_lines(l2=rate, l19="999"))
        prefix = ["strace", "-qq", "-y", "-e", "trace=write,poll,ppoll", "-e", "abbrev=all",
                  "-s", "0", "-o", trace]
        args = ["KESTRON.CFG", "LOCAL"] if local else [os.path.join(work, "KESTRON.CFG"), "/FD"]
        door = harness.Door(work, args, local=local, binary=binary, prefix=prefix)
        # The door is strace's child: its input wait is the one to watch.
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            with open("/proc/%d/task/%d/children" % (door.pid, door.pid)) as f:
                children = f.read().split()
            if children:
                door.pid = int(children[0])
                break
            time.sleep(0.01)
        # Under strace the door stops at every system call: a quiet half second
        # stands for the harness's look at its input wait.
        door.settle = lambda *args, **kwargs: (time.sleep(0.5), door.drain(0.05))
        marks = []

        def mark():
            door.settle()
            time.sleep(0.3)
            door.drain(0.05)
            with open(trace) as f:
                marks.append(len(f.read().splitlines()))
        try:
            door.wait_for(" Want Instructions? ", row=22, timeout=30)
            mark()
            door.type("n")
            door.wait_for(board.at_prompt, timeout=30)
            mark()
            door.type("r")
            door.wait_for(board.at_prompt, timeout=30)
            mark()
            board.play_move(door, board.Game())
            mark()
        finally:
            door.close()
        with open(trace) as f:
            lines = f.read().splitlines()
        parts = {}
        for name, (a, b) in zip(("board", "redraw", "turn"), zip(marks, marks[1:])):
            parts[name] = strace_counts(lines[a:b])
        return parts
    finally:
        shutil.rmtree(work, ignore_errors=True)


def sample(pid):
    with open("/proc/%d/schedstat" % pid) as f:
        runtime = int(f.read().split()[0]) / 1e9
    with open("/proc/%d/status" % pid) as f:
        status = dict(line.split(":", 1) for line in f if ":" in line)
    return runtime, int(status["voluntary_ctxt_switches"]) + int(status["nonvoluntary_ctxt_switches"])


def measure_idle(pid, seconds, pump=None):
    run0, switches0 = sample(pid)
    t0 = time.monotonic()
    while time.monotonic() - t0 < seconds:
        if pump:
            pump(1.0)
        else:
            time.sleep(1.0)
    elapsed = time.monotonic() - t0
    run1, switches1 = sample(pid)
    return 100.0 * (run1 - run0) / elapsed, (switches1 - switches0) * 60.0 / elapsed


def idle_figures(binary, seconds):
    work = tempfile.mkdtemp(prefix="kestron-idle-")
    try:
        harness.write_config(os.path.join(work, "KESTRON.CFG"),
                             drop_path=os.path.join(work, "DOOR.SYS"))
        harness.write_lines(os.path.join(work, "DOOR.SYS"), harness.door_sys_lines(l19="999"))
        door = harness.Door(work, [os.path.join(work, "KESTRON.CFG"), "/FD"], binary=binary)
        try:
            door.wait_for(" Want Instructions? ", row=22, timeout=30)
            door.settle()
            time.sleep(1)
            door.drain(0.01)
            door_idle = measure_idle(door.pid, seconds, door.pump)
        finally:
            door.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    waiter = subprocess.Popen([sys.executable, "-c",
                               "import select\np = select.poll()\nwhile True: p.poll(60000)"])
    try:
        time.sleep(0.5)
        base_idle = measure_idle(waiter.pid, seconds)
    finally:
        waiter.kill()
        waiter.wait()
    return door_idle, base_idle


def first_screen_seconds(binary, runs=5):
    times = []
    for _ in range(runs):
        work = tempfile.mkdtemp(prefix="kestron-start-")
        try:
            harness.write_config(os.path.join(work, "KESTRON.CFG"),
                                 drop_path=os.path.join(work, "DOOR.SYS"))
            harness.write_lines(os.path.join(work, "DOOR.SYS"), harness.door_sys_lines())
            t0 = time.monotonic()
            door = harness.Door(work, [os.path.join(work, "KESTRON.CFG"), "/FD"], binary=binary)
            try:
                door.wait_for(" Want Instructions? ", row=22, timeout=30)
                times.append(time.monotonic() - t0)
            finally:
                door.close()
        finally:
            shutil.rmtree(work, ignore_errors=True)
    times.sort()
    return times[len(times) // 2]


def row(name, value, baseline, unit=""):
    ratio = "%.2f" % (value / baseline) if baseline else "-"
    print("%-44s %12s %12s %8s" % (name, ("%.4g" % value) + unit,
                                   ("%.4g" % baseline) + unit if baseline is not None else "-", ratio))


def main():
    args = sys.argv[1:]
    idle_seconds = 60.0
    if "--idle" in args:
        at = args.index("--idle")
        idle_seconds = float(args[at + 1])
        del args[at:at + 2]
    binary = os.path.abspath(args[0])
    baseline = os.path.abspath(args[1]) if len(args) > 1 else None

    fast = screen_figures(binary, "38400")
    slow = screen_figures(binary, "2400")
    old = screen_figures(baseline, "38400") if baseline else None
    for part in ("board", "redraw", "turn"):
        for what in ("bytes", "writes", "polls"):
            row("%s %s, 38400 bps (vs baseline binary)" % (part, what), fast[part][what],
                old[part][what] if old else None)
        row("%s bytes, 2400 bps (vs 38400 bps)" % part, slow[part]["bytes"], fast[part]["bytes"])
    local = screen_figures(binary, None, local=True)
    old_local = screen_figures(baseline, None, local=True) if baseline else None
    for part in ("board", "redraw", "turn"):
        for what in ("bytes", "writes"):
            row("%s %s to the sysop, local (vs baseline binary)" % (part, what), local[part][what],
                old_local[part][what] if old_local else None)

    (cpu, wakes), (base_cpu, base_wakes) = idle_figures(binary, idle_seconds)
    row("idle CPU, % of a core (vs poll 60 s)", cpu, base_cpu)
    row("idle wake-ups a minute (vs poll 60 s)", wakes, base_wakes)

    start = first_screen_seconds(binary)
    row("start to first screen, s (vs baseline binary)", start,
        first_screen_seconds(baseline) if baseline else None)


if __name__ == "__main__":
    main()
