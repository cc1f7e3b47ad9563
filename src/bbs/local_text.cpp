#include "bbs/local_text.h"

#include "platform/console.h"
#include "platform/keyboard.h"
#include "terminal/local_screen.h"
#include "terminal/timekeeping.h"

namespace kestron {

namespace {

// The ANSI form of a PC colour pair for the local console.
std::string localColors(int foreground, int background, bool blink) {
    static const char kAnsiOrder[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
    std::string sgr = "\x1b[0;";
    if (foreground & 8) sgr += "1;";
    if (blink) sgr += "5;";
    sgr += '3';
    sgr += kAnsiOrder[foreground & 7];
    sgr += ";4";
    sgr += kAnsiOrder[background & 7];
    sgr += 'm';
    return sgr;
}

}  // namespace

void localTextAt(int row, int column, const std::string& text, int foreground, int background,
                 bool blink) {
    platform::consoleSetCursor(row, column);
    platform::consoleWrite(localColors(foreground, background, blink) + text + "\x1b[0m");
}

void localText(const std::string& text) {
    platform::consoleWrite("\x1b[0m" + text);
}

void localErrorBanner() {
    drawBigText("ERROR!", "#", 8, 20, 207);
}

void localWait(double seconds, bool localKeyEnds) {
    pauseSeconds(seconds, localKeyEnds);
    // The key that ended the wait belongs to it, not to the next wait or prompt.
    if (localKeyEnds && platform::keyboardPending()) platform::keyboardRead();
}

}  // namespace kestron
