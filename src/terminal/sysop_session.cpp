// The sysop's shell (F5) and chat (F10), both run from inside a waiting getInput.
// Each call of getInput keeps its own typed text, so the waiting call's input
// survives the nested prompts untouched; the screen and cursor are put back here.
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/system.h"
#include "state/caller_info.h"
#include "state/terminal_state.h"
#include "terminal/display.h"
#include "terminal/input.h"
#include "terminal/prompts.h"
#include "terminal/scrsave.h"
#include "terminal/sysop_console.h"
#include "terminal/sysop_internal.h"
#include "terminal/timekeeping.h"
#include "text/clock_text.h"

namespace kestron {

namespace {

// What a shell or chat covers: the local screen and the tracked cursor.
struct CoveredScreen {
    SavedScreen screen{};
    int row = 1;
    int column = 1;
};

CoveredScreen coverScreen() {
    CoveredScreen covered;
    saveScreen(covered.screen);
    covered.row = terminalState.cursorRow;
    covered.column = terminalState.cursorColumn;
    return covered;
}

void uncoverScreen(const CoveredScreen& covered) {
    repaintScreen(covered.screen);
    terminalState.cursorRow = covered.row;
    terminalState.cursorColumn = covered.column;
    putAt("", 15, 0, covered.row, covered.column);
}

}  // namespace

void sysopShell() {
    // Without a sysop terminal there is nobody to give a shell to, and the caller
    // on standard input/output must never get one.
    if (!platform::sysopShellAvailable()) return;

    const CoveredScreen covered = coverScreen();
    newLines(1);
    putLine("Sysop has exited to DOS ...", 12, 0);
    newLines(1);

    platform::consoleSetScrollRegion(1, 25);
    platform::consoleClearRows(1, 25, 0x07);
    platform::consoleSetCursor(1, 1);
    platform::runSysopShell();
    platform::consoleClearRows(1, 25, 0x07);
    platform::consoleSetCursor(1, 1);

    terminalState.lastKeySecond = secondsOfDay();
    clearScreen();
    newLines(2);
    displayText("I'm back. Thanks for waiting!", 11, 0, 0, 0, 0, 0, 1, 1, 0, 0);
    pressEnter();
    uncoverScreen(covered);
}

void sysopChat() {
    const bool displayWasOn = callerInfo.screenDisplay;
    callerInfo.screenDisplay = true;
    const CoveredScreen covered = coverScreen();

    clearScreen();
    putLine("Sysop CHAT active at " + clockTimeHHMM(), 15, 0);
    const int startMinute = clockMinuteOfDay();
    terminalState.chatActive = true;
    struct ChatEnd {
        ~ChatEnd() { terminalState.chatActive = false; }
    } chatEnd;
    terminalState.cursorRow = 3;
    terminalState.cursorColumn = 1;

    for (;;) {
        platform::consoleSetCursor(terminalState.cursorRow, terminalState.cursorColumn);
        if (getInput(0, 0, 10, 0, 1, "", 11, 0, 0, 0, 1) == "\x1b") break;
    }

    newLines(2);
    putLine("Sysop CHAT ended at " + clockTimeHHMM(), 15, 0);
    // The chat costs the caller no time.
    callerInfo.timeAdjustment -= minutesBetween(startMinute, clockMinuteOfDay());
    drawStatusLine();

    terminalState.chatActive = false;
    callerInfo.screenDisplay = displayWasOn;
    if (!displayWasOn) {
        platform::consoleSetColors(7, 0);
        platform::consoleSetScrollRegion(1, 25);
        platform::consoleClearRows(1, 25, 0x07);
        // Back to the state F9 left: no cursor on the blank local screen.
        platform::consoleSetCursor(1, 1);
        platform::consoleSetCursorVisible(false);
    }
    pressEnter();
    uncoverScreen(covered);
}

}  // namespace kestron
