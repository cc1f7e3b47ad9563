// How league packets change this board's standings. Pure: works on the standings
// in memory; the league tool reads and writes KESTRON.ISC around it under the
// standings lock.
//
// Rules: a board's packet is the whole truth about that board, so it replaces all
// of that board's entries; the hub's table replaces every other board's entries and
// brings the header (the prior winner); nothing from another board ever changes
// this board's own entries. Months are "YYYY-MM"; an entry belongs to the month
// of its MM-DD date, and an entry neither of the league's month nor of the month
// after it (a board whose clock has already turned) is of a closed month.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "league/packet.h"
#include "records/standings_file.h"

namespace kestron {

// What a merge did, for the log.
struct MergeReport {
    int taken = 0;      // entries now in the table from the packet
    int cleaned = 0;    // taken with control bytes blanked
    int refused = 0;    // bad entries left out (NaN or infinite score, garbled date,
                        // another board's or this board's name, a repeat)
    int closed = 0;     // left out or removed as of a closed month
    std::vector<std::string> notes;  // one line per refused entry
};

// Entries are an entry's 251 bytes (see StandingsRecords).
bool ownEntry(std::string_view entry, const std::string& boardName);
std::string nextMonth(const std::string& month);      // "2026-12" -> "2027-01"
std::string previousMonth(const std::string& month);  // "2027-01" -> "2026-12"
bool closedMonthEntry(std::string_view entry, const std::string& leagueMonth);

// A board's packet: its entries (cleaned, stamped with the packet's location code)
// take the place of that board's entries, where the first of them stood, else at
// the end. The caller has checked that the packet's board is a member other than
// this one.
MergeReport mergeBoardPacket(StandingsRecords& standings, const LeaguePacket& packet,
                             const std::string& boardName, const std::string& leagueMonth);

// Board packets merged one after another, as mergeBoardPacket would one by one,
// without the table being rebuilt for each: every board's latest entries are kept
// aside and put in their place once, by finish(). The standings are not to be
// used in between.
class BoardMerges {
public:
    explicit BoardMerges(StandingsRecords& standings);
    MergeReport add(LeaguePacket packet, const std::string& boardName, const std::string& leagueMonth);
    void finish();

private:
    void index();
    struct Board {
        bool present = false;         // the board has entries in the table so far
        bool replaced = false;        // they are those in entries, not the table's own
        size_t at = 0;                // where they stand: a table index, or the place past its end
        bool pastEnd = false;
        std::string entries;
    };
    StandingsRecords& standings_;
    std::vector<uint32_t> boardOf_;  // per table entry, its board in boards_
    std::vector<Board> boards_;
    std::unordered_map<std::string, uint32_t> boardIndex_;
    size_t nextPastEnd_ = 0;
    bool indexed_ = false;  // boardOf_ and boards_ describe the table as it is
};

// The hub's table: every entry of another board is replaced by the table's, the
// prior winner and month of the header are taken, and this board's own entries of
// a month the table has closed are removed (the door adds fresh ones), except
// those of the month of this board's own clock (YYYY-MM).
MergeReport mergeHubTable(StandingsRecords& standings, const LeaguePacket& table, const std::string& boardName,
                          const std::string& clockMonth);

// How a member takes the hub's table when the two clocks may differ by up to a
// month. boardMonth is the league's month as this board has it ("" before any):
// - a table of a month before it is ignored: that month is closed here;
// - a table of a month this board's clock has not reached is a clock difference:
//   only the other boards' entries are taken, this board's entries and the header
//   stay, and the month does not turn;
// - otherwise the whole table is taken and boardMonth becomes the table's month.
struct HubTableTake {
    enum class Use { Whole, OtherBoardsOnly, Ignored };
    Use use = Use::Whole;
    MergeReport report;
};
HubTableTake takeHubTable(StandingsRecords& standings, const LeaguePacket& table, const std::string& boardName,
                          const std::string& clockMonth, std::string& boardMonth);

// The month's turn from closedMonth to newMonth: the best entry of the closed month
// (any board) becomes the prior winner ("No Prior Month High Score" when it has
// none with a score above 0), and every entry of a closed month goes.
MergeReport turnMonth(StandingsRecords& standings, const std::string& closedMonth, const std::string& newMonth);

// Writes the location code into this board's entries; true when any changed.
bool stampLocation(StandingsRecords& standings, const std::string& boardName, const std::string& locationCode);

}  // namespace kestron
