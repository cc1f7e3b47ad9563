// The door's console offered to `kestron watch` on a Unix-domain socket of the
// node, for a door whose standard input/output (or socket) is the caller's line.
#pragma once
#include <string>

namespace kestron::platform {

// Listens on .kestron/node<N>.sock in the current (the door's) directory: the
// directory 0700, the socket 0600, and each peer checked to be the door's own
// user or root. A socket left by an ended process is replaced. False, with the
// reason in problem, when the console cannot be offered (the door plays on).
bool consoleShareOpen(int node, std::string& problem);
bool consoleShareOpened();

// What `kestron watch` lists for the node: "name=value" lines.
void consoleShareDescribe(const std::string& description);

// A watcher holds the keyboard (its keys arrive as the local keyboard's).
bool consoleShareKeyboardHeld();

}  // namespace kestron::platform
