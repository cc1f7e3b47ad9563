// Draws the console on the sysop's terminal (standard output) in UTF-8: only
// the cells that changed since the last drawing, top-left, clipped to the terminal.
#include <array>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/console_model.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/line_io.h"
#include "platform/platform_internal.h"

namespace kestron::platform {

namespace {

constexpr uint8_t kPcAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint32_t kUnknown = 0xFFFFFFFFu;

struct View {
    ~View();  // a door that ends without consoleClose leaves the terminal usable
    bool attached = false;
    // Attached but not drawing yet: until start-up says whose the terminal is (or
    // the door's first wait), nothing is drawn on it.
    bool pending = false;
    bool beepPending = false;   // a bell rung before the drawing started
    bool dirty = false;
    int rows = 0;
    int columns = 0;
    std::array<uint32_t, kConsoleRows * kConsoleColumns> drawn{};
    int cursorRow = -1;
    int cursorColumn = -1;
    bool cursorShown = false;
};

View view;

View::~View() {
    if (!attached || pending) return;
    static const char reset[] = "\x1b[0m\x1b[?25h\r\n";
    [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, reset, sizeof reset - 1);
}

void forgetDrawn() {
    view.drawn.fill(kUnknown);
    view.cursorRow = view.cursorColumn = -1;
    view.dirty = true;
}

// Bounded: a terminal that stops taking output (a dead remote session) is let go
// instead of holding the node, and after a hang-up it is waited for only briefly.
bool writeTerminal(const std::string& bytes) {
    return writeAllBounded(STDOUT_FILENO, bytes, nullptr, nullptr, true) == IoResult::Ok;
}

void send(const std::string& bytes) {
    if (!view.attached || bytes.empty()) return;
    if (!writeTerminal(bytes)) view.attached = false;  // the terminal is gone: keep the screen in memory
}

void readTerminalSize() {
    winsize size{};
    int rows = 24, columns = 80;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows = size.ws_row;
        columns = size.ws_col;
    }
    if (rows != view.rows || columns != view.columns) {
        view.rows = rows;
        view.columns = columns;
        forgetDrawn();
        send("\x1b[0m\x1b[H\x1b[2J");
    }
}

std::string sgrFor(uint8_t attribute) {
    std::string s = "\x1b[0;";
    if (attribute & 0x80) s += "5;";
    const int fg = attribute & 0x0F;
    s += std::to_string(fg & 8 ? 90 + kPcAnsi[fg & 7] : 30 + kPcAnsi[fg & 7]);
    s += ";" + std::to_string(40 + kPcAnsi[(attribute >> 4) & 7]) + "m";
    return s;
}

std::string moveTo(int row0, int column0) {
    return "\x1b[" + std::to_string(row0 + 1) + ";" + std::to_string(column0 + 1) + "H";
}

}  // namespace

void consoleViewOpen(bool attach) {
    view = View{};
    view.attached = attach && isatty(STDOUT_FILENO) && !stdioLineActive();
    view.pending = view.attached;
}

void consoleTerminalIsSysops(bool sysops) {
    if (sysops) {
        consoleActivate();
        keyboardOpen();
        return;
    }
    if (keyboardAttached()) keyboardClose();
    view.attached = false;
    view.pending = false;
}

bool consoleOnSysopTerminal() { return view.attached; }

void consoleActivate() {
    if (!view.attached || !view.pending) return;
    view.pending = false;
    view.rows = view.columns = 0;  // the first drawing clears the terminal
    forgetDrawn();
    consoleFlush();
    if (view.beepPending) send("\a");
    view.beepPending = false;
}

void consoleViewClose() {
    if (!view.attached) return;
    if (view.pending) {  // nothing was drawn, nothing to restore
        view.attached = false;
        return;
    }
    consoleFlush();
    const int lastRow = view.rows < kConsoleRows ? view.rows : kConsoleRows;
    send("\x1b[0m\x1b[?25h" + moveTo(lastRow - 1, 0) + "\r\n");
    view.attached = false;
}

bool consoleViewAttached() { return view.attached; }

void consoleViewDetach() { view.attached = false; }

void consoleViewMarkDirty() { view.dirty = true; }

void consoleFlush() {
    if (!view.attached || view.pending) return;
    readTerminalSize();  // a resized terminal is drawn again in full
    if (!view.dirty) return;
    view.dirty = false;
    const int rows = view.rows < kConsoleRows ? view.rows : kConsoleRows;
    const int columns = view.columns < kConsoleColumns ? view.columns : kConsoleColumns;
    std::string out;
    int atRow = -1, atColumn = -1;
    int pen = -1;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const uint16_t cell = consoleModelCell(r, c);
            uint32_t& drawn = view.drawn[r * kConsoleColumns + c];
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
            if (atColumn >= view.columns) atRow = -1;  // the terminal's wrap state is its own
        }
    }
    int row = 0, column = 0;
    bool visible = false;
    consoleModelCursor(row, column, visible);
    visible = visible && row < view.rows && column < view.columns;
    if (!out.empty() || visible != view.cursorShown || row != view.cursorRow ||
        column != view.cursorColumn) {
        if (out.empty()) out = "\x1b[?25l";
        out += "\x1b[0m";
        if (visible) out += moveTo(row, column) + "\x1b[?25h";
        view.cursorRow = row;
        view.cursorColumn = column;
        view.cursorShown = visible;
    }
    send(out);
}

void consoleViewSuspend() {
    if (!view.attached || view.pending) return;
    consoleFlush();
    send("\x1b[0m\x1b[?25h\x1b[H\x1b[2J");
    keyboardSuspendRawMode();
}

void consoleViewResume() {
    if (!view.attached || view.pending) return;
    keyboardResumeRawMode();
    forgetDrawn();
    send("\x1b[0m\x1b[H\x1b[2J");
    consoleFlush();
}

void consoleViewBeep() {
    if (view.pending) {
        view.beepPending = true;
    } else {
        send("\a");
    }
}

}  // namespace kestron::platform
