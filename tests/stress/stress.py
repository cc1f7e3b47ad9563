"""Many nodes on one door directory, and the faults a BBS meets: kills at any
moment and at each file operation, a full disk, a stuck node's lock, callers
hanging up at any byte. Every run ends with the invariants of checks.py and
prints its figures; the exit status is 1 when anything that must be zero is not.

    python3 stress.py [--nodes N] [--seconds S] [--cases K] [scenario ...]

Scenarios: load (record locking on, month turn, standings), nolock, kill, faults,
admin (kestron players --reset and --rename of players who are not playing, while
at least four nodes play).
KESTRON_BINARY names the door, KESTRON_FAULT_LIB the preload library."""

import argparse
import collections
import datetime
import fcntl
import json
import multiprocessing
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

import caller  # noqa: E402
import checks  # noqa: E402
from harness import (FAKETIME_LIB, Door, DoorError, binary_path, door_sys_lines,  # noqa: E402
                     write_config, write_lines)

# faketime: waits this many times shorter, the clock as many times faster. The doors'
# bounded lock waits shrink with it, so many nodes run at a lower speed.
SPEED = 20
HANGUP_BOUND = 5.0              # wall seconds from a hang-up to the door's end
BBS_NAME = "The Kestron BBS"
FIRST_NAMES = ["Avery", "Blake", "Casey", "Devon", "Ellis", "Flynn", "Gray", "Harper", "Indigo",
               "Jules", "Kendall", "Logan", "Morgan", "Noel", "Oakley", "Parker", "Quinn",
               "Reese", "Sawyer", "Taylor", "Umber", "Vesper", "Wren", "Xavier", "Yael",
               "Zephyr", "Arden", "Bellamy", "Carmen", "Dakota", "Emery", "Finley"]
SHARED = ["Shared Sam", "Common Cleo"]          # the same caller on several nodes
LIMITED = "Limited Lou"                          # security 5: three games a day
LIMITED_SECURITY = "5"


def fault_library():
    path = os.environ.get("KESTRON_FAULT_LIB")
    if not path or not os.path.exists(path):
        raise RuntimeError("preload library not found (set KESTRON_FAULT_LIB)")
    return path


# ---------------------------------------------------------------------------
# A door directory with its nodes, and the clock they share.

class Clock:
    """One clock for every door of a run: the faketime file is rewritten with the
    run's time a few times a second, so that doors started at any moment agree."""

    def __init__(self, path, start):
        self.path, self.start = path, start
        self.began = time.time()
        self._stop = threading.Event()
        self._write()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def now(self, wall=None):
        return self.start + datetime.timedelta(seconds=SPEED * ((wall or time.time()) - self.began))

    def wall_at(self, moment):
        return self.began + (moment - self.start).total_seconds() / SPEED

    def _write(self):
        tmp = self.path + ".new"
        with open(tmp, "w") as f:
            f.write(self.now().strftime("@%Y-%m-%d %H:%M:%S") + " x%d\n" % SPEED)
        os.replace(tmp, self.path)

    def _run(self):
        while not self._stop.wait(0.25):
            self._write()

    def stop(self):
        self._stop.set()
        self._thread.join()


class Bbs:
    """The door directory and N node directories, each with its configuration."""

    def __init__(self, root, nodes, locking=True, standings=False):
        self.root, self.locking = root, locking
        self.door = os.path.join(root, "door")
        os.makedirs(self.door)
        self.nodes = []
        for n in range(1, nodes + 1):
            node = os.path.join(root, "node%d" % n)
            os.makedirs(node)
            write_config(os.path.join(node, "KESTRON.CFG"), drop_path=os.path.join(node, "DOOR.SYS"),
                         bbs_name=BBS_NAME, games_per_day=99, columns_to_win=2,
                         bulletin=self.file("TOP.ASC"), ansi_bulletin=self.file("TOP.ANS"),
                         hof_bulletin=self.file("HOF.ASC"), ansi_hof_bulletin=self.file("HOF.ANS"),
                         limit_lines=["005=03/00"],
                         inter_bbs=1 if standings else 0)
            self.nodes.append(node)

    def file(self, name):
        return os.path.join(self.door, name)

    def names_for(self, number):
        """Node n's callers: its own, one shared with other nodes, the limited one."""
        own = "%s Node%d" % (FIRST_NAMES[(number - 1) % len(FIRST_NAMES)], number)
        return [own, own, SHARED[number % len(SHARED)], LIMITED]

    def write_drop_file(self, node, name):
        security = LIMITED_SECURITY if name == LIMITED else "20"
        lines = door_sys_lines(l10=name, l15=security, l40="Y" if self.locking else "N")
        path = os.path.join(node, "DOOR.SYS")
        write_lines(path, lines)
        with open(path, "rb") as f:
            return f.read()

    def directories(self):
        return [self.door] + self.nodes


def door_env(clock_file, seed, fault=None, report=None):
    preload = FAKETIME_LIB
    env = {"FAKETIME_TIMESTAMP_FILE": clock_file, "FAKETIME_NO_CACHE": "1",
           "KESTRON_SEED": str(seed)}
    if fault or report:
        preload = fault_library() + ":" + preload
        if fault:
            env.update({"KESTRON_FAULT_MODE": fault[0], "KESTRON_FAULT_AT": str(fault[1])})
        if report:
            env["KESTRON_FAULT_REPORT"] = report
    env["LD_PRELOAD"] = preload
    return env


def clip(text, head=1500, tail=2600):
    return text if len(text) <= head + tail else text[:head] + "\n...\n" + text[-tail:]


def sanitizer_report(text):
    return "Sanitizer" in text or "runtime error:" in text


def run_visit(bbs, node, number, name, seed, clock_file, rng, max_games=6, fault=None,
              kill_after=None, hangup_after=None, report=None):
    """One visit on a node: the caller's record plus how the door ended."""
    written = bbs.write_drop_file(node, name)
    stderr = os.path.join(node, "stderr.%d" % seed)
    door = Door(bbs.door, [os.path.join(node, "KESTRON.CFG"), "/FD"],
                env=door_env(clock_file, seed, fault, report), stderr_path=stderr)
    killer = None
    if kill_after is not None:
        killer = threading.Timer(kill_after, lambda: os.kill(door.pid, signal.SIGKILL))
        killer.start()
    visit = caller.Visit(door, rng, name, columns_to_win=2, hangup_after=hangup_after)
    try:
        record = visit.play(max_games)
        if record["outcome"] == "hangup":
            dropped = time.monotonic()
            code = door.proc.wait(HANGUP_BOUND * 4)
            record["hangup_seconds"] = time.monotonic() - dropped
            record["exit"] = code
        else:
            record["exit"] = door.wait_exit(caller.SCREEN_TIMEOUT)
            if record["exit"] == -signal.SIGKILL:
                record["outcome"] = "killed"  # after the farewell, before the end
    except (DoorError, OSError) as error:
        record = visit.record
        record["end"] = time.time()
        code = door.poll_exit()
        if code is None:
            try:
                code = door.proc.wait(caller.SCREEN_TIMEOUT)
            except Exception:
                code = None
        record["exit"] = code
        record["outcome"] = "killed" if code == -signal.SIGKILL else "broke off"
        record["error"] = clip(str(error))
    except Exception:  # a fault of the script itself: reported with the screen
        record = visit.record
        record["end"] = time.time()
        record["outcome"] = "script failed"
        record["error"] = clip(traceback.format_exc() + door.dump())
        record["exit"] = door.poll_exit()
    finally:
        if killer:
            killer.cancel()
        door.close()
    if record["outcome"] in ("broke off", "script failed", "hung"):
        # What the caller was sent, to replay the screen.
        with open(os.path.join(node, "raw.%d" % seed), "wb") as f:
            f.write(bytes(door.raw))
    record.update({"node": node, "seed": seed, "fault": fault, "bytes": len(door.raw),
                   "drop_file": checks.check_drop_file(os.path.join(node, "DOOR.SYS"), written,
                                                       checks.Findings())})
    text = door.stderr()
    record["sanitizer"] = text[-3000:] if sanitizer_report(text) else None
    # What the door told the sysop (the same lines go to the system log).
    record["log"] = [line for line in text.splitlines() if line.startswith("kestron: ")][:10]
    if report and os.path.exists(report):
        with open(report) as f:
            record["operations"] = [line.split(" ", 2)[1:] for line in f.read().splitlines()]
        os.unlink(report)
    if not record["sanitizer"]:
        caller.remove_quietly(stderr)
    return record


# ---------------------------------------------------------------------------
# Load: every node plays whole visits until the time is up.

def node_worker(bbs, index, seconds, clock_file, seed, kill_share, out):
    rng = random.Random(seed)
    node = bbs.nodes[index]
    names = bbs.names_for(index + 1)
    deadline = time.time() + seconds
    visits, number = [], 0
    while time.time() < deadline:
        number += 1
        kill_after = rng.uniform(0.1, 6.0) if rng.random() < kill_share else None
        visits.append(run_visit(bbs, node, number, rng.choice(names), seed * 1000 + number,
                                clock_file, rng, kill_after=kill_after))
    with open(out, "w") as f:
        json.dump(visits, f)


def run_load(root, nodes, seconds, locking=True, standings=False, month_turn=True,
             kill_share=0.0, seed=1, admin=False):
    """N nodes for a time; with a month turn at about a third of the run. admin: the
    sysop changes players who are not playing meanwhile (no month turn then: it
    would take their records away)."""
    bbs = Bbs(root, nodes, locking=locking, standings=standings)
    sysop = Sysop(bbs) if admin else None
    midnight = datetime.datetime(2026, 12, 1)
    start = midnight - datetime.timedelta(seconds=SPEED * seconds / 3) if month_turn \
        else datetime.datetime(2026, 12, 21, 10, 0, 0)
    clock = Clock(os.path.join(root, "clock"), start)
    turn = clock.wall_at(midnight) if month_turn else None
    context = multiprocessing.get_context("fork")
    workers, logs = [], []
    began = time.time()
    for index in range(nodes):
        out = os.path.join(bbs.nodes[index], "visits.json")
        logs.append(out)
        worker = context.Process(target=node_worker, args=(
            bbs, index, seconds, clock.path, seed * 100 + index, kill_share, out))
        worker.start()
        workers.append(worker)
    if sysop:
        sysop.start()
    for worker in workers:
        worker.join()
    elapsed = time.time() - began
    if sysop:
        sysop.stop()
    clock.stop()
    visits = []
    for out in logs:
        if os.path.exists(out):
            with open(out) as f:
                visits += json.load(f)

    findings = checks.Findings()
    if len(visits) == 0 or any(w.exitcode for w in workers):
        findings.add("crashes or hangs", "a node's driver failed")
    faulty = kill_share > 0
    for visit in visits:
        judge_visit(visit, findings, killed_allowed=faulty)
    if faulty:
        next_visit_works(visits, findings)
    # Without locks the index may lose an entry to a race: only its lines are checked.
    state = checks.read_all(bbs.door, findings, after_faults=faulty, pairs=locking,
                            set_aside=sysop.names() if sysop else ())
    checks.check_temporaries(bbs.directories(), findings)
    checks.check_error_log(bbs.door, findings, allowed=faulty)
    checks.check_locks(bbs.door, findings)
    figures = {"visits": len(visits), "seconds": elapsed, "nodes": nodes}
    if locking:
        figures.update(checks.check_accounting(state, visits, findings, turn=turn,
                                               exact=not faulty))
    figures["games"] = sum(len(v["games"]) for v in visits)
    figures["game ends"] = sum(1 for v in visits for g in v["games"]
                               if g["result"] in ("won", "lost"))
    figures["refused"] = sum(len(v["refused"]) for v in visits)
    figures["pools won"] = sum(1 for v in visits for g in v["games"] if g["pool_won"])
    figures["saves"] = sum(1 for v in visits if v["saved"])
    figures["loads"] = sum(1 for v in visits for g in v["games"] if g["loaded"])
    figures["killed"] = sum(1 for v in visits if v["outcome"] == "killed")
    if sysop:
        figures.update(sysop.judge(state, findings))
    return figures, findings


class Sysop:
    """Runs `kestron players --rename` and `--reset` on players of its own (in the
    player file before the nodes start, never playing) for as long as the nodes play,
    and knows what each of their records must end as."""

    COUNT = 24

    def __init__(self, bbs):
        self.bbs = bbs
        self.config = os.path.join(bbs.nodes[0], "KESTRON.CFG")
        self.records = {}            # name -> the record's bytes as they must end
        with open(bbs.file("KESTRON.USR"), "ab") as f:
            for k in range(self.COUNT):
                name = "IDLE PLAYER %02d" % k
                record = checks.RECORD.pack(b"12", name.ljust(30).encode(), 100.0 + k, 3,
                                            b"12-20-26", 1)
                f.write(record)
                self.records[name] = record
        self.order = list(self.records)   # names in record order, as renamed
        self.runs, self.failures = collections.Counter(), []
        self.done = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)

    def names(self):
        return {form % k for k in range(self.COUNT) for form in ("IDLE PLAYER %02d", "IDLE RENAMED %02d")}

    def start(self):
        self.thread.start()

    def stop(self):
        self.done.set()
        self.thread.join(60)

    def _players(self, *arguments):
        done = subprocess.run([binary_path(), "players", self.bbs.door, *arguments,
                               "--config", self.config], capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=60)
        self.runs[arguments[0]] += 1
        if done.returncode != 0:
            self.failures.append("%s: exit %d: %s" % (" ".join(arguments), done.returncode,
                                                      done.stderr.strip()[-300:]))
        return done.returncode == 0

    def _run(self):
        k = 0
        while not self.done.is_set():
            slot = k % self.COUNT
            old = self.order[slot]
            if k % 3 == 2:
                if self._players("--reset", old):
                    self.records[old] = self.records[old][:32] + checks.RECORD.pack(
                        b"12", b" " * 30, 0.0, 0, self.records[old][42:50], 0)[32:]
            else:
                new = ("IDLE RENAMED %02d" % slot) if old.startswith("IDLE PLAYER") else \
                    ("IDLE PLAYER %02d" % slot)
                if self._players("--rename", old, new):
                    record = self.records.pop(old)
                    self.records[new] = record[:2] + new.ljust(30).encode() + record[32:]
                    self.order[slot] = new
            k += 1
            time.sleep(0.05)

    def judge(self, state, findings):
        for failure in self.failures:
            findings.add("sysop changes failed", failure)
        with open(self.bbs.file("KESTRON.USR"), "rb") as f:
            data = f.read()
        size = checks.RECORD.size
        found = collections.defaultdict(list)
        for n in range(len(data) // size):
            record = data[n * size:(n + 1) * size]
            name = record[2:32].decode("cp437").rstrip()
            if name in self.records or name.startswith("IDLE "):
                found[name].append(record)
        for name, record in self.records.items():
            if found.get(name) != [record]:
                findings.add("lost updates", "%s: %r in the file, the sysop made %r"
                             % (name, found.get(name), record))
        for name in set(found) - set(self.records):
            findings.add("duplicates", "%s is in the file after the sysop renamed it" % name)
        return {"sysop renames": self.runs["--rename"], "sysop resets": self.runs["--reset"]}


def judge_visit(visit, findings, killed_allowed=False, error_allowed=False):
    where = "%s visit %s (%s)" % (os.path.basename(visit["node"]), visit["seed"], visit["name"])
    if visit["sanitizer"]:
        findings.add("sanitizer reports", where + ": " + visit["sanitizer"][-600:])
    if visit["drop_file"] == "damaged":
        findings.add("unparsable files", where + ": drop file damaged")
    for line in visit["log"]:
        if "ERROR #" in line and not error_allowed:
            findings.add("error log lines", where + ": " + line)
    outcome = visit["outcome"]
    if outcome == "ended" or (outcome == "killed" and killed_allowed):
        if outcome == "ended" and visit["exit"] != 0:
            findings.add("crashes or hangs", "%s: exit %r" % (where, visit["exit"]))
        elif outcome == "ended" and visit["drop_file"] != "written back":
            findings.add("crashes or hangs", where + ": drop file not written back")
        return
    if outcome == "broke off" and error_allowed and visit["exit"] == 0:
        return
    findings.add("crashes or hangs", "%s: %s, exit %r: %s" % (
        where, outcome, visit["exit"], clip(visit.get("error", ""), 1200, 1600)))


def next_visit_works(visits, findings):
    by_node = {}
    for visit in visits:
        by_node.setdefault(visit["node"], []).append(visit)
    for node_visits in by_node.values():
        for before, after in zip(node_visits, node_visits[1:]):
            if before["outcome"] == "killed" and after["outcome"] not in ("ended", "killed"):
                findings.add("crashes or hangs", "the visit after a kill on %s: %s"
                             % (after["node"], after["outcome"]))


# ---------------------------------------------------------------------------
# Faults, one case per door directory: the fault visit, then a visit that must work.

SCENARIOS = ("load", "nolock", "kill", "faults", "admin")
LOCKED_FILES = ("KESTRON.USR", "Jackpot", "KESTRON.INX.LCK", "KESTRON.MNT.LCK")


def set_clock(clock_file, moment):
    with open(clock_file + ".new", "w") as f:
        f.write("@%s x%d\n" % (moment, SPEED))
    os.replace(clock_file + ".new", clock_file)


def fault_case(args):
    """One fault in a door directory of its own. turn: the fault visit is the first of
    a new month, so that it meets the monthly maintenance."""
    kind, k, root, seed, turn = args
    os.makedirs(root)
    bbs = Bbs(root, 1)
    clock_file = os.path.join(root, "clock")
    set_clock(clock_file, "2026-11-30 10:00:00" if turn else "2026-12-21 10:00:00")
    node = bbs.nodes[0]
    name = bbs.names_for(1)[0]
    rng = random.Random(seed)
    findings = checks.Findings()
    # A first visit leaves every file in place for the fault to meet.
    first = run_visit(bbs, node, 1, name, seed, clock_file, random.Random(seed), max_games=2)
    judge_visit(first, findings)
    if turn:
        set_clock(clock_file, "2026-12-01 10:00:00")
    holder = None
    if kind == "lock":
        if k == "KESTRON.INX.LCK":
            seed_index(bbs.door)
        open(bbs.file(k), "ab").close()
    before = snapshot(bbs.door)
    if kind == "lock":
        # Taken after the snapshot: closing any other descriptor of the file in this
        # process would drop a POSIX lock.
        holder = hold_lock(bbs.file(k))
    fault = (kind, k) if kind in ("kill", "enospc") else None
    report = os.path.join(root, "operations") if kind == "count" else None
    started = time.monotonic()
    visit = run_visit(bbs, node, 2, name, seed + 1, clock_file, rng, max_games=3, fault=fault,
                      hangup_after=k if kind == "hangup" else None, report=report)
    visit["seconds"] = time.monotonic() - started
    if holder:
        holder.close()
    after_faults = kind in ("kill", "enospc", "hangup")
    judge_fault_visit(kind, k, visit, before, bbs, findings)
    checks.check_locks(bbs.door, findings)
    checks.read_all(bbs.door, findings, after_faults=after_faults, settled=not after_faults)
    # A killed process may leave its temporary file; every process that ends in order leaves none.
    left = checks.Findings()
    checks.check_temporaries(bbs.directories(), findings if kind != "kill" else left)
    killed_left = set(left.examples.get("stale temporary files", []))
    # The next visit works, and the files still parse after it.
    last = run_visit(bbs, node, 3, name, seed + 2, clock_file, random.Random(seed + 2), max_games=2,
                     report=os.path.join(root, "follow-up"))
    judge_visit(last, findings)
    checks.read_all(bbs.door, findings, after_faults=after_faults)
    checks.check_locks(bbs.door, findings)
    if turn:
        # November closed once: its leader's line (when anyone scored), December's players.
        scored = any(g["result"] == "won" for g in first["games"])
        lines = checks.read_all(bbs.door, checks.Findings())["hall_of_fame"]
        if lines != (1 if scored else lines) or lines > 1:
            findings.add("maintenance count", "%d hall-of-fame lines after the turn" % lines)
        months = {p["month"] for p in checks.read_players(bbs.file("KESTRON.USR"), checks.Findings())}
        if months - {"12"}:
            findings.add("maintenance count", "player records of months %s" % sorted(months))
    # A killed process's temporary goes at the next replace of the same file.
    replaced = {os.path.basename(path) for op, path in last.get("operations", []) if op == "rename"}
    now = checks.Findings()
    checks.check_temporaries(bbs.directories(), now)
    for path in now.examples.get("stale temporary files", []):
        target = os.path.basename(path)[1:].split(".kestron.")[0]
        if path not in killed_left or target in replaced:
            findings.add("stale temporary files", path)
    operations = visit.get("operations", [])
    if not findings.total():
        shutil.rmtree(root, ignore_errors=True)
    return {"kind": kind, "k": k, "turn": turn, "findings": findings, "operations": operations,
            "left by kill": len(killed_left),
            "visits": [first, visit, last], "reached": visit["outcome"] in ("killed", "hangup")
            or any("ERROR #" in line for line in visit["log"])}


def snapshot(directory):
    out = {}
    for name in os.listdir(directory):
        path = os.path.join(directory, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                out[name] = f.read()
    return out


def seed_index(directory):
    """An index with another caller's saved game, which every visit reads."""
    with open(os.path.join(directory, "KESTRON.INX"), "ab") as f:
        f.write(b"SOMEONE ELSE,SOMEO220.SAV,261220\r\n")
    cells = ["---"] * 72
    numbers = [" 0 "] * 13 + [str(s) for s in range(2, 13)] + [" 0 "] * 11 + [" 0 ", " 0 "]
    write_lines(os.path.join(directory, "SOMEO220.SAV"), cells + numbers)


class hold_lock:
    """A stuck node: another process holding a write lock over the whole file."""

    def __init__(self, path):
        self.file = open(path, "a+b")
        fcntl.lockf(self.file, fcntl.LOCK_EX | fcntl.LOCK_NB)

    def close(self):
        self.file.close()


def judge_fault_visit(kind, k, visit, before, bbs, findings):
    where = "%s at %s" % (kind, k)
    if visit["sanitizer"]:
        findings.add("sanitizer reports", where + ": " + visit["sanitizer"][-600:])
    if visit["drop_file"] == "damaged":
        findings.add("unparsable files", where + ": drop file damaged")
    log = checks.check_error_log(bbs.door, checks.Findings(), allowed=True)
    if kind == "kill":
        if visit["outcome"] not in ("killed", "ended"):
            findings.add("crashes or hangs", "%s: %s %s" % (where, visit["outcome"],
                                                           clip(visit.get("error", ""), 300, 500)))
    elif kind == "enospc":
        # Either the visit got through (the writes that failed were retried or not
        # needed) or it ended through the error path: exit 0 and a log line.
        if visit["exit"] != 0 or visit["outcome"] not in ("ended", "broke off"):
            findings.add("crashes or hangs", "%s: %s, exit %r" % (where, visit["outcome"],
                                                                 visit["exit"]))
        failed = visit["drop_file"] != "written back" or visit["outcome"] != "ended"
        if failed and not log and not any("ERROR #" in line for line in visit["log"]):
            findings.add("error log lines", where + ": the failure left no log line")
    elif kind == "lock":
        # The bounded wait, then the error path: a log line, nothing changed.
        if visit["exit"] != 0 or visit["outcome"] == "ended":
            findings.add("crashes or hangs", "%s: %s, exit %r" % (where, visit["outcome"],
                                                                 visit["exit"]))
        if not any(b"ERROR #  70 " in line for line in log):
            findings.add("error log lines", where + ": no permission-denied line: %r" % log)
        if not any("locked by another node" in line for line in visit["log"]):
            findings.add("error log lines", where + ": no line names the lock: %r" % visit["log"])
        # What the visit did before it met the lock stands; the locked file is untouched.
        if before.get(k) != snapshot(bbs.door).get(k):
            findings.add("lost updates", "%s: %s changed under a stuck lock" % (where, k))
        if visit["seconds"] > 20:
            findings.add("crashes or hangs", "%s: took %.1fs" % (where, visit["seconds"]))
    elif kind == "hangup":
        if visit["outcome"] == "hangup":
            if visit["exit"] != 0 or visit.get("hangup_seconds", 99) > HANGUP_BOUND:
                findings.add("crashes or hangs", "%s: exit %r after %.1fs" % (
                    where, visit["exit"], visit.get("hangup_seconds", -1)))
            elif visit["drop_file"] != "written back":
                findings.add("crashes or hangs", where + ": drop file not written back")
        elif visit["outcome"] != "ended":
            findings.add("crashes or hangs", "%s: %s" % (where, visit["outcome"]))
    elif kind == "count":
        judge_visit(visit, findings)


def run_faults(root, cases, workers, seed=7):
    """Kills at file operations, a full disk from an operation on, stuck locks,
    hang-ups at byte counts; `cases` of each kind, in a visit within a month and in
    one that meets the month's turn."""
    rng = random.Random(seed)
    context = multiprocessing.get_context("fork")
    with context.Pool(2) as pool:
        counts = pool.map(fault_case, [("count", 0, os.path.join(root, "count%d" % turn), seed, turn)
                                       for turn in (False, True)])
    plan = []
    for turn, count in zip((False, True), counts):
        operations = len(count["operations"])
        # The kills and full disks meet the counted visit itself (the same dice and
        # answers), one operation after the other.
        points = range(1, operations + 3)
        for kind in ("kill", "enospc"):
            plan += [(kind, k, seed, turn) for k in sorted(rng.sample(points, min(cases, len(points))))]
    plan += [("lock", name, seed + n, name == "KESTRON.MNT.LCK") for n, name in enumerate(LOCKED_FILES)]
    byte_points = sorted({1, 200, 2000} | {rng.randint(1, 40000) for _ in range(max(0, cases - 3))})
    plan += [("hangup", k, seed + 100 + n, False) for n, k in enumerate(byte_points)]
    args = [(kind, k, os.path.join(root, "case%d" % n), case_seed, turn)
            for n, (kind, k, case_seed, turn) in enumerate(plan)]
    began = time.time()
    with context.Pool(workers) as pool:
        results = pool.map(fault_case, args)
    elapsed = time.time() - began
    findings = checks.Findings()
    for result in counts + results:
        for kind, number in result["findings"].counts.items():
            for example in result["findings"].examples.get(kind, [])[:2]:
                findings.add(kind, "[%s %s] %s" % (result["kind"], result["k"], example), 0)
            findings.counts[kind] += number
    visits = [v for r in counts + results for v in r["visits"]]
    hangups = [v["hangup_seconds"] for v in visits if "hangup_seconds" in v]

    def summary(count):
        touched = collections.Counter(
            re.sub(r"\A\.(.+?)\.kestron\..*\Z", r"\1 temporary", os.path.basename(path))
            for _, path in count["operations"])
        return "%d (%s)" % (len(count["operations"]),
                            ", ".join("%s %d" % item for item in sorted(touched.items())))
    figures = {"nodes": workers, "seconds": elapsed, "visits": len(visits),
               "file operations of a visit": summary(counts[0]),
               "of a visit at the month's turn": summary(counts[1]),
               "cases": len(results),
               "faults met (of cases)": ", ".join("%s %d/%d" % (
                   kind, sum(1 for r in results if r["kind"] == kind and r["reached"]),
                   sum(1 for r in results if r["kind"] == kind))
                   for kind in ("kill", "enospc", "lock", "hangup")),
               "temporaries left by kills": sum(r["left by kill"] for r in results),
               "slowest end after hang-up (s)": round(max(hangups), 2) if hangups else None,
               "games": sum(len(v["games"]) for v in visits),
               "game ends": sum(1 for v in visits for g in v["games"]
                                if g["result"] in ("won", "lost"))}
    return figures, findings


# ---------------------------------------------------------------------------

def print_figures(name, figures, findings):
    seconds = figures.get("seconds") or 1
    print("== %s: N=%s, %d visits, %d games, %.2f game ends per second, %.0f s, clock x%d"
          % (name, figures.get("nodes"), figures.get("visits", 0), figures.get("games", 0),
             figures.get("game ends", 0) / seconds, seconds, SPEED))
    extra = {k: v for k, v in figures.items() if k not in ("nodes", "visits", "games", "seconds")}
    print("   " + ", ".join("%s %s" % (k, v) for k, v in extra.items()))
    print("   must be zero:")
    print(findings.report())
    sys.stdout.flush()


def run_scenario(name, where, options):
    os.makedirs(where)
    if name == "load":
        return run_load(where, options.nodes, options.seconds, standings=True,
                        month_turn=options.month_turn)
    if name == "nolock":
        return run_load(where, options.nodes, options.seconds, locking=False, month_turn=False)
    if name == "admin":
        return run_load(where, max(4, options.nodes), options.seconds, standings=True,
                        month_turn=False, admin=True, seed=5)
    if name == "kill":
        return run_load(where, options.nodes, options.seconds, month_turn=False,
                        kill_share=0.35, seed=3)
    return run_faults(where, options.cases, options.fault_workers or options.nodes)


def _scenario_process(name, where, options, pipe):
    try:
        pipe.send(run_scenario(name, where, options))
    except BaseException:
        findings = checks.Findings()
        findings.add("crashes or hangs", traceback.format_exc()[-2000:])
        pipe.send(({"nodes": options.nodes}, findings))


def main(argv=None):
    global SPEED
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--nodes", type=int, default=4)
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--cases", type=int, default=6, help="cases of each fault kind")
    parser.add_argument("--fault-workers", type=int, default=0,
                        help="fault cases run at once (default: --nodes)")
    parser.add_argument("--parallel", action="store_true", help="all scenarios at once")
    parser.add_argument("--speed", type=int, default=SPEED, help="how much faster the clock runs")
    parser.add_argument("--keep", action="store_true", help="keep the run's directory")
    parser.add_argument("--no-month-turn", dest="month_turn", action="store_false",
                        help="the load run stays in one month")
    parser.add_argument("scenarios", nargs="*", default=list(SCENARIOS))
    options = parser.parse_args(argv)
    for name in options.scenarios:
        if name not in SCENARIOS:
            parser.error("unknown scenario %s" % name)
    binary_path()
    SPEED = options.speed
    root = tempfile.mkdtemp(prefix="kestron-stress-")
    failed = False
    try:
        if options.parallel:
            context = multiprocessing.get_context("fork")
            running = []
            for name in options.scenarios:
                ours, theirs = context.Pipe(duplex=False)
                process = context.Process(target=_scenario_process, args=(
                    name, os.path.join(root, name), options, theirs))
                process.start()
                running.append((name, process, ours))
            results = []
            for name, process, pipe in running:
                results.append((name, pipe.recv()))
                process.join()
        else:
            results = ((name, run_scenario(name, os.path.join(root, name), options))
                       for name in options.scenarios)
        for name, (figures, findings) in results:
            print_figures(name, figures, findings)
            failed = failed or findings.total() > 0
    finally:
        if options.keep or failed:
            print("run directory kept:", root)
        else:
            shutil.rmtree(root, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
