// The inter-BBS standings: this board's entries kept up to date under the
// standings lock, the ranked table on screen page by page, and its bulletins.
#include "records/standings.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <unordered_map>

#include "bbs/caller_info.h"
#include "bbs/printable_name.h"
#include "game/game_state.h"
#include "platform/files.h"
#include "platform/run_time_error.h"
#include "records/player_file.h"
#include "records/player_file_io.h"
#include "records/record_bytes.h"
#include "bbs/number_text.h"
#include "terminal/display.h"
#include "terminal/prompts.h"

namespace kestron {

StandingsTable standingsTable;

namespace {

constexpr int kLocationBulletin = 2405;
constexpr int64_t kPlayerBatch = 4096;
const std::string kEsc = "\x1b";
const std::string kLineEnd = "\r\n";
const std::string kColumnHeading =
    "Player Name.............. Score  Plays  BBS Name..........................  LOC";

// Names and BBS names compare in upper case without trailing blanks, the BBS name
// as far as the 35 characters an entry holds.
std::string matchKey(const std::string& text, size_t width) {
    return upperCase(trimRight(text.substr(0, std::min(text.size(), width))));
}

bool isOwnBoard(const std::string& entryBbs) {
    return matchKey(entryBbs, 35) == matchKey(printableName(callerInfo.bbsName), 35);
}

std::string playsText(int games) {
    char text[16];
    std::snprintf(text, sizeof text, "%5d", games);
    return text;
}

std::string rightAligned(std::string text, size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

std::string scoreText(double score) { return rightAligned(shortestDecimalText(score), 6); }

// The player record's values in this board's entry.
void refreshEntry(StandingsEntry& entry, const PlayerRecord& record) {
    entry.entryScore = usableScore(record.score);
    entry.entryDate = printableName(record.lastPlayDate.substr(0, 5));
    entry.entryBbs = printableName(callerInfo.bbsName);
    entry.entryPlays = playsText(record.gamesThisMonth);
}

void drawStandingsHeader() {
    const StandingsHeader& header = standingsTable.header;
    clearScreen();
    displayText(std::string(" ") + kProgramId + " Inter-BBS Standings ", 15, 4, 0, 0, 1, 0, 0, 1, 0, 0);
    displayText("}Prior Winner:} @" + trimRight(printableName(header.priorWinnerName)) + ",@ }" +
                    trimRight(printableName(header.priorWinnerBbs)) + "} @" +
                    shortestDecimalText(usableScore(header.priorWinnerScore)) + "@",
                15, 0, 0, 0, 3, 0, 0, 1, 0, 1);
    displayText(kColumnHeading, 15, 4, 0, 0, 5, 1, 0, 0, 0, 0);
}

std::string priorWinnerText() {
    const StandingsHeader& header = standingsTable.header;
    return "Prior Winner: " + trimRight(printableName(header.priorWinnerName)) + ", " +
           trimRight(printableName(header.priorWinnerBbs)) + " " +
           shortestDecimalText(usableScore(header.priorWinnerScore));
}

// Blanks that centre a text in these bulletins; a text too long gets none.
std::string centring(const std::string& text) {
    const int blanks = 41 - (static_cast<int>(text.size()) + 1) / 2;
    return std::string(static_cast<size_t>(std::max(blanks, 0)), ' ');
}

std::string plainStandingsBulletin() {
    const std::string title = std::string(kProgramId) + "    I n t e r - B B S    S T A N D I N G S";
    const std::string prior = priorWinnerText();
    std::string text = centring(title) + title + kLineEnd + " " + kLineEnd + centring(prior) + prior +
                       kLineEnd + " " + kLineEnd + kColumnHeading + kLineEnd + " " + kLineEnd;
    for (size_t i = 0; i < standingsTable.standScore.size(); ++i)
        if (standingsTable.standScore[i] > 0) text += standingsLine(i) + kLineEnd;
    return text;
}

std::string ansiStandingsBulletin() {
    const std::string title =
        std::string(" ") + kProgramId + "    I n t e r - B B S    S T A N D I N G S ";
    const std::string prior = priorWinnerText();
    std::string text = kEsc + "[2J" + kLineEnd;
    text += centring(title) + kEsc + "[1;37;41m" + title + kLineEnd;
    text += kEsc + "[1;37;40m" + " " + kLineEnd;
    text += centring(prior) + kEsc + "[1;33;40m" + prior + kLineEnd;
    text += kEsc + "[1;37;40m" + " " + kLineEnd;
    text += kEsc + "[1;37;41m" + kColumnHeading + kLineEnd;
    text += kEsc + "[1;37;40m" + " " + kLineEnd;
    for (size_t i = 0; i < standingsTable.standScore.size(); ++i)
        if (standingsTable.standScore[i] > 0) text += kEsc + "[1;36;40m" + standingsLine(i) + kLineEnd;
    return text;
}

}  // namespace

void updateStandings() {
    clearScreen();
    displayText(" One Moment Please.... ", 15, 1, 0, 0, 12, 0, 0, 1, 0, 0);
    // One lock from the first read to the last write: two nodes of this board never
    // both add an entry for one player, nor write to the same new record.
    platform::LockFileHold lock;
    if (callerInfo.recordLocking) {
        lock = takeStandingsLock();
    } else {
        // The league tool beside the door replaces the file whole under this lock;
        // without record locking the nodes take none of their own, but still keep
        // out of the tool's way when the lock can be had at all.
        try {
            lock = takeStandingsLock();
        } catch (const RunTimeError&) {
        }
    }
    createStandingsFile();
    StandingsContents contents = readStandingsFile();
    const std::string month = currentMonthTag();

    // This board's entries by name: the first of each name is the one kept up to date.
    std::unordered_map<std::string, size_t> ownEntries;
    for (size_t k = 0; k < contents.entries.size(); ++k)
        if (isOwnBoard(contents.entries[k].entryBbs))
            ownEntries.emplace(matchKey(contents.entries[k].entryName, 25), k);

    openPlayerFile();
    const int64_t count = playerRecordCount();
    for (int64_t first = 1; first <= count; first += kPlayerBatch) {
        const auto batch = readPlayerRecords(first, std::min(kPlayerBatch, count - first + 1));
        for (const PlayerRecord& record : batch) {
            if (trimRight(record.playerName).empty() || record.playerName[0] == '\0') continue;
            const std::string name = printableName(record.playerName.substr(0, 25));
            const auto match = ownEntries.find(matchKey(name, 25));
            if (match != ownEntries.end()) {
                StandingsEntry& entry = contents.entries[match->second];
                // An entry of another month stays as it is, and none is added.
                if (entry.entryDate.substr(0, 2) != month) continue;
                const std::string before = encodeStandingsEntry(entry);
                refreshEntry(entry, record);
                const std::string after = encodeStandingsEntry(entry);
                if (after != before) {
                    entry.raw = after;
                    writeStandingsEntry(static_cast<int64_t>(match->second) + 2, entry);
                }
                continue;
            }
            StandingsEntry entry = newStandingsEntry();
            entry.entryName = name;
            refreshEntry(entry, record);
            appendStandingsEntry(entry);
            entry.raw = encodeStandingsEntry(entry);
            ownEntries.emplace(matchKey(name, 25), contents.entries.size());
            contents.entries.push_back(std::move(entry));
        }
    }
    closePlayerFile();
}

void loadStandingsTable() {
    const StandingsContents contents = readStandingsFile();
    StandingsTable table;
    table.header = contents.header;
    const size_t count = contents.entries.size();
    std::vector<double> scores(count);
    for (size_t k = 0; k < count; ++k) scores[k] = usableScore(contents.entries[k].entryScore);
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return scores[a] > scores[b]; });
    for (size_t k : order) {
        const StandingsEntry& entry = contents.entries[k];
        table.standBbs.push_back(printableName(entry.entryBbs));
        table.standName.push_back(printableName(entry.entryName));
        table.standScore.push_back(scores[k]);
        table.standLoc.push_back(printableName(entry.entryLoc));
        table.standPlays.push_back(printableName(entry.entryPlays));
    }
    standingsTable = std::move(table);
}

std::string standingsLine(size_t i) {
    const StandingsTable& t = standingsTable;
    return fixedText(t.standName[i], 25) + scoreText(t.standScore[i]) + "  " + fixedText(t.standPlays[i], 5) +
           "  " + fixedText(t.standBbs[i], 34) + "  " + fixedText(t.standLoc[i], 3);
}

void showStandings() {
    loadStandingsTable();
    drawStandingsHeader();
    const StandingsTable& t = standingsTable;
    const std::string ownName = matchKey(printableName(callerInfo.userName), 25);
    int row = 7;
    for (size_t i = 0; i < t.standScore.size(); ++i) {
        if (!(t.standScore[i] > 0)) continue;
        const bool own = matchKey(t.standName[i], 25) == ownName && isOwnBoard(t.standBbs[i]);
        displayText(fixedText(t.standName[i], 25), own ? 12 : 15, 0, own ? 1 : 0, 0, row, 1, 0, 0, 0, 0);
        displayText(scoreText(t.standScore[i]), 12, 0, 0, 0, row, 26, 0, 0, 0, 0);
        displayText(fixedText(t.standPlays[i], 5), 10, 0, 0, 0, row, 34, 0, 0, 0, 0);
        displayText(fixedText(t.standBbs[i], 34), 11, 0, 0, 0, row, 41, 0, 0, 0, 0);
        displayText(fixedText(t.standLoc[i], 3), 14, 0, 0, 0, row, 77, 0, 0, 0, 0);
        if (row == 21) {
            if (upperCase(pressEnterOrExit()) == "E") return;
            drawStandingsHeader();
            row = 7;
        } else {
            row += 1;
        }
    }
    pressEnter();
}

void writeStandingsBulletins() {
    // Written beside each path and renamed over it, as the top-players bulletins
    // are: a BBS reading one sees the old or the new table whole.
    const std::string plainPath = trimRight(gameSettings.topPlayersBulletinPath);
    if (upperCase(plainPath) != "NONE")
        platform::fileWriteAtomically(plainPath, plainStandingsBulletin(), kLocationBulletin);
    const std::string ansiPath = trimRight(gameSettings.ansiBulletinPath);
    if (upperCase(ansiPath) != "NONE")
        platform::fileWriteAtomically(ansiPath, ansiStandingsBulletin(), kLocationBulletin);
}

}  // namespace kestron
