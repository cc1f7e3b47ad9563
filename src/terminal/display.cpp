// DISPLAY: colour-coded output to the caller and the local console.
#include "terminal/display.h"

#include <algorithm>
#include <string_view>

#include "platform/console.h"
#include "platform/line.h"
#include "state/caller_info.h"
#include "state/terminal_state.h"
#include "terminal/slow_line.h"
#include "terminal/sysop_console.h"
#include "terminal/timekeeping.h"
#include "text/text_case.h"

namespace kestron {

namespace {

constexpr char kEsc = '\x1b';
// The tracked row is clamped to 1 through this; the status rows lie outside it.
constexpr int kTextRows = 23;
constexpr int kColumns = 80;

// The seven highlight markers and the bright colour each names.
int markerColor(char c) {
    switch (c) {
        case '@': return 11;
        case '^': return 12;
        case '|': return 13;
        case '{': return 14;
        case '}': return 15;
        case '~': return 9;
        case '`': return 10;
        // Zero means "not a marker" to isMarker, so no marker can name black. The colours above
        // are 9 to 15, which lets applyMarkers subtract 8 for the dim form.
        default: return 0;
    }
}

bool isMarker(char c) { return markerColor(c) != 0; }

// Joins both halves into one complete SGR: foreground 1 on background 0 gives ESC [0;34;40m.
std::string colorParts(int foreground, int background) {
    auto [fore, back] = ansiColorCodes(foreground, background);
    return fore + back;
}

// The blink form of one coloured piece: the intensity digit of its SGR becomes
// 5; a bright colour keeps its bold sequence and gets a second, blinking one.
std::string blinkPiece(const std::string& piece, int foreground, int background) {
    // The piece must begin with its own SGR, because index 2 is taken as the digit after ESC [.
    // Foreground 1 turns [0;34;40m into [5;34;40m; foreground 12 yields [1;31;40m followed by
    // [5;31;40m. A negative foreground leaves the piece as it is.
    std::string out = piece;
    if (foreground >= 0 && foreground <= 7) {
        if (out.size() > 2) out[2] = '5';
    } else if (foreground >= 8) {
        const std::string parts = colorParts(foreground, background);
        out = parts + out;
        if (out.size() > parts.size() + 2) out[parts.size() + 2] = '5';
    }
    return out;
}

std::string convertCase(const std::string& text, int caseMode) {
    if (caseMode == 1) return upperCase(text);
    if (caseMode == -1) return lowerCase(text);
    return text;
}

void eraseFirst(std::string& text, char c) {
    auto at = text.find(c);
    if (at != std::string::npos) text.erase(at, 1);
}

// Applies the marker language to the coloured form C, removing the span markers
// from the plain form L as they are found.
void applyMarkers(std::string& coloured, std::string& plain, int foreground, int background,
                  int blink) {
    // Each pass replaces one marker pair with colour sequences that contain no marker characters,
    // so the scan can run on through them and still ends.
    const std::string reset = std::string(1, kEsc) + "[0m";
    size_t i = 0;
    while (i < coloured.size()) {
        char marker = coloured[i];
        if (!isMarker(marker)) {
            ++i;
            continue;
        }
        size_t j = coloured.find(marker, i + 1);
        // A marker without a partner is ordinary text and stays visible.
        if (j == std::string::npos) {
            ++i;
            continue;
        }
        bool dim = false;
        bool spanBlinks = false;
        // Modifiers directly before the opening marker are cut from the coloured text by
        // shortening this prefix: two characters for %* or *%, one for * or %.
        size_t prefixLength = i;
        std::string_view before(coloured.data(), i);
        std::string_view lastTwo = before.size() >= 2 ? before.substr(before.size() - 2) : "";
        if (lastTwo == "%*" || lastTwo == "*%") {
            dim = spanBlinks = true;
            prefixLength -= 2;
        } else if (!before.empty() && before.back() == '*') {
            dim = true;
            prefixLength -= 1;
        } else if (!before.empty() && before.back() == '%') {
            spanBlinks = true;
            prefixLength -= 1;
        }
        // Dim moves a bright colour to its dark partner: @ is 11, and *@ becomes 3.
        int spanColor = markerColor(marker) - (dim ? 8 : 0);
        // One erase for each marker of the pair. Where a modifier preceded the opening marker,
        // stripColorCodes has already taken that marker out of the plain form, so an erase may
        // find nothing.
        eraseFirst(plain, marker);
        eraseFirst(plain, marker);

        std::string span = colorParts(spanColor, background) + coloured.substr(i + 1, j - i - 1);
        // The reset after the span also ends the base colour, so the rest of the text needs its
        // own SGR, and its blink again if the whole text blinks.
        std::string tail = colorParts(foreground, background) + coloured.substr(j + 1);
        if (blink != 0) tail = blinkPiece(tail, foreground, background);
        if (spanBlinks) span = blinkPiece(span, spanColor, background);
        coloured = coloured.substr(0, prefixLength) + reset + span + reset + tail;
        ++i;
    }
}

}  // namespace

std::pair<std::string, std::string> ansiColorCodes(int foreground, int background) {
    const std::string esc(1, kEsc);
    // A UTF-8 caller has a terminal of today, never a DOS one: many of those (the
    // VTE family) no longer brighten bold text, so the bright colours also get
    // their aixterm code (90-97), bold kept for terminals that ignore it.
    const bool aixterm =
        !callerInfo.localMode && callerInfo.characterSet == CallerInfo::CharacterSet::Utf8;
    // Without colour every request becomes bright white on black, still in two parts so that
    // callers can join them as usual.
    if (!callerInfo.colorAllowed) return {esc + (aixterm ? "[1;37;97;" : "[1;37;"), "40m"};
    // Indexed by DOS colour number, where blue is 1 and red 4; ANSI has them the other way round,
    // hence 34 before 31.
    static constexpr const char* kFore[16] = {
        "[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;", "[0;33;", "[0;37;",
        "[1;30;", "[1;34;", "[1;32;", "[1;36;", "[1;31;", "[1;35;", "[1;33;", "[1;37;"};
    static constexpr const char* kBright[8] = {"90;", "94;", "92;", "96;",
                                               "91;", "95;", "93;", "97;"};
    static constexpr const char* kBack[8] = {"40m", "44m", "42m", "46m",
                                             "41m", "45m", "43m", "47m"};
    // Out-of-range values fall back to white on black; a background of 8 or more counts as out of
    // range here.
    const int fore = (foreground >= 0 && foreground <= 15) ? foreground : 15;
    const char* back = (background >= 0 && background <= 7) ? kBack[background] : kBack[0];
    std::string part = esc + kFore[fore];
    if (aixterm && fore >= 8) part += kBright[fore - 8];
    return {part, back};
}

// Removes only markers that carry a modifier, together with it. Plain pairs are left for
// applyMarkers, which knows whether a marker has a partner.
std::string stripColorCodes(const std::string& text) {
    std::string out = text;
    auto isThree = [&](size_t at) {
        return at + 2 < out.size() && isMarker(out[at + 2]) &&
               ((out[at] == '%' && out[at + 1] == '*') || (out[at] == '*' && out[at + 1] == '%'));
    };
    auto isTwo = [&](size_t at) {
        return at + 1 < out.size() && isMarker(out[at + 1]) && (out[at] == '*' || out[at] == '%');
    };
    for (size_t at = 0; at < out.size(); ++at) {
        // The longer form is tested first: otherwise %*@ would lose only *@ one step later and
        // keep its %.
        if (isThree(at)) out.erase(at, 3);
        if (isTwo(at)) out.erase(at, 2);
    }
    return out;
}

std::string homeAfterClears(std::string_view bytes) {
    static constexpr std::string_view kClear = "\x1b[2J";
    static constexpr std::string_view kHomes[] = {"\x1b[H", "\x1b[1;1H", "\x1b[f", "\x1b[1;1f"};
    std::string out;
    // Input before this offset is already in out. A clear that needs no home is skipped here and
    // copied with the next stretch.
    std::size_t copied = 0;
    for (std::size_t at = bytes.find(kClear); at != std::string_view::npos;
         at = bytes.find(kClear, at + kClear.size())) {
        const std::size_t after = at + kClear.size();
        bool homed = false;
        for (std::string_view home : kHomes) homed = homed || bytes.substr(after).starts_with(home);
        if (homed) continue;
        out.append(bytes.substr(copied, after - copied));
        out.append(kHomes[0]);
        copied = after;
    }
    out.append(bytes.substr(copied));
    return out;
}

namespace {

// The caller's bytes of the piece of output being made, sent when it is complete.
std::string pieceBytes;
// Zero means that sends go straight to the line.
int pieceDepth = 0;

// Sent in front of the next output.
std::string heldBytes;

void sendNow(std::string_view piece) {
    std::string joined;
    std::string_view bytes = piece;
    if (!heldBytes.empty()) {
        // The swap empties the held bytes, so they go out once. The joined string must live until
        // the send, since bytes points into it.
        joined.swap(heldBytes);
        joined.append(piece);
        bytes = joined;
    }
    if (bytes.empty()) return;
    if (slowLineCaller()) platform::lineSend(thinOutput(bytes));
    else platform::lineSend(bytes);
    // A hang-up in the middle of a long screen ends the door here, not at the next prompt.
    checkCarrierEvent();
}

}  // namespace

void beginOutputPiece() { ++pieceDepth; }

void endOutputPiece() {
    // An end without a begin is ignored, and an inner end only lowers the depth. The newLines call
    // inside displayText thus shares one write with the text.
    if (pieceDepth == 0 || --pieceDepth > 0) return;
    // The buffer is emptied before sending, so an ending raised by the carrier check leaves
    // nothing behind for a later piece.
    std::string bytes;
    bytes.swap(pieceBytes);
    sendNow(bytes);
}

void dropOutputPiece() {
    // An inner drop keeps the gathered bytes, since the outer piece may still send them.
    if (pieceDepth > 0 && --pieceDepth > 0) return;
    pieceBytes.clear();
}

// The depth stays as it is: open pieces go on gathering, and their end sends only what came after
// this. Held bytes go out too, even with no piece open.
void flushOutputPiece() {
    std::string bytes;
    bytes.swap(pieceBytes);
    sendNow(bytes);
}

void sendWithNextOutput(std::string_view bytes) {
    // Held bytes bypass sendToCaller, so no home is added after a clear in them.
    if (!callerInfo.localMode) heldBytes.append(bytes);
}

void sendToCaller(std::string_view bytes) {
    if (callerInfo.localMode) return;
    // The terminals callers use today leave the cursor where it was on a clear;
    // the screens are drawn for ANSI.SYS, which homes it.
    std::string homed;
    if (bytes.find("\x1b[2J") != std::string_view::npos) {
        homed = homeAfterClears(bytes);
        bytes = homed;
    }
    if (pieceDepth > 0) {
        pieceBytes.append(bytes);
        return;
    }
    sendNow(bytes);
}

void writeLocal(std::string_view bytes) {
    // Written at once even inside a piece, so the local screen may run ahead of the caller's.
    if (callerInfo.screenDisplay) platform::consoleWrite(bytes);
}

std::string plainText(const std::string& text) {
    std::string coloured = text;
    std::string plain = stripColorCodes(text);
    // Only the effect on the plain form matters here; the colours are arbitrary. "*@Hi@" is first
    // stripped to "Hi@", then becomes "Hi".
    applyMarkers(coloured, plain, 15, 0, 0);
    return plain;
}

void displayText(const std::string& text, int foreground, int background, int blink, int beep,
                 int row, int column, int newLine, int center, int caseMode, int colorCodes) {
    OutputPiece piece;
    TerminalState& ts = terminalState;
    // Case changes before any colour sequence is added, since upper-casing would turn an SGR's
    // closing m into M.
    const std::string p = convertCase(text, caseMode);

    // Zero keeps the tracked position, which is how successive texts follow one another.
    if (row != 0) ts.cursorRow = row;
    if (column != 0) ts.cursorColumn = column;

    std::string coloured = colorParts(foreground, background) + p;
    if (blink != 0) coloured = blinkPiece(coloured, foreground, background);
    std::string plain = p;

    if (colorCodes != 0) {
        plain = stripColorCodes(plain);
        applyMarkers(coloured, plain, foreground, background, blink);
    }

    ts.cursorRow = std::clamp(ts.cursorRow, 1, kTextRows);
    ts.cursorColumn = std::clamp(ts.cursorColumn, 1, kColumns);

    // Measured on the plain form, because colour sequences take no cells. Twenty characters leave
    // room for 60 and start at column 30; text over 80 keeps the current column.
    if (center == 1 && plain.size() <= static_cast<size_t>(kColumns)) {
        int room = kColumns - static_cast<int>(plain.size());
        ts.cursorColumn = room < 2 ? 1 : room / 2;
    }

    std::string out;
    // Without ANSI the caller gets bare text, so row and column affect only the tracked position
    // and the local console.
    if (callerInfo.ansiActive) {
        out = std::string(1, kEsc) + "[" + std::to_string(ts.cursorRow) + ";" +
              std::to_string(ts.cursorColumn) + "f" + (callerInfo.colorAllowed ? coloured : plain) +
              kEsc + "[0m";
    } else {
        out = plain;
    }

    if (callerInfo.screenDisplay) {
        platform::consoleSetCursor(ts.cursorRow, ts.cursorColumn);
        platform::consoleWrite(out);
    }
    if (!callerInfo.localMode) {
        // Added after the local write, so the bell goes only to the caller.
        if (beep != 0) out.push_back('\a');
        sendToCaller(out);
    }

    // Stops at the last column: 10 characters from column 75 give 80, not 85. getInput wraps words
    // once this passes 79.
    ts.cursorColumn = static_cast<int>(
        std::min<size_t>(static_cast<size_t>(ts.cursorColumn) + plain.size(), kColumns));

    if (newLine != 0) newLines(1);

    if (callerInfo.screenDisplay) platform::consoleSetColors(15, 0);
    piece.end();
}

void clearScreen(int& background) {
    OutputPiece piece;
    // Folds blinking and bright values onto 0 to 7, in the caller's variable too: 12, 20 and 28
    // all become 4.
    if (background >= 8 && background <= 15) background -= 8;
    else if (background >= 16 && background <= 23) background -= 16;
    else if (background >= 24 && background <= 31) background -= 24;
    else if (background >= 32) background = 0;

    terminalState.cursorRow = 1;
    terminalState.cursorColumn = 1;

    // The colour comes first because many terminals fill erased cells with the current background.
    const std::string clear = colorParts(15, background) + kEsc + "[2J";
    if (!callerInfo.localMode) sendToCaller(callerInfo.ansiActive ? clear : std::string("\f"));

    if (callerInfo.screenDisplay) {
        platform::consoleSetCursor(1, 1);
        if (callerInfo.ansiActive) platform::consoleWrite(clear + "\r\n");
        else platform::consoleClearRows(1, kTextRows, 0x07);
        // An ANSI clear wipes the status rows too.
        drawStatusLine();
    }
    piece.end();
}

void clearScreen() {
    // The other overload writes its result back, so it needs a variable rather than a literal.
    int background = 0;
    clearScreen(background);
}

void newLines(int count) {
    OutputPiece piece;
    for (int n = 0; n < count; ++n) {
        sendToCaller("\r\n");
        writeLocal("\r\n");
        ++terminalState.cursorRow;
        // From row 23, one requested line sends the caller two breaks and the local console one,
        // and the tracked row stays 23.
        if (terminalState.cursorRow > kTextRows) {
            sendToCaller("\r\n");
            terminalState.cursorRow = kTextRows;
        }
    }
    // A count of zero or less sends nothing and leaves the column alone.
    if (count >= 1) terminalState.cursorColumn = 1;
    piece.end();
}

}  // namespace kestron
