// What the league tool remembers between runs, in KESTRON.LGS beside KESTRON.ISC:
// the sequence number of this board's last export, the league's month as this
// board knows it, and the last sequence number taken from each other board.
#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace kestron {

inline const char* const kLeagueStateFileName = "KESTRON.LGS";

struct LeagueState {
    int64_t sequence = 0;
    std::string month;                      // YYYY-MM; empty before the first run
    std::map<std::string, int64_t> seen;    // board address -> last sequence taken
};

// Lines "sequence N", "month YYYY-MM", "seen ADDRESS N"; lines that read as none
// of these are skipped (the worst a lost line costs is one packet taken again).
LeagueState parseLeagueState(const std::string& text);
std::string formatLeagueState(const LeagueState& state);

LeagueState readLeagueState();                  // a missing file reads as a first run
void writeLeagueState(const LeagueState& state);  // a whole-file replace

}  // namespace kestron
