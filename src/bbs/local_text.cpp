#include "bbs/local_text.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "terminal/local_screen.h"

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
    drawBigText("ERROR!", "#", 8, 20, makeAttribute(31, 4));  // blinking bright white on red
}

// These waits come before the line is open, while the exit runs, or while a
// failure ends the door: none of them has a carrier to watch.
void localWait(double seconds, bool localKeyEnds) {
    if (!localKeyEnds) {
        platform::sleepSeconds(seconds);
        return;
    }
    // The key that ended the wait belongs to it, not to the next wait or prompt.
    if (platform::sleepUnlessLocalKey(seconds)) platform::keyboardRead();
}

}  // namespace kestron
