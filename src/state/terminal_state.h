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
};

extern TerminalState terminalState;

}  // namespace kestron
