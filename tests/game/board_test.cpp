#include <gtest/gtest.h>

#include "game/board.h"
#include "game/rules.h"
#include "game_fixture.h"
#include "state/game_state.h"

namespace kestron {
namespace {

class BoardTest : public testing::BoardDrawingTest {
protected:
    static int charAt(int row, int column) { return platform::consoleCell(row, column) & 0xFF; }
};

TEST_F(BoardTest, FrameLayout) {
    drawFrame();
    struct Cell {
        int row, column, character, attribute;
    };
    const Cell cells[] = {
        {1, 5, ' ', 0x4F},  {1, 6, 'K', 0x4F},   {1, 46, '4', 0x4F},   // titles, 15 on 4
        {14, 4, 186, 0x01}, {15, 4, 186, 0x01},  {13, 4, ' ', -1},   // shortest separator
        {4, 24, 186, 0x01}, {4, 28, 186, 0x01},  {15, 48, 186, 0x01},  {13, 48, ' ', -1},
        {17, 5, '5', 0x0A}, {17, 25, '1', 0x0A}, {17, 47, '0', 0x0A},  // point values
        {16, 6, 193, 0x0F}, {16, 46, 193, 0x0F}, {16, 5, ' ', -1},
        {2, 57, ' ', 0x70}, {22, 61, ' ', 0x70},                        // die blocks
        {3, 53, '[', 0x5F}, {21, 54, '4', 0x5F},                        // die labels
        {2, 66, 201, 0x17}, {4, 79, 188, 0x17},  {3, 67, ' ', 0x07},   // status boxes
        {3, 72, 'o', 0x04}, {3, 74, ' ', 0x0E},  {3, 75, '9', 0x0E},   {3, 77, '9', 0x0E},
        {15, 73, 'M', 0x0B},
    };
    for (const Cell& c : cells) {
        EXPECT_EQ(charAt(c.row, c.column), c.character) << c.row << "," << c.column;
        if (c.attribute >= 0) {
            EXPECT_EQ(attributeAt(c.row, c.column), c.attribute) << c.row << "," << c.column;
        }
    }
    EXPECT_EQ(screenText(1, 33, 17), " D I C E   v 4.2 ");
    EXPECT_EQ(attributeAt(1, 49), 0x4F);
    EXPECT_NE(screenText(2, 66, 14).find("Game"), std::string::npos);
    EXPECT_NE(screenText(8, 66, 14).find("Hi Score"), std::string::npos);
    EXPECT_NE(screenText(14, 66, 14).find("Time"), std::string::npos);
    EXPECT_NE(screenText(20, 66, 14).find("Pool Pts"), std::string::npos);
    EXPECT_EQ(attributeAt(2, 66 + screenText(2, 66, 14).find("Game")), 0x0D);
}

TEST_F(BoardTest, ColumnsTurnRedAsTheyMove) {
    drawFrame();
    drawLabels();
    drawColumns(DrawMode::Fresh);
    for (int c = 2; c <= 12; ++c) {
        int top = 16 - gameState.heights[c];
        EXPECT_EQ(screenText(15, cellColumn(c), 3), "---") << c;
        EXPECT_EQ(screenText(top, cellColumn(c), 3), "---") << c;
        EXPECT_EQ(attributeAt(top, cellColumn(c)), 0x0F) << c;
        EXPECT_EQ(charAt(top - 1, cellColumn(c)), ' ') << c;
    }
    EXPECT_EQ(screenText(2, 26, 1), "7");
    EXPECT_EQ(screenText(12, 46, 2), "12");

    advance(7);  // the rules draw the moved column
    EXPECT_EQ(charAt(15, 25), 219);
    EXPECT_EQ(attributeAt(15, 25), 0x04);
    EXPECT_EQ(screenText(14, 25, 3), "---");
    EXPECT_EQ(attributeAt(14, 25), 0x04);
    EXPECT_EQ(attributeAt(15, 5), 0x0F) << "other columns stay white";

    advance(2);
    drawColumns(DrawMode::Fresh);  // a later fresh draw of the turn...
    drawColumns(DrawMode::Loaded);  // ...and a refresh shows every started column red
    EXPECT_EQ(attributeAt(15, 25), 0x04);
    EXPECT_EQ(attributeAt(15, 5), 0x04);
    EXPECT_EQ(attributeAt(15, 9), 0x0F);
}

TEST_F(BoardTest, LabelsShowCompletionAndClosing) {
    gameState.positions[2] = 2;
    gameState.active[2] = 1;
    countComplete();
    gameState.labels[9] = kClosedLabel;
    drawLabels();
    EXPECT_EQ(charAt(12, 6), 251);
    EXPECT_EQ(attributeAt(12, 6), 0x8E) << "blinking yellow check mark";
    EXPECT_EQ(screenText(6, 34, 3), "   ");
}

// The fifth active column closes the others: their labels go, the frame stays whole.
TEST_F(BoardTest, ClosedLabelsLeaveTheNeighboursWalls) {
    drawFrame();
    drawLabels();
    drawColumns(DrawMode::Fresh);
    for (int c : {7, 8, 9, 10, 11}) gameState.active[c] = 1;
    closeOtherColumns();
    const struct {
        int row, wallColumn, labelColumn, digits;
    } walls[] = {{4, 24, 22, 1}, {6, 20, 18, 1}, {8, 16, 14, 1}, {10, 12, 10, 1}, {12, 8, 6, 1}};
    for (const auto& w : walls) {
        EXPECT_EQ(charAt(w.row, w.wallColumn), 186) << w.row;
        EXPECT_EQ(attributeAt(w.row, w.wallColumn), 0x01) << w.row;
        EXPECT_EQ(screenText(w.row, w.labelColumn, w.digits), std::string(w.digits, ' ')) << w.row;
    }
    EXPECT_EQ(screenText(12, 46, 2), "  ") << "both digits of 12 cleared";
    for (int c : {2, 3, 4, 5, 6, 12}) EXPECT_EQ(gameState.labels[c], kClosedLabel) << "saved form";
}

TEST_F(BoardTest, DieFaces) {
    const char* const faces[7][3] = {
        {}, {"     ", "  o  ", "     "}, {"o    ", "     ", "    o"},
        {"o    ", "  o  ", "    o"}, {"o   o", "     ", "o   o"},
        {"o   o", "  o  ", "o   o"}, {"o   o", "o   o", "o   o"}};
    for (int value = 1; value <= 6; ++value) {
        int die = 1 + value % 4;
        drawDie(die, value);
        for (int r = 0; r < 3; ++r) {
            std::string expected = faces[value][r];
            for (char& c : expected) c = c == 'o' ? '\xFE' : ' ';
            EXPECT_EQ(screenText(dieTopRow(die) + r, 57, 5), expected) << value << " row " << r;
            EXPECT_EQ(attributeAt(dieTopRow(die) + r, 57), 0x70);
        }
    }
}

TEST_F(BoardTest, FieldsAreRightAlignedAndNeverCut) {
    showField(StatusField::Score, 1234);
    EXPECT_EQ(screenText(9, 70, 7), "   1234");
    EXPECT_EQ(attributeAt(9, 73), 0x0E);
    showField(StatusField::Pool, 12345678);
    EXPECT_EQ(screenText(21, 70, 8), "12345678");
    showField(StatusField::Time, 999);
    EXPECT_EQ(screenText(15, 69, 3), "999");
    showField(StatusField::Game, 7);
    EXPECT_EQ(screenText(3, 68, 3), "  7");
}

}  // namespace
}  // namespace kestron
