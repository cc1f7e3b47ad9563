// The caller's screen followed as far as the door's own sequences go: the cursor
// (from cursor placements, printed characters, CR, LF and BS), the pen (bold,
// blink and the eight colours of foreground and background) and, from a clear of
// the screen on, every cell. Within a piece of output what the door draws is
// kept in the cells and sent at the end of the piece row by row, only where it
// differs from what the caller's terminal shows, with the fewest cursor moves and
// colour codes; then the cursor goes where the door left it.
#include "terminal/slow_line.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "state/caller_info.h"
#include "text/text_trim.h"

namespace kestron {

namespace {

constexpr char kEsc = '\x1b';
constexpr int kColumns = 80;
// Rows a caller's terminal surely has: placements below are passed on as they are.
constexpr int kSureRows = 24;
// The door's text area: a line feed on its last row may scroll with the pen's colour.
constexpr int kTextRows = 23;

struct Pen {
    int foreground = -1;  // 0..7, -1 the terminal's default
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool operator==(const Pen&) const = default;
};

// One cell: a character drawn with a pen, or blanked by a clear (whose other
// attributes terminals set their own way: such a cell only ever matches another
// blanked one).
struct Cell {
    unsigned char character = ' ';
    Pen pen;
    bool blanked = true;
    bool operator==(const Cell&) const = default;
};

using Cells = std::array<std::array<Cell, kColumns>, kSureRows>;

struct CallerScreen {
    // The pen: followed while every colour sequence is of the kinds above.
    bool penFollowed = false;
    bool penShownKnown = false;
    Pen shown;   // what the terminal draws with now
    Pen wanted;  // what the stream asks for next
    // The terminal's cursor.
    bool cursorKnown = false;
    int row = 1;
    int column = 1;
    // Where the door's stream has put the cursor; when unknown, the terminal's is
    // there too.
    bool doorKnown = false;
    int doorRow = 1;
    int doorColumn = 1;
    // The cells, known from a clear of the screen on: on the terminal, and as the
    // door has drawn them (sent at the end of the piece).
    bool cellsKnown = false;
    Cells onTerminal;
    Cells drawn;
    std::array<int, kSureRows> firstDrawn{};  // per row, the columns drawn since sent (0: none)
    std::array<int, kSureRows> lastDrawn{};
};

CallerScreen screen;

void forgetCursor() {
    screen.cursorKnown = false;
    screen.doorKnown = false;
}

// Applies an SGR's parameters to pen; false when one is not followed here.
bool applySgr(std::string_view parameters, Pen& pen) {
    if (parameters.empty()) {
        pen = Pen{};
        return true;
    }
    size_t at = 0;
    while (at <= parameters.size()) {
        size_t end = parameters.find(';', at);
        if (end == std::string_view::npos) end = parameters.size();
        const std::string_view part = parameters.substr(at, end - at);
        if (part.size() > 2 || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        const int value = part.empty() ? 0 : std::atoi(std::string(part).c_str());
        if (value == 0) pen = Pen{};
        else if (value == 1) pen.bold = true;
        else if (value == 5) pen.blink = true;
        else if (value == 22) pen.bold = false;
        else if (value == 25) pen.blink = false;
        else if (value >= 30 && value <= 37) pen.foreground = value - 30;
        else if (value == 39) pen.foreground = -1;
        else if (value >= 40 && value <= 47) pen.background = value - 40;
        else if (value == 49) pen.background = -1;
        else return false;
        at = end + 1;
    }
    return true;
}

bool startsWithReset(std::string_view parameters) {
    return parameters.empty() || parameters[0] == ';' || (parameters[0] == '0' &&
                                                          (parameters.size() == 1 || parameters[1] == ';'));
}

// The shortest SGR this model writes that takes the terminal from shown to wanted.
std::string penSequence(const Pen& shown, bool shownKnown, const Pen& wanted) {
    std::string parameters;
    auto add = [&](const std::string& part) {
        if (!parameters.empty()) parameters += ';';
        parameters += part;
    };
    const bool reset = !shownKnown || (shown.bold && !wanted.bold) || (shown.blink && !wanted.blink) ||
                       (shown.foreground >= 0 && wanted.foreground < 0) ||
                       (shown.background >= 0 && wanted.background < 0);
    if (reset) add("0");
    const Pen& from = reset ? Pen{} : shown;
    if (wanted.bold && !from.bold) add("1");
    if (wanted.blink && !from.blink) add("5");
    if (wanted.foreground != from.foreground) add(std::to_string(30 + wanted.foreground));
    if (wanted.background != from.background) add(std::to_string(40 + wanted.background));
    return std::string(1, kEsc) + "[" + parameters + "m";
}

void sendPenFor(const Pen& pen, std::string& out) {
    if (screen.penShownKnown && screen.shown == pen) return;
    out += penSequence(screen.shown, screen.penShownKnown, pen);
    screen.shown = pen;
    screen.penShownKnown = true;
}

void sendPen(std::string& out) {
    if (screen.penFollowed) sendPenFor(screen.wanted, out);
}

std::string placementTo(int row, int column) {
    std::string move(1, kEsc);
    move += '[';
    move += std::to_string(row);
    if (column > 1) move += ';' + std::to_string(column);
    return move + 'H';
}

// The shortest move this model writes from the terminal's cursor to (row, column).
std::string moveTo(int row, int column) {
    std::string move = placementTo(row, column);
    if (screen.cursorKnown && screen.row == row && column > screen.column) {
        std::string forward(1, kEsc);
        forward += '[';
        if (column - screen.column > 1) forward += std::to_string(column - screen.column);
        forward += 'C';
        if (forward.size() < move.size()) move = forward;
    }
    return move;
}

// The terminal's cursor to where the door's is.
void sendMove(std::string& out) {
    if (!screen.doorKnown) return;
    if (screen.cursorKnown && screen.row == screen.doorRow && screen.column == screen.doorColumn) return;
    out += moveTo(screen.doorRow, screen.doorColumn);
    screen.cursorKnown = true;
    screen.row = screen.doorRow;
    screen.column = screen.doorColumn;
}

// A character printed where the terminal's cursor is.
void printAtCursor(unsigned char character, std::string& out) {
    out += static_cast<char>(character);
    if (screen.cursorKnown && ++screen.column > kColumns) screen.cursorKnown = false;
}

// What the door drew and the terminal does not show yet, row by row: a cursor move
// to the first changed cell of a run, the unchanged cells between two runs printed
// again when that is shorter than a move, a colour code only where the pen changes.
void sendCells(std::string& out) {
    if (!screen.cellsKnown) return;
    for (int r = 0; r < kSureRows; ++r) {
        if (screen.firstDrawn[r] == 0) continue;
        auto& terminal = screen.onTerminal[r];
        const auto& drawn = screen.drawn[r];
        for (int c = screen.firstDrawn[r] - 1; c < screen.lastDrawn[r]; ++c) {
            if (drawn[c] == terminal[c]) continue;
            const int row = r + 1, column = c + 1;
            if (!screen.cursorKnown || screen.row != row || screen.column != column) {
                // The cells between, printed again, against a move.
                const std::string move = moveTo(row, column);
                bool reprint = screen.cursorKnown && screen.row == row && screen.column < column;
                std::string again;
                Pen pen = screen.shown;
                bool penKnown = screen.penShownKnown;
                for (int g = screen.column - 1; reprint && g < c; ++g) {
                    const Cell& cell = terminal[g];
                    if (cell.blanked) reprint = false;
                    else {
                        if (!penKnown || !(pen == cell.pen)) again += penSequence(pen, penKnown, cell.pen);
                        pen = cell.pen;
                        penKnown = true;
                        again += static_cast<char>(cell.character);
                    }
                    if (again.size() >= move.size()) reprint = false;
                }
                if (reprint) {
                    out += again;
                    screen.shown = pen;
                    screen.penShownKnown = penKnown;
                } else {
                    out += move;
                }
                screen.cursorKnown = true;
                screen.row = row;
                screen.column = column;
            }
            sendPenFor(drawn[c].pen, out);
            printAtCursor(drawn[c].character, out);
            terminal[c] = drawn[c];
        }
        screen.firstDrawn[r] = screen.lastDrawn[r] = 0;
    }
}

// Before anything passed on as it is: what was drawn goes first, and the terminal's
// cursor to where the door's is.
void catchUp(std::string& out) {
    sendCells(out);
    sendMove(out);
}

void forgetCells() {
    screen.cellsKnown = false;
    screen.firstDrawn.fill(0);
    screen.lastDrawn.fill(0);
}

// Both cell models as blanked from column (1-based) to the end of the row, or the
// whole screen when row is 0.
void blankCells(int row, int column) {
    Cell blank;
    blank.pen = screen.shown;
    for (int r = 0; r < kSureRows; ++r) {
        if (row != 0 && r != row - 1) continue;
        for (int c = row == 0 ? 0 : column - 1; c < kColumns; ++c) screen.onTerminal[r][c] = screen.drawn[r][c] = blank;
    }
}

// A placement "row;column" (either may be missing: 1), when the screen surely has it.
bool placement(std::string_view parameters, int& row, int& column) {
    const size_t semicolon = parameters.find(';');
    const std::string_view rowText = parameters.substr(0, semicolon);
    const std::string_view columnText =
        semicolon == std::string_view::npos ? std::string_view() : parameters.substr(semicolon + 1);
    auto number = [](std::string_view text, int& value) {
        if (text.size() > 3) return false;
        if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
        value = text.empty() ? 1 : std::atoi(std::string(text).c_str());
        if (value == 0) value = 1;
        return true;
    };
    return number(rowText, row) && number(columnText, column) && row <= kSureRows && column <= kColumns;
}

void controlSequence(std::string_view sequence, std::string& out) {
    // sequence: ESC [ parameters final
    const std::string_view parameters = sequence.substr(2, sequence.size() - 3);
    const char final = sequence.back();
    if (final == 'm') {
        Pen pen = screen.wanted;
        if (screen.penFollowed && applySgr(parameters, pen)) {
            screen.wanted = pen;
            return;
        }
        // Not followed: sent as it is, on the pen asked for so far; followed again from a
        // sequence that starts with a reset.
        catchUp(out);
        sendPen(out);
        out += sequence;
        Pen fresh;
        if (startsWithReset(parameters) && applySgr(parameters, fresh)) {
            screen.penFollowed = true;
            screen.wanted = screen.shown = fresh;
            screen.penShownKnown = true;
        } else {
            screen.penFollowed = false;
            screen.penShownKnown = false;
        }
        return;
    }
    int row = 0, column = 0;
    if ((final == 'f' || final == 'H') && placement(parameters, row, column)) {
        screen.doorKnown = true;
        screen.doorRow = row;
        screen.doorColumn = column;
        return;
    }
    if (final == 'J' && parameters == "2") {
        // Clears with the pen's background; what was drawn before goes with it, and
        // where the cursor goes depends on the terminal.
        forgetCells();
        sendPen(out);
        out += sequence;
        forgetCursor();
        if (screen.penFollowed) {
            screen.cellsKnown = true;
            blankCells(0, 1);
        }
        return;
    }
    catchUp(out);
    if ((final == 'K' && (parameters.empty() || parameters == "0")) || (final == 'n' && parameters == "6") ||
        final == 's') {
        if (final == 'K') {
            sendPen(out);
            out += sequence;
            if (screen.cellsKnown && screen.penFollowed && screen.doorKnown) blankCells(screen.doorRow, screen.doorColumn);
            else forgetCells();
            return;
        }
        out += sequence;
        return;
    }
    // Anything else may move the cursor or draw: the pen goes first, the cursor and
    // the cells are forgotten.
    sendPen(out);
    out += sequence;
    forgetCursor();
    forgetCells();
}

}  // namespace

bool slowLineCaller() {
    if (callerInfo.localMode || !callerInfo.ansiActive) return false;
    const std::string rate = trimBlanks(callerInfo.baudRate);
    if (rate.empty() || rate.size() > 5 ||
        !std::all_of(rate.begin(), rate.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int bps = std::atoi(rate.c_str());
    return bps >= 300 && bps <= 19200;
}

void forgetCallerScreen() { screen = CallerScreen{}; }

std::string thinOutput(std::string_view piece) {
    std::string out;
    out.reserve(piece.size());
    size_t i = 0;
    while (i < piece.size()) {
        const auto byte = static_cast<unsigned char>(piece[i]);
        if (byte == kEsc) {
            if (i + 1 < piece.size() && piece[i + 1] == '[') {
                size_t end = i + 2;
                while (end < piece.size() && (static_cast<unsigned char>(piece[end]) < 0x40 ||
                                              static_cast<unsigned char>(piece[end]) > 0x7E))
                    ++end;
                if (end < piece.size()) {
                    controlSequence(piece.substr(i, end - i + 1), out);
                    i = end + 1;
                    continue;
                }
            }
            // Cut off or not a control sequence: the rest of what the model knows goes.
            catchUp(out);
            sendPen(out);
            out += piece.substr(i, 2);
            forgetCursor();
            forgetCells();
            screen.penFollowed = false;
            screen.penShownKnown = false;
            i += 2;
            continue;
        }
        if (byte >= 32 && byte != 127) {
            if (screen.cellsKnown && screen.penFollowed && screen.doorKnown && screen.doorColumn < kColumns) {
                // Kept, to be sent with the rest of the piece.
                const int r = screen.doorRow - 1;
                screen.drawn[r][screen.doorColumn - 1] = Cell{byte, screen.wanted, false};
                if (screen.firstDrawn[r] == 0 || screen.doorColumn < screen.firstDrawn[r])
                    screen.firstDrawn[r] = screen.doorColumn;
                screen.lastDrawn[r] = std::max(screen.lastDrawn[r], screen.doorColumn);
                ++screen.doorColumn;
            } else {
                // The last column (the cursor then waits to wrap, as terminals differ),
                // or nowhere known.
                catchUp(out);
                sendPen(out);
                const bool known = screen.cellsKnown && screen.penFollowed && screen.doorKnown;
                if (known) screen.onTerminal[screen.doorRow - 1][screen.doorColumn - 1] =
                               screen.drawn[screen.doorRow - 1][screen.doorColumn - 1] =
                                   Cell{byte, screen.wanted, false};
                else forgetCells();
                printAtCursor(byte, out);
                if (screen.cursorKnown) {
                    screen.doorKnown = true;
                    screen.doorRow = screen.row;
                    screen.doorColumn = screen.column;
                } else {
                    forgetCursor();
                }
            }
        } else if (byte == 0 || byte == 7) {
            out += piece[i];  // nothing on the screen
        } else if (byte == 13 && screen.doorKnown) {
            screen.doorColumn = 1;
        } else if (byte == 10 && screen.doorKnown && screen.doorRow < kTextRows) {
            ++screen.doorRow;
        } else if (byte == 8 && screen.doorKnown && screen.doorColumn > 1) {
            --screen.doorColumn;
        } else {
            // A CR, LF or BS from where the model cannot follow (a line feed may
            // scroll with the pen's colour), or another control byte.
            catchUp(out);
            sendPen(out);
            out += piece[i];
            forgetCursor();
            forgetCells();
        }
        ++i;
    }
    // The cursor ends the piece where the door left it.
    catchUp(out);
    return out;
}

}  // namespace kestron
