// The local console's 80 x 25 screen. libvterm interprets the ANSI stream and
// owns the cells; they are read back as CP437 characters and PC attributes.
#include "platform/console.h"

#include <string>
#include <vterm.h>

#include "platform/console_model.h"
#include "platform/cp437.h"
#include "platform/platform_internal.h"

namespace kestron::platform {

namespace {

// ANSI colour index <-> PC colour number (the mapping is its own inverse).
constexpr uint8_t kAnsiPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Model {
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    VTermState* state = nullptr;
    bool cursorVisible = true;
};

Model model;
VTermPos savedCursor{0, 0};

int onDamage(VTermRect, void*) {
    consoleViewMarkDirty();
    return 1;
}

int onTermProp(VTermProp prop, VTermValue* value, void*) {
    if (prop == VTERM_PROP_CURSORVISIBLE) {
        model.cursorVisible = value->boolean != 0;
        consoleViewMarkDirty();
    }
    return 1;
}

int onBell(void*) {
    consoleViewBeep();
    return 1;
}

int onMoveCursor(VTermPos, VTermPos, int, void*) {
    consoleViewMarkDirty();
    return 1;
}

void ignoreOutput(const char*, size_t, void*) {}  // answers to status requests go nowhere

const VTermScreenCallbacks kScreenCallbacks = {
    onDamage, nullptr, onMoveCursor, onTermProp, onBell, nullptr, nullptr, nullptr,
};

void createModel() {
    if (model.vt) vterm_free(model.vt);
    model = Model{};
    model.vt = vterm_new(kConsoleRows, kConsoleColumns);
    vterm_set_utf8(model.vt, 1);
    vterm_output_set_callback(model.vt, ignoreOutput, nullptr);
    model.screen = vterm_obtain_screen(model.vt);
    vterm_screen_set_callbacks(model.screen, &kScreenCallbacks, nullptr);
    vterm_screen_enable_altscreen(model.screen, 0);
    vterm_screen_reset(model.screen, 1);
    model.state = vterm_obtain_state(model.vt);
    model.cursorVisible = true;
    savedCursor = VTermPos{0, 0};
}

void ensureModel() {
    if (!model.vt) createModel();
}

void feed(const std::string& bytes) {
    ensureModel();
    vterm_input_write(model.vt, bytes.data(), bytes.size());
}

std::string number(int n) { return std::to_string(n); }

std::string cursorTo(int row0, int column0) {
    return "\x1b[" + number(row0 + 1) + ";" + number(column0 + 1) + "H";
}

// The SGR that gives a PC attribute: bits 0-3 foreground, 4-6 background, 7 blink.
std::string attributeSgr(uint8_t attribute) {
    std::string s = "\x1b[0;";
    if (attribute & 0x08) s += "1;";
    if (attribute & 0x80) s += "5;";
    s += number(30 + kAnsiPc[attribute & 7]) + ";" + number(40 + kAnsiPc[(attribute >> 4) & 7]) + "m";
    return s;
}

std::string colorSgr(const VTermColor& c, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) {
        return foreground ? "39" : "49";
    }
    if (VTERM_COLOR_IS_INDEXED(&c)) {
        const int i = c.indexed.idx;
        if (i < 8) return number((foreground ? 30 : 40) + i);
        if (i < 16) return number((foreground ? 90 : 100) + i - 8);
        return std::string(foreground ? "38;5;" : "48;5;") + number(i);
    }
    return std::string(foreground ? "38;2;" : "48;2;") + number(c.rgb.red) + ";" +
           number(c.rgb.green) + ";" + number(c.rgb.blue);
}

// The pen as an SGR, so a direct cell write can put it back afterwards.
std::string currentPenSgr() {
    VTermValue v{};
    std::string s = "\x1b[0";
    if (vterm_state_get_penattr(model.state, VTERM_ATTR_BOLD, &v) && v.boolean) s += ";1";
    if (vterm_state_get_penattr(model.state, VTERM_ATTR_ITALIC, &v) && v.boolean) s += ";3";
    if (vterm_state_get_penattr(model.state, VTERM_ATTR_UNDERLINE, &v) && v.number) s += ";4";
    if (vterm_state_get_penattr(model.state, VTERM_ATTR_BLINK, &v) && v.boolean) s += ";5";
    if (vterm_state_get_penattr(model.state, VTERM_ATTR_REVERSE, &v) && v.boolean) s += ";7";
    if (vterm_state_get_penattr(model.state, VTERM_ATTR_STRIKE, &v) && v.boolean) s += ";9";
    // Appended piece by piece: ";" + a temporary trips a false -Wrestrict in optimised builds.
    if (vterm_state_get_penattr(model.state, VTERM_ATTR_FOREGROUND, &v)) s.append(";").append(colorSgr(v.color, true));
    if (vterm_state_get_penattr(model.state, VTERM_ATTR_BACKGROUND, &v)) s.append(";").append(colorSgr(v.color, false));
    return s + "m";
}

// Runs a direct change with the cursor and pen of the ANSI stream kept.
template <typename Change>
void keepingCursorAndPen(Change change) {
    ensureModel();
    VTermPos pos{};
    vterm_state_get_cursorpos(model.state, &pos);
    const std::string pen = currentPenSgr();
    std::string bytes;
    change(bytes);
    bytes += cursorTo(pos.row, pos.col) + pen;
    feed(bytes);
}

int pcColor(const VTermColor& c, bool foreground, int fallback) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return fallback;
    if (!VTERM_COLOR_IS_INDEXED(&c)) return fallback;
    const int i = c.indexed.idx;
    if (i < 8) return kAnsiPc[i];
    if (i < 16) return kAnsiPc[i - 8] | 8;
    return fallback;
}

// CP437 bytes become the Unicode glyphs of the PC screen; the controls an ANSI
// stream uses stay controls.
std::string toTerminalInput(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        const bool control = b == 0 || b == 7 || b == 8 || b == 9 || b == 10 || b == 11 || b == 12 ||
                             b == 13 || b == 27;
        if (control || (b >= 32 && b < 127)) {
            out += ch;
        } else {
            appendUtf8(out, cp437ToUnicode(b));
        }
    }
    return out;
}

// The sysop's screen, and each watcher's, follows the output at most every 20 ms;
// the waits draw the rest (a console nobody looks at is never drawn).
constexpr double kDrawInterval = 0.020;
double lastDraw = -1.0;

void drawSoon() {
    const double now = monotonicSeconds();
    if (lastDraw >= 0 && now - lastDraw < kDrawInterval) return;
    lastDraw = now;
    consoleFlush();
    consoleShareFlush();
}

bool inside(int row, int column) {
    return row >= 1 && row <= kConsoleRows && column >= 1 && column <= kConsoleColumns;
}

}  // namespace

uint16_t consoleModelCell(int row, int column) {
    ensureModel();
    VTermScreenCell cell{};
    if (!vterm_screen_get_cell(model.screen, VTermPos{row, column}, &cell)) return 0x0720;
    int character = 0x20;
    if (cell.chars[0] != 0 && cell.chars[0] != static_cast<uint32_t>(-1)) {
        character = unicodeToCp437(cell.chars[0]);
        if (character < 0) character = '?';
    }
    int foreground = pcColor(cell.fg, true, 7);
    int background = pcColor(cell.bg, false, 0) & 7;
    if (cell.attrs.reverse) {
        const int swapped = foreground & 7;
        foreground = background;
        background = swapped;
    }
    if (cell.attrs.bold) foreground |= 8;
    int attribute = foreground | (background << 4);
    if (cell.attrs.blink) attribute |= 0x80;
    return static_cast<uint16_t>(character | (attribute << 8));
}

void consoleModelCursor(int& row, int& column, bool& visible) {
    ensureModel();
    VTermPos pos{};
    vterm_state_get_cursorpos(model.state, &pos);
    row = pos.row;
    column = pos.col;
    visible = model.cursorVisible;
}

void consoleOpen(bool attachSysopTerminal) {
    consoleViewClose();
    createModel();
    consoleViewOpen(attachSysopTerminal);
}

void consoleClose() { consoleViewClose(); }

bool consoleAttached() { return consoleOnSysopTerminal(); }

void consoleWrite(std::string_view bytes) {
    // Where ANSI.SYS differs from the emulator, the difference is made here between
    // the pieces: ESC[s and ESC[u save and restore the cursor position, and ESC[2J
    // also homes the cursor (ANSI screens are drawn relying on it).
    size_t start = 0;
    for (size_t i = 0; i + 2 < bytes.size(); ++i) {
        if (bytes[i] != '\x1b' || bytes[i + 1] != '[') continue;
        const char command = bytes[i + 2];
        const bool clear = command == '2' && i + 3 < bytes.size() && bytes[i + 3] == 'J';
        if (command != 's' && command != 'u' && !clear) continue;
        const size_t length = clear ? 4 : 3;
        feed(toTerminalInput(bytes.substr(start, i - start)));
        if (command == 's') {
            vterm_state_get_cursorpos(model.state, &savedCursor);
        } else if (command == 'u') {
            feed(cursorTo(savedCursor.row, savedCursor.col));
        } else {
            feed("\x1b[2J\x1b[H");
        }
        start = i + length;
        i += length - 1;
    }
    feed(toTerminalInput(bytes.substr(start)));
    drawSoon();
}

void consoleSetCursor(int row, int column) {
    row = row < 1 ? 1 : row > kConsoleRows ? kConsoleRows : row;
    column = column < 1 ? 1 : column > kConsoleColumns ? kConsoleColumns : column;
    feed(cursorTo(row - 1, column - 1));
    drawSoon();
}

void consoleCursor(int& row, int& column) {
    bool visible = false;
    consoleModelCursor(row, column, visible);
    ++row;
    ++column;
}

void consoleSetCursorVisible(bool visible) {
    feed(visible ? "\x1b[?25h" : "\x1b[?25l");
    drawSoon();
}

void consoleSetScrollRegion(int topRow, int bottomRow) {
    if (topRow < 1) topRow = 1;
    if (bottomRow > kConsoleRows) bottomRow = kConsoleRows;
    if (topRow >= bottomRow) return;
    ensureModel();
    VTermPos pos{};
    vterm_state_get_cursorpos(model.state, &pos);
    // Setting the margins homes the cursor; the door's cursor stays where it was.
    feed("\x1b[" + number(topRow) + ";" + number(bottomRow) + "r" + cursorTo(pos.row, pos.col));
    drawSoon();
}

void consoleSetColors(int foreground, int background) {
    uint8_t attribute = static_cast<uint8_t>((foreground & 15) | ((background & 7) << 4));
    if (foreground & 16) attribute |= 0x80;
    feed(attributeSgr(attribute));
    drawSoon();
}

uint16_t consoleCell(int row, int column) {
    if (!inside(row, column)) return 0x0720;
    return consoleModelCell(row - 1, column - 1);
}

// Drawn on the sysop terminal with the next flush, so a status line or block
// letters go out as one batch.
void consolePutCell(int row, int column, uint8_t character, uint8_t attribute) {
    if (!inside(row, column)) return;
    keepingCursorAndPen([&](std::string& bytes) {
        bytes += cursorTo(row - 1, column - 1) + attributeSgr(attribute);
        appendUtf8(bytes, character == 0 ? U' ' : cp437ToUnicode(character));
    });
}

void consoleSnapshot(ConsoleCells& cells) {
    for (int r = 0; r < kConsoleRows; ++r) {
        for (int c = 0; c < kConsoleColumns; ++c) cells[r * kConsoleColumns + c] = consoleModelCell(r, c);
    }
}

void consoleClearRows(int topRow, int bottomRow, uint8_t attribute) {
    if (topRow < 1) topRow = 1;
    if (bottomRow > kConsoleRows) bottomRow = kConsoleRows;
    if (topRow > bottomRow) return;
    keepingCursorAndPen([&](std::string& bytes) {
        bytes += attributeSgr(attribute);
        for (int r = topRow; r <= bottomRow; ++r) bytes += cursorTo(r - 1, 0) + "\x1b[2K";
    });
    drawSoon();
}

void consoleBeep() { consoleViewBeep(); }

void consoleSuspend() { consoleViewSuspend(); }

void consoleResume() { consoleViewResume(); }

}  // namespace kestron::platform
