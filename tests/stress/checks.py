"""Reading back every file the door shares between nodes, and the invariants
that must hold between those files and what the scripted callers saw."""

import collections
import fcntl
import math
import os
import re
import struct

from harness import JACKPOT, RECORD

ISC_RECORD = 251
DATE_RE = re.compile(rb"\A\d\d-\d\d-\d\d\Z")
SAVE_NAME_RE = re.compile(r"\A[^,]{5}\d{3}\.SAV\Z")
# Whole-file replacement writes ".NAME.XXXXXX" beside the target.
TEMP_RE = re.compile(r"\A\..+\.[A-Za-z0-9]{6}\Z")


class Findings:
    """Counts of what must be zero, with a few examples of each."""

    KINDS = ("lost updates", "duplicates", "torn records", "lost saves", "stale temporary files",
             "unparsable files", "pool drift", "maintenance count", "error log lines", "locks left",
             "sanitizer reports", "crashes or hangs", "sysop changes failed")

    def __init__(self):
        self.counts = collections.Counter({kind: 0 for kind in self.KINDS})
        self.examples = collections.defaultdict(list)

    def add(self, kind, example, count=1):
        assert kind in self.KINDS, kind
        self.counts[kind] += count
        if len(self.examples[kind]) < 5:
            self.examples[kind].append(example)

    def total(self):
        return sum(self.counts.values())

    def report(self):
        lines = ["  %-22s %d" % (kind, self.counts[kind]) for kind in self.KINDS]
        for kind in self.KINDS:
            for example in self.examples.get(kind, []):
                lines.append("    %s: %s" % (kind, example))
        return "\n".join(lines)


def _printable(data):
    return all(0x20 <= b < 0x7F for b in data)


def _text_lines(data):
    """CR LF lines of a text file, or None when it is not one."""
    if data and not data.endswith(b"\r\n"):
        return None
    lines = data.split(b"\r\n")[:-1] if data else []
    if any(b"\n" in line or b"\r" in line or b"\0" in line for line in lines):
        return None
    return lines


# ---------------------------------------------------------------------------
# The files, each read and checked on its own.

def read_players(path, findings, set_aside=()):
    """The player records as dicts; torn records and a ragged length are findings.
    Records of the names set aside are left out (their caller checks them)."""
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        data = f.read()
    if len(data) % RECORD.size:
        findings.add("torn records", "%s is %d bytes long" % (path, len(data)))
    players = []
    for n in range(len(data) // RECORD.size):
        month, name, score, games, date, today = RECORD.unpack_from(data, n * RECORD.size)
        if name.decode("cp437").rstrip() in set_aside:
            continue
        fault = None
        if not (month.isdigit() and 1 <= int(month) <= 12):
            fault = "month tag %r" % month
        elif not _printable(name) or not name.strip() or name != name.upper():
            fault = "name %r" % name
        elif not math.isfinite(score) or score < 0 or score != int(score):
            fault = "score %r" % score
        elif not DATE_RE.match(date):
            fault = "date %r" % date
        elif not (1 <= today <= games):
            fault = "games today %d of %d this month" % (today, games)
        if fault:
            findings.add("torn records", "record %d: %s" % (n + 1, fault))
            continue
        players.append({"number": n + 1, "month": month.decode(), "name": name.decode().rstrip(),
                        "score": score, "games": games, "date": date.decode(), "today": today})
    by_name = collections.Counter(p["name"] for p in players)
    for name, count in by_name.items():
        if count > 1:
            findings.add("duplicates", "%d records for %s" % (count, name), count - 1)
    return players


def read_pool(path, findings):
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        data = f.read()
    if len(data) != JACKPOT.size:
        findings.add("unparsable files", "Jackpot is %d bytes long" % len(data))
        return None
    pool = JACKPOT.unpack(data)[0]
    if not math.isfinite(pool) or pool < 100 or pool != int(pool):
        findings.add("unparsable files", "Jackpot holds %r" % pool)
        return None
    return pool


def read_index(directory, findings, after_faults, pairs=True):
    """KESTRON.INX entries (name, file) and the save files beside it, matched one for one."""
    path = os.path.join(directory, "KESTRON.INX")
    entries = []
    if os.path.exists(path):
        with open(path, "rb") as f:
            lines = _text_lines(f.read())
        if lines is None:
            findings.add("unparsable files", "KESTRON.INX is not CR LF text")
            lines = []
        for line in lines:
            items = [item.strip() for item in line.decode("cp437").split(",")]
            if (len(items) != 3 or not items[0] or not SAVE_NAME_RE.match(items[1])
                    or not re.match(r"\A\d{6}\Z", items[2])):
                findings.add("unparsable files", "index line %r" % line)
                continue
            entries.append((items[0].upper(), items[1]))
    saves = {name for name in os.listdir(directory) if name.upper().endswith(".SAV")}
    for name in saves:
        with open(os.path.join(directory, name), "rb") as f:
            lines = _text_lines(f.read())
        if lines is None or len(lines) != 109:
            findings.add("unparsable files", "save file %s" % name)
    named = collections.Counter(file for _, file in entries)
    if not pairs:
        return entries
    for file, count in named.items():
        if count > 1:
            findings.add("duplicates", "%s named by %d index entries" % (file, count), count - 1)
        if file not in saves:
            findings.add("lost saves", "index names %s, which is missing" % file)
    for file in saves - set(named):
        # A kill between writing the save file and adding its entry leaves this.
        if not after_faults:
            findings.add("lost saves", "%s has no index entry" % file)
    return entries


def _check_hall_of_fame(directory, findings, after_faults=False):
    """The entry lines of MARHOF.ASC (and that MARHOF.ANS has as many)."""
    counts = {}
    for name, header in (("MARHOF.ASC", 3), ("MARHOF.ANS", 4)):
        path = os.path.join(directory, name)
        if not os.path.exists(path):
            counts[name] = 0
            continue
        with open(path, "rb") as f:
            lines = _text_lines(f.read())
        if lines is None or len(lines) < header:
            findings.add("unparsable files", "%s" % name)
            counts[name] = 0
            continue
        entries = lines[header:]
        if name == "MARHOF.ASC":
            for line in entries:
                if not re.match(rb"\A *\d\d/\d\d  [ -~]{30} [ \d]{7}\d\Z", line):
                    findings.add("unparsable files", "%s line %r" % (name, line))
        counts[name] = len(entries)
    # A maintenance cut off between the two files is finished by the next one.
    if counts["MARHOF.ASC"] != counts["MARHOF.ANS"] and not after_faults:
        findings.add("unparsable files", "hall of fame files hold %d and %d entries"
                     % (counts["MARHOF.ASC"], counts["MARHOF.ANS"]))
    return counts["MARHOF.ASC"]


def _check_standings(directory, findings):
    path = os.path.join(directory, "KESTRON.ISC")
    if not os.path.exists(path):
        return
    with open(path, "rb") as f:
        data = f.read()
    if len(data) % ISC_RECORD or len(data) < ISC_RECORD:
        findings.add("torn records", "KESTRON.ISC is %d bytes long" % len(data))
    seen = collections.Counter()
    for n in range(1, len(data) // ISC_RECORD):
        entry = data[n * ISC_RECORD:(n + 1) * ISC_RECORD]
        bbs, name, score = entry[0:35], entry[35:60], struct.unpack_from("<d", entry, 60)[0]
        plays = entry[85:90]
        if (not _printable(bbs) or not _printable(name) or not name.strip()
                or not math.isfinite(score) or score < 0 or entry[68:76] != b"KESTRON0"
                or not re.match(rb"\A\d\d-\d\d\Z", entry[76:81]) or not plays.strip().isdigit()):
            findings.add("torn records", "standings entry %d: %r" % (n + 1, entry[:90]))
            continue
        seen[(bbs.rstrip().upper(), name.rstrip().upper())] += 1
    for key, count in seen.items():
        if count > 1:
            findings.add("duplicates", "%d standings entries for %r" % (count, key), count - 1)


def _check_text_file(path, findings):
    if os.path.exists(path):
        with open(path, "rb") as f:
            if _text_lines(f.read()) is None:
                findings.add("unparsable files", os.path.basename(path))


def check_temporaries(directories, findings):
    for directory in directories:
        for name in os.listdir(directory):
            if TEMP_RE.match(name):
                findings.add("stale temporary files", os.path.join(directory, name))


def check_locks(directory, findings):
    """Once every door has ended, nothing in the door directory is locked."""
    for name in sorted(os.listdir(directory)):
        path = os.path.join(directory, name)
        if not os.path.isfile(path):
            continue
        with open(path, "rb") as f:
            try:
                fcntl.lockf(f, fcntl.LOCK_SH | fcntl.LOCK_NB)
            except OSError:
                findings.add("locks left", path)


def check_error_log(directory, findings, allowed):
    """QUORVN.ERR lines; those of a run that expects none are findings. Returns the lines."""
    path = os.path.join(directory, "QUORVN.ERR")
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        lines = _text_lines(f.read())
    if lines is None:
        findings.add("unparsable files", "QUORVN.ERR")
        return []
    if not allowed:
        for line in lines:
            findings.add("error log lines", line.decode("cp437"))
    return lines


def check_drop_file(path, written, findings):
    """A drop file is the one the BBS wrote or a whole written-back DOOR.SYS."""
    with open(path, "rb") as f:
        data = f.read()
    if data == written:
        return "untouched"
    lines = _text_lines(data)
    if lines is None or len(lines) != 52 or not lines[18].strip().isdigit():
        findings.add("unparsable files", "%s: %r" % (path, data[:120]))
        return "damaged"
    return "written back"


def read_all(directory, findings, after_faults=False, pairs=True, settled=True, set_aside=()):
    """Every shared file parsed; what the invariants need from them. pairs: the
    index entries and save files must match one for one; settled: no maintenance
    was cut off since the last visit that ended in order. set_aside: names of
    players no caller plays (the sysop's), judged by whoever made them."""
    state = {
        "players": read_players(os.path.join(directory, "KESTRON.USR"), findings, set_aside),
        "pool": read_pool(os.path.join(directory, "Jackpot"), findings),
        "index": read_index(directory, findings, after_faults, pairs),
        "hall_of_fame": _check_hall_of_fame(directory, findings, not settled),
    }
    _check_standings(directory, findings)
    for name in ("TOP.ASC", "TOP.ANS", "HOF.ASC", "HOF.ANS"):
        _check_text_file(os.path.join(directory, name), findings)
    return state


# ---------------------------------------------------------------------------
# Invariants between the files and the callers' records.

def month_of(window, turn, margin):
    """"old", "new" or None (too close to the month turn to tell)."""
    if turn is None or window[1] < turn - margin:
        return "old"
    if window[0] > turn + margin:
        return "new"
    return None


def check_accounting(state, visits, findings, turn=None, margin=1.5, start_pool=100.0,
                     exact=True):
    """Games counted, scores, the pool, saves and the maintenance against what the
    callers saw. With exact off (visits were killed), counts are checked as bounds."""
    final = "new" if turn is not None else "old"
    counted = collections.Counter()      # lookups surely in the file's month
    unsure = collections.Counter()       # lookups too close to the turn, or cut off by a kill
    credits = collections.defaultdict(float)
    unsure_score = set()
    nodes_of = collections.defaultdict(set)
    deductions, pool_resets = 0.0, 0.0
    saves, loads = collections.Counter(), collections.Counter()
    maintenance, scored_old = 0, False
    for visit in visits:
        name = visit["name"].upper()
        nodes_of[name].add(visit["node"])
        maintenance += visit["maintenance"]
        saves[name] += 1 if visit["saved"] else 0
        # A load that the daily limit then refuses puts the save back: only a loaded
        # game that was played took it.
        loads[name] += sum(1 for game in visit["games"] if game["loaded"])
        if visit["outcome"] != "ended":
            # The door may have counted a game whose board the caller never saw.
            unsure[name] += 1
            unsure_score.add(name)
        for game in visit["games"]:
            month = month_of(game["window"], turn, margin)
            ended = game["end"] or visit["end"] or game["window"][1]
            end_month = month_of([ended, ended], turn, margin)
            if month == final:
                counted[name] += 1
            elif month is None:
                unsure[name] += 1
            if game["result"] == "won":
                if game["pool_won"]:
                    deductions -= game["pool_won"] - 100
                if end_month == "old":
                    scored_old = True
            elif game["result"] == "lost":
                deductions += game["deduction"]
            result = game["points"] - game["deduction"]
            if month == final and end_month == final:
                credits[name] += result
            elif result and (month != "old" or end_month != "old"):
                unsure_score.add(name)

    players = {p["name"]: p for p in state["players"]}
    for name in set(counted) | set(players):
        have = players[name]["games"] if name in players else 0
        low, high = counted[name], counted[name] + unsure[name]
        if not (low <= have <= high) or (exact and not unsure[name] and have != low):
            findings.add("lost updates", "%s: %d games in the file, the callers counted %d..%d"
                         % (name, have, low, high), max(abs(have - low), abs(have - high)))
        if name in players and exact and name not in unsure_score:
            score = players[name]["score"]
            if len(nodes_of[name]) == 1 and score != credits[name]:
                findings.add("lost updates", "%s: score %r, the callers saw %r"
                             % (name, score, credits[name]))
            elif score < credits[name]:
                # The same caller on several nodes: a deduction cut at 0 can only raise it.
                findings.add("lost updates", "%s: score %r below the callers' %r"
                             % (name, score, credits[name]))

    if exact and state["pool"] is not None:
        expected = start_pool + deductions
        if state["pool"] != expected:
            findings.add("pool drift", "pool %r, expected %r" % (state["pool"], expected))

    entries = collections.Counter(name for name, _ in state["index"])
    for name in set(entries) | set(saves):
        if exact and entries[name] != saves[name] - loads[name]:
            findings.add("lost saves", "%s: %d index entries after %d saves and %d loads"
                         % (name, entries[name], saves[name], loads[name]))

    if exact and turn is not None:
        # Nodes that meet the turn together all show the maintenance screen while one
        # of them closes the month; a second closing would add a line and lose games.
        if maintenance < 1:
            findings.add("maintenance count", "no maintenance for the month turn")
        want = 1 if scored_old else state["hall_of_fame"]
        if state["hall_of_fame"] != want or state["hall_of_fame"] > 1:
            findings.add("maintenance count", "%d hall-of-fame lines for one closed month"
                         % state["hall_of_fame"])
    return {"counted": sum(counted.values()), "unsure": sum(unsure.values()),
            "maintenance screens": maintenance, "hall-of-fame lines": state["hall_of_fame"]}

