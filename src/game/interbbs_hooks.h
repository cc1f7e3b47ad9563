// The inter-BBS standings as the game calls them.
#pragma once
#include <string>

namespace kestron {

void updateStandings();
void showStandings();
void writeStandingsBulletins(const std::string& programId);

}  // namespace kestron
