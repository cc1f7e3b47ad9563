// BOXIT: framed boxes, drawn through displayText so both screens get them.
#include "terminal/boxit.h"

#include <algorithm>

#include "platform/console.h"
#include "terminal/display.h"

namespace kestron {

namespace {

// frameFor fills these by position, so their order must match its lists; titleLeft ends the border
// before a title and titleRight resumes it after.
struct Frame {
    char topLeft, topRight, bottomLeft, bottomRight, vertical, horizontal, titleLeft, titleRight;
};

// In code page 437, style 1 is single lines, 2 double, 3 double verticals with single horizontals,
// 4 the reverse; any other number gives a blank frame.
Frame frameFor(int style) {
    auto c = [](int code) { return static_cast<char>(code); };
    switch (style) {
        case 1: return {c(218), c(191), c(192), c(217), c(179), c(196), c(180), c(195)};
        case 2: return {c(201), c(187), c(200), c(188), c(186), c(205), c(181), c(198)};
        case 3: return {c(214), c(183), c(211), c(189), c(186), c(196), c(180), c(195)};
        case 4: return {c(213), c(184), c(212), c(190), c(179), c(205), c(181), c(198)};
        default: return {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    }
}

// One piece of text at a position (row/column 0 continue at the tracked position).
void put(const std::string& text, int foreground, int background, int row, int column) {
    putAt(text, foreground, background, row, column);
}

// Rewrites the cells of one row from firstColumn to lastColumn with what the local
// screen holds there, dimmed, on the shadow background. Cells off the text area
// are left out: displayText would clamp them onto the last text row.
void shadowPiece(int row, int firstColumn, int lastColumn, int shadowBackground) {
    lastColumn = std::min(lastColumn, platform::kConsoleColumns);
    if (row < 1 || row > 23 || firstColumn > lastColumn) return;
    std::string text;
    int lastForeground = 0;
    for (int column = firstColumn; column <= lastColumn; ++column) {
        uint16_t cell = platform::consoleCell(row, column);
        text.push_back(static_cast<char>(cell & 0xFF));
        lastForeground = (cell >> 8) & 0x0F;
    }
    // One color serves the whole piece, taken from its last cell: a bright 14 becomes 6, while 0
    // to 8 all become 8.
    int dimmed = lastForeground >= 9 ? lastForeground - 8 : 8;
    put(text, dimmed, shadowBackground, row, firstColumn);
}

}  // namespace

void boxIt(int topRow, int leftColumn, int bottomRow, int rightColumn, int style,
           int borderForeground, int borderBackground, int fillForeground, int fillBackground,
           int fillCharacter, int shadowBackground, const std::string& title,
           int titleForeground, int titleBackground) {
    const Frame f = frameFor(style);
    const int width = rightColumn - leftColumn - 1;
    // A value outside 0..7, such as -1, turns the shadow off.
    const bool shadow = shadowBackground >= 0 && shadowBackground <= 7;
    // A box too narrow gives a negative count, which std::string would take as a huge length,
    // hence the floor of 0.
    auto horizontals = [&](int count) { return std::string(std::max(count, 0), f.horizontal); };

    // The 4 leaves room for two blanks and the two title ends, so run below is never negative; a
    // longer title is dropped, not cut.
    const bool hasTitle = !title.empty() && static_cast<int>(title.size()) <= width - 4;
    if (hasTitle) {
        const std::string padded = " " + title + " ";
        const int room = width - static_cast<int>(padded.size());
        // Columns 10 and 31 give width 20; a 5-letter title pads to 7, leaving room 13 and run 5.
        // The odd column goes right: 5 dashes before, 6 after, 22 characters in all.
        const int run = room / 2 - 1;
        put(std::string(1, f.topLeft) + horizontals(run) + f.titleLeft, borderForeground,
            borderBackground, topRow, leftColumn);
        // Row and column 0 continue where the last piece ended, so these three calls must stay in
        // this order.
        put(padded, titleForeground, titleBackground, 0, 0);
        put(std::string(1, f.titleRight) + horizontals(run + (room % 2 != 0 ? 1 : 0)) + f.topRight,
            borderForeground, borderBackground, 0, 0);
    } else {
        put(std::string(1, f.topLeft) + horizontals(width) + f.topRight, borderForeground,
            borderBackground, topRow, leftColumn);
    }

    // Both fill colors 0 means no fill: the inside keeps what was on the screen.
    const bool fill = fillForeground != 0 || fillBackground != 0;
    for (int row = topRow + 1; row <= bottomRow - 1; ++row) {
        put(std::string(1, f.vertical), borderForeground, borderBackground, row, leftColumn);
        if (fill)
            put(std::string(std::max(width, 0), static_cast<char>(fillCharacter)), fillForeground,
                fillBackground, 0, 0);
        // Placed by its own column, since without a fill the cursor is still beside the left
        // border.
        put(std::string(1, f.vertical), borderForeground, borderBackground, row, rightColumn);
        if (shadow) shadowPiece(row, rightColumn + 1, rightColumn + 2, shadowBackground);
    }

    put(std::string(1, f.bottomLeft) + horizontals(width) + f.bottomRight, borderForeground,
        borderBackground, bottomRow, leftColumn);
    if (shadow) {
        shadowPiece(bottomRow, rightColumn + 1, rightColumn + 2, shadowBackground);
        // Starting two columns in and one row down, and with none beside the top row, the shadow
        // looks cast to the lower right.
        shadowPiece(bottomRow + 1, leftColumn + 2, rightColumn + 2, shadowBackground);
    }
}

}  // namespace kestron
