#include "game/settings.h"

#include <cmath>
#include <cstdlib>

#include "bbs/startup.h"
#include "platform/console.h"
#include "platform/line.h"
#include "platform/run_time_error.h"
#include "platform/system_log.h"
#include "records/blackout.h"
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
                           gameLinePlace(g) + " (game line " + std::to_string(g) + "): \"" +
                               lines[g] + "\" does not fit 16 bits (-32768..32767)");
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
                               (configurationFilePath().empty() ? std::string("configuration file")
                                                                : configurationFilePath()) +
                                   " ends before " + gameLinePlace(g) + " (game line " +
                                   std::to_string(g) + " of " + std::to_string(kGameLineCount) + ")");
        }
    }
    closeConfiguration();
    setGameConfigurationLines(lines);
    logReplacedSettings(lines);
}

std::vector<std::string> replacedSettings(const GameLines& lines) {
    GameSettings s;
    bool deductionsValid = true;
    try {
        deductionsValid = validateGameSettings(lines, s);
    } catch (const RunTimeError&) {
        return {};  // the number that does not fit ends the door with its own message
    }
    std::vector<std::string> notes;
    auto note = [&](int g, const std::string& what, const std::string& used) {
        notes.push_back(gameLinePlace(g) + " (" + what + ") \"" + lines[g] + "\": " + used);
    };
    auto outside = [&](int g, int64_t low, int64_t high) {
        const int64_t value = numberValue(lines[g]);
        return value < low || value > high;
    };
    if (outside(2, 1, 99)) note(2, "games per day", "not 1..99, 2 used");
    if (numberValue(lines[3]) != 0 && outside(3, 1, 27)) note(3, "carry-over days", "not 1..27, off");
    const double seconds = std::round(leadingNumber(lines[9]) * 60);
    if (seconds < 120 || seconds > 299) note(9, "keyboard time-out", "not 2..4.98 minutes, 299 seconds used");
    if (outside(10, 1, 12)) note(10, "columns to win", "not 1..12, 3 used");
    if (!deductionsValid) {
        int g = 12;
        while (g < 21 && numberValue(lines[g]) >= numberValue(lines[g - 1])) ++g;
        note(g, "deduction table", "below the line before it, the default table used");
    }
    if (lines[23] != "Y" && lines[23] != "N") note(23, "monthly maintenance", "not Y or N, Y used");
    for (int i = 1; i <= 10; ++i)
        if (lines[24 + i] != kNoLimit && checkedLimitLine(lines[24 + i]) == kNoLimit)
            note(24 + i, "limits by security level", "not LLL=GG/MM, never applies");
    for (int i = 1; i <= 5; ++i) {
        std::array<std::string, 6> alone;
        alone.fill(kNoBlackout);
        alone[i] = lines[34 + i];
        if (judgeBlackout(alone, 0) == BlackoutVerdict::SettingError)
            note(34 + i, "blackout period", "not hhmm/hhmm with the end after the start, every caller is sent back");
    }
    return notes;
}

void logReplacedSettings(const GameLines& lines) {
    const std::vector<std::string> notes = replacedSettings(lines);
    if (notes.empty()) return;
    std::string line = "configuration values replaced or refused: ";
    for (std::size_t i = 0; i < notes.size(); ++i) line += (i ? "; " : "") + notes[i];
    platform::logEvent(platform::LogLevel::Warning, line);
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
