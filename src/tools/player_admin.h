// kestron players: the listing (tools/players.h), and the sysop's --reset NAME,
// --rename OLD NEW and --delete NAME of one player.
#pragma once
#include <string>
#include <vector>

namespace kestron {

// The sub-command: the listing unless a change is asked for. Exit status of a
// change: 0 done, 1 refused or failed (no such player, a name taken, a node runs
// for --delete, a lock held too long), 2 usage.
int runPlayersTool(const std::vector<std::string>& arguments);

}  // namespace kestron
