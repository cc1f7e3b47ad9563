#include "terminal/lines.h"

#include <gtest/gtest.h>

#include "output_fixture.h"
#include "state/terminal_state.h"

namespace kestron::testing {
namespace {

class LineDrawing : public OutputTest {};

TEST_F(LineDrawing, DoubleLineAcrossSingleFrameLine) {
    for (int row = 3; row <= 8; ++row) platform::consolePutCell(row, 10, 179, 0x07);
    drawLine(5, 5, 10, "h", 1, 2, 14, 1);
    const std::string expected = {static_cast<char>(198), static_cast<char>(205),
                                  static_cast<char>(205), static_cast<char>(205),
                                  static_cast<char>(205), static_cast<char>(216),
                                  static_cast<char>(205), static_cast<char>(205),
                                  static_cast<char>(205), static_cast<char>(181)};
    EXPECT_EQ(rowText(5, 5, 14), expected);
    EXPECT_EQ(cellAttr(5, 9), 0x1E);
    EXPECT_EQ(cellChar(5, 15), ' ');
}

TEST_F(LineDrawing, CrossingsTakeTheRightJoint) {
    struct Case {
        const char* direction;
        int lineStyle, under, joint;
    };
    const Case cases[] = {
        {"H", 2, 186, 206}, {"H", 1, 186, 215}, {"H", 2, 179, 216}, {"H", 1, 179, 197},
        {"V", 2, 205, 206}, {"V", 1, 205, 216}, {"V", 2, 196, 215}, {"V", 1, 196, 197},
        {"H", 1, 196, 196}, {"V", 2, 186, 186},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.direction) + " " + std::to_string(c.under));
        platform::consoleClearRows(1, 23, 0x07);
        platform::consolePutCell(6, 6, static_cast<uint8_t>(c.under), 0x07);
        const bool horizontal = c.direction[0] == 'H';
        drawLine(horizontal ? 6 : 4, horizontal ? 4 : 6, 5, c.direction, 0, c.lineStyle, 7, 0);
        EXPECT_EQ(cellChar(6, 6), c.joint);
    }
}

TEST_F(LineDrawing, EndCapsByStyle) {
    struct Case {
        int endStyle, lineStyle;
        int hFirst, hGlyph, hLast, vFirst, vGlyph, vLast;
    };
    const Case cases[] = {
        {0, 1, 196, 196, 196, 179, 179, 179}, {0, 2, 205, 205, 205, 186, 186, 186},
        {1, 2, 198, 205, 181, 210, 186, 208}, {2, 1, 199, 196, 182, 209, 179, 207},
        {2, 2, 204, 205, 185, 203, 186, 202}, {1, 1, 195, 196, 180, 194, 179, 193},
        {0, 3, 195, 196, 180, 194, 179, 193}, {3, 2, 195, 196, 180, 194, 179, 193},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.endStyle) + "," + std::to_string(c.lineStyle));
        platform::consoleClearRows(1, 23, 0x07);
        drawLine(2, 2, 4, "H", c.endStyle, c.lineStyle, 7, 0);
        EXPECT_EQ(cellChar(2, 2), c.hFirst);
        EXPECT_EQ(cellChar(2, 3), c.hGlyph);
        EXPECT_EQ(cellChar(2, 5), c.hLast);
        drawLine(5, 10, 4, "V", c.endStyle, c.lineStyle, 7, 0);
        EXPECT_EQ(cellChar(5, 10), c.vFirst);
        EXPECT_EQ(cellChar(6, 10), c.vGlyph);
        EXPECT_EQ(cellChar(8, 10), c.vLast);
    }
}

TEST_F(LineDrawing, LengthsAreCutToTheTextArea) {
    drawLine(20, 30, 10, "v", 0, 1, 7, 0);
    for (int row = 20; row <= 22; ++row) EXPECT_EQ(cellChar(row, 30), 179) << row;
    EXPECT_EQ(cellChar(23, 30), ' ');

    drawLine(3, 75, 10, "H", 0, 1, 7, 0);
    EXPECT_EQ(rowText(3, 75, 79), std::string(5, static_cast<char>(196)));
    EXPECT_EQ(cellChar(3, 80), ' ');

    drawLine(30, 1, 1, "H", 0, 2, 7, 0);  // row clamped to 22, length raised to 2
    EXPECT_EQ(rowText(22, 1, 3), std::string(2, static_cast<char>(205)) + " ");
}

TEST_F(LineDrawing, CursorReturnsToWhereItWas) {
    terminalState.cursorRow = 12;
    terminalState.cursorColumn = 34;
    drawLine(5, 5, 6, "V", 1, 1, 7, 0);
    EXPECT_EQ(terminalState.cursorRow, 12);
    EXPECT_EQ(terminalState.cursorColumn, 34);
    EXPECT_TRUE(line->sent.ends_with(bytes("ESC[12;34fESC[0;37;40mESC[0m")));
    int row = 0, column = 0;
    platform::consoleCursor(row, column);
    EXPECT_EQ(row, 12);
    EXPECT_EQ(column, 34);
}

TEST_F(LineDrawing, BadDirectionOnlyComplains) {
    terminalState.cursorRow = 4;
    terminalState.cursorColumn = 9;
    drawLine(10, 10, 5, "X", 0, 1, 7, 0);
    const std::string message = "Invalid Direction! Must be H or V string variable.";
    EXPECT_EQ(line->sent, bytes("\r\nESC[5;15fESC[1;31;40mESC[5;31;40m") + message +
                              bytes("ESC[0m\r\nESC[4;9fESC[0;37;40mESC[0m"));
    EXPECT_EQ(rowText(10, 10, 14), "     ");
    EXPECT_EQ(terminalState.cursorRow, 4);
    EXPECT_EQ(terminalState.cursorColumn, 9);
}

}  // namespace
}  // namespace kestron::testing
