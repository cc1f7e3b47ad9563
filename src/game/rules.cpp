/*
 * Turns four dice into steps on columns 2 to 12, with all state in the shared gameState. newGame
 * or a loaded save must come first, since completion is tested against the heights they set.
 * rollDice fills the dice and pair sums, checkMovesPossible judges those sums, and applySelection
 * steps the columns of both pairs and reports a win. An active column stays active until newGame.
 */
#include "game/rules.h"
#include "game/random.h"
#include "state/game_state.h"

namespace kestron {

RuleDrawing ruleDrawing;

// Saves hold these cell texts as they stand, and decodeSaveFile refuses a cell that is neither, so
// changing one makes older saves unreadable.
const std::string kReachedCell(3, '\xDB');
const std::string kEmptyCell = "---";
const std::string kCompletedMark = std::string("%{") + '\xFB' + "{ ";
const std::string kClosedLabel = "   ";

namespace {
// decodeSaveFile tests this limit with a 5 of its own, so both must change together.
constexpr int kMaxActive = 5;

void drawLabels() {
    if (ruleDrawing.labels) ruleDrawing.labels();
}
}  // namespace

int columnHeight(int column) {
    if (column < 2 || column > 12) return 0;
    return column <= 7 ? 2 * (column - 1) : 2 * (13 - column);
}

bool columnComplete(int column) {
    return gameState.positions[column] >= gameState.heights[column];
}

void newGame() {
    GameState& g = gameState;
    g.positions.fill(0);
    g.active.fill(0);
    for (int c = 2; c <= 12; ++c) {
        g.heights[c] = columnHeight(c);
        for (auto& cell : g.cells[c]) cell.clear();
        for (int k = 1; k <= g.heights[c]; ++k) g.cells[c][k] = kEmptyCell;
        g.labels[c] = std::to_string(c);
    }
    g.activeCount = 0;
    g.limitShown = 0;
    g.fromSave = false;
}

void computePairSums() {
    const auto& d = gameState.dice;
    auto& p = gameState.pairSums;
    p[1] = d[1] + d[2];
    p[2] = d[1] + d[3];
    p[3] = d[1] + d[4];
    p[4] = d[2] + d[3];
    p[5] = d[2] + d[4];
    p[6] = d[3] + d[4];
}

void rollDice() {
    for (int n = 1; n <= 4; ++n) {
        int value = static_cast<int>(randomFraction() * 6) + 1;
        gameState.dice[n] = value;
        if (ruleDrawing.die) ruleDrawing.die(n, value);
    }
    computePairSums();
}

// With five columns active, a sum of 6 counts only when column 6 is one of them and unfinished.
int checkMovesPossible() {
    GameState& g = gameState;
    g.movesPossible = 0;
    for (int i = 1; i <= 6; ++i) {
        int s = g.pairSums[i];
        if (s < 2 || s > 12 || columnComplete(s)) continue;
        if (g.activeCount < kMaxActive || g.active[s] == 1) g.movesPossible = 1;
    }
    if (g.movesPossible == 0) g.movesPossible = 9;
    return g.movesPossible;
}

int otherPairSum(int first, int second) {
    const auto& d = gameState.dice;
    // The die numbers' total names the pair, except 5, which is 1+4 or 2+3; there second decides.
    // Dice 4 and 1 leave d[2] + d[3].
    switch (first + second) {
        case 3: return d[3] + d[4];
        case 4: return d[2] + d[4];
        case 6: return d[1] + d[3];
        case 7: return d[1] + d[2];
        case 5: return (second == 1 || second == 4) ? d[2] + d[3] : d[1] + d[4];
        default: return 0;
    }
}

// A step that would need a sixth active column is refused and only counted in blockedCount. The
// height is not checked here, so the caller must rule out a complete column first.
void advance(int column) {
    GameState& g = gameState;
    if (g.active[column] == 0) {
        if (g.activeCount >= kMaxActive) {
            ++g.blockedCount;
            return;
        }
        g.active[column] = 1;
        ++g.activeCount;
    }
    g.moveMade = true;
    ++g.positions[column];
    g.cells[column][g.positions[column]] = kReachedCell;
    if (ruleDrawing.columnMoved) ruleDrawing.columnMoved(column);
}

void closeOtherColumns() {
    GameState& g = gameState;
    for (int c = 2; c <= 12; ++c)
        if (g.active[c] == 0) g.labels[c] = kClosedLabel;
    drawLabels();
    g.limitShown = 1;
}

int countComplete() {
    GameState& g = gameState;
    int complete = 0;
    for (int c = 2; c <= 12; ++c) {
        if (columnComplete(c)) {
            ++complete;
            g.labels[c] = kCompletedMark;
        }
    }
    if (complete > 0) drawLabels();
    return complete;
}

Selection applySelection(int first, int second) {
    GameState& g = gameState;
    if (first < 1 || first > 4 || second < 1 || second > 4 || first == second)
        return Selection::Invalid;
    int f = g.dice[first] + g.dice[second];
    int s = otherPairSum(first, second);
    g.blockedCount = 0;
    if (!columnComplete(f)) advance(f);
    // Tested after the first step because both sums can be equal: with column 2 at 1 of 2 and two
    // sums of 2, the first step fills it and the second is skipped.
    if (!columnComplete(s)) advance(s);
    if (g.blockedCount == 2) return Selection::Invalid;
    if (g.activeCount == kMaxActive && g.limitShown == 0) closeOtherColumns();
    int complete = countComplete();
    return complete >= gameSettings.columnsToWin ? Selection::Won : Selection::Accepted;
}

}  // namespace kestron
