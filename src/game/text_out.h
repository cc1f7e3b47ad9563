// Short forms of displayText for the game's screens: every call still sets all
// eleven of its values.
#pragma once
#include <string>
#include "terminal/display.h"

namespace kestron {

inline void putAt(const std::string& text, int foreground, int background, int row, int column,
                  int blink = 0, int colorCodes = 0) {
    displayText(text, foreground, background, blink, 0, row, column, 0, 0, 0, colorCodes);
}

inline void putCentred(const std::string& text, int foreground, int background, int row,
                       int blink = 0, int colorCodes = 0) {
    displayText(text, foreground, background, blink, 0, row, 0, 0, 1, 0, colorCodes);
}

// At the tracked position, followed by a line break.
inline void putLine(const std::string& text, int foreground, int background) {
    displayText(text, foreground, background, 0, 0, 0, 0, 1, 0, 0, 0);
}

}  // namespace kestron
