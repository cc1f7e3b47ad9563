#include "game/board.h"


#include "game/flow.h"
#include "game/rules.h"
#include "game/scoring.h"
#include "state/caller_info.h"
#include "state/game_state.h"
#include "terminal/boxit.h"
#include "terminal/display.h"
#include "terminal/lines.h"
#include "text/number_text.h"

namespace kestron {

namespace {

const char kPip = '\xFE';

struct FieldPlace {
    int row, column, width;
};

FieldPlace placeOf(StatusField field) {
    switch (field) {
        case StatusField::Game: return {3, 68, 3};
        case StatusField::Score: return {9, 70, 7};
        case StatusField::Time: return {15, 69, 3};
        case StatusField::Pool: return {21, 70, 7};
    }
    return {3, 68, 3};
}

void blankDie(int number) {
    for (int r = 0; r < 3; ++r) putAt("     ", 0, 7, dieTopRow(number) + r, kDieColumn);
}

void drawColumnIn(int column, int colour) {
    for (int k = 1; k <= gameState.heights[column]; ++k)
        putAt(gameState.cells[column][k], colour, 0, 16 - k, cellColumn(column));
}

void statusBox(int top, const std::string& title) {
    boxIt(top, 66, top + 2, 79, 2, 7, 1, 7, 0, 32, 0, title, 13, 0);
}

}  // namespace

int cellColumn(int column) { return 5 + (column - 2) * 4; }
int labelRow(int column) { return 14 - columnHeight(column); }
int dieTopRow(int number) { return 2 + (number - 1) * 6; }

std::string dieFaceRow(int value, int row) {
    // A dot is a blank, P a pip.
    static const char* const faces[7][3] = {
        {".....", ".....", "....."}, {".....", "..P..", "....."}, {"P....", ".....", "....P"},
        {"P....", "..P..", "....P"}, {"P...P", ".....", "P...P"}, {"P...P", "..P..", "P...P"},
        {"P...P", "P...P", "P...P"},
    };
    if (value < 0 || value > 6 || row < 0 || row > 2) value = 0;
    std::string text = faces[value][row < 0 || row > 2 ? 0 : row];
    for (char& c : text) c = (c == 'P') ? kPip : ' ';
    return text;
}

void drawFrame() {
    OutputPiece piece;
    clearScreen();
    for (int i = 0; i < 6; ++i) {
        int length = 2 + 2 * i;
        drawLine(16 - length, 4 + 4 * i, length, "V", 0, 2, 1, 0);
    }
    for (int i = 0; i < 6; ++i) {
        int length = 12 - 2 * i;
        drawLine(16 - length, 28 + 4 * i, length, "V", 0, 2, 1, 0);
    }
    static const char* const points[] = {"500", "300", "250", "200", "150", "100",
                                         "150", "200", "250", "300", "500"};
    for (int c = 2; c <= 12; ++c) putAt(points[c - 2], 10, 0, 17, cellColumn(c));
    for (int c = 2; c <= 12; ++c) putAt(std::string(1, '\xC1'), 15, 0, 16, cellColumn(c) + 1);
    for (int n = 1; n <= 4; ++n) blankDie(n);
    for (int n = 1; n <= 4; ++n) {
        std::string label(1, '[');
        label += std::to_string(n);
        label += ']';
        putAt(label, 15, 5, dieTopRow(n) + 1, 53);
    }
    putAt(" K E S T R O N ", 15, 4, 1, 5);
    putAt(" D I C E   v" + callerInfo.doorVersion + " ", 15, 4, 1, 33);
    statusBox(2, "Game");
    putAt("of", 4, 0, 3, 72);
    putAt(strText(visitState.gamesAllowed), 14, 0, 3, 74);
    statusBox(8, "Hi Score");
    statusBox(14, "Time");
    putAt("Mins", 11, 0, 15, 73);
    statusBox(20, "Pool Pts");
    piece.end();
}

void drawLabels() {
    OutputPiece piece;
    for (int c = 2; c <= 12; ++c) {
        // A closed column's label clears only the cells its digits took: a third
        // blank would wipe the wall of the neighbouring column's top cell.
        const std::string& label = gameState.labels[c];
        const std::string shown =
            label == kClosedLabel ? std::string(std::to_string(c).size(), ' ') : label;
        putAt(shown, 10, 0, labelRow(c), cellColumn(c) + 1, 0, 1);
    }
    piece.end();
}

void drawColumns(DrawMode mode) {
    OutputPiece piece;
    for (int c = 2; c <= 12; ++c) {
        int colour = 15;
        if (mode == DrawMode::Moved) colour = 4;
        if (mode == DrawMode::Loaded && gameState.cells[c][1] != kEmptyCell) colour = 4;
        drawColumnIn(c, colour);
    }
    piece.end();
}

void drawColumn(int column) {
    if (column >= 2 && column <= 12) drawColumnIn(column, 4);
}

void drawDie(int number, int value) {
    if (number < 1 || number > 4) return;
    OutputPiece piece;
    blankDie(number);
    for (int r = 0; r < 3; ++r) putAt(dieFaceRow(value, r), 0, 7, dieTopRow(number) + r, kDieColumn);
    piece.end();
}

void showField(StatusField field, double number) {
    FieldPlace place = placeOf(field);
    putAt(wholeNumberField(number, place.width), 14, 0, place.row, place.column);
}

void refreshScreen() {
    OutputPiece piece;
    drawFrame();
    drawLabels();
    drawColumns(DrawMode::Loaded);
    showField(StatusField::Score, visitState.playerScore);
    showField(StatusField::Game, visitState.gameNumber);
    checkGameTime();
    showField(StatusField::Time, visitState.minutesRemaining);
    showField(StatusField::Pool, readJackpot());
    for (int n = 1; n <= 4; ++n) drawDie(n, gameState.dice[n]);
    piece.end();
}

void attachBoardDrawing() {
    ruleDrawing.die = drawDie;
    ruleDrawing.columnMoved = drawColumn;
    ruleDrawing.labels = drawLabels;
}

}  // namespace kestron
