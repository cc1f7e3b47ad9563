#include "terminal/scrsave.h"

#include <gtest/gtest.h>

#include "output_fixture.h"
#include "state/terminal_state.h"

namespace kestron::testing {
namespace {

class ScreenSave : public OutputTest {};

TEST_F(ScreenSave, RepaintRestoresEveryCellOfTheTextArea) {
    // A screen of mixed colours: runs, single cells, a blinking cell, graphics characters.
    for (int row = 1; row <= 23; ++row)
        for (int column = 1; column <= 80; ++column) {
            const int attribute = ((row + column / 7) % 8) << 4 | ((row * 3 + column / 5) % 16);
            const int character = 33 + (row * 80 + column) % 220;
            platform::consolePutCell(row, column, static_cast<uint8_t>(character),
                                     static_cast<uint8_t>(attribute));
        }
    platform::consolePutCell(10, 40, 219, 0x8C);
    platform::consolePutCell(24, 1, 'S', 0x70);

    SavedScreen saved{};
    saveScreen(saved);
    EXPECT_EQ(saved[(10 - 1) * 80 + 39], 0x8C00 | 219);

    platform::consoleClearRows(1, 23, 0x07);
    line->sent.clear();
    repaintScreen(saved);

    SavedScreen after{};
    saveScreen(after);
    for (int cell = 0; cell < 23 * 80; ++cell)
        ASSERT_EQ(after[cell], saved[cell])
            << "row " << cell / 80 + 1 << " column " << cell % 80 + 1;
    EXPECT_NE(line->sent.find(bytes("ESC[1;31;40mESC[5;31;40m") + static_cast<char>(219)),
              std::string::npos);
    EXPECT_EQ(terminalState.cursorRow, 23);
}

TEST_F(ScreenSave, OneColourScreenGoesOutRowByRow) {
    SavedScreen saved{};
    saveScreen(saved);
    repaintScreen(saved);
    std::string expected = bytes("ESC[1;37;40mESC[2JESC[H");
    for (int row = 1; row <= 23; ++row) {
        expected += bytes("ESC[" + std::to_string(row) + ";1fESC[0;37;40m") + std::string(80, ' ') +
                    bytes("ESC[0m");
        if (row < 23) expected += "\r\n";
    }
    EXPECT_EQ(line->sent, expected);
}

}  // namespace
}  // namespace kestron::testing
