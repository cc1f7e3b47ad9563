"""The dice game as a caller sees it: reading the board screen, a model of the
rules to check the screen against, and a choice of pairs for a caller who plays
to win or to lose."""

HEIGHTS = {2: 2, 3: 4, 4: 6, 5: 8, 6: 10, 7: 12, 8: 10, 9: 8, 10: 6, 11: 4, 12: 2}
CELL_COLUMN = {s: 5 + 4 * (s - 2) for s in HEIGHTS}
POINTS = {2: 500, 3: 300, 4: 250, 5: 200, 6: 150, 7: 100, 8: 150, 9: 200, 10: 250, 11: 300,
          12: 500}
DIE_ROWS = {1: 2, 2: 8, 3: 14, 4: 20}
DIE_COLUMN = 57
PIP = "\u25a0"        # code page 437 character 254
REACHED = "\u2588" * 3  # three characters 219
FACES = {
    1: (".....", "..P..", "....."),
    2: ("P....", ".....", "....P"),
    3: ("P....", "..P..", "....P"),
    4: ("P...P", ".....", "P...P"),
    5: ("P...P", "..P..", "P...P"),
    6: ("P...P", "P...P", "P...P"),
}
# The two pairs of each choice: typed dice (first, second) -> the other two dice.
SPLITS = [((1, 2), (3, 4)), ((1, 3), (2, 4)), ((1, 4), (2, 3))]
# Score brackets: total score up to the bound -> deduction slot.
BRACKETS = [(100, None), (499, 2), (999, 3), (4999, 4), (9999, 5), (19999, 6), (29999, 7),
            (39999, 8), (49999, 9), (59999, 10), (69999, 11)]


def cell_row(k):
    return 16 - k


def read_die(door, n):
    rows = [door.text_at(DIE_ROWS[n] + i, DIE_COLUMN, 5) for i in range(3)]
    pattern = tuple("".join("P" if ch == PIP else "." for ch in row) for row in rows)
    for value, face in FACES.items():
        if face == pattern:
            return value
    return None


def read_dice(door):
    dice = [read_die(door, n) for n in (1, 2, 3, 4)]
    return None if None in dice else dice


def read_column(door, s):
    """The cells of column s from the bottom: (text, foreground) each."""
    return [(door.text_at(cell_row(k), CELL_COLUMN[s], 3), door.cell(cell_row(k), CELL_COLUMN[s]).fg)
            for k in range(1, HEIGHTS[s] + 1)]


def deduction(score, table):
    for bound, slot in BRACKETS:
        if score <= bound:
            return 0 if slot is None else table[slot - 2]
    return table[12 - 2]


class Game:
    """The rules: positions and active columns of one game."""

    def __init__(self):
        self.positions = {s: 0 for s in HEIGHTS}
        self.active = set()

    def complete(self, s):
        return self.positions[s] == HEIGHTS[s]

    def completed(self):
        return [s for s in HEIGHTS if self.complete(s)]

    def sums(self, dice):
        return [dice[a - 1] + dice[b - 1] for a in range(1, 5) for b in range(a + 1, 5)]

    def playable(self, dice):
        for s in self.sums(dice):
            if not self.complete(s) and (len(self.active) < 5 or s in self.active):
                return True
        return False

    def simulate(self, dice, first, second):
        """Steps of a selection: (moved columns in order, refused count)."""
        rest = [d for d in (1, 2, 3, 4) if d not in (first, second)]
        f = dice[first - 1] + dice[second - 1]
        g = dice[rest[0] - 1] + dice[rest[1] - 1]
        positions, active = dict(self.positions), set(self.active)
        moved, refused = [], 0
        for s in (f, g):
            if positions[s] == HEIGHTS[s]:
                continue
            if s not in active:
                if len(active) == 5:
                    refused += 1
                    continue
                active.add(s)
            positions[s] += 1
            moved.append(s)
        return moved, refused, positions, active

    def apply(self, dice, first, second):
        moved, refused, positions, active = self.simulate(dice, first, second)
        assert refused < 2, "invalid selection chosen"
        self.positions, self.active = positions, active
        return moved

    def choose(self, dice, aim):
        """The typed dice (first, second) of a valid selection; aim "win" plays for
        completed columns, "lose" for a board whose columns the dice seldom hit."""
        best, best_value = None, None
        for pair, _ in SPLITS:
            moved, refused, positions, active = self.simulate(dice, *pair)
            if refused == 2:
                continue
            if aim == "win":
                value = sum(1.0 / (HEIGHTS[s] - positions[s] + 1) for s in moved)
                value += 10 * sum(1 for s in moved if positions[s] == HEIGHTS[s])
                value -= 0.4 * (len(active) - len(self.active))
            else:
                value = -sum(6 - abs(7 - s) for s in active)  # rare sums lose soonest
            if best_value is None or value > best_value:
                best, best_value = pair, value
        assert best is not None, "no valid selection for %r" % (dice,)
        return best


LABEL_ROW = {s: 16 - HEIGHTS[s] - 2 for s in HEIGHTS}
LABEL_COLUMN = {s: CELL_COLUMN[s] + 1 for s in HEIGHTS}
PROMPT = "Choose a Pair of Dice:"
NO_MOVES = " Sorry, No Moves Possible ! "
WON = "Congratulations! You have won"


def board_faults(door, game, fresh=False):
    """Differences between the board on screen and the model: cells, their
    colour (started columns red, the others white) and the labels."""
    faults = []
    for s in HEIGHTS:
        started = s in game.active and not fresh
        for k, (text, fg) in enumerate(read_column(door, s), start=1):
            want = REACHED if k <= game.positions[s] else "---"
            if text != want:
                faults.append("column %d cell %d shows %r, expected %r" % (s, k, text, want))
            if fg != (4 if started else 15):
                faults.append("column %d cell %d in colour %d, expected %d" % (
                    s, k, fg, 4 if started else 15))
        label = door.text_at(LABEL_ROW[s], LABEL_COLUMN[s], len(str(s)))
        if game.complete(s):
            want = "\u221a"
            ok = label.startswith(want) and door.cell(LABEL_ROW[s], LABEL_COLUMN[s]).blink
        elif len(game.active) == 5 and s not in game.active:
            want = " " * len(str(s))
            ok = label == want
        else:
            want = str(s)
            ok = label == want
        if not ok:
            faults.append("label of column %d is %r, expected %r" % (s, label, want))
    return faults


def assert_board(door, game, fresh=False):
    faults = board_faults(door, game, fresh)
    if faults:
        raise AssertionError("board differs from the rules:\n  " + "\n  ".join(faults)
                             + "\n" + door.dump())


def at_prompt(door):
    """The pair prompt is up for a new roll (no typed digits left on row 19)."""
    return (door.text_at(19, 9, len(PROMPT)) == PROMPT
            and door.text_at(19, 33, 8).strip() == "" and read_dice(door) is not None)


def play_move(door, game, aim="win"):
    """Plays one pair of the roll on the screen and waits for the next roll's prompt
    (early in a game every roll can be played)."""
    dice = read_dice(door)
    first, second = game.choose(dice, aim)
    door.type(str(first))
    door.wait_for(" and ", row=19)
    door.type(str(second))
    game.apply(dice, first, second)
    door.wait_for(at_prompt)
    door.settle()


def play_game(door, game, aim, columns_to_win, on_turn=None, max_turns=200):
    """Plays one game from its first prompt to its end, checking the board after
    every selection. Returns ("won", completed columns) or ("lost", last dice)."""
    for _ in range(max_turns):
        door.wait_for(lambda d: at_prompt(d) or NO_MOVES in d.row_text(20), timeout=15)
        dice = read_dice(door)
        if NO_MOVES in door.row_text(20):
            # Read at once: the message stays only for the door's 4-second wait.
            if game.playable(dice):
                raise AssertionError("roll %r lost although it can be played\n%s" % (
                    dice, door.dump()))
            return "lost", dice
        door.settle()
        if not game.playable(dice):
            raise AssertionError("roll %r cannot be played but the door asks for a pair\n%s"
                                 % (dice, door.dump()))
        first, second = game.choose(dice, aim)
        door.type(str(first))
        door.wait_for(" and ", row=19)
        door.type(str(second))
        game.apply(dice, first, second)
        if on_turn:
            on_turn(door, game, dice)
        if len(game.completed()) >= columns_to_win:
            door.wait_for(WON, row=20, timeout=15)
            return "won", game.completed()
        door.wait_for(lambda d: at_prompt(d) or NO_MOVES in d.row_text(20), timeout=15)
        assert_board(door, game)
    raise AssertionError("game did not end within %d turns" % max_turns)


def points(completed, pool):
    won = sum(POINTS[s] for s in completed)
    if 2 in completed and 12 in completed:
        won += pool
    return won
