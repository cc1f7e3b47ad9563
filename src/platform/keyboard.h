// The local keyboard: the sysop terminal's keys. Non-blocking.
#pragma once
#include <string>

namespace kestron::platform {

void keyboardOpen();   // when a sysop terminal is attached; puts it in raw mode
void keyboardClose();  // restores it
bool keyboardAttached();

// "" when no key is pending; one byte for a plain key; NUL + PC scan code for
// F1-F10, the cursor keys, Home and Alt+letter; a lone ESC is ESC.
std::string keyboardRead();
bool keyboardPending();
void keyboardFlush();

// Tests feed keys here (as the decoded strings keyboardRead returns).
void keyboardInject(const std::string& key);

}  // namespace kestron::platform
