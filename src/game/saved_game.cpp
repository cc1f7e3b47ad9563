// Placeholder until the save files and their index are built: no game is ever
// found, and leaving a game ends the visit without keeping it.
#include "game/saved_game.h"
#include "bbs/ending.h"

namespace kestron {

void findSavedGame() {}

void saveGame() { throw EndVisitRequest{}; }

void keepLoadedGame() {}

}  // namespace kestron
