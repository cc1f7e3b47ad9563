// The inter-BBS standings as the game uses them: this board's entries brought up
// to date from the player file, the ranked table on screen, and its bulletins.
#pragma once
#include <string>
#include <vector>

#include "records/standings_file.h"

namespace kestron {

inline const char* const kProgramId = "KESTRON DICE";

// The table of the last showStandings, ranked; texts printable, scores usable.
struct StandingsTable {
    StandingsHeader header;
    std::vector<std::string> standBbs;    // 35 characters
    std::vector<std::string> standName;   // 25
    std::vector<double> standScore;
    std::vector<std::string> standLoc;    // 3
    std::vector<std::string> standPlays;  // 5, as stored
};

extern StandingsTable standingsTable;

void updateStandings();
void showStandings();
// From the table left by the last showStandings, to the top-players bulletin paths.
void writeStandingsBulletins();

// Loads KESTRON.ISC into standingsTable and ranks it (highest score first, equal
// scores in file order).
void loadStandingsTable();
// One bulletin line of entry i (0-based): 79 characters for scores below 1,000,000.
std::string standingsLine(size_t i);

}  // namespace kestron
