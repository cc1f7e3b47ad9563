// The player file KESTRON.USR and the daily limit.
#pragma once
#include <string_view>
#include "records/player_record.h"

namespace kestron {

// Finds or creates the caller's record and counts the game; returns when the game
// may begin, else shows the daily-limit screen and ends the visit (throws).
void lookUpPlayer();
// Before anything of the visit is shown: the door can write its files here (an
// existing KESTRON.USR opened for update, else the directory writable); a
// failure names the path, its owner and mode and the door's user. Creates nothing.
void requireWritableDoorDirectory();
void creditGamePoints(double points);
[[noreturn]] void showDailyLimit();

// Closes KESTRON.USR when a lookup or rebuild left it open ("close all files").
void closePlayerFile();

// The carry-over and same-day re-test run at most once per run of the door;
// this puts both marks back to "not done" (program start, tests).
void resetDailyLimitMarks();

// Called when the daily limit refuses a game while a loaded saved game is still
// pending (visitState.loadedGame), before the limit screen, so the owner of saved
// games can put it back; without a hook nothing is done.
using RefusedLoadedGameHook = void (*)();
void setRefusedLoadedGameHook(RefusedLoadedGameHook hook);

// Every whole record of the player file in directory, opened read-only and read
// under a shared lock over the records, so it is safe while nodes play. No file
// is an empty month.
std::vector<PlayerRecord> readPlayerFileIn(const std::string& directory);
// The same records as the file's bytes, 52 each, for a pass over a million.
std::string readPlayerFileBytesIn(const std::string& directory);

// Record codec (52 bytes).
PlayerRecord decodePlayerRecord(std::string_view bytes);
std::string encodePlayerRecord(const PlayerRecord& record);

}  // namespace kestron
