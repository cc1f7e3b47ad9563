// CLREOL: clears the rest of a row on both screens.
#include "terminal/clreol.h"

#include <string>

#include "platform/console.h"
#include "state/caller_info.h"
#include "state/terminal_state.h"
#include "terminal/display.h"

namespace kestron {

void clrEol(int row, int column, int background) {
    if (row < 1 || row > 23 || column < 1 || column > 80) return;

    auto [fore, back] = ansiColorCodes(15, background);
    const std::string erase = fore + back + "\x1b[0K";

    if (callerInfo.screenDisplay) {
        platform::consoleSetCursor(row, column);
        // No line break after the erase: on the last row of the text area it would
        // scroll the local copy away from what the caller sees.
        platform::consoleWrite(erase);
    }
    if (!callerInfo.localMode) {
        putAt("", 15, background, row, column);
        // Sent as ANSI whatever the caller's terminal was found to be.
        sendToCaller(erase);
    }
    displayText("", 15, background, 0, 0, 0, 0, 0, 0, 0, 0);
    if (callerInfo.screenDisplay)
        platform::consoleSetCursor(terminalState.cursorRow, terminalState.cursorColumn);
}

}  // namespace kestron
