// Saved games: a game left after a move is kept for the caller's next visit.
#pragma once

namespace kestron {

// Loads the caller's saved game into gameState when there is one (sets loadedGame).
void findSavedGame();
// Saves the game in progress, then ends the visit.
[[noreturn]] void saveGame();

}  // namespace kestron
