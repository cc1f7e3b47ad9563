"""A scripted caller for the stress runs: plays one whole visit on a node and
writes down what it saw (games counted, points won and lost, pools won, saves
and loads, maintenance screens), so that the files can be checked against it."""

import os
import re
import time

import board
from harness import DEFAULT_DEDUCTIONS, DoorError

INSTRUCTIONS = " Want Instructions? "
LIMIT = "You have  played the  maximum number  of games"
MAINTENANCE = "Performing Monthly Hall of Fame Maintenance"
LOADING = "LOADING PREVIOUSLY SAVED GAME"
SAVING = "GAME SAVE IN PROGRESS"
ANOTHER = "Do You Want Another Game?"
ANY_KEY = "Press   ANY   Key"
PRESS_ENTER = "Press (ENTER) to Continue"
GAME_TIME = "Your  Game  Time  Has  Expired"
WON_POINTS = re.compile(r"You have won\s+(\d+) points\.")

# Wall-clock bounds for one screen; generous, a loaded machine runs sanitizer builds slowly.
SCREEN_TIMEOUT = 30.0


ANSI = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")


def plain(data):
    """What the door sent, without its colour and cursor sequences."""
    return ANSI.sub(b"", bytes(data)).decode("cp437")


class Hangup(Exception):
    """The scripted caller dropped the line on purpose."""


def game_from_screen(door):
    """The board as drawn (a new or a loaded game): a column is active once moved."""
    game = board.Game()
    for s in board.HEIGHTS:
        cells = board.read_column(door, s)
        game.positions[s] = sum(1 for text, _ in cells if text == board.REACHED)
        if game.positions[s]:
            game.active.add(s)
    return game


def choose(game, dice, aim):
    """Typed dice of a selection that moves at least one marker. Aims: "win",
    "lose" (rare sums) and "jackpot" (columns 2 and 12 first, no other column
    completed while it can be helped)."""
    best, best_value = None, None
    for pair, _ in board.SPLITS:
        moved, refused, positions, active = game.simulate(dice, *pair)
        if refused == 2 or not moved:
            continue
        grown = len(active) - len(game.active)
        if aim == "jackpot":
            value = 5 * sum(1 for s in moved if s in (2, 12))
            value -= 3 * sum(1 for s in moved if s not in (2, 12) and positions[s] == board.HEIGHTS[s])
            value -= 0.5 * grown
        elif aim == "lose":
            value = -sum(6 - abs(7 - s) for s in active)
        else:
            value = sum(1.0 / (board.HEIGHTS[s] - positions[s] + 1) for s in moved)
            value += 10 * sum(1 for s in moved if positions[s] == board.HEIGHTS[s]) - 0.4 * grown
        if best_value is None or value > best_value:
            best, best_value = pair, value
    return best


def panel_number(door, row):
    text = door.text_at(row, 70, 7).strip().replace(",", "")
    return int(text) if text.isdigit() else None


class Visit:
    """One visit's script and its record (a dict that goes into the node's log)."""

    def __init__(self, door, rng, name, columns_to_win, hangup_after=None):
        self.door = door
        self.rng = rng
        self.columns_to_win = columns_to_win
        self.hangup_after = hangup_after
        self.record = {"name": name, "start": time.time(), "games": [], "refused": [],
                       "maintenance": 0, "loaded": False, "saved": False, "end": None,
                       "outcome": None}
        self.keys = []
        send = door.send

        def logged_send(data):
            self.keys.append((round(time.time() - self.record["start"], 2), data))
            send(data)
        door.send = logged_send
        if hangup_after is not None:
            self._drop_line_after(hangup_after)

    # -- watching the line -------------------------------------------------

    def _drop_line_after(self, count):
        """Hangs up once the door has sent count bytes (read no further than that)."""
        door, read = self.door, self.door.pump

        def pump(timeout=0.0):
            if len(door.raw) >= count:
                door.hangup()
                raise Hangup()
            door.read_size = count - len(door.raw)
            return read(timeout)
        door.pump = pump

    def seen_since(self, mark, text):
        """Whether the door sent text (colours aside) from raw offset mark on: the
        short messages stay on screen only for a sped-up wait."""
        return text in plain(self.door.raw[max(0, mark - 16):])

    def _note_passing_screens(self):
        text = plain(self.door.raw)
        self.record["maintenance"] = text.count(MAINTENANCE)
        self.record["loaded"] = LOADING in text
        self.record["saved"] = SAVING in text

    def wait(self, predicate, timeout=SCREEN_TIMEOUT):
        stalled = None
        try:
            try:
                self.door.wait_for(predicate, timeout=5.0)
            except DoorError:
                if self.door.poll_exit() is not None or self.door.eof:
                    raise
                stalled = "after 5 s: prompt %r dice %r at_prompt %r\n%s" % (
                    self.door.row_text(19), board.read_dice(self.door),
                    board.at_prompt(self.door), self.door.dump())
                self.door.wait_for(predicate, timeout=timeout)
        except DoorError as error:
            raise DoorError("waiting at %s, keys sent %r, %s: %s" % (
                predicate.__code__.co_firstlineno, self.keys[-12:], stalled, error)) from None

    def answer(self, keys):
        """Types keys once the door waits; returns where in the door's output the
        answer's effects begin (reading them may already start while typing)."""
        self.door.settle(timeout=SCREEN_TIMEOUT)
        mark = len(self.door.raw)
        self.door.type(keys)
        return mark

    # -- the visit ---------------------------------------------------------

    def play(self, max_games):
        """Plays until the visit ends; returns the record. Raises DoorError when the
        door ends or stalls where a caller would not expect it."""
        try:
            self.wait(lambda d: INSTRUCTIONS in d.row_text(22))
            asked = time.time()
            mark = self.answer("n")
            for number in range(1, max_games + 1):
                asked, mark = self._one_game(asked, mark, last=number == max_games)
                if mark is None:
                    break
            self._closing_screens()
            self.record["outcome"] = "ended"
        except Hangup:
            self.record["outcome"] = "hangup"
        finally:
            self._note_passing_screens()
        self.record["end"] = time.time()
        return self.record

    def _one_game(self, asked, mark, last):
        """From a game start to the another-game answer. Returns when and where in
        the output the next game was asked for, or (None, None) when the visit ends."""
        lost = lambda: self.seen_since(mark, board.NO_MOVES.strip())
        self.wait(lambda d: board.at_prompt(d) or lost() or LIMIT in d.screen_text())
        if LIMIT in self.door.screen_text():
            self.record["refused"].append([asked, time.time()])
            return None, None
        game = {"window": [asked, time.time()], "loaded": LOADING in plain(self.door.raw[mark:]),
                "score": panel_number(self.door, 9), "result": None, "points": 0,
                "pool_won": 0, "deduction": 0, "end": None}
        self.record["games"].append(game)
        self._play_game(game, mark)
        game["end"] = time.time()
        if game["result"] in ("quit", "saved"):
            return None, None
        self.wait(lambda d: ANOTHER in d.row_text(20) or ANY_KEY in d.row_text(20)
                  or GAME_TIME in d.screen_text())
        if ANOTHER in self.door.row_text(20):
            if not last and self.rng.random() < 0.8:
                asked = time.time()
                return asked, self.answer(self.rng.choice(["y", "\r"]))
            self.answer("n")
        elif ANY_KEY in self.door.row_text(20):
            self.answer(" ")  # the daily-limit screen follows; no lookup is made
        return None, None

    def _play_game(self, game, mark):
        door = self.door
        model = game_from_screen(door)
        roll = self.rng.random()
        aim = "lose" if roll < 0.3 else "jackpot" if roll < 0.5 else "win"
        quit_after = self.rng.randint(1, 3) if self.rng.random() < 0.15 else None
        moves = 0
        lost = lambda: self.seen_since(mark, board.NO_MOVES.strip())
        for _ in range(400):
            self.wait(lambda d: board.at_prompt(d) or lost())
            if lost():
                game["result"] = "lost"
                game["deduction"] = board.deduction(game["score"] or 0, DEFAULT_DEDUCTIONS)
                return
            door.settle(timeout=SCREEN_TIMEOUT)
            dice = board.read_dice(door)
            if dice is None or not board.at_prompt(door):
                continue  # drawn again since: read the new screen
            if quit_after is not None and moves >= quit_after:
                self.answer("q")
                game["result"] = "saved" if moves else "quit"
                return
            first, second = choose(model, dice, aim)
            door.type(str(first))
            self.wait(lambda d: " and " in d.row_text(19))
            mark = len(door.raw)
            door.type(str(second))
            model.apply(dice, first, second)
            moves += 1
            if len(model.completed()) >= self.columns_to_win:
                self.wait(lambda d: WON_POINTS.search(plain(d.raw[mark:])) is not None)
                won = int(WON_POINTS.search(plain(door.raw[mark:])).group(1))
                columns = sum(board.POINTS[s] for s in model.completed())
                game["result"] = "won"
                game["points"] = won
                if 2 in model.completed() and 12 in model.completed():
                    game["pool_won"] = won - columns
                elif won != columns:
                    raise DoorError("won %d points for columns worth %d\n%s"
                                    % (won, columns, door.dump()))
                return
        raise DoorError("game did not end\n" + door.dump())

    def _closing_screens(self):
        """Score screens, bulletins and the farewell, up to the door's end."""
        deadline = time.monotonic() + 4 * SCREEN_TIMEOUT
        while time.monotonic() < deadline:
            try:
                self.door.settle(timeout=SCREEN_TIMEOUT)
            except DoorError:
                if self.door.poll_exit() is None:
                    raise
            if self.door.eof or self.door.poll_exit() is not None:
                self.door.wait_exit(SCREEN_TIMEOUT)
                return
            text = self.door.screen_text()
            if PRESS_ENTER in text:
                self.door.type("\r")
            elif GAME_TIME in text:
                self.door.type(" ")
            else:
                self.door.pump(0.2)
        raise DoorError("visit did not end\n" + self.door.dump())


def door_environment(seed):
    """What every door of a run gets besides the clock: its own dice."""
    return {"KESTRON_SEED": str(seed)}


def remove_quietly(path):
    try:
        os.unlink(path)
    except OSError:
        pass
