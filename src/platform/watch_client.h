// `kestron watch`: the sysop's side of a node's console socket.
#pragma once
#include <ostream>
#include <string>

namespace kestron::platform {

// Ctrl-] leaves a watch (the door plays on).
constexpr char kWatchLeaveKey = '\x1d';

// The nodes that run in directory: node, caller, game, time left. Sockets of
// ended doors are removed on the way. Returns the exit status.
int watchListNodes(const std::string& directory, std::ostream& out, std::ostream& errors);

// Attaches this terminal to the node's console until the leave key or the
// door's end. Returns the exit status.
int watchNode(const std::string& directory, int node, std::ostream& errors);

}  // namespace kestron::platform
