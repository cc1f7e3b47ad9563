// The sysop's status line and keys on the local console.
#pragma once

namespace kestron {

void drawStatusLine();
void toggleHelpLine();
// Carries out a sysop key by its keyCode; a key not in the table does nothing.
void handleSysopKey(int code);
void sysopShell();
void sysopChat();

}  // namespace kestron
