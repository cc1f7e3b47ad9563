// Process-wide state of the caller terminal.
#pragma once
#include <cstdint>

namespace kestron {

struct TerminalState {
    int cursorRow = 0;      // 1..23: where the next text goes when a caller passes row 0
    int cursorColumn = 0;   // 1..80
    int32_t lastKeySecond = 0;  // second of the day of the last key (keyboard time-out)
    bool helpLineShown = false;
    bool chatActive = false;
    bool skipFinalNewLine = false;
    // The caller's line and the sysop's keys (a watcher's) take turns when both
    // have a key waiting: true when the caller's is taken first next time.
    bool callerKeyFirst = false;
    // The last input was answered from the sysop's side: the flush before the next
    // prompt leaves the caller's waiting bytes for it.
    bool keepCallerBytes = false;
};

extern TerminalState terminalState;

}  // namespace kestron
