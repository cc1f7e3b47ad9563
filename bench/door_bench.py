#!/usr/bin/env python3
"""Process-level figures of the door, each beside a baseline from the same run.

    bench/door_bench.py BINARY [BASELINE_BINARY] [--idle SECONDS]

- the caller's bytes, writes and polls for the first board, a redraw (R) and one
  turn, from strace of the door on a pty with the test harness as the caller:
  for a 38,400 bps caller (against the baseline binary when one is given) and
  for a 2,400 bps caller (against the 38,400 bps stream of the same binary); and
  a 2,400 bps caller's first board and a redraw after the turn against the least
  bytes that paint the same screen, worked out from the rendered screen;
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
        screens = []

        def mark():
            door.settle()
            time.sleep(0.3)
            door.drain(0.05)
            with open(trace) as f:
                marks.append(len(f.read().splitlines()))
            screens.append(([[door.cell(r, c) for c in range(1, harness.COLUMNS + 1)]
                             for r in range(1, harness.ROWS)],
                            (door.screen.cursor.y + 1, door.screen.cursor.x + 1)))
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
            door.type("r")
            door.wait_for(board.at_prompt, timeout=30)
            mark()
        finally:
            door.close()
        with open(trace) as f:
            lines = f.read().splitlines()
        parts = {}
        names = ("board", "redraw", "turn", "mid-game redraw")
        for name, (a, b), (screen, cursor) in zip(names, zip(marks, marks[1:]), screens[1:]):
            parts[name] = strace_counts(lines[a:b])
            parts[name]["least"] = least_bytes(screen, cursor)
        return parts
    finally:
        shutil.rmtree(work, ignore_errors=True)


def colour_code(pen, cell):
    """The shortest colour code from pen (fg, bg, blink; None: not known) to the cell's
    colours, as a CP437 caller's terminal takes them (bold for the bright half)."""
    want = (cell.fg, cell.bg, cell.blink)
    if pen == want:
        return 0
    params = []
    bold, blink = want[0] >= 8, want[2]
    reset = pen is None or (pen[0] >= 8 and not bold) or (pen[2] and not blink)
    start = (7, 0, False) if reset else pen
    if reset:
        params.append("0")
    if bold and start[0] < 8:
        params.append("1")
    if blink and not start[2]:
        params.append("5")
    if want[0] % 8 != start[0] % 8:
        params.append(str(30 + [0, 4, 2, 6, 1, 5, 3, 7][want[0] % 8]))
    if want[1] != start[1]:
        params.append(str(40 + [0, 4, 2, 6, 1, 5, 3, 7][want[1]]))
    return len("\x1b[%sm" % ";".join(params))


def placement_bytes(row, column):
    return len("\x1b[%dH" % row if column == 1 else "\x1b[%d;%dH" % (row, column))


def least_bytes(screen, cursor):
    """The least bytes that paint screen (rows of harness cells) on a cleared CP437
    terminal: the clear, then per row one cursor placement to its first cell that
    is not blank and every cell from there to its last one (a run of blanks passed
    over by a move forward where that is shorter), with a colour code at each
    change of colour (a blank needs only its background), and the cursor's
    placement at the end."""
    total = len("\x1b[2J")
    pen = None
    for r, cells in enumerate(screen, 1):
        shown = [c for c, cell in enumerate(cells) if cell.char != " " or cell.bg != 0]
        if not shown:
            continue
        total += placement_bytes(r, shown[0] + 1)
        for at, c in enumerate(shown):
            if at > 0 and c - shown[at - 1] > 1:
                # The blanks between, printed or passed over by a move forward.
                gap = c - shown[at - 1] - 1
                printed = gap if pen is not None and pen[1] == 0 else gap + colour_code(pen, cells[c - 1])
                total += min(printed, len("\x1b[%dC" % gap))
            cell = cells[c]
            if cell.char == " " and pen is not None and pen[1] == cell.bg:
                total += 1
                continue
            total += colour_code(pen, cell) + 1
            pen = (cell.fg, cell.bg, cell.blink)
    return total + placement_bytes(*cursor)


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
    for part in ("board", "mid-game redraw"):
        row("%s bytes, 2400 bps (vs least that paint it)" % part, slow[part]["bytes"], slow[part]["least"])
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
