// Monthly maintenance: the month's leader goes into the hall of fame, the bulletin
// copies are refreshed and the player file is deleted.
#include "records/hall_of_fame.h"

#include <algorithm>
#include <cstdio>

#include "platform/clock.h"
#include "platform/files.h"
#include "records/player_file.h"
#include "records/player_file_io.h"
#include "records/score_listing.h"
#include "records/top_players.h"
#include "state/caller_info.h"
#include "state/game_state.h"
#include "terminal/boxit.h"
#include "terminal/display.h"
#include "text/number_text.h"
#include "text/printable_name.h"
#include "text/text_lines.h"
#include "text/text_trim.h"

namespace kestron {

namespace {

constexpr int kLocationHallOfFame = 2301;
constexpr int kLocationCopy = 2302;
constexpr int kLocationDelete = 2303;
constexpr int kLocationLock = 2304;
// Held around the month test, the hall-of-fame writes and the delete of the player
// file, on a lock file of its own: the player file itself goes in the middle.
const char* const kMaintenanceLockName = "KESTRON.MNT.LCK";
const std::string kEsc = "\x1b";
const std::string kLineEnd = "\r\n";
const std::string kTitle = "KESTRON    Hall of Fame";

// Blanks that centre a line of the given length on 80 columns, halves to even.
int centringBlanks(int length) {
    const int room = 80 - length;
    if (room <= 0) return 0;
    int half = room / 2;
    if (room % 2 != 0 && half % 2 != 0) half += 1;
    return half;
}

std::string blanks(int count) { return std::string(count > 0 ? count : 0, ' '); }

std::string centred(const std::string& line) {
    return blanks(centringBlanks(static_cast<int>(line.size()))) + line;
}

std::string dottedName(const std::string& name) {
    std::string text = trimRight(name);
    if (text.size() < 30) text.append(30 - text.size(), '.');
    return text;
}

// A node that finds the maintenance already done by another node (the file gone,
// or begun afresh this month) leaves the new file alone.
bool monthStillToClose() {
    const std::string path = platform::fileResolveCase(kPlayerFileName);
    if (!platform::fileExists(path)) return false;
    openPlayerFile();
    const bool due = playerRecordCount() > 0 &&
                     readPlayerRecords(1, 1).front().monthTag != currentMonthTag();
    closePlayerFile();
    return due;
}

void copyWhole(const std::string& source, const std::string& target) {
    if (upperCase(trimRight(target)) == "NONE") return;
    // Written beside the target and renamed over it: a BBS never sees half a copy.
    platform::fileWriteAtomically(trimRight(target), platform::fileReadAll(source, kLocationCopy),
                                  kLocationCopy);
}

// Appends the entry (under the header when the file is new) unless the file's last
// entry already is this one (the same label and name): a maintenance cut off after
// its append and run again finds its own line last. The label alone repeats in
// ordinary use: a month closed by hand and then by the real turn has two leaders.
void appendToFile(const std::string& name, const std::string& header, const std::string& entry,
                  const std::string& repeatMark) {
    const std::string path = platform::fileResolveCase(name);
    const bool existed = platform::fileExists(path);
    if (existed) {
        const auto lines = splitLines(platform::fileReadAll(path, kLocationHallOfFame));
        auto last = std::find_if(lines.rbegin(), lines.rend(),
                                 [](const std::string& line) { return !trimBlanks(line).empty(); });
        if (last != lines.rend() && trimLeft(*last).starts_with(repeatMark)) return;
    }
    if (!existed) {
        // Made whole or not at all: a crash or a full disk between creating the file
        // and its first line would leave a hall of fame without its header for good.
        platform::fileWriteAtomically(path, header + entry, kLocationHallOfFame);
        return;
    }
    const platform::FileHold file(platform::fileOpen(path, platform::OpenMode::Append, kLocationHallOfFame));
    platform::fileAppend(file, entry, kLocationHallOfFame);
}

}  // namespace

std::string closedMonthYear(int year, int month) {
    int closed = year % 100;
    if (month == 1) closed = (closed + 99) % 100;
    char text[8];
    std::snprintf(text, sizeof text, "%02d", closed);
    return text;
}

void writeHallOfFame() {
    if (!platform::fileExists(platform::fileResolveCase(kPlayerFileName))) return;
    rebuildScoreTable(RebuildMode::TableOnly);
    if (tableSize(scoreTable) == 0 || !(tableScore(scoreTable, 0) > 0)) return;
    const std::string winner = trimRight(tableName(scoreTable, 0));

    openPlayerFile();
    const int64_t count = playerRecordCount();
    bool found = false;
    PlayerRecord record;
    for (int64_t first = 1; first <= count && !found; first += 4096) {
        auto batch = readPlayerRecords(first, std::min<int64_t>(4096, count - first + 1));
        for (auto& candidate : batch) {
            if (trimRight(printableName(candidate.playerName)) == winner) {
                record = std::move(candidate);
                found = true;
                break;
            }
        }
    }
    closePlayerFile();
    if (!found) return;

    const auto now = platform::clockNow();
    const std::string year = closedMonthYear(now.year, now.month);
    const std::string dotted = dottedName(printableName(record.playerName));
    std::string digits = shortestDecimalText(usableScore(record.score));
    if (digits.size() < 8) digits.insert(0, 8 - digits.size(), ' ');
    const std::string label = printableName(record.monthTag) + "/" + year;
    const std::string entry = label + "  " + dotted + " " + digits;

    const std::string bbsLine = centred(callerInfo.bbsName);
    const std::string titleLine = centred(kTitle);
    appendToFile("MARHOF.ASC", bbsLine + kLineEnd + titleLine + kLineEnd + " " + kLineEnd,
                 centred(entry) + kLineEnd, label + "  " + dotted + " ");
    const int ansiIndent = entry.size() < 80 ? static_cast<int>(80 - entry.size()) / 2 : 0;
    appendToFile("MARHOF.ANS",
                 kEsc + "[2J" + kLineEnd + kEsc + "[1;34m" + bbsLine + kLineEnd + kEsc + "[1;31m" +
                     titleLine + kLineEnd + " " + kLineEnd,
                 blanks(ansiIndent) + kEsc + "[1;33m" + label + "  " + kEsc + "[1;36m" + dotted +
                     " " + kEsc + "[1;37m" + digits + kLineEnd,
                 kEsc + "[1;33m" + label + "  " + kEsc + "[1;36m" + dotted + " ");

    copyWhole(platform::fileResolveCase("MARHOF.ASC"), gameSettings.hallOfFameBulletinPath);
    copyWhole(platform::fileResolveCase("MARHOF.ANS"), gameSettings.ansiHallOfFameBulletinPath);
}

std::vector<HallOfFameEntry> readHallOfFame() {
    // The entry line: month label (5), two blanks, the dotted name (30), a blank, the score.
    constexpr size_t kName = 7;
    constexpr size_t kScore = kName + 30 + 1;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const std::string path = platform::fileResolveCase("MARHOF.ASC");
    std::vector<HallOfFameEntry> entries;
    // Told by their form, not their place: a file the sysop emptied gets entries
    // without a header.
    for (const std::string& raw : splitLines(platform::fileReadShared(path, 0, -1, kLocationHallOfFame))) {
        const std::string line = trimRight(trimLeft(raw));
        if (line.size() <= kScore || line[2] != '/' || !digit(line[3]) || !digit(line[4]) ||
            line.compare(5, 2, "  ") != 0 || line[kScore - 1] != ' ')
            continue;
        std::string name = line.substr(kName, 30);
        // A name's own last dots cannot be told from the padding: both go.
        const size_t last = name.find_last_not_of('.');
        name.resize(last == std::string::npos ? 0 : last + 1);
        entries.push_back({line.substr(0, 5), trimRight(name), trimBlanks(line.substr(kScore))});
    }
    return entries;
}

void runMonthlyMaintenance() {
    clearScreen();
    boxIt(9, 16, 15, 64, 2, 14, 1, 1, 1, 176, 0, "", 0, 0);
    putAt("Performing Monthly Hall of Fame Maintenance", 7, 1, 11, 19);
    putAt("- One Moment Please -", 7, 1, 13, 30);
    closePlayerFile();
    platform::sleepSeconds(3);
    // Exactly one node closes the month: the others wait here, then find it closed.
    platform::LockFileHold lock;
    if (callerInfo.recordLocking) lock = platform::lockFileTake(kMaintenanceLockName, kLocationLock);
    const PlayerChangeHold noCreditMeanwhile;
    if (!monthStillToClose()) return;
    writeHallOfFame();
    platform::fileDelete(platform::fileResolveCase(kPlayerFileName), kLocationDelete);
}

}  // namespace kestron
