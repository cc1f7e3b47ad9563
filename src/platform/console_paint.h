// Drawing the 80 x 25 console on a real terminal in UTF-8: only the cells that
// changed, clipped to the terminal, with a one-line notice on the last row when
// the terminal is smaller than the console. Used by the door's own sysop view
// and by `kestron watch`.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/console.h"

namespace kestron::platform {

struct ConsolePaint {
    int rows = 0;     // the terminal's size; 0 until first read
    int columns = 0;
    std::array<uint32_t, kConsoleRows * kConsoleColumns> drawn{};
    int cursorRow = -1;
    int cursorColumn = -1;
    bool cursorShown = false;
    std::string lastLine;  // the notice or footer as drawn
};

// What is drawn, cell by cell (0-based; low byte CP437 char, high byte attribute).
using ConsoleCellAt = uint16_t (*)(int row, int column, const void* source);

// Reads the size of the terminal on fd. A change (or the first reading) forgets
// what was drawn and returns the bytes that clear the terminal.
std::string paintTakeSize(ConsolePaint& paint, int fd);
void paintForget(ConsolePaint& paint);

// The bytes that bring the terminal up to date. footer: a line for the row below
// the console when the terminal has one (empty: none), or over the console's last
// row while footerOverLastRow; leave: words added to the small-terminal notice
// (such as how to leave a watch).
std::string paintConsole(ConsolePaint& paint, ConsoleCellAt cellAt, const void* source,
                         int cursorRow, int cursorColumn, bool cursorVisible,
                         const std::string& footer = {}, const std::string& leave = {},
                         bool footerOverLastRow = false);

}  // namespace kestron::platform
