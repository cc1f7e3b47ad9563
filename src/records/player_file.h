// The player file KESTRON.USR and the daily limit.
#pragma once
#include "records/player_record.h"

namespace kestron {

// Finds or creates the caller's record and counts the game; returns when the game
// may begin, else shows the daily-limit screen and ends the visit (throws).
void lookUpPlayer();
void creditGamePoints(double points);
[[noreturn]] void showDailyLimit();

// Record codec (52 bytes).
PlayerRecord decodePlayerRecord(const std::string& bytes);
std::string encodePlayerRecord(const PlayerRecord& record);

}  // namespace kestron
