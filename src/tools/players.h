// kestron players [DIR]: the month's player file and the pool, for the sysop.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace kestron {

// Ranked by score, highest first (equal scores in file order). csv: one header
// line and one line per player, for scripts. Returns the exit status.
int listPlayers(const std::string& directory, bool csv, std::ostream& out, std::ostream& errors);
// The sub-command: [--csv] [DIR].
int runPlayersCommand(const std::vector<std::string>& arguments);

}  // namespace kestron
