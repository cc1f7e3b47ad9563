// The caller's screen followed as far as the door's own sequences go: the cursor
// (from cursor placements, printed characters, CR, LF and BS) and the pen (bold,
// blink and the eight colours of foreground and background). A colour is sent
// only when something is drawn with it, and a cursor placement only when the
// cursor is not already there when the next character comes.
#include "terminal/slow_line.h"

#include <algorithm>
#include <cstdlib>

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

struct CallerScreen {
    // The pen: followed while every colour sequence is of the kinds above.
    bool penFollowed = false;
    bool penShownKnown = false;
    Pen shown;   // what the terminal draws with now
    Pen wanted;  // what the stream asks for next
    // The cursor.
    bool cursorKnown = false;
    int row = 1;
    int column = 1;
    std::string pendingMove;  // a placement not sent yet
    int moveRow = 0;
    int moveColumn = 0;
};

CallerScreen screen;

void forgetCursor() {
    screen.cursorKnown = false;
    screen.pendingMove.clear();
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

void sendPen(std::string& out) {
    if (!screen.penFollowed) return;
    if (screen.penShownKnown && screen.shown == screen.wanted) return;
    out += penSequence(screen.shown, screen.penShownKnown, screen.wanted);
    screen.shown = screen.wanted;
    screen.penShownKnown = true;
}

void sendMove(std::string& out) {
    if (screen.pendingMove.empty()) return;
    if (!screen.cursorKnown || screen.row != screen.moveRow || screen.column != screen.moveColumn)
        out += screen.pendingMove;
    screen.pendingMove.clear();
    screen.cursorKnown = true;
    screen.row = screen.moveRow;
    screen.column = screen.moveColumn;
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
        screen.pendingMove = std::string(sequence);
        screen.moveRow = row;
        screen.moveColumn = column;
        return;
    }
    if (final == 'J' && parameters == "2") {
        // Clears with the pen's background; where the cursor goes depends on the terminal.
        screen.pendingMove.clear();
        sendPen(out);
        out += sequence;
        forgetCursor();
        return;
    }
    sendMove(out);
    if ((final == 'K' && (parameters.empty() || parameters == "0")) || (final == 'n' && parameters == "6") ||
        final == 's') {
        if (final == 'K') {
            sendPen(out);
            out += sequence;
            return;
        }
        out += sequence;
        return;
    }
    // Anything else may move the cursor or draw: the pen goes first, the cursor is forgotten.
    sendPen(out);
    out += sequence;
    forgetCursor();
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
            sendMove(out);
            sendPen(out);
            out += piece.substr(i, 2);
            forgetCursor();
            screen.penFollowed = false;
            screen.penShownKnown = false;
            i += 2;
            continue;
        }
        if (byte >= 32 && byte != 127) {
            sendMove(out);
            sendPen(out);
            out += piece[i];
            if (screen.cursorKnown && ++screen.column > kColumns) screen.cursorKnown = false;
        } else if (byte == 0 || byte == 7) {
            out += piece[i];  // nothing on the screen
        } else if (byte == 13) {
            sendMove(out);
            out += piece[i];
            screen.column = 1;
        } else if (byte == 10) {
            sendMove(out);
            if (!screen.cursorKnown || screen.row >= kTextRows) sendPen(out);  // it may scroll
            out += piece[i];
            if (screen.cursorKnown && screen.row < kTextRows) ++screen.row;
            else screen.cursorKnown = false;
        } else if (byte == 8) {
            sendMove(out);
            out += piece[i];
            if (screen.cursorKnown && screen.column > 1) --screen.column;
            else screen.cursorKnown = false;
        } else {
            sendMove(out);
            sendPen(out);
            out += piece[i];
            forgetCursor();
        }
        ++i;
    }
    // The cursor ends the piece where the door left it.
    sendMove(out);
    return out;
}

}  // namespace kestron
