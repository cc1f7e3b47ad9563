// `kestron watch`: the sysop's side of a node's console socket.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace kestron::platform {

// Ctrl-] leaves a watch (the door plays on).
constexpr char kWatchLeaveKey = '\x1d';

// The nodes that run in directory: node, caller, game, time left. Sockets of
// ended doors are removed on the way. Returns the exit status.
int watchListNodes(const std::string& directory, std::ostream& out, std::ostream& errors);

// The nodes whose door runs in directory now: their console sockets answer (a
// door without one, in local or device mode, is not seen). A socket or directory
// that cannot be asked (another user's) counts as a running node (0 for the directory).
std::vector<int> watchRunningNodes(const std::string& directory);

// Attaches this terminal to the node's console until the leave key or the
// door's end. Returns the exit status.
int watchNode(const std::string& directory, int node, std::ostream& errors);

}  // namespace kestron::platform
