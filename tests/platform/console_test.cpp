/*
 * Feeds ANSI byte streams and direct calls to an 80 by 25 text screen and checks single cells, the
 * cursor and a full snapshot. A cell is read as 16 bits, attribute in the high byte and character
 * in the low byte, with rows and columns counted from 1. Screen, pen, cursor and scroll region are
 * state shared through free functions, so every test opens the console first and counts on blank
 * cells in attribute 0x07.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"

namespace kestron::platform {
namespace {

struct Cell {
    int row, column;
    uint8_t character, attribute;
};

// One table row: bytes go to a freshly opened console, then the listed cells are compared. Cells
// left out of expected go unchecked.
struct ScreenCase {
    const char* name;
    std::string bytes;
    std::vector<Cell> expected;
};

class ConsoleBytes : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ConsoleBytes, BytesGiveCells) {
    consoleOpen(false);
    consoleWrite(GetParam().bytes);
    for (const Cell& cell : GetParam().expected) {
        const uint16_t got = consoleCell(cell.row, cell.column);
        EXPECT_EQ(got & 0xFF, cell.character) << "char at " << cell.row << "," << cell.column;
        EXPECT_EQ(got >> 8, cell.attribute) << "attr at " << cell.row << "," << cell.column;
    }
}

// The attribute is background times 16 plus foreground, in PC colour order rather than ANSI order:
// 31 is red, 4, and 44 is blue, 1. Bold adds 8 to the foreground, so 1;31;44 gives 0x1C. Blink
// sets the top bit, so 5;37;41 gives 0x80 + 0x47 = 0xC7.
INSTANTIATE_TEST_SUITE_P(
    Ansi, ConsoleBytes,
    ::testing::Values(
        ScreenCase{"blank", "", {{1, 1, ' ', 0x07}, {25, 80, ' ', 0x07}}},
        ScreenCase{"hvp", "\x1b[21;1fA", {{21, 1, 'A', 0x07}, {1, 1, ' ', 0x07}}},
        ScreenCase{"cup", "\x1b[3;5HAB", {{3, 5, 'A', 0x07}, {3, 6, 'B', 0x07}}},
        ScreenCase{"bright on blue", "\x1b[5;10f\x1b[1;31;44mX", {{5, 10, 'X', 0x1C}}},
        ScreenCase{"dim colours", "\x1b[0;33;40mY\x1b[0;36;45mZ", {{1, 1, 'Y', 0x06}, {1, 2, 'Z', 0x53}}},
        ScreenCase{"blink", "\x1b[5;37;41mZ", {{1, 1, 'Z', 0xC7}}},
        // The door's blinking bright colour: both sequences, bold kept.
        ScreenCase{"blink bright", "\x1b[1;31;40m\x1b[5;31;40mB", {{1, 1, 'B', 0x8C}}},
        ScreenCase{"reset", "\x1b[1;33;44mA\x1b[0mB", {{1, 1, 'A', 0x1E}, {1, 2, 'B', 0x07}}},
        ScreenCase{"clear screen in colour",
                   "\x1b[1;1fQ\x1b[25;80fR\x1b[1;37;44m\x1b[2J",
                   {{1, 1, ' ', 0x1F}, {25, 80, ' ', 0x1F}, {12, 40, ' ', 0x1F}}},
        ScreenCase{"clear to end of line",
                   "\x1b[10;1f0123456789\x1b[10;5f\x1b[1;37;42m\x1b[0K",
                   {{10, 4, '3', 0x07}, {10, 5, ' ', 0x2F}, {10, 80, ' ', 0x2F}, {11, 1, ' ', 0x07}}},
        ScreenCase{"box characters", "\x1b[2;2f\xC9\xCD\xBB\xB3\xDB\xB0\xFE",
                   {{2, 2, 0xC9, 0x07}, {2, 3, 0xCD, 0x07}, {2, 4, 0xBB, 0x07}, {2, 5, 0xB3, 0x07},
                    {2, 6, 0xDB, 0x07}, {2, 7, 0xB0, 0x07}, {2, 8, 0xFE, 0x07}}},
        ScreenCase{"clear homes the cursor", "\x1b[12;40fA\x1b[2JB", {{1, 1, 'B', 0x07}, {12, 40, ' ', 0x07}}},
        ScreenCase{"save and restore cursor", "\x1b[5;5H\x1b[s\x1b[10;10H\x1b[uQ", {{5, 5, 'Q', 0x07}}},
        ScreenCase{"last column does not wrap early", "\x1b[3;80fX", {{3, 80, 'X', 0x07}, {4, 1, ' ', 0x07}}}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) {
        std::string n = info.param.name;
        // The test framework accepts letters, digits and underscores here, so "box characters"
        // becomes box_characters. Names must still differ afterwards. The cast matters because
        // isalnum is undefined for a negative char.
        for (char& c : n) if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST(Console, EveryHighCharacterRoundTrips) {
    consoleOpen(false);
    for (int code = 0x80; code <= 0xFF; ++code) {
        const int index = code - 0x80;
        // Sixty-four codes to a row stay clear of column 80: 0xBF lands at 1,64 and 0xC0 starts
        // row 2.
        const int row = 1 + index / 64, column = 1 + index % 64;
        consoleWrite("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "f" +
                     std::string(1, static_cast<char>(code)));
        EXPECT_EQ(consoleCell(row, column), 0x0700 | code) << "code " << code;
    }
}

TEST(Console, DirectCellsShowEveryGlyphAndKeepTheStream) {
    consoleOpen(false);
    consoleWrite("\x1b[0;32;40m\x1b[5;5H");
    for (int code = 1; code < 256; ++code) {
        // Codes 1 to 79 fill row 24 from column 2 and codes 80 to 159 fill row 25. From 160 on the
        // row is 26 or 27, past the screen, which is why the check below stops at 160.
        consolePutCell(24 + code / 80, 1 + code % 80 , static_cast<uint8_t>(code), 0x70);
    }
    consoleWrite("Y");
    // Y lands where the stream left the cursor, in the stream's green, so the direct writes moved
    // neither cursor nor pen.
    EXPECT_EQ(consoleCell(5, 5), 0x0200 | 'Y');
    for (int code = 1; code < 160; ++code) {
        EXPECT_EQ(consoleCell(24 + code / 80, 1 + code % 80), 0x7000 | code) << "code " << code;
    }
    int row = 0, column = 0;
    consoleCursor(row, column);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(column, 6);
}

TEST(Console, LineFeedAtRegionBottomScrollsOnlyTheTextArea) {
    consoleOpen(false);
    consoleWrite("\x1b[1;1fTOP\x1b[2;1fSECOND");
    consolePutCell(24, 1, 'S', 0x70);
    consolePutCell(25, 80, 'T', 0x4E);
    consoleSetScrollRegion(1, 23);
    // The line feed on row 23, the region's bottom, moves rows 2 to 23 up by one: TOP is lost,
    // LAST goes to row 22 and row 23 becomes blank.
    consoleWrite("\x1b[23;1fLAST\r\n");
    EXPECT_EQ(consoleCell(1, 1), 0x0700 | 'S');   // SECOND moved up
    EXPECT_EQ(consoleCell(22, 1), 0x0700 | 'L');
    EXPECT_EQ(consoleCell(23, 1), 0x0720);
    EXPECT_EQ(consoleCell(24, 1), 0x7000 | 'S');
    EXPECT_EQ(consoleCell(25, 80), 0x4E00 | 'T');
    int row = 0, column = 0;
    consoleCursor(row, column);
    EXPECT_EQ(row, 23);
    EXPECT_EQ(column, 1);

    // The whole screen as the region: the status rows scroll too.
    consoleSetScrollRegion(1, 25);
    consoleWrite("\x1b[25;1f\r\n");
    EXPECT_EQ(consoleCell(23, 1), 0x7000 | 'S');
}

TEST(Console, RegionChangeKeepsTheCursor) {
    consoleOpen(false);
    consoleSetCursor(12, 34);
    consoleSetScrollRegion(1, 23);
    int row = 0, column = 0;
    consoleCursor(row, column);
    EXPECT_EQ(row, 12);
    EXPECT_EQ(column, 34);
}

TEST(Console, DoorClearThenLineBreakLeavesCursorOnRowTwo) {
    consoleOpen(false);
    consoleSetScrollRegion(1, 23);
    consoleWrite("\x1b[12;1fOLD");
    consoleSetCursor(1, 1);
    // The clear homes the cursor and fills with the bright white pen, 0x0F; the line break then
    // moves from row 1 to row 2 without scrolling.
    consoleWrite("\x1b[1;37;40m\x1b[2J\r\n");
    EXPECT_EQ(consoleCell(12, 1), 0x0F20);
    int row = 0, column = 0;
    consoleCursor(row, column);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 1);
}

TEST(Console, ColorsAndClearedRows) {
    consoleOpen(false);
    consoleSetColors(14, 1);
    consoleWrite("A");
    // A foreground of 16 or more asks for blink: 20 is 16 + 4, which becomes 0x84 on black.
    consoleSetColors(16 + 4, 0);  // blinking red
    consoleWrite("B");
    EXPECT_EQ(consoleCell(1, 1), 0x1E00 | 'A');
    EXPECT_EQ(consoleCell(1, 2), 0x8400 | 'B');

    consoleWrite("\x1b[24;1fxx\x1b[25;1fyy\x1b[23;1fzz");
    // Both row bounds are included, and the last argument colours the blanks in place of the pen.
    consoleClearRows(24, 25, 0x70);
    EXPECT_EQ(consoleCell(24, 1), 0x7020);
    EXPECT_EQ(consoleCell(25, 80), 0x7020);
    EXPECT_EQ(consoleCell(23, 1), 0x8400 | 'z');
    consoleWrite("C");  // the pen survived the clear
    EXPECT_EQ(consoleCell(23, 3), 0x8400 | 'C');
}

TEST(Console, SnapshotHoldsEveryCell) {
    consoleOpen(false);
    consoleWrite("\x1b[1;1f\x1b[1;33;41mK");
    consolePutCell(25, 80, 0xB2, 0x9A);
    ConsoleCells cells{};
    consoleSnapshot(cells);
    EXPECT_EQ(cells[0], 0x4E00 | 'K');
    // The snapshot runs row by row from index 0, so row r, column c sits at (r - 1) * 80 + c - 1;
    // row 25, column 80 is 1999.
    EXPECT_EQ(cells[24 * 80 + 79], 0x9AB2);
    EXPECT_EQ(cells[1], 0x0720);
}

}  // namespace
}  // namespace kestron::platform
