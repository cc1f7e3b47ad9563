#include "platform/console_paint.h"

#include <sys/ioctl.h>

#include "platform/cp437.h"

namespace kestron::platform {

namespace {

constexpr uint8_t kPcAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint32_t kUnknown = 0xFFFFFFFFu;

std::string sgrFor(uint8_t attribute) {
    std::string s = "\x1b[0;";
    if (attribute & 0x80) s += "5;";
    const int fg = attribute & 0x0F;
    s += std::to_string(fg & 8 ? 90 + kPcAnsi[fg & 7] : 30 + kPcAnsi[fg & 7]);
    s += ';';
    s += std::to_string(40 + kPcAnsi[(attribute >> 4) & 7]);
    s += 'm';
    return s;
}

std::string moveTo(int row0, int column0) {
    return "\x1b[" + std::to_string(row0 + 1) + ";" + std::to_string(column0 + 1) + "H";
}

// The text cut or padded to the terminal's width (the texts here are ASCII).
std::string fitted(std::string text, int columns) {
    if (columns < 1) return {};
    if (static_cast<int>(text.size()) > columns) text.resize(static_cast<size_t>(columns));
    text.resize(static_cast<size_t>(columns), ' ');
    return text;
}

}  // namespace

void paintForget(ConsolePaint& paint) {
    paint.drawn.fill(kUnknown);
    paint.cursorRow = paint.cursorColumn = -1;
    paint.lastLine.clear();
}

std::string paintTakeSize(ConsolePaint& paint, int fd) {
    winsize size{};
    int rows = 24, columns = 80;
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows = size.ws_row;
        columns = size.ws_col;
    }
    if (rows == paint.rows && columns == paint.columns) return {};
    paint.rows = rows;
    paint.columns = columns;
    paintForget(paint);
    return "\x1b[0m\x1b[H\x1b[2J";
}

std::string paintConsole(ConsolePaint& paint, ConsoleCellAt cellAt, const void* source,
                         int cursorRow, int cursorColumn, bool cursorVisible,
                         const std::string& footer, const std::string& leave,
                         bool footerOverLastRow) {
    const bool small = paint.rows < kConsoleRows || paint.columns < kConsoleColumns;
    int rows = paint.rows < kConsoleRows ? paint.rows : kConsoleRows;
    // A terminal smaller than the console says so on its last row rather than
    // silently cutting the screen off.
    int lineRow = -1;
    std::string line;
    if (small) {
        lineRow = paint.rows > kConsoleRows ? kConsoleRows : paint.rows - 1;
        if (lineRow < rows) rows = lineRow;
        line = "Terminal " + std::to_string(paint.columns) + "x" + std::to_string(paint.rows) +
               " is smaller than the console's 80x25: make it larger to see it all" + leave;
    } else if (!footer.empty() && (paint.rows > kConsoleRows || footerOverLastRow)) {
        lineRow = paint.rows > kConsoleRows ? kConsoleRows : kConsoleRows - 1;
        if (lineRow < rows) rows = lineRow;
        line = footer;
    }
    if (lineRow < 0) {
        paint.lastLine.clear();
    } else if (lineRow < kConsoleRows) {
        // The console's row under the line is drawn again once the line is gone.
        for (int c = 0; c < kConsoleColumns; ++c) paint.drawn[lineRow * kConsoleColumns + c] = kUnknown;
    }
    const int columns = paint.columns < kConsoleColumns ? paint.columns : kConsoleColumns;

    std::string out;
    int atRow = -1, atColumn = -1;
    int pen = -1;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const uint16_t cell = cellAt(r, c, source);
            uint32_t& drawn = paint.drawn[r * kConsoleColumns + c];
            if (drawn == cell) continue;
            drawn = cell;
            if (out.empty()) out = "\x1b[?25l";
            if (r != atRow || c != atColumn) out += moveTo(r, c);
            const uint8_t attribute = static_cast<uint8_t>(cell >> 8);
            if (attribute != pen) {
                out += sgrFor(attribute);
                pen = attribute;
            }
            const uint8_t character = static_cast<uint8_t>(cell & 0xFF);
            appendUtf8(out, character == 0 ? U' ' : cp437ToUnicode(character));
            atRow = r;
            atColumn = c + 1;
            if (atColumn >= paint.columns) atRow = -1;  // the terminal's wrap state is its own
        }
    }
    if (lineRow >= 0 && line != paint.lastLine) {
        if (out.empty()) out = "\x1b[?25l";
        // The last column is left alone: writing it could scroll some terminals.
        out += moveTo(lineRow, 0) + "\x1b[0;7m" + fitted(line, paint.columns - 1) + "\x1b[0m";
        paint.lastLine = line;
    }
    const bool visible = cursorVisible && cursorRow < rows && cursorColumn < columns;
    if (!out.empty() || visible != paint.cursorShown || cursorRow != paint.cursorRow ||
        cursorColumn != paint.cursorColumn) {
        if (out.empty()) out = "\x1b[?25l";
        out += "\x1b[0m";
        if (visible) out += moveTo(cursorRow, cursorColumn) + "\x1b[?25h";
        paint.cursorRow = cursorRow;
        paint.cursorColumn = cursorColumn;
        paint.cursorShown = visible;
    }
    return out;
}

}  // namespace kestron::platform
