// Saved games: a game left after a move is kept for the caller's next visit.
#pragma once

namespace kestron {

// Loads the caller's saved game into gameState when there is one (sets loadedGame).
void findSavedGame();
// Saves the game in progress, then ends the visit.
[[noreturn]] void saveGame();
// Puts a loaded game back where it was found, when the visit ends before it is played.
void keepLoadedGame();

}  // namespace kestron
