// Saved games: a game left after a move is kept for the caller's next visit.
#pragma once
#include <string>
#include <vector>
#include "state/game_state.h"

namespace kestron {

// Loads the caller's saved game into gameState when there is one (sets loadedGame).
void findSavedGame();
// Shown where the game would be saved when the caller's name is one no index line
// could give back (a blank name).
inline const char* const kUnsavableText = " A GAME WITHOUT A PLAYER NAME CANNOT BE SAVED !! ";
// Saves the game in progress, then ends the visit; for such a name it says so
// instead and writes nothing.
[[noreturn]] void saveGame();
// Index entries whose save file is missing or holds no game: no caller gets them
// back, and they stay until the sysop removes them.
struct DeadSave {
    std::string owner;     // as read, without trailing blanks
    std::string fileName;
    std::string problem;   // "the save file is missing", "the save file holds no game"
};
std::vector<DeadSave> deadSavedGames();
// Puts a loaded game back where it was found (its file and index entry), when the
// daily limit refuses the visit before it is played.
void keepLoadedGame();

// Writes gameState to a save file of its own (preferredName when it is free, else
// a name drawn for visitState.firstNameKey) and then adds its index entry, under
// the index lock when record locking is on.
void storeSavedGame(const std::string& owner, const std::string& date, const std::string& preferredName);

// The first five characters of the first name, letters and digits only (anything
// else "@"), padded with "@": "JO@@@", "O@BRI".
std::string saveFileBase(const std::string& firstNameKey);
// The base, three digits 220..998 and ".SAV".
std::string drawSaveFileName(const std::string& firstNameKey);
// The 109 lines of a save file, and back; false (game untouched) when the text is
// not a board the game could have reached.
std::string encodeSaveFile(const GameState& game);
bool decodeSaveFile(const std::string& bytes, GameState& game);

}  // namespace kestron
