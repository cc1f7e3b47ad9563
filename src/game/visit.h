// The values a visit sets up once: the caller's name keys, the day's game
// allowance and the visit's game minutes.
#pragma once
#include <cstdint>
#include <string>
#include "state/game_state.h"

namespace kestron {

constexpr int kPlayerKeyLength = 30;

// The first 30 characters of the name, upper-cased, blank-padded to 30, with
// control bytes replaced (printableName): the key is stored and shown to others.
std::string makePlayerKey(const std::string& userName);
// The upper-cased name up to its first blank, when that blank is not the first
// character; otherwise the whole upper-cased name. Control bytes replaced as above.
std::string makeFirstNameKey(const std::string& userName);

struct DailyLimits {
    int gamesAllowed = 0;
    std::string gamesPerDayText;
    int gameMinutes = 0;
    int carryOverDays = 0;
};

DailyLimits dailyLimits(const GameSettings& settings, int64_t securityLevel, bool isSysop,
                        int minutesLeftNow);

// The game minutes left at clock minute now of a visit that began at start; -1
// when they are used up. Capped at 999.
int gameMinutesLeft(int now, int start, int gameMinutes);

}  // namespace kestron
