// The inter-BBS standings: this board's entries kept up to date under the
// standings lock, the ranked table on screen page by page, and its bulletins.
#include "records/standings.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <cstdio>
#include <cstdint>

#include "platform/files.h"
#include "platform/run_time_error.h"
#include "records/player_file.h"
#include "records/player_file_io.h"
#include "state/caller_info.h"
#include "state/game_state.h"
#include "terminal/display.h"
#include "terminal/prompts.h"
#include "text/number_text.h"
#include "text/printable_name.h"
#include "text/record_bytes.h"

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

// A name as the update matches it: upper case and blank-padded to the 25
// characters an entry holds, which matches as the name without trailing blanks.
using NameKey = std::array<char, 25>;

NameKey nameKey(std::string_view name) {
    NameKey key;
    key.fill(' ');
    for (size_t i = 0; i < std::min(name.size(), key.size()); ++i) key[i] = upperCaseChar(name[i]);
    return key;
}

// This board's entries by name, each with its record number and its head as the
// update leaves it. Kept flat (the entries in arrays, found through an open-
// addressed index at most half full): one update may hold a whole board's players.
class OwnEntries {
public:
    static constexpr size_t kNone = SIZE_MAX;

    size_t find(const NameKey& key) const {
        if (slots_.empty()) return kNone;
        for (size_t at = hashOf(key) & mask();; at = (at + 1) & mask()) {
            if (slots_[at] == 0) return kNone;
            if (keys_[slots_[at] - 1] == key) return slots_[at] - 1;
        }
    }
    // A name not there yet.
    void add(const NameKey& key, int64_t record, std::string_view head) {
        if ((keys_.size() + 1) * 2 > slots_.size()) grow();
        keys_.push_back(key);
        records_.push_back(record);
        heads_.append(head);
        place(keys_.size() - 1);
    }
    int64_t record(size_t i) const { return records_[i]; }
    std::string head(size_t i) const { return heads_.substr(i * kStandingsEntryHeadLength, kStandingsEntryHeadLength); }
    void setHead(size_t i, std::string_view head) {
        heads_.replace(i * kStandingsEntryHeadLength, kStandingsEntryHeadLength, head);
    }

private:
    static size_t hashOf(const NameKey& key) {
        return std::hash<std::string_view>{}(std::string_view(key.data(), key.size()));
    }
    size_t mask() const { return slots_.size() - 1; }
    void place(size_t i) {
        size_t at = hashOf(keys_[i]) & mask();
        while (slots_[at] != 0) at = (at + 1) & mask();
        slots_[at] = static_cast<uint32_t>(i + 1);
    }
    void grow() {
        slots_.assign(std::max<size_t>(slots_.size() * 2, 1024), 0);
        for (size_t i = 0; i < keys_.size(); ++i) place(i);
    }

    std::vector<NameKey> keys_;
    std::vector<int64_t> records_;
    std::string heads_;             // kStandingsEntryHeadLength each
    std::vector<uint32_t> slots_;   // 0 free, else the entry's index + 1
};

std::string ownBoardKey() { return matchKey(printableName(callerInfo.bbsName), 35); }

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


void drawStandingsHeader() {
    const StandingsHeader& header = standingsTable.header;
    clearScreen();
    putCentred(std::string(" ") + kProgramId + " Inter-BBS Standings ", 15, 4, 1);
    putCentred("}Prior Winner:} @" + trimRight(printableName(header.priorWinnerName)) + ",@ }" +
                   trimRight(printableName(header.priorWinnerBbs)) + "} @" +
                   shortestDecimalText(usableScore(header.priorWinnerScore)) + "@",
               15, 0, 3, 0, 1);
    putAt(kColumnHeading, 15, 4, 5, 1);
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
    putCentred(" One Moment Please.... ", 15, 1, 12);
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
    const std::string month = currentMonthTag();

    // This board's entries by name: the first entry of each name is the one kept up to date.
    const std::string ownBoard = ownBoardKey();
    const std::string ownBbs = printableName(callerInfo.bbsName);
    OwnEntries ownEntries;
    size_t entries = 0;
    scanStandingsFile([&](size_t k, std::string_view entry) {
        entries = k + 1;
        if (!sameNameAsKey(standingsEntryBbsBytes(entry), ownBoard)) return;
        const NameKey key = nameKey(standingsEntryNameBytes(entry));
        if (ownEntries.find(key) == OwnEntries::kNone)
            ownEntries.add(key, static_cast<int64_t>(k) + 2, entry.substr(0, kStandingsEntryHeadLength));
    });

    StandingsEntryWriter writer;
    openPlayerFile();
    const int64_t count = playerRecordCount();
    for (int64_t first = 1; first <= count; first += kPlayerBatch) {
        const auto batch = readPlayerRecords(first, std::min(kPlayerBatch, count - first + 1));
        for (const PlayerRecord& record : batch) {
            if (trimRightView(record.playerName).empty() || record.playerName[0] == '\0') continue;
            const std::string name = printableName(record.playerName.substr(0, 25));
            const NameKey key = nameKey(name);
            // The player record's values in this board's entry.
            const std::string date = printableName(record.lastPlayDate.substr(0, 5));
            const std::string plays = playsText(record.gamesThisMonth);
            const StandingsOwnFields fields{ownBbs, usableScore(record.score), date, plays};
            const size_t match = ownEntries.find(key);
            if (match != OwnEntries::kNone) {
                std::string head = ownEntries.head(match);
                // An entry of another month stays as it is, and none is added.
                if (standingsEntryDateBytes(head).substr(0, 2) != month) continue;
                // The rest of the record is as stored: only the head is written.
                if (refreshStandingsEntry(head, fields)) {
                    writer.write(ownEntries.record(match), head);
                    ownEntries.setHead(match, head);
                }
                continue;
            }
            StandingsEntry entry = newStandingsEntry();
            entry.entryName = name;
            std::string encoded = encodeStandingsEntry(entry);
            putStandingsOwnFields(encoded, fields);
            writer.append(encoded);
            // After the entries read and those added before it.
            const auto number = static_cast<int64_t>(entries) + 2;
            entries += 1;
            ownEntries.add(key, number, std::string_view(encoded).substr(0, kStandingsEntryHeadLength));
        }
    }
    closePlayerFile();
}

void loadStandingsTable() {
    // Each entry's texts taken in file order from the file's bytes (no entry decoded
    // whole), then moved into ranked order.
    StandingsTable read;
    std::vector<std::pair<double, size_t>> order;
    read.header = scanStandingsFile([&](size_t k, std::string_view entry) {
        order.emplace_back(usableScore(standingsEntryScoreBytes(entry)), k);
        read.standBbs.push_back(printableName(std::string(standingsEntryBbsBytes(entry))));
        read.standName.push_back(printableName(std::string(standingsEntryNameBytes(entry))));
        read.standLoc.push_back(printableName(std::string(standingsEntryLocBytes(entry))));
        read.standPlays.push_back(printableName(std::string(standingsEntryPlaysBytes(entry))));
    });
    // Highest score first, equal scores in file order.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a.first > b.first || (a.first == b.first && a.second < b.second);
    });
    StandingsTable table;
    table.header = read.header;
    table.standBbs.reserve(order.size());
    table.standName.reserve(order.size());
    table.standScore.reserve(order.size());
    table.standLoc.reserve(order.size());
    table.standPlays.reserve(order.size());
    for (const auto& [score, k] : order) {
        table.standBbs.push_back(std::move(read.standBbs[k]));
        table.standName.push_back(std::move(read.standName[k]));
        table.standScore.push_back(score);
        table.standLoc.push_back(std::move(read.standLoc[k]));
        table.standPlays.push_back(std::move(read.standPlays[k]));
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
    const std::string ownBoard = ownBoardKey();
    int row = 7;
    for (size_t i = 0; i < t.standScore.size(); ++i) {
        if (!(t.standScore[i] > 0)) continue;
        const bool own = matchKey(t.standName[i], 25) == ownName && matchKey(t.standBbs[i], 35) == ownBoard;
        putAt(fixedText(t.standName[i], 25), own ? 12 : 15, 0, row, 1, own ? 1 : 0);
        putAt(scoreText(t.standScore[i]), 12, 0, row, 26);
        putAt(fixedText(t.standPlays[i], 5), 10, 0, row, 34);
        putAt(fixedText(t.standBbs[i], 34), 11, 0, row, 41);
        putAt(fixedText(t.standLoc[i], 3), 14, 0, row, 77);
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
