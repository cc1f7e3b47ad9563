// The two pause prompts on the last text row.
#include "terminal/prompts.h"

#include <string>

#include "state/caller_info.h"
#include "state/terminal_state.h"
#include "terminal/clreol.h"
#include "terminal/display.h"
#include "terminal/input.h"

namespace kestron {

namespace {
// Shows a pause prompt and waits in getInput, either for plain acknowledgement or for a
// one-character answer. With ANSI active the prompt is placed on the fixed row, then wiped, and
// the earlier cursor position is put back into terminalState; otherwise it is printed as ordinary
// text and stays.
constexpr int kPromptRow = 23;
}

void pressEnter() {
    TerminalState& ts = terminalState;
    if (ts.cursorRow == kPromptRow) newLines(1);

    // Read once, so the restore after the wait always matches the save made before it, even if the
    // flag changes meanwhile.
    const bool ansi = callerInfo.ansiActive;
    int savedRow = 0, savedColumn = 0;
    if (ansi) {
        savedRow = ts.cursorRow;
        savedColumn = ts.cursorColumn;
        clrEol(kPromptRow, 1, 0);
        putCentred(" Press (%}ENTER}) to Continue ", 12, 0, kPromptRow, 0, 1);
    } else {
        if (ts.cursorRow < kPromptRow) newLines(1);
        displayText(std::string(27, ' ') + " Press (ENTER) to Continue ", 15, 0, 0, 0, 0, 0, 0, 0,
                    0, 0);
    }

    // Set immediately before getInput on each call, so no other output comes between the request
    // and the input it is meant for.
    ts.skipFinalNewLine = true;
    getInput(80, 0, 15, 0, 0, "", 0, 0, 0, 0, 0);

    if (ansi) {
        clrEol(kPromptRow, 1, 0);
        // Must follow clrEol, so that the saved position is the last one written to the shared
        // state.
        ts.cursorRow = savedRow;
        ts.cursorColumn = savedColumn;
    }
}

std::string pressEnterOrExit() {
    TerminalState& ts = terminalState;
    if (ts.cursorRow == kPromptRow) newLines(1);
    else clrEol(kPromptRow, 1, 0);

    const bool ansi = callerInfo.ansiActive;
    int savedRow = 0, savedColumn = 0;
    if (ansi) {
        savedRow = ts.cursorRow;
        savedColumn = ts.cursorColumn;
        putCentred(" Press (%}ENTER}) to Continue or (%}E}) to Exit ", 12, 0, kPromptRow, 0, 1);
    } else {
        if (ts.cursorRow < kPromptRow) newLines(1);
        putLine(std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit", 15, 0);
    }

    ts.skipFinalNewLine = true;
    std::string answer = getInput(1, 0, 15, 0, 1, "", 0, 0, 0, 0, 0);

    if (ansi) {
        clrEol(kPromptRow, 1, 0);
        ts.cursorRow = savedRow;
        ts.cursorColumn = savedColumn;
    }
    // The answer goes back as typed, without a test for E; the caller decides what counts as exit.
    return answer;
}

}  // namespace kestron
