// `kestron league check [LEAGUE.CFG]`: the league file explained line by line and
// what import and export will meet looked at, before the scheduler runs them.
#pragma once
#include <ostream>
#include <string>

namespace kestron {

// Returns 0 when nothing is wrong, 1 when the file or a directory needs mending.
int checkLeague(const std::string& path, std::ostream& out);

}  // namespace kestron
