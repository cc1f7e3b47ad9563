// LINES: straight lines that join the frame lines already on the screen.
#include "terminal/lines.h"

#include <algorithm>

#include "platform/console.h"
#include "state/terminal_state.h"
#include "terminal/display.h"
#include "text/text_case.h"

namespace kestron {

namespace {

// Draws a horizontal or vertical line whose cells merge with the frame characters already on the
// local console. drawLine gets the plain and end characters from glyphsFor, builds the whole line
// in memory by passing the character under each cell to crossing, and only then sends it with
// putAt. The cursor position held in terminalState is noted before anything is written and handed
// to putAt at the end, also after the error message.
constexpr unsigned char kSingleVertical = 179, kDoubleVertical = 186;
constexpr unsigned char kSingleHorizontal = 196, kDoubleHorizontal = 205;

struct LineGlyphs {
    unsigned char glyph, firstCap, lastCap;
    bool caps = true;
};

// An endStyle of 0 gives a line without end pieces only when lineStyle is 1 or 2. Combinations not
// tested for here fall through to the single line with its caps, so endStyle 0 with lineStyle 3
// still gets end pieces.
LineGlyphs glyphsFor(bool horizontal, int endStyle, int lineStyle) {
    const bool isDouble = lineStyle == 2;
    if (horizontal) {
        unsigned char glyph = isDouble ? kDoubleHorizontal : kSingleHorizontal;
        if (endStyle == 0 && (lineStyle == 1 || lineStyle == 2))
            return {glyph, glyph, glyph, false};
        if (endStyle == 1 && lineStyle == 2) return {kDoubleHorizontal, 198, 181};
        if (endStyle == 2 && lineStyle == 1) return {kSingleHorizontal, 199, 182};
        if (endStyle == 2 && lineStyle == 2) return {kDoubleHorizontal, 204, 185};
        return {kSingleHorizontal, 195, 180};
    }
    unsigned char glyph = isDouble ? kDoubleVertical : kSingleVertical;
    if (endStyle == 0 && (lineStyle == 1 || lineStyle == 2)) return {glyph, glyph, glyph, false};
    if (endStyle == 1 && lineStyle == 2) return {kDoubleVertical, 210, 208};
    if (endStyle == 2 && lineStyle == 1) return {kSingleVertical, 209, 207};
    if (endStyle == 2 && lineStyle == 2) return {kDoubleVertical, 203, 202};
    return {kSingleVertical, 194, 193};
}

// The character a line cell becomes over what the screen already shows there.
unsigned char crossing(bool horizontal, unsigned char glyph, unsigned char under) {
    // Only a plain single or double line at right angles to the new one is merged; any other
    // character, an earlier junction included, gives way to the glyph. A double horizontal over a
    // single vertical becomes 216, the same as when the two are drawn in the other order.
    if (horizontal) {
        if (under == kDoubleVertical) return glyph == kDoubleHorizontal ? 206 : 215;
        if (under == kSingleVertical) return glyph == kDoubleHorizontal ? 216 : 197;
    } else {
        if (under == kDoubleHorizontal) return glyph == kDoubleVertical ? 206 : 216;
        if (under == kSingleHorizontal) return glyph == kDoubleVertical ? 215 : 197;
    }
    return glyph;
}

}  // namespace

void drawLine(int row, int column, int length, const std::string& direction, int endStyle,
              int lineStyle, int foreground, int background) {
    const int savedRow = terminalState.cursorRow;
    const int savedColumn = terminalState.cursorColumn;

    const std::string upper = upperCase(direction);

    if (upper != "H" && upper != "V") {
        newLines(1);
        displayText("Invalid Direction! Must be H or V string variable.", 12, 0, 1, 0, 0, 0, 1, 1,
                    0, 0);
    } else {
        const bool horizontal = upper == "H";
        length = std::max(length, 2);
        row = std::clamp(row, 1, 22);
        column = std::clamp(column, 1, 80);
        // The line ends at column 79 at the latest: from column 78 a length of 5 is cut to 2, and
        // from column 80 to 0, which leaves cells empty.
        if (horizontal && column + length > 80) length = 80 - column;
        if (!horizontal && row + length > 23) length = 23 - row;

        const LineGlyphs g = glyphsFor(horizontal, endStyle, lineStyle);
        std::string cells;
        for (int i = 0; i < length; ++i) {
            int r = horizontal ? row : row + i;
            int c = horizontal ? column + i : column;
            auto under = static_cast<unsigned char>(platform::consoleCell(r, c) & 0xFF);
            cells.push_back(static_cast<char>(crossing(horizontal, g.glyph, under)));
        }
        // The caps replace what crossing chose at both ends. When clipping leaves one cell,
        // lastCap overwrites firstCap; with none, front and back must not be called.
        if (g.caps && !cells.empty()) {
            cells.front() = static_cast<char>(g.firstCap);
            cells.back() = static_cast<char>(g.lastCap);
        }

        if (horizontal) {
            putAt(cells, foreground, background, row, column);
        } else {
            for (int i = 0; i < static_cast<int>(cells.size()); ++i)
                putAt(std::string(1, cells[i]), foreground, background, row + i, column);
        }
    }

    putAt("", foreground, background, savedRow, savedColumn);
}

}  // namespace kestron
