// Draws the console on the sysop's terminal (standard output) in UTF-8: only
// the cells that changed since the last drawing, top-left, clipped to the terminal
// (the painting is console_paint's, shared with `kestron watch`).
#include <string>
#include <unistd.h>

#include "platform/console.h"
#include "platform/console_model.h"
#include "platform/console_paint.h"
#include "platform/keyboard.h"
#include "platform/line_io.h"
#include "platform/platform_internal.h"

namespace kestron::platform {

namespace {

struct View {
    ~View();  // a door that ends without consoleClose leaves the terminal usable
    bool attached = false;
    // Attached but not drawing yet: until start-up says whose the terminal is (or
    // the door's first wait), nothing is drawn on it.
    bool pending = false;
    bool beepPending = false;   // a bell rung before the drawing started
    bool dirty = false;
    ConsolePaint paint;
};

View view;

View::~View() {
    if (!attached || pending) return;
    static const char reset[] = "\x1b[0m\x1b[?25h\r\n";
    [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, reset, sizeof reset - 1);
}

void forgetDrawn() {
    paintForget(view.paint);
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
    const std::string cleared = paintTakeSize(view.paint, STDOUT_FILENO);
    if (cleared.empty()) return;
    view.dirty = true;
    send(cleared);
}

uint16_t modelCellAt(int row, int column, const void*) { return consoleModelCell(row, column); }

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
    view.paint.rows = view.paint.columns = 0;  // the first drawing clears the terminal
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
    const int lastRow = view.paint.rows < kConsoleRows ? view.paint.rows : kConsoleRows;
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
    int row = 0, column = 0;
    bool visible = false;
    consoleModelCursor(row, column, visible);
    send(paintConsole(view.paint, modelCellAt, nullptr, row, column, visible));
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

void consoleWaitPoint() {
    consoleActivate();
    consoleFlush();
    consoleShareFlush();
}

void consoleViewBeep() {
    consoleShareBeep();
    if (view.pending) {
        view.beepPending = true;
    } else {
        send("\a");
    }
}

}  // namespace kestron::platform
