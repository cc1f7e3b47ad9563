// `kestron league export|import LEAGUE-CONFIG`: the inter-BBS league tool that a
// sysop's event scheduler runs beside the door.
//
// export  sends this board's entries (the hub: the whole merged table) as a league
//         packet, a file attach in the mailer's outbound;
// import  merges every league packet in the mailer's inbound into KESTRON.ISC.
// Both hold the standings lock the door's update holds, and turn the league's month
// on the hub (on every board when the league has no hub).
#pragma once
#include <string>
#include <vector>

#include "league/league_config.h"

namespace kestron {

// arguments: the words after "league". Returns the exit code: 0 done (refused
// packets are logged, not failures), 1 failed (logged), 2 wrong usage.
int runLeagueCommand(const std::vector<std::string>& arguments);

// The league file read, its relative paths made absolute from its directory.
LeagueConfig loadLeagueConfig(const std::string& path);

// With the working directory already the door's directory.
void leagueExport(const LeagueConfig& config);
void leagueImport(const LeagueConfig& config);

}  // namespace kestron
