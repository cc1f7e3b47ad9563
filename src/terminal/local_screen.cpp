// Drawing on the local console alone: backspace, banner letters, attributes.
#include "terminal/local_screen.h"

#include "platform/console.h"

namespace kestron {

// Works directly on local console cells and packs or unpacks their colour attributes.
// localBackspace steps left, or to the last column of the row above, and blanks that cell in its
// existing attribute; at row 1, column 1 it blanks in place.
std::pair<int, int> localBackspace() {
    int row = 1, column = 1;
    platform::consoleCursor(row, column);
    if (column > 1) {
        --column;
    } else if (row > 1) {
        --row;
        column = platform::kConsoleColumns;
    }
    const uint8_t attribute = static_cast<uint8_t>(platform::consoleCell(row, column) >> 8);
    platform::consolePutCell(row, column, ' ', attribute);
    platform::consoleSetCursor(row, column);
    return {row, column};
}

void drawBigText(const std::string& text, const std::string& fillText, int row, int column,
                 int attribute) {
    const uint8_t fill = fillText.empty() ? 219 : static_cast<uint8_t>(fillText[0]);
    for (size_t k = 0; k < text.size(); ++k) {
        const auto& glyph = platform::consoleFontGlyph(static_cast<uint8_t>(text[k]));
        const int left = column + static_cast<int>(k) * 8;
        for (int y = 0; y < 8; ++y) {
            const int r = row + y;
            if (r < 1 || r > platform::kConsoleRows) continue;
            for (int x = 0; x < 8; ++x) {
                const int c = left + x;
                if (c < 1 || c > platform::kConsoleColumns) continue;
                // The top bit of a font row is its leftmost pixel. Clear bits write nothing, so
                // the background shows through the letter.
                if (glyph[y] & (0x80 >> x))
                    platform::consolePutCell(r, c, fill, static_cast<uint8_t>(attribute));
            }
        }
    }
}

// Foreground carries blink as 16, and background must stay within 0 to 7 or it spills into the
// blink bit: 28 on 1 gives 16 + 12 + 128 = 156, which splitAttribute turns back into 28 and 1.
int makeAttribute(int foreground, int background) {
    return background * 16 + (foreground & 15) + ((foreground & 16) ? 128 : 0);
}

std::pair<int, int> splitAttribute(int attribute) {
    return {(attribute & 15) + ((attribute & 128) ? 16 : 0), (attribute >> 4) & 7};
}

}  // namespace kestron
