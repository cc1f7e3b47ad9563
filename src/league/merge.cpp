#include "league/merge.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "league/league_config.h"
#include "text/text_case.h"
#include "text/text_trim.h"

namespace kestron {

namespace {

constexpr size_t kRecord = kStandingsRecordLength;

std::string_view field(std::string_view entry, StandingsField at) { return entry.substr(at.at, at.width); }
std::string_view bbsOf(std::string_view entry) { return field(entry, kStandingsBbsField); }
std::string_view nameOf(std::string_view entry) { return field(entry, kStandingsNameField); }

bool digit(char c) { return c >= '0' && c <= '9'; }

// The month (1-12) of an entry's MM-DD date, or 0 when the date is not one.
int entryMonth(std::string_view entry) {
    const std::string_view date = field(entry, kStandingsDateField);
    if (date[2] != '-' || !digit(date[0]) || !digit(date[1]) || !digit(date[3]) || !digit(date[4])) return 0;
    const int month = (date[0] - '0') * 10 + (date[1] - '0');
    return month >= 1 && month <= 12 ? month : 0;
}

// The MM of a "YYYY-MM" month.
int monthOf(const std::string& month) { return std::stoi(month.substr(5, 2)); }

// The two months whose entries stand in a league's month: its own and the one after.
struct OpenMonths {
    int month, next;
    explicit OpenMonths(const std::string& leagueMonth) : month(monthOf(leagueMonth)), next(month % 12 + 1) {}
    bool closed(std::string_view entry) const {
        const int of = entryMonth(entry);
        return of != month && of != next;
    }
};

bool control(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

// Control bytes in a text become blanks; true when any did.
bool blankControls(char* text, size_t length) {
    // Mostly there are none: a look without a branch per byte first.
    bool any = false;
    for (size_t i = 0; i < length; ++i) any |= control(text[i]);
    if (!any) return false;
    for (size_t i = 0; i < length; ++i)
        if (control(text[i])) text[i] = ' ';
    return true;
}

bool blankControls(std::string& text) { return blankControls(text.data(), text.size()); }

std::string shown(std::string_view entry) {
    std::string name = trimRight(nameOf(entry)) + " of " + trimRight(bbsOf(entry));
    blankControls(name);
    return "\"" + name + "\"";
}

// Checks and cleans an entry from another board: false when it must be left out.
bool admit(char* entry, MergeReport& report) {
    // The texts stand in two runs: BBS and name, then date, reserved byte (blank),
    // location and plays.
    static_assert(kStandingsNameField.at == kStandingsBbsField.at + kStandingsBbsField.width &&
                  kStandingsLocField.at == kStandingsDateField.at + kStandingsDateField.width + 1 &&
                  kStandingsPlaysField.at == kStandingsLocField.at + kStandingsLocField.width);
    constexpr size_t kNamesEnd = kStandingsNameField.at + kStandingsNameField.width;
    constexpr size_t kRestEnd = kStandingsPlaysField.at + kStandingsPlaysField.width;
    bool cleaned = blankControls(entry, kNamesEnd);
    cleaned = blankControls(entry + kStandingsDateField.at, kRestEnd - kStandingsDateField.at) || cleaned;
    const std::string_view bytes(entry, kRecord);
    if (!std::isfinite(standingsEntryScoreBytes(bytes))) {
        report.refused++;
        report.notes.push_back("left out " + shown(bytes) + ": its score is not a number");
        return false;
    }
    if (entryMonth(bytes) == 0) {
        report.refused++;
        report.notes.push_back("left out " + shown(bytes) + ": its date \"" +
                               std::string(field(bytes, kStandingsDateField)) + "\" is not MM-DD");
        return false;
    }
    if (nameOf(bytes).find_first_not_of(' ') == std::string_view::npos) {
        report.refused++;
        report.notes.push_back("left out an entry of " + shown(bytes) + " without a player name");
        return false;
    }
    if (cleaned) {
        report.cleaned++;
        report.notes.push_back("blanked control bytes in " + shown(bytes));
    }
    return true;
}

// A player's name as it is compared: trimmed, in capitals, appended to `into`.
void appendNameKey(std::string& into, std::string_view entry) {
    for (const char c : trimRightView(nameOf(entry))) into += upperCaseChar(c);
}

std::string playerKey(std::string_view entry) {
    std::string key = boardKey(bbsOf(entry));
    key += '\n';
    appendNameKey(key, entry);
    return key;
}

// The BBS names of two entries byte for byte (a compare of known length, inlined).
bool sameBbsBytes(const char* a, const char* b) { return std::memcmp(a, b, kStandingsBbsField.width) == 0; }

// Whether entries name a board.
auto sameBoardAs(std::string_view board) {
    return StandingsBbsTest([board](std::string_view bbs) { return sameBoard(bbs, board); });
}

}  // namespace

bool ownEntry(std::string_view entry, const std::string& boardName) { return sameBoard(bbsOf(entry), boardName); }

namespace {

std::string monthAfter(const std::string& month, int step) {
    const int count = std::stoi(month.substr(0, 4)) * 12 + std::stoi(month.substr(5, 2)) - 1 + step;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d", count / 12, count % 12 + 1);
    return text;
}

}  // namespace

std::string nextMonth(const std::string& month) { return monthAfter(month, 1); }
std::string previousMonth(const std::string& month) { return monthAfter(month, -1); }

bool closedMonthEntry(std::string_view entry, const std::string& leagueMonth) {
    return OpenMonths(leagueMonth).closed(entry);
}

MergeReport mergeBoardPacket(StandingsRecords& standings, const LeaguePacket& packet, const std::string& boardName,
                             const std::string& leagueMonth) {
    BoardMerges merges(standings);
    const MergeReport report = merges.add(packet, boardName, leagueMonth);
    merges.finish();
    return report;
}

BoardMerges::BoardMerges(StandingsRecords& standings) : standings_(standings) {}

void BoardMerges::index() {
    boardOf_.clear();
    boards_.clear();
    boardIndex_.clear();
    nextPastEnd_ = 0;
    indexed_ = true;
    const size_t count = standingsEntryCount(standings_.entries);
    boardOf_.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        const std::string_view bbs = bbsOf(standingsEntryAt(standings_.entries, k));
        // A board's entries mostly stand together: the one before names the same board.
        if (k > 0 && sameBbsBytes(bbs.data(), bbs.data() - kRecord)) {
            boardOf_.push_back(boardOf_.back());
            continue;
        }
        const auto [found, added] = boardIndex_.try_emplace(boardKey(bbs), static_cast<uint32_t>(boards_.size()));
        if (added) {
            boards_.emplace_back();
            boards_.back().present = true;
            boards_.back().at = k;
        }
        boardOf_.push_back(found->second);
    }
}

MergeReport BoardMerges::add(LeaguePacket packet, const std::string& boardName, const std::string& leagueMonth) {
    if (!indexed_) index();
    MergeReport report;
    std::string location = packet.location;
    blankControls(location);
    const OpenMonths months(leagueMonth);
    // The entries taken are moved up in the packet's own bytes, which become the board's.
    std::string& entries = packet.entries;
    const size_t count = standingsEntryCount(entries);
    size_t kept = 0;
    // Every entry taken so far is of the packet's board: its name alone tells a repeat.
    std::string names;
    names.reserve(count * kStandingsNameField.width);  // the views below stay valid
    std::unordered_set<std::string_view> players;
    players.reserve(count);
    auto ofPacket = sameBoardAs(packet.board);
    auto ofThisBoard = sameBoardAs(boardName);
    for (size_t k = 0; k < count; ++k) {
        char* const entry = standingsEntryData(entries, k);
        if (!admit(entry, report)) continue;
        const std::string_view bytes(entry, kRecord);
        if (!ofPacket.holds(bytes) || ofThisBoard.holds(bytes)) {
            report.refused++;
            report.notes.push_back("left out " + shown(bytes) + ": a board's packet speaks only for that board");
            continue;
        }
        const size_t from = names.size();
        appendNameKey(names, bytes);
        if (!players.insert(std::string_view(names).substr(from)).second) {
            names.resize(from);
            report.refused++;
            report.notes.push_back("left out a second entry for " + shown(bytes));
            continue;
        }
        if (months.closed(bytes)) {
            report.closed++;
            continue;
        }
        putStandingsField(entry, kStandingsLocField, location);
        if (kept != k) std::memmove(standingsEntryData(entries, kept), entry, kRecord);
        ++kept;
    }
    entries.resize(kept * kRecord);
    report.taken = static_cast<int>(kept);

    const auto [found, added] = boardIndex_.try_emplace(boardKey(packet.board), static_cast<uint32_t>(boards_.size()));
    if (added) boards_.emplace_back();
    Board& board = boards_[found->second];
    // Where the board's entries stand they are replaced; a board without any gets
    // its new ones at the end.
    if (!board.present && kept > 0) {
        board.pastEnd = true;
        board.at = nextPastEnd_++;
    }
    board.present = kept > 0;
    board.replaced = true;
    board.entries = std::move(entries);
    return report;
}

void BoardMerges::finish() {
    if (!indexed_) return;  // nothing added since the last finish
    const std::string& table = standings_.entries;
    const size_t count = standingsEntryCount(table);
    std::string merged;
    size_t size = 0;
    for (size_t k = 0; k < count; ++k)
        if (!boards_[boardOf_[k]].replaced) size += kRecord;
    for (const Board& board : boards_) size += board.entries.size();
    merged.reserve(size);
    // Runs of entries that stay are copied whole.
    size_t run = 0;
    for (size_t k = 0; k < count; ++k) {
        Board& board = boards_[boardOf_[k]];
        if (!board.replaced) continue;
        merged.append(table, run * kRecord, (k - run) * kRecord);
        run = k + 1;
        if (board.present && !board.pastEnd && board.at == k) merged += board.entries;
    }
    merged.append(table, run * kRecord, (count - run) * kRecord);
    std::vector<Board*> pastEnd;
    for (Board& board : boards_)
        if (board.present && board.pastEnd) pastEnd.push_back(&board);
    std::sort(pastEnd.begin(), pastEnd.end(), [](const Board* a, const Board* b) { return a->at < b->at; });
    for (Board* board : pastEnd) merged += board->entries;
    standings_.entries = std::move(merged);
    indexed_ = false;  // the next add, if any, indexes the new table
}

namespace {

// The hub's table into the standings: every other board's entries replaced by the
// table's; unless only those are taken, this board's entries of a month the table
// has closed go (never those of this board's own clock month) and the header's
// prior winner and month are taken.
MergeReport mergeTable(StandingsRecords& standings, const LeaguePacket& table, const std::string& boardName,
                       const std::string& clockMonth, bool otherBoardsOnly) {
    MergeReport report;
    const OpenMonths months(table.month);
    const int clock = monthOf(clockMonth);
    auto ofThisBoard = sameBoardAs(boardName);
    std::string merged;
    merged.reserve(standings.entries.size() + table.entries.size());
    for (size_t k = 0; k < standingsEntryCount(standings.entries); ++k) {
        const std::string_view entry = standingsEntryAt(standings.entries, k);
        if (!ofThisBoard.holds(entry)) continue;
        if (!otherBoardsOnly && months.closed(entry) && entryMonth(entry) != clock) {
            report.closed++;
            continue;
        }
        merged += entry;
    }
    std::unordered_set<std::string> players;
    std::array<char, kRecord> entry;
    for (size_t k = 0; k < standingsEntryCount(table.entries); ++k) {
        const std::string_view stored = standingsEntryAt(table.entries, k);
        if (ofThisBoard.holds(stored)) continue;
        std::copy(stored.begin(), stored.end(), entry.begin());
        if (!admit(entry.data(), report)) continue;
        const std::string_view bytes(entry.data(), kRecord);
        if (ofThisBoard.holds(bytes)) continue;  // cleaning made it read as this board's
        if (!players.insert(playerKey(bytes)).second) {
            report.refused++;
            report.notes.push_back("left out a second entry for " + shown(bytes));
            continue;
        }
        merged += bytes;
        report.taken++;
    }
    standings.entries = std::move(merged);
    if (otherBoardsOnly) return report;

    StandingsHeader header = table.header;
    blankControls(header.priorWinnerName);
    blankControls(header.priorWinnerBbs);
    if (!std::isfinite(header.priorWinnerScore)) header.priorWinnerScore = 0;
    standings.header.headerMonth = table.month.substr(5, 2);
    standings.header.priorWinnerName = header.priorWinnerName;
    standings.header.priorWinnerBbs = header.priorWinnerBbs;
    standings.header.priorWinnerScore = header.priorWinnerScore;
    return report;
}

}  // namespace

MergeReport mergeHubTable(StandingsRecords& standings, const LeaguePacket& table, const std::string& boardName,
                          const std::string& clockMonth) {
    return mergeTable(standings, table, boardName, clockMonth, false);
}

HubTableTake takeHubTable(StandingsRecords& standings, const LeaguePacket& table, const std::string& boardName,
                          const std::string& clockMonth, std::string& boardMonth) {
    HubTableTake take;
    if (!boardMonth.empty() && table.month < boardMonth) {
        take.use = HubTableTake::Use::Ignored;
    } else if (table.month > clockMonth) {
        take.use = HubTableTake::Use::OtherBoardsOnly;
        take.report = mergeTable(standings, table, boardName, clockMonth, true);
    } else {
        take.report = mergeTable(standings, table, boardName, clockMonth, false);
        boardMonth = std::max(boardMonth, table.month);
    }
    return take;
}

MergeReport turnMonth(StandingsRecords& standings, const std::string& closedMonth, const std::string& newMonth) {
    MergeReport report;
    const int closing = monthOf(closedMonth);
    const size_t count = standingsEntryCount(standings.entries);
    std::string_view best;
    double bestScore = 0;
    for (size_t k = 0; k < count; ++k) {
        const std::string_view entry = standingsEntryAt(standings.entries, k);
        const double score = standingsEntryScoreBytes(entry);
        if (entryMonth(entry) != closing || !std::isfinite(score) || score <= 0) continue;
        if (best.empty() || score > bestScore) best = entry, bestScore = score;  // ties: the first in the file
    }
    const StandingsHeader blank = newStandingsHeader();
    standings.header.priorWinnerName = best.empty() ? blank.priorWinnerName : std::string(nameOf(best));
    standings.header.priorWinnerBbs = best.empty() ? blank.priorWinnerBbs : std::string(bbsOf(best));
    standings.header.priorWinnerScore = best.empty() ? 0 : bestScore;
    standings.header.headerMonth = newMonth.substr(5, 2);

    const OpenMonths months(newMonth);
    std::string kept;
    kept.reserve(standings.entries.size());
    for (size_t k = 0; k < count; ++k) {
        const std::string_view entry = standingsEntryAt(standings.entries, k);
        if (months.closed(entry)) {
            report.closed++;
            continue;
        }
        kept += entry;
    }
    standings.entries = std::move(kept);
    return report;
}

bool stampLocation(StandingsRecords& standings, const std::string& boardName, const std::string& locationCode) {
    bool changed = false;
    auto ofThisBoard = sameBoardAs(boardName);
    for (size_t k = 0; k < standingsEntryCount(standings.entries); ++k) {
        char* const entry = standingsEntryData(standings.entries, k);
        const std::string_view bytes(entry, kRecord);
        if (!ofThisBoard.holds(bytes) || field(bytes, kStandingsLocField) == locationCode) continue;
        putStandingsField(entry, kStandingsLocField, locationCode);
        changed = true;
    }
    return changed;
}

}  // namespace kestron
