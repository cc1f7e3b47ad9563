#include "game/settings.h"

#include <cmath>
#include <cstdlib>

#include "bbs/startup.h"
#include "platform/console.h"
#include "platform/line.h"
#include "platform/run_time_error.h"
#include "terminal/display.h"
#include "terminal/timekeeping.h"
#include "text/text_trim.h"

namespace kestron {

const std::array<int64_t, 13> kDefaultDeductions = {0,    0,    50,   100,  300,  1000, 2000,
                                                    3000, 5000, 7000, 9000, 10000, 15000};
const char* const kNoLimit = "000=00/00";

namespace {

// Error locations: 200 + the game line's number.
constexpr int kLineLocation = 200;

GameLines configuredLines = defaultGameLines();

int64_t wholeNumber(const GameLines& lines, int g) {
    const int64_t value = numberValue(lines[g]);
    if (value < -32768 || value > 32767)
        throw RunTimeError(kOverflow, kLineLocation + g,
                           "configuration game line " + std::to_string(g) +
                               ": number does not fit 16 bits");
    return value;
}

void reportInvalidDeductions() {
    writeLocal("\r\n\r\n\r\n\r\n\r\nPoint Deduction Value Invalid.... Using Default Values!!!\r\n");
    for (int beep = 1; beep <= 3; ++beep) {
        platform::consoleBeep();
        if (beep < 3) pauseSeconds(2);
    }
    pauseSeconds(5);
}

}  // namespace


GameLines defaultGameLines() {
    GameLines lines;
    lines[1] = "";
    lines[2] = '2';
    lines[3] = '0';
    for (int g = 4; g <= 7; ++g) lines[g] = "NONE";
    lines[9] = '5';
    lines[10] = '3';
    for (int slot = 2; slot <= 12; ++slot) lines[slot + 9] = std::to_string(kDefaultDeductions[slot]);
    lines[23] = 'Y';
    lines[24] = 'N';
    for (int g = 25; g <= 34; ++g) lines[g] = kNoLimit;
    for (int g = 35; g <= 39; ++g) lines[g] = "XXXX/YYYY";
    lines[40] = '0';
    return lines;
}

void setGameConfigurationLines(const GameLines& lines) {
    configuredLines = lines;
    for (int i = 1; i <= 5; ++i) gameSettings.blackoutLines[i] = lines[34 + i];
}

const GameLines& gameConfigurationLines() { return configuredLines; }

void readGameConfiguration() {
    if (!configurationOpen()) {
        setGameConfigurationLines(defaultGameLines());
        return;
    }
    GameLines lines;
    for (int g = 1; g <= kGameLineCount; ++g) {
        try {
            lines[g] = readConfigurationLine(kLineLocation + g);
        } catch (const RunTimeError& failure) {
            closeConfiguration();
            if (failure.errorNumber != kInputPastEnd) throw;
            throw RunTimeError(kInputPastEnd, kLineLocation + g,
                               "configuration file ends before game line " + std::to_string(g) +
                                   " of " + std::to_string(kGameLineCount));
        }
    }
    closeConfiguration();
    setGameConfigurationLines(lines);
}

std::string checkedLimitLine(const std::string& line) {
    if (line.size() != 9 || line[3] != '=' || line[6] != '/') return kNoLimit;
    return line;
}

bool validateGameSettings(const GameLines& lines, GameSettings& s) {
    int64_t columns = wholeNumber(lines, 10);
    s.columnsToWin = (columns >= 1 && columns <= 12) ? static_cast<int>(columns) : 3;

    int64_t carry = wholeNumber(lines, 3);
    s.carryOverDays = (carry >= 1 && carry <= 27) ? static_cast<int>(carry) : 0;

    double seconds = std::round(leadingNumber(lines[9]) * 60);
    s.keyboardTimeout = (seconds >= 120 && seconds <= 299) ? static_cast<int>(seconds) : 299;

    s.topPlayersBulletinPath = trimRight(lines[4]);
    s.ansiBulletinPath = trimRight(lines[5]);
    s.hallOfFameBulletinPath = lines[6];
    s.ansiHallOfFameBulletinPath = lines[7];

    int64_t games = wholeNumber(lines, 2);
    s.gamesPerDay = (games >= 1 && games <= 99) ? static_cast<int>(games) : 2;
    s.gamesPerDayText = std::to_string(s.gamesPerDay);

    s.monthlyMaintenance = (lines[23] == "N") ? 'N' : 'Y';
    if (s.monthlyMaintenance == "N") s.carryOverDays = 0;

    std::array<int64_t, 13> table{};
    for (int slot = 2; slot <= 12; ++slot) table[slot] = wholeNumber(lines, slot + 9);
    bool valid = true;
    for (int slot = 2; slot <= 11; ++slot)
        if (table[slot + 1] < table[slot]) valid = false;
    s.deductions = valid ? table : kDefaultDeductions;

    s.interBbsActive = wholeNumber(lines, 40) != 0;

    s.sysopUnlimited = lines[24];
    for (int i = 1; i <= 10; ++i) s.limitLines[i] = checkedLimitLine(lines[24 + i]);
    for (int i = 1; i <= 5; ++i) s.blackoutLines[i] = lines[34 + i];
    return valid;
}

void applyGameConfiguration() {
    if (!validateGameSettings(gameConfigurationLines(), gameSettings)) reportInvalidDeductions();
    // A caller whose line takes nothing (held by XOFF) has gone by the same rule as
    // one who types nothing.
    platform::lineSetSendPatience(gameSettings.keyboardTimeout);
}

}  // namespace kestron
