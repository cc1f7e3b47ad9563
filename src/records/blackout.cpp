// The blackout periods: the door closed at the times the sysop set.
#include "records/blackout.h"

#include "bbs/startup.h"
#include "platform/clock.h"
#include "platform/system_log.h"
#include "state/ending.h"
#include "state/game_state.h"
#include "terminal/boxit.h"
#include "terminal/display.h"
#include "terminal/prompts.h"
#include "terminal/timekeeping.h"
#include "text/text_number.h"

namespace kestron {

const char* const kNoBlackout = "XXXX/YYYY";

namespace {

void putClosedNotice(const std::string& text, int row, int column) {
    putAt(text, 7, 1, row, column);
}

bool malformed(const std::string& s) {
    if (s.size() != 9 || s[4] != '/') return true;
    if (s == kNoBlackout) return false;
    return leadingNumber(s.substr(5, 4)) <= leadingNumber(s.substr(0, 4));
}

}  // namespace

BlackoutVerdict judgeBlackout(const std::array<std::string, 6>& settings, int hhmm) {
    bool error = false;
    for (int i = 1; i <= 5; ++i) error = malformed(settings[i]) || error;
    if (error) return BlackoutVerdict::SettingError;
    for (int i = 1; i <= 5; ++i) {
        const std::string& s = settings[i];
        if (s == kNoBlackout) continue;
        if (leadingNumber(s.substr(0, 4)) <= hhmm && hhmm <= leadingNumber(s.substr(5, 4)))
            return BlackoutVerdict::Closed;
    }
    return BlackoutVerdict::Open;
}

std::string blackoutPeriodText(const std::string& s) {
    if (s.size() < 9) return s;
    return s.substr(0, 2) + ":" + s.substr(2, 2) + " and " + s.substr(5, 2) + ":" + s.substr(7, 2);
}

void checkBlackout() {
    const auto& settings = gameSettings.blackoutLines;
    platform::ClockReading now = platform::clockNow();
    BlackoutVerdict verdict = judgeBlackout(settings, now.hour * 100 + now.minute);
    if (verdict == BlackoutVerdict::Open) return;

    clearScreen();
    if (verdict == BlackoutVerdict::SettingError) {
        std::string lines;
        for (int i = 1; i <= 5; ++i)
            if (malformed(settings[i]))
                lines += (lines.empty() ? "" : ", ") + gameLinePlace(34 + i) + " \"" + settings[i] + "\"";
        platform::logEvent(platform::LogLevel::Error,
                           "caller sent back: malformed blackout period (hhmm/hhmm with the end after "
                           "the start, or XXXX/YYYY) at " + lines);
        putCentred(" CONFIG FILE ERROR - BLACKOUT PERIOD Parameter ", 7, 4, 12, 1);
        pauseSeconds(5);
    } else {
        boxIt(5, 24, 18, 54, 2, 7, 1, 1, 4, 176, 0, "", 0, 0);
        putClosedNotice("This Door is Not Available", 8, 26);
        int row = 10;
        bool firstListed = true;
        for (int i = 1; i <= 5; ++i) {
            if (settings[i] == kNoBlackout) continue;
            std::string prefix = firstListed ? "Between  " : std::string(9, ' ');
            putClosedNotice(prefix + blackoutPeriodText(settings[i]), row++, 27);
            firstListed = false;
        }
        putClosedNotice("Please Try Again Later", 16, 28);
        pressEnter();
    }
    clearScreen();
    throw ExitRequest{"Y", verdict == BlackoutVerdict::SettingError ? "blackout setting malformed"
                                                                    : "blackout period"};
}

}  // namespace kestron
