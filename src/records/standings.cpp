// The inter-BBS standings: this board's entries kept up to date under the
// standings lock, the ranked table on screen page by page, and its bulletins.
#include "records/standings.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <cstdio>
#include <cstdint>
#include <cstring>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/run_time_error.h"
#include "records/player_file.h"
#include "records/player_file_io.h"
#include "records/score_listing.h"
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
    void reserve(size_t count) {
        keys_.reserve(count);
        records_.reserve(count);
        heads_.reserve(count * kStandingsEntryHeadLength);
        while (slots_.size() < count * 2) slots_.assign(std::max<size_t>(slots_.size() * 2, 1024), 0);
        for (size_t i = 0; i < keys_.size(); ++i) place(i);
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
    std::string_view headView(size_t i) const {
        return std::string_view(heads_).substr(i * kStandingsEntryHeadLength, kStandingsEntryHeadLength);
    }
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

// The score's digits right-aligned in six characters.
std::string scoreText(double score) {
    std::string text = shortestDecimalText(score);
    if (text.size() < 6) text.insert(0, 6 - text.size(), ' ');
    return text;
}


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

// The entries in file order as the table takes them: each one's score, and its
// texts, printable.
class FileRows {
public:
    static constexpr size_t kTextLength = StandingsTexts::kLength;

    size_t size() const { return scores_.size(); }
    void reserve(size_t count) {
        scores_.reserve(count);
        texts_->texts.reserve(count * kTextLength);
    }
    // From an entry's bytes: a whole record, or its head.
    void add(std::string_view entry) {
        scores_.push_back(0);
        texts_->texts.append(kTextLength, ' ');
        set(scores_.size() - 1, entry);
    }
    void set(size_t k, std::string_view entry) {
        scores_[k] = usableScore(standingsEntryScoreBytes(entry));
        char* const start = texts_->texts.data() + k * kTextLength;
        char* text = start;
        // Copies of known lengths, which the compiler does in place.
        for (const StandingsField field :
             {kStandingsBbsField, kStandingsNameField, kStandingsLocField, kStandingsPlaysField}) {
            std::memcpy(text, entry.data() + field.at, field.width);
            text += field.width;
        }
        makePrintable(start, kTextLength);
    }

    // Highest score first, equal scores in file order. The rows are used up.
    StandingsTable ranked(const StandingsHeader& header) {
        std::vector<ScoreOrder> order(size());
        for (size_t k = 0; k < size(); ++k) order[k] = {scores_[k], static_cast<uint32_t>(k)};
        sortHighestFirst(order);
        StandingsTable table;
        table.header = header;
        table.standScore.reserve(size());
        texts_->order.reserve(size());
        for (const ScoreOrder& entry : order) {
            table.standScore.push_back(entry.score);
            texts_->order.push_back(entry.index);
        }
        std::shared_ptr<const StandingsTexts> texts = std::move(texts_);
        for (StandingsColumn* column : {&table.standBbs, &table.standName, &table.standLoc, &table.standPlays})
            column->share(texts);
        texts_ = std::make_shared<StandingsTexts>();
        scores_.clear();
        return table;
    }

private:
    std::vector<double> scores_;
    std::shared_ptr<StandingsTexts> texts_ = std::make_shared<StandingsTexts>();
};

// The table the last update left, and what tells that it is still the file's: no
// wait since (nothing meant to change it) and the file as the update left it.
bool tableFromUpdate = false;
uint64_t tableFromUpdateWaits = 0;
platform::FileStamp tableFromUpdateStamp;

bool tableFromUpdateCurrent() {
    if (!tableFromUpdate || tableFromUpdateWaits != platform::waitCount()) return false;
    platform::FileStamp stamp;
    readStandingsHeader(&stamp);
    return stamp.size >= 0 && stamp == tableFromUpdateStamp;
}

void appendStandingsLine(std::string& out, size_t i) {
    const StandingsTable& t = standingsTable;
    out.append(t.standName.view(i));
    out.append(scoreText(t.standScore[i]));
    out.append("  ");
    out.append(t.standPlays.view(i));
    out.append("  ");
    out.append(t.standBbs.view(i).substr(0, 34));
    out.append("  ");
    out.append(t.standLoc.view(i));
}

std::string plainBulletinHead() {
    const std::string title = std::string(kProgramId) + "    I n t e r - B B S    S T A N D I N G S";
    const std::string prior = priorWinnerText();
    return centring(title) + title + kLineEnd + " " + kLineEnd + centring(prior) + prior + kLineEnd + " " +
           kLineEnd + kColumnHeading + kLineEnd + " " + kLineEnd;
}

std::string ansiBulletinHead() {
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
    return text;
}

// Both bulletins (either may be left out) in one pass over the table: each entry
// line is made once, ended by CR LF, the ANSI one after its colour.
void buildStandingsBulletins(std::string* plain, std::string* ansi) {
    const StandingsTable& t = standingsTable;
    const std::string colour = kEsc + "[1;36;40m";
    if (plain) {
        *plain = plainBulletinHead();
        plain->reserve(plain->size() + t.standScore.size() * 81);
    }
    if (ansi) {
        *ansi = ansiBulletinHead();
        ansi->reserve(ansi->size() + t.standScore.size() * (colour.size() + 81));
    }
    std::string line;
    for (size_t i = 0; i < t.standScore.size(); ++i) {
        if (!(t.standScore[i] > 0)) continue;
        line.clear();
        appendStandingsLine(line, i);
        line.append(kLineEnd);
        if (plain) plain->append(line);
        if (ansi) ansi->append(colour).append(line);
    }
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

    // One pass over the file: every entry into the table's rows, and this board's
    // entries by name (the first entry of each name is the one kept up to date).
    const std::string ownBoard = ownBoardKey();
    const std::string ownBbs = printableName(callerInfo.bbsName);
    OwnEntries ownEntries;
    FileRows rows;
    platform::FileStamp before;
    readStandingsHeader(&before);
    rows.reserve(static_cast<size_t>(std::max<int64_t>(before.size, 0) / kStandingsRecordLength));
    openPlayerFile();
    const int64_t players = playerRecordCount();
    ownEntries.reserve(static_cast<size_t>(players));
    StandingsBbsTest ownBoardEntry([&](std::string_view bbs) { return sameNameAsKey(bbs, ownBoard); });
    scanStandingsFile([&](size_t k, std::string_view entry) {
        rows.add(entry);
        if (!ownBoardEntry.holds(entry)) return;
        const NameKey key = nameKey(standingsEntryNameBytes(entry));
        if (ownEntries.find(key) == OwnEntries::kNone)
            ownEntries.add(key, static_cast<int64_t>(k) + 2, entry.substr(0, kStandingsEntryHeadLength));
    });

    {
        StandingsEntryWriter writer;
        std::string head;  // the entry being refreshed, its room kept from one player to the next
        scanPlayerRecordBytes(players, [&](int64_t, std::string_view raw) {
            const std::string_view playerName = playerNameBytes(raw);
            if (trimRightView(playerName).empty() || playerName[0] == '\0') return true;
            char name[25];
            std::copy_n(playerName.data(), sizeof name, name);
            makePrintable(name, sizeof name);
            const NameKey key = nameKey(std::string_view(name, sizeof name));
            // The player record's values in this board's entry.
            char date[5];
            std::copy_n(playerLastPlayDateBytes(raw).data(), sizeof date, date);
            makePrintable(date, sizeof date);
            // As "%5d" writes it, without a formatted print for each of the board's players.
            std::string plays = numberText(playerGamesThisMonthBytes(raw));
            if (plays.size() < 5) plays.insert(0, 5 - plays.size(), ' ');
            const StandingsOwnFields fields{ownBbs, usableScore(playerScoreBytes(raw)),
                                            std::string_view(date, sizeof date), plays};
            const size_t match = ownEntries.find(key);
            if (match != OwnEntries::kNone) {
                head.assign(ownEntries.headView(match));
                // An entry of another month stays as it is, and none is added.
                if (standingsEntryDateBytes(head).substr(0, 2) != month) return true;
                // The rest of the record is as stored: only the head is written.
                if (refreshStandingsEntry(head, fields)) {
                    writer.write(ownEntries.record(match), head);
                    ownEntries.setHead(match, head);
                    rows.set(static_cast<size_t>(ownEntries.record(match) - 2), head);
                }
                return true;
            }
            StandingsEntry entry = newStandingsEntry();
            entry.entryName = std::string(name, sizeof name);
            std::string encoded = encodeStandingsEntry(entry);
            putStandingsOwnFields(encoded, fields);
            writer.append(encoded);
            // After the entries read and those added before it.
            const auto number = static_cast<int64_t>(rows.size()) + 2;
            rows.add(encoded);
            ownEntries.add(key, number, std::string_view(encoded).substr(0, kStandingsEntryHeadLength));
            return true;
        });
        closePlayerFile();
    }
    // The table as the file now stands, for the screen that follows.
    platform::FileStamp stamp;
    const StandingsHeader header = readStandingsHeader(&stamp);
    // Another node's entry added meanwhile (without record locking) is not in it.
    tableFromUpdate = stamp.size / kStandingsRecordLength == static_cast<int64_t>(rows.size()) + 1;
    standingsTable = rows.ranked(header);
    tableFromUpdateWaits = platform::waitCount();
    tableFromUpdateStamp = stamp;
}

void loadStandingsTable() {
    FileRows rows;
    const StandingsHeader header = scanStandingsFile([&](size_t, std::string_view entry) { rows.add(entry); });
    standingsTable = rows.ranked(header);
}

std::string standingsLine(size_t i) {
    std::string line;
    appendStandingsLine(line, i);
    return line;
}

void showStandings() {
    // Right after the update the table it left is the file's: not read again.
    if (!tableFromUpdateCurrent()) loadStandingsTable();
    tableFromUpdate = false;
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
    const std::string ansiPath = trimRight(gameSettings.ansiBulletinPath);
    const bool plain = upperCase(plainPath) != "NONE", ansi = upperCase(ansiPath) != "NONE";
    std::string plainText, ansiText;
    buildStandingsBulletins(plain ? &plainText : nullptr, ansi ? &ansiText : nullptr);
    if (plain) platform::fileWriteAtomically(plainPath, plainText, kLocationBulletin);
    if (ansi) platform::fileWriteAtomically(ansiPath, ansiText, kLocationBulletin);
}

}  // namespace kestron
