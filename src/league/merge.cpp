#include "league/merge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <unordered_set>

#include "league/league_config.h"
#include "text/text_case.h"
#include "text/text_trim.h"

namespace kestron {

namespace {

bool digits(const std::string& text) {
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return !text.empty();
}

// The MM of an entry's MM-DD date, or "" when the date is not one.
std::string entryMonth(const StandingsEntry& entry) {
    const std::string& date = entry.entryDate;
    if (date.size() != 5 || date[2] != '-' || !digits(date.substr(0, 2)) || !digits(date.substr(3, 2))) return "";
    const int month = std::stoi(date.substr(0, 2));
    return month >= 1 && month <= 12 ? date.substr(0, 2) : "";
}

// Control bytes in a text field become blanks; true when any did.
bool blankControls(std::string& text) {
    bool changed = false;
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) c = ' ', changed = true;
    }
    return changed;
}

std::string shown(const StandingsEntry& entry) {
    std::string name = trimRight(entry.entryName) + " of " + trimRight(entry.entryBbs);
    blankControls(name);
    return "\"" + name + "\"";
}

// Checks and cleans an entry from another board: false when it must be left out.
bool admit(StandingsEntry& entry, MergeReport& report) {
    bool cleaned = false;
    for (std::string* text : {&entry.entryBbs, &entry.entryName, &entry.entryDate, &entry.entryLoc, &entry.entryPlays})
        cleaned = blankControls(*text) || cleaned;
    if (!std::isfinite(entry.entryScore)) {
        report.refused++;
        report.notes.push_back("left out " + shown(entry) + ": its score is not a number");
        return false;
    }
    if (entryMonth(entry).empty()) {
        report.refused++;
        report.notes.push_back("left out " + shown(entry) + ": its date \"" + entry.entryDate + "\" is not MM-DD");
        return false;
    }
    if (trimRightView(entry.entryName).empty()) {
        report.refused++;
        report.notes.push_back("left out an entry of " + shown(entry) + " without a player name");
        return false;
    }
    if (cleaned) {
        report.cleaned++;
        report.notes.push_back("blanked control bytes in " + shown(entry));
    }
    return true;
}

std::string playerKey(const StandingsEntry& entry) {
    std::string key = boardKey(entry.entryBbs);
    key += '\n';
    for (const char c : trimRightView(entry.entryName)) key += upperCaseChar(c);
    return key;
}

}  // namespace

bool ownEntry(const StandingsEntry& entry, const std::string& boardName) {
    return sameBoard(entry.entryBbs, boardName);
}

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

bool closedMonthEntry(const StandingsEntry& entry, const std::string& leagueMonth) {
    const std::string month = entryMonth(entry);
    return month != leagueMonth.substr(5, 2) && month != nextMonth(leagueMonth).substr(5, 2);
}

MergeReport mergeBoardPacket(StandingsContents& standings, const LeaguePacket& packet,
                             const std::string& boardName, const std::string& leagueMonth) {
    BoardMerges merges(standings);
    const MergeReport report = merges.add(packet, boardName, leagueMonth);
    merges.finish();
    return report;
}

BoardMerges::BoardMerges(StandingsContents& standings) : standings_(standings) { index(); }

void BoardMerges::index() {
    boardOf_.clear();
    boards_.clear();
    boardIndex_.clear();
    nextPastEnd_ = 0;
    boardOf_.reserve(standings_.entries.size());
    for (size_t k = 0; k < standings_.entries.size(); ++k) {
        // A board's entries mostly stand together: the one before names the same board.
        if (k > 0 && standings_.entries[k].entryBbs == standings_.entries[k - 1].entryBbs) {
            boardOf_.push_back(boardOf_.back());
            continue;
        }
        const auto [found, added] = boardIndex_.try_emplace(boardKey(standings_.entries[k].entryBbs),
                                                            static_cast<uint32_t>(boards_.size()));
        if (added) {
            boards_.emplace_back();
            boards_.back().present = true;
            boards_.back().at = k;
        }
        boardOf_.push_back(found->second);
    }
}

MergeReport BoardMerges::add(LeaguePacket packet, const std::string& boardName,
                             const std::string& leagueMonth) {
    MergeReport report;
    std::string location = packet.location;
    blankControls(location);
    std::vector<StandingsEntry> incoming;
    std::unordered_set<std::string> players;
    for (StandingsEntry& entry : packet.entries) {
        if (!admit(entry, report)) continue;
        if (!sameBoard(entry.entryBbs, packet.board) || ownEntry(entry, boardName)) {
            report.refused++;
            report.notes.push_back("left out " + shown(entry) + ": a board's packet speaks only for that board");
            continue;
        }
        if (!players.insert(playerKey(entry)).second) {
            report.refused++;
            report.notes.push_back("left out a second entry for " + shown(entry));
            continue;
        }
        if (closedMonthEntry(entry, leagueMonth)) {
            report.closed++;
            continue;
        }
        entry.entryLoc = location;
        incoming.push_back(std::move(entry));
    }
    report.taken = static_cast<int>(incoming.size());

    const auto [found, added] = boardIndex_.try_emplace(boardKey(packet.board), static_cast<uint32_t>(boards_.size()));
    if (added) boards_.emplace_back();
    Board& entry = boards_[found->second];
    // Where the board's entries stand they are replaced; a board without any gets
    // its new ones at the end.
    if (!entry.present && !incoming.empty()) {
        entry.pastEnd = true;
        entry.at = nextPastEnd_++;
    }
    entry.present = !incoming.empty();
    entry.replaced = true;
    entry.entries = std::move(incoming);
    return report;
}

void BoardMerges::finish() {
    std::vector<StandingsEntry> merged;
    merged.reserve(standings_.entries.size());
    for (size_t k = 0; k < standings_.entries.size(); ++k) {
        Board& board = boards_[boardOf_[k]];
        if (!board.replaced) {
            merged.push_back(std::move(standings_.entries[k]));
        } else if (board.present && !board.pastEnd && board.at == k) {
            std::move(board.entries.begin(), board.entries.end(), std::back_inserter(merged));
        }
    }
    std::vector<Board*> pastEnd;
    for (Board& board : boards_)
        if (board.present && board.pastEnd) pastEnd.push_back(&board);
    std::sort(pastEnd.begin(), pastEnd.end(), [](const Board* a, const Board* b) { return a->at < b->at; });
    for (Board* board : pastEnd) std::move(board->entries.begin(), board->entries.end(), std::back_inserter(merged));
    standings_.entries = std::move(merged);
    index();
}

namespace {

// The hub's table into the standings: every other board's entries replaced by the
// table's; unless only those are taken, this board's entries of a month the table
// has closed go (never those of this board's own clock month) and the header's
// prior winner and month are taken.
MergeReport mergeTable(StandingsContents& standings, const LeaguePacket& table, const std::string& boardName,
                       const std::string& clockMonth, bool otherBoardsOnly) {
    MergeReport report;
    std::vector<StandingsEntry> merged;
    for (auto& entry : standings.entries) {
        if (!ownEntry(entry, boardName)) continue;
        if (!otherBoardsOnly && closedMonthEntry(entry, table.month) &&
            entryMonth(entry) != clockMonth.substr(5, 2)) {
            report.closed++;
            continue;
        }
        merged.push_back(std::move(entry));
    }
    std::unordered_set<std::string> players;
    for (StandingsEntry entry : table.entries) {
        if (ownEntry(entry, boardName) || !admit(entry, report)) continue;
        if (ownEntry(entry, boardName)) continue;  // cleaning made it read as this board's
        if (!players.insert(playerKey(entry)).second) {
            report.refused++;
            report.notes.push_back("left out a second entry for " + shown(entry));
            continue;
        }
        merged.push_back(std::move(entry));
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

MergeReport mergeHubTable(StandingsContents& standings, const LeaguePacket& table, const std::string& boardName,
                          const std::string& clockMonth) {
    return mergeTable(standings, table, boardName, clockMonth, false);
}

HubTableTake takeHubTable(StandingsContents& standings, const LeaguePacket& table, const std::string& boardName,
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

MergeReport turnMonth(StandingsContents& standings, const std::string& closedMonth, const std::string& newMonth) {
    MergeReport report;
    const StandingsEntry* best = nullptr;
    for (const auto& entry : standings.entries) {
        if (entryMonth(entry) != closedMonth.substr(5, 2) || !std::isfinite(entry.entryScore) ||
            entry.entryScore <= 0)
            continue;
        if (!best || entry.entryScore > best->entryScore) best = &entry;  // ties: the first in the file
    }
    const StandingsHeader blank = newStandingsHeader();
    standings.header.priorWinnerName = best ? best->entryName : blank.priorWinnerName;
    standings.header.priorWinnerBbs = best ? best->entryBbs : blank.priorWinnerBbs;
    standings.header.priorWinnerScore = best ? best->entryScore : 0;
    standings.header.headerMonth = newMonth.substr(5, 2);

    std::vector<StandingsEntry> kept;
    for (auto& entry : standings.entries) {
        if (closedMonthEntry(entry, newMonth)) {
            report.closed++;
            continue;
        }
        kept.push_back(std::move(entry));
    }
    standings.entries = std::move(kept);
    return report;
}

bool stampLocation(StandingsContents& standings, const std::string& boardName, const std::string& locationCode) {
    bool changed = false;
    for (auto& entry : standings.entries) {
        if (!ownEntry(entry, boardName) || entry.entryLoc == locationCode) continue;
        entry.entryLoc = locationCode;
        changed = true;
    }
    return changed;
}

}  // namespace kestron
