// The game's 40 lines of the door configuration file and their checks.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include "state/game_state.h"
#include "text/text_number.h"

namespace kestron {

constexpr int kGameLineCount = 40;
using GameLines = std::array<std::string, kGameLineCount + 1>;  // [1..40]

extern const std::array<int64_t, 13> kDefaultDeductions;  // slots [2..12]
extern const char* const kNoLimit;                        // "000=00/00"

// The lines that give every setting its default (no configuration file).
GameLines defaultGameLines();

// Reads the 40 lines from the configuration left open by the start-up and closes
// it; with none open (local mode without a file) every setting takes its default.
// The blackout lines are taken at once; the rest is checked by applyGameConfiguration.
void readGameConfiguration();
const GameLines& gameConfigurationLines();
// Test hook: the lines readGameConfiguration would have read.
void setGameConfigurationLines(const GameLines& lines);

// Checks the lines into settings. False when the deduction table was invalid
// and the default table was taken. A whole number beyond 16 bits is a run-time
// failure (overflow).
bool validateGameSettings(const GameLines& lines, GameSettings& settings);
// validateGameSettings into gameSettings, with the local report of a bad
// deduction table.
void applyGameConfiguration();

// A limit line that is not LLL=GG/MM becomes "000=00/00".
std::string checkedLimitLine(const std::string& line);
// What the door does not take as written, one text a setting naming the file's
// line ("KESTRON.CFG line 6 (games per day) \"150\": not 1..99, 2 used"); logged in
// one line by readGameConfiguration.
std::vector<std::string> replacedSettings(const GameLines& lines);
void logReplacedSettings(const GameLines& lines);

}  // namespace kestron
