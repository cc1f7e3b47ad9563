// Placeholder until the shared standings file is built: with the inter-BBS
// switch on, the standings update, screen and bulletins do nothing yet.
#include "game/interbbs_hooks.h"

namespace kestron {

void updateStandings() {}
void showStandings() {}
void writeStandingsBulletins(const std::string&) {}

}  // namespace kestron
