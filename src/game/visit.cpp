#include "game/visit.h"

#include <algorithm>
#include <cmath>

#include "game/settings.h"
#include "terminal/display.h"
#include "text/printable_name.h"
#include "text/text_case.h"

namespace kestron {

namespace {
int64_t fieldNumber(const std::string& line, size_t from, size_t length) {
    return numberValue(std::string_view(line).substr(std::min(from, line.size()), length));
}
}  // namespace

std::string makePlayerKey(const std::string& userName) {
    std::string key = upperCase(printableName(userName.substr(0, kPlayerKeyLength)));
    key.resize(kPlayerKeyLength, ' ');
    return key;
}

std::string makeFirstNameKey(const std::string& userName) {
    std::string name = upperCase(printableName(userName));
    size_t blank = name.find(' ');
    if (blank == std::string::npos || blank == 0) return name;
    return name.substr(0, blank);
}

DailyLimits dailyLimits(const GameSettings& settings, int64_t securityLevel, bool isSysop,
                        int minutesLeftNow) {
    DailyLimits limits;
    limits.gamesAllowed = settings.gamesPerDay;
    limits.gamesPerDayText = settings.gamesPerDayText;
    limits.carryOverDays = settings.carryOverDays;
    limits.gameMinutes = minutesLeftNow;
    if (securityLevel != 0) {
        for (int i = 1; i <= 10; ++i) {
            std::string line = checkedLimitLine(settings.limitLines[i]);
            int64_t level = fieldNumber(line, 0, 3);
            int64_t games = fieldNumber(line, 4, 2);
            int64_t minutes = fieldNumber(line, 7, 2);
            if (level == 0 || games == 0 || level != securityLevel) continue;
            limits.gamesAllowed = static_cast<int>(games);
            limits.gamesPerDayText = std::to_string(games);
            limits.gameMinutes = minutes >= 1 ? static_cast<int>(minutes) : minutesLeftNow;
            break;
        }
    }
    limits.gameMinutes = std::min(limits.gameMinutes, minutesLeftNow);
    if ((settings.sysopUnlimited == "Y" || settings.sysopUnlimited == "y") && isSysop) {
        limits.gamesAllowed = 999;
        limits.gamesPerDayText = "999";
        limits.gameMinutes = minutesLeftNow;
        limits.carryOverDays = 0;
    }
    return limits;
}

int gameMinutesLeft(int now, int start, int gameMinutes) {
    if (now < start) now += 1440;
    int elapsed = now - start;
    if (elapsed >= gameMinutes) return -1;
    return std::min(gameMinutes - elapsed, 999);
}

}  // namespace kestron
