/*
 * Checks that clrEol blanks a row from a given column on, in the bytes sent to the caller and on
 * the local screen, and leaves the cursor at that column.
 */
#include "terminal/clreol.h"

#include <gtest/gtest.h>

#include "output_fixture.h"
#include "state/terminal_state.h"

namespace kestron::testing {
namespace {

class ClearToEndOfLine : public OutputTest {};

TEST_F(ClearToEndOfLine, ClearsBothScreensFromTheColumn) {
    platform::consoleSetCursor(7, 1);
    platform::consoleWrite("keep this|wipe this");
    clrEol(7, 11, 2);
    // The colours are set again after the reset because many terminals fill erased cells with the
    // current background.
    EXPECT_EQ(line->sent, bytes("ESC[7;11fESC[1;37;42mESC[0mESC[1;37;42mESC[0K"
                                "ESC[7;11fESC[1;37;42mESC[0m"));
    EXPECT_EQ(rowText(7, 1, 19), "keep this|         ");
    EXPECT_EQ(terminalState.cursorRow, 7);
    EXPECT_EQ(terminalState.cursorColumn, 11);
    int row = 0, column = 0;
    platform::consoleCursor(row, column);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(column, 11);
}

// Such a caller gets no position codes, but the colours and the erase still go out.
TEST_F(ClearToEndOfLine, EraseGoesOutEvenToPlainCallers) {
    callerInfo.ansiActive = false;
    clrEol(23, 1, 0);
    EXPECT_EQ(line->sent, bytes("ESC[1;37;40mESC[0K"));
}

TEST_F(ClearToEndOfLine, LocalModeKeepsTheTrackedPosition) {
    callerInfo.localMode = true;
    // Set away from 9,1 so that a tracked move would show.
    terminalState.cursorRow = 3;
    terminalState.cursorColumn = 4;
    platform::consoleSetCursor(9, 1);
    platform::consoleWrite("gone");
    clrEol(9, 1, 0);
    EXPECT_EQ(line->sent, "");
    EXPECT_EQ(rowText(9, 1, 4), "    ");
    EXPECT_EQ(terminalState.cursorRow, 3);
    EXPECT_EQ(terminalState.cursorColumn, 4);
}

TEST_F(ClearToEndOfLine, OutsideTheTextAreaDoesNothing) {
    platform::consoleSetCursor(24, 1);
    platform::consoleWrite("status");
    // One step past each edge: rows run 1 to 23, columns 1 to 80.
    for (auto [row, column] : {std::pair{24, 1}, {0, 5}, {5, 0}, {5, 81}}) {
        clrEol(row, column, 0);
        EXPECT_EQ(line->sent, "") << row << "," << column;
    }
    EXPECT_EQ(rowText(24, 1, 6), "status");
}

}  // namespace
}  // namespace kestron::testing
