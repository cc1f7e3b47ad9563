"""The scores for the BBS's web site: `kestron web OUTDIR` and the door's `--web OUTDIR`.
The page is opened in a real browser (headless Chromium) and checked from its DOM,
its layout measured at a desktop's and a phone's width, and checked by tidy;
scores.json is compared with `kestron players --csv`."""

import csv
import html
import html.parser
import io
import json
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest

import board
from harness import (DoorCase, binary_path, door_sys_lines, player_record, read_records, write_config,
                     write_lines)
from test_standings import standings_entry, standings_header

CLOCK = "@2026-12-21 10:00:00 x10"
HOSTILE = "<SCRIPT>ALERT(1)</SCRIPT>"
PLAYERS = [  # name, score, games this month, last play, games today
    ("JOHN DOE", 1000, 4, "12-20-26", 2),
    (HOSTILE, 800, 2, "12-19-26", 1),
    ("JOS\u00c9 & 'Q'", 800, 1, "12-18-26", 1),
    ("NOBODY", 0, 1, "12-17-26", 1),
    ("ANN-WITH-A-NAME-OF-THIRTY-CHRS", 1234567, 9, "12-21-26", 3),
]
STANDINGS = [  # board, name, score, date, location, plays
    ("FAR AWAY BBS", "ZED ZULU", 900, "12-19", "NYC", "   12"),
    ("The Kestron BBS", "JOHN DOE", 1000, "12-20", "   ", "    4"),
    ("<B>BOLD</B> BBS", "<IMG SRC=X>", 100, "12-19", "LA ", "    3"),
    ("FAR AWAY BBS", "GONE", 0, "12-01", "NYC", "    1"),
]
FAME = [("10/26", "JANE ROE", 1500), ("11/26", "JOHN DOE", 750)]


def centred(line):
    room = 80 - len(line)
    half = room // 2
    if room % 2 and half % 2:
        half += 1
    return " " * max(half, 0) + line


def hall_of_fame(bbs, months):
    """MARHOF.ASC as the door writes it."""
    lines = [centred(bbs), centred("KESTRON    Hall of Fame"), " "]
    lines += [centred(label + "  " + name.ljust(30, ".") + " " + str(score).rjust(8))
              for label, name, score in months]
    return "".join(line + "\r\n" for line in lines).encode("cp437")


# ---------------------------------------------------------------------------
# The browser.

def chromium(arguments, url, timeout=90):
    """Debian's chromium, headless, with a profile of its own; the sandbox is left
    out only where it cannot run (as root)."""
    binary = shutil.which("chromium")
    if not binary:
        raise AssertionError("chromium is not installed (scripts/install-deps.sh installs it)")
    profile = tempfile.mkdtemp(prefix="kestron-chromium-")
    command = [binary, "--headless"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    command += ["--disable-gpu", "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--no-first-run", "--user-data-dir=" + profile]
    try:
        result = subprocess.run(command + list(arguments) + [url], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=timeout)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    if result.returncode != 0:
        raise AssertionError("chromium failed (%d): %s" % (result.returncode,
                                                           result.stderr.decode(errors="replace")[-2000:]))
    return result.stdout.decode("utf-8")


class Dom(html.parser.HTMLParser):
    """The tags of a document and its tables' cells, as text."""

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.tags, self.tables, self._cell = [], {}, None
        self._table = None
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        attrs = dict(attrs)
        if tag == "table":
            self._table = self.tables.setdefault(attrs.get("class", ""), [])
        elif tag == "tr" and self._table is not None:
            self._table.append([])
        elif tag in ("td", "th") and self._table is not None:
            self._cell = ""

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self._cell is not None:
            self._table[-1].append(self._cell)
            self._cell = None
        elif tag == "table":
            self._table = None

    def handle_data(self, data):
        if self._cell is not None:
            self._cell += data


# Measures the layout from inside the page: on a copy only, as the page itself
# allows no script.
PROBE = """<script>
(function () {
  var page = document.querySelector('.page');
  var viewport = document.documentElement.clientWidth;
  var scroll = document.documentElement.scrollWidth;
  var ruler = document.createElement('span');
  ruler.style.cssText = 'font: inherit; white-space: pre; position: absolute';
  ruler.textContent = '0'.repeat(80);
  page.appendChild(ruler);
  var out = document.createElement('pre');
  out.id = 'probe';
  out.textContent = JSON.stringify({
    viewport: viewport,
    scroll: scroll,
    page: page.getBoundingClientRect().width,
    columns80: ruler.getBoundingClientRect().width,
    art: getComputedStyle(document.querySelector('.art')).display,
    row: getComputedStyle(document.querySelector('tbody tr')).display,
    head: document.querySelector('thead').getBoundingClientRect().width
  });
  ruler.remove();
  document.body.appendChild(out);
})();
</script>"""


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    return struct.unpack(">II", head[16:24])


class WebTest(DoorCase, unittest.TestCase):
    def setUp(self):
        super().setUp()
        self.out = self.path("www")
        os.mkdir(self.out)

    def door_files(self, inter_bbs=1):
        write_config(self.path("KESTRON.CFG"), drop_path=self.path("DOOR.SYS"), inter_bbs=inter_bbs,
                     columns_to_win=1)
        with open(self.path("KESTRON.USR"), "wb") as f:
            for player in PLAYERS:
                f.write(player_record(*player))
        with open(self.path("Jackpot"), "wb") as f:
            f.write(struct.pack("<d", 2345.0) + bytes(50))
        with open(self.path("MARHOF.ASC"), "wb") as f:
            f.write(hall_of_fame("The Kestron BBS", FAME))
        with open(self.path("KESTRON.ISC"), "wb") as f:
            f.write(standings_header("OLD CHAMP", 4321, "FAR AWAY BBS")
                    + b"".join(standings_entry(*entry) for entry in STANDINGS))

    def kestron(self, *arguments, cwd=None):
        return subprocess.run([binary_path()] + list(arguments), cwd=cwd or self.dir,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60,
                              env=dict(os.environ, TZ="UTC"))

    def write_web(self):
        # From elsewhere: the door's files through --door, the output counted from here.
        result = self.kestron("web", "www", "--door", self.dir, cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        with open(os.path.join(self.out, "index.html"), encoding="utf-8") as f:
            page = f.read()
        with open(os.path.join(self.out, "scores.json"), encoding="utf-8") as f:
            data = json.load(f)
        return page, data

    def listed_players(self):
        """The players `kestron players --csv` gives, with a score above 0, in its order."""
        result = self.kestron("players", "--csv", self.dir)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        rows = list(csv.DictReader(io.StringIO(result.stdout.decode("utf-8"))))
        return [(row["name"], row["score"]) for row in rows if float(row["score"]) > 0]

    def test_page_in_a_browser(self):
        self.door_files()
        page, _ = self.write_web()
        # Valid HTML5, self-contained, and nothing that could load from outside.
        tidy = subprocess.run(["tidy", "-q", "-e", os.path.join(self.out, "index.html")],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        self.assertEqual((tidy.returncode, tidy.stdout.decode()), (0, ""))
        for never in ("http:", "//", "src=", "url("):
            self.assertNotIn(never, page)
        self.assertIn("Content-Security-Policy", page)

        url = "file://" + os.path.join(self.out, "index.html")
        dom = Dom(chromium(["--dump-dom"], url))
        # Every name is text: no element came from a caller's or a board's name.
        self.assertNotIn("script", dom.tags)
        self.assertNotIn("img", dom.tags)
        self.assertNotIn("b", dom.tags)
        players = [(row[1], row[2]) for row in dom.tables["players"][1:]]
        self.assertEqual(players, self.listed_players())
        self.assertIn((HOSTILE, "800"), players)
        self.assertEqual([row[0] for row in dom.tables["players"][1:]], ["1", "2", "3", "4"])
        self.assertEqual(dom.tables["fame"][1:], [[m, n, str(s)] for m, n, s in FAME])
        self.assertEqual(dom.tables["standings"][1:], [
            ["JOHN DOE", "1000", "4", "The Kestron BBS", ""],
            ["ZED ZULU", "900", "12", "FAR AWAY BBS", "NYC"],
            ["<IMG SRC=X>", "100", "3", "<B>BOLD</B> BBS", "LA"]])
        self.assertEqual(dom.tables["players"][0], ["Rank", "Player's Name", "Score", "Last  Play"])

        # The layout, measured by a probe in a copy of the page: 80 columns with the box
        # art on a desktop; on a phone nothing wider than the screen, the art left out
        # and each table row a block of its own.
        with open(self.path("probe.html"), "w", encoding="utf-8") as f:
            f.write(re.sub(r'<meta http-equiv="Content-Security-Policy"[^>]*>', "", page)
                    .replace("</body>", PROBE + "</body>"))
        probe_url = "file://" + self.path("probe.html")
        shots = os.environ.get("KESTRON_WEB_SCREENSHOTS") or self.dir
        for width, wide in ((1024, True), (500, False)):
            dumped = chromium(["--window-size=%d,900" % width, "--dump-dom"], probe_url)
            measured = json.loads(html.unescape(re.search(r'<pre id="probe">(.*?)</pre>', dumped).group(1)))
            self.assertLessEqual(measured["scroll"], measured["viewport"], measured)
            if wide:
                self.assertAlmostEqual(measured["page"], measured["columns80"], delta=1, msg=measured)
                self.assertEqual((measured["art"], measured["row"]), ("block", "table-row"), measured)
            else:
                self.assertLess(measured["page"], measured["columns80"], measured)
                self.assertEqual((measured["art"], measured["row"]), ("none", "block"), measured)
                self.assertLessEqual(measured["head"], 1, measured)
            shot = os.path.join(shots, "kestron-web-%d.png" % width)
            chromium(["--window-size=%d,1300" % width, "--hide-scrollbars", "--screenshot=" + shot], url)
            self.assertEqual(png_size(shot), (width, 1300))
            self.assertGreater(os.path.getsize(shot), 20000)  # more than a black screen

    def test_scores_json_against_the_player_list(self):
        self.door_files()
        _, data = self.write_web()
        self.assertEqual([(p["name"], str(p["score"])) for p in data["top_players"]], self.listed_players())
        self.assertEqual(set(data), {"board", "month", "written", "pool", "top_players", "hall_of_fame",
                                     "standings"})
        self.assertEqual((data["board"], data["month"], data["pool"]), ("The Kestron BBS", "2026-12", 2345))
        self.assertEqual(data["top_players"][0], {"rank": 1, "name": "ANN-WITH-A-NAME-OF-THIRTY-CHRS",
                                                  "score": 1234567, "last_play": "12-21-26"})
        self.assertEqual(data["hall_of_fame"], [{"month": m, "name": n, "score": s} for m, n, s in FAME])
        self.assertEqual(data["standings"]["prior_winner"],
                         {"name": "OLD CHAMP", "board": "FAR AWAY BBS", "score": 4321})
        self.assertEqual([(e["board"], e["location"], e["score"]) for e in data["standings"]["entries"]],
                         [("The Kestron BBS", "", 1000), ("FAR AWAY BBS", "NYC", 900),
                          ("<B>BOLD</B> BBS", "LA", 100)])
        # Without inter-BBS play there are no standings, and the page has none either.
        write_config(self.path("KESTRON.CFG"), drop_path=self.path("DOOR.SYS"), inter_bbs=0)
        page, data = self.write_web()
        self.assertIsNone(data["standings"])
        self.assertNotIn("Inter-BBS Standings", page)

    def visit(self, web):
        """A BBS caller's visit with --web: one game, then no other."""
        write_lines(self.path("DOOR.SYS"), door_sys_lines())
        door = self.start([self.path("KESTRON.CFG"), "/FD", "--web", web], faketime=CLOCK)
        door.wait_for(" Want Instructions? ", row=22)
        door.answer("n")
        door.wait_for(board.at_prompt, timeout=15)
        board.play_game(door, board.Game(), "win", 1)
        door.wait_for("Do You Want Another Game?", row=20, timeout=15)
        door.answer("n")
        door.wait_for(" Press (ENTER) to Continue ", row=23, timeout=15)
        door.answer("\r")
        door.wait_for("Thank you for using KESTRON", timeout=15)
        self.assertEqual(door.wait_exit(20), 0)
        return door

    def test_refresh_at_the_end_of_a_visit(self):
        self.door_files(inter_bbs=0)
        page, _ = self.write_web()
        self.assertIn(["2", "JOHN DOE", "1000", "12-20-26"], Dom(page).tables["players"])
        door = self.visit(self.out)
        score = [r[2] for r in read_records(self.path("KESTRON.USR")) if r[1].rstrip() == b"JOHN DOE"][0]
        self.assertNotEqual(score, 1000.0)
        with open(os.path.join(self.out, "scores.json"), encoding="utf-8") as f:
            data = json.load(f)
        mine = [p for p in data["top_players"] if p["name"] == "JOHN DOE"]
        self.assertEqual([p["score"] for p in mine], [score] if score > 0 else [])
        with open(os.path.join(self.out, "index.html"), encoding="utf-8") as f:
            dom = Dom(f.read())
        self.assertEqual([(r[1], float(r[2])) for r in dom.tables["players"][1:] if r[1] == "JOHN DOE"],
                         [("JOHN DOE", score)] if score > 0 else [])
        # After the drop file's write-back.
        self.assertGreaterEqual(os.stat(os.path.join(self.out, "index.html")).st_mtime_ns,
                                os.stat(self.path("DOOR.SYS")).st_mtime_ns)
        self.assertNotIn("were not written", door.stderr())

    def test_a_directory_that_cannot_be_written_never_ends_a_visit(self):
        self.door_files(inter_bbs=0)
        door = self.visit(self.path("missing"))
        # The visit ended as ever (the write-back done), the failure logged.
        self.assertIn("were not written", door.stderr())
        with open(self.path("DOOR.SYS"), "rb") as f:
            self.assertEqual(f.read().split(b"\r\n")[16], b"12-20-26")
        self.assertFalse(os.path.exists(self.path("missing")))


if __name__ == "__main__":
    unittest.main()
