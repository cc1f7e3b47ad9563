#!/usr/bin/env python3
"""Start to the first screen for a caller on a TCP link, by round trip.

    bench/first_screen_bench.py BINARY [BASELINE_BINARY] [--runs N]

The door connects (--connect) through a link that adds a round trip (0, 50 and
200 ms) to a caller whose terminal answers the door's questions at once (UTF-8
undecided, so both questions are asked). Measured at the caller's end of the
link: from the door's first bytes to the first screen's clear, and how many times
the caller's answers went up before it. Median of N runs. Prints figures; passes
or fails nothing.
"""
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import harness  # noqa: E402


def first_screen(binary, delay):
    with tempfile.TemporaryDirectory(prefix="kestron-bench-") as folder:
        harness.write_config(os.path.join(folder, "KESTRON.CFG"),
                             drop_path=os.path.join(folder, "DOOR.SYS"))
        harness.write_lines(os.path.join(folder, "DOOR.SYS"), harness.door_sys_lines())
        listener = harness.loopback_listener()
        link = harness.DelayLink(listener, delay)
        door = harness.SocketDoor(folder, [os.path.join(folder, "KESTRON.CFG"), "--connect",
                                           str(link.port)], listener=listener, binary=binary,
                                  faketime="@2026-12-21 10:00:00")
        listener.close()
        try:
            door.wait_for(" Want Instructions? ", row=22, timeout=30)
            chunks = list(link.chunks)
            first = next(when for direction, when, _ in chunks if direction == "down")
            clear = next(when for direction, when, data in chunks
                         if direction == "down" and b"\x1b[2J" in data)
            return (clear - first) * 1000.0, link.round_trips_before(b"\x1b[2J")
        finally:
            door.close()


def main():
    args = sys.argv[1:]
    runs = 5
    if "--runs" in args:
        at = args.index("--runs")
        runs = int(args[at + 1])
        del args[at:at + 2]
    binaries = [os.path.abspath(b) for b in args[:2]]
    print("%-44s %14s %14s" % ("first screen after the door's first bytes", "now",
                               "baseline" if len(binaries) > 1 else ""))
    for delay in (0.0, 0.05, 0.2):
        cells = []
        for binary in binaries:
            figures = [first_screen(binary, delay) for _ in range(runs)]
            ms = statistics.median(f[0] for f in figures)
            trips = max(f[1] for f in figures)
            cells.append("%.1f ms, %d RT" % (ms, trips))
        print("%-44s %14s %14s" % ("round trip %d ms" % (delay * 1000), *cells,
                                   *([""] if len(cells) < 2 else [])))


if __name__ == "__main__":
    main()
