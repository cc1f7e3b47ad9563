// Messages of the BBS layer that go to the local screen only (the caller never
// sees start-up, write-back or failure banners).
#pragma once
#include <string>

namespace kestron {

// Writes text at row, column of the local console in the given PC colours.
void localTextAt(int row, int column, const std::string& text, int foreground, int background,
                 bool blink = false);
// Writes text at the local cursor in light grey on black (CR LF moves down a line).
void localText(const std::string& text);
// The big blinking "ERROR!" banner of the failure screens.
void localErrorBanner();
// A wait in place that a local key may end early; the key is used up by the wait.
void localWait(double seconds, bool localKeyEnds);

}  // namespace kestron
