#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "league/league_fixture.h"
#include "league/merge.h"

namespace kestron {
namespace {

using testing::boardPacket;
using testing::bytesOf;
using testing::entry;
using testing::listing;
using V = std::vector<std::string>;

const std::string kSelf = "Alpha BBS";

StandingsRecords table() {
    StandingsRecords standings;
    standings.header = newStandingsHeader();
    standings.entries = bytesOf({entry("Alpha BBS", "ANN", 500, "12-01", "ALP"), entry("Beta BBS", "BOB", 300),
                         entry("Gamma BBS", "GUS", 200), entry("beta bbs ", "BEA", 100)});
    return standings;
}

TEST(MergeBoardPacket, ReplacesAllOfItsBoardWhereItStoodAndLeavesTheRest) {
    StandingsRecords standings = table();
    const MergeReport report = mergeBoardPacket(
        standings, boardPacket("Beta BBS", "BET", 2, {entry("Beta BBS", "BOB", 350), entry("BETA BBS", "NED", 10)}),
        kSelf, "2026-12");
    EXPECT_EQ(listing(standings.entries),
              (V{"ANN@Alpha BBS=500/ALP", "BOB@Beta BBS=350/BET", "NED@BETA BBS=10/BET", "GUS@Gamma BBS=200/   "}));
    EXPECT_EQ(report.taken, 2);

    // A board not in the table yet comes at the end; an empty packet empties its board.
    mergeBoardPacket(standings, boardPacket("Delta BBS", "DEL", 1, {entry("Delta BBS", "DOT", 90)}), kSelf, "2026-12");
    mergeBoardPacket(standings, boardPacket("Gamma BBS", "GAM", 1, {}), kSelf, "2026-12");
    EXPECT_EQ(listing(standings.entries), (V{"ANN@Alpha BBS=500/ALP", "BOB@Beta BBS=350/BET", "NED@BETA BBS=10/BET",
                                             "DOT@Delta BBS=90/DEL"}));
}

// Packets taken together end as they would one after another: a board's later
// packet replaces its earlier one where it stands, an emptied board that comes back
// goes to the end, and boards new to the table keep the order they came in.
TEST(BoardMerges, EndAsPacketsMergedOneByOne) {
    const std::vector<LeaguePacket> packets = {
        boardPacket("Delta BBS", "DEL", 1, {entry("Delta BBS", "DOT", 90)}),
        boardPacket("Beta BBS", "BET", 2, {entry("Beta BBS", "BOB", 350)}),
        boardPacket("Gamma BBS", "GAM", 1, {}),
        boardPacket("Epsilon BBS", "EPS", 1, {}),
        boardPacket("Zeta BBS", "ZET", 1, {entry("Zeta BBS", "ZOE", 70)}),
        boardPacket("Gamma BBS", "GAM", 2, {entry("Gamma BBS", "GIL", 60)}),
        boardPacket("Delta BBS", "DEL", 2, {entry("Delta BBS", "DAN", 95), entry("Delta BBS", "DOT", 91)}),
        boardPacket("beta bbs", "BET", 3, {entry("BETA BBS", "BEA", 120)}),
    };
    StandingsRecords oneByOne = table();
    std::vector<MergeReport> reports;
    for (const LeaguePacket& packet : packets) reports.push_back(mergeBoardPacket(oneByOne, packet, kSelf, "2026-12"));
    EXPECT_EQ(listing(oneByOne.entries),
              (V{"ANN@Alpha BBS=500/ALP", "BEA@BETA BBS=120/BET", "DAN@Delta BBS=95/DEL", "DOT@Delta BBS=91/DEL",
                 "ZOE@Zeta BBS=70/ZET", "GIL@Gamma BBS=60/GAM"}));

    StandingsRecords together = table();
    BoardMerges merges(together);
    for (size_t i = 0; i < packets.size(); ++i)
        EXPECT_EQ(merges.add(packets[i], kSelf, "2026-12").taken, reports[i].taken) << i;
    merges.finish();
    EXPECT_EQ(listing(together.entries), listing(oneByOne.entries));
}

TEST(MergeBoardPacket, BadAndForeignEntriesAreLeftOutOrCleaned) {
    StandingsRecords standings = table();
    const std::string own(standingsEntryAt(standings.entries, 0));
    const MergeReport report = mergeBoardPacket(
        standings,
        boardPacket("Beta BBS", "BET", 2,
                    {entry("Beta BBS", "NAN", std::nan("")), entry("Beta BBS", "INF", INFINITY),
                     entry("Alpha BBS", "ANN", 99999), entry("Gamma BBS", "GUS", 1),
                     entry("Beta BBS", "B\x1b[2JOB", 300), entry("Beta BBS", "b\x1b[2job ", 7),
                     entry("Beta BBS", "OLD", 80, "11-30"), entry("Beta BBS", "SOON", 5, "01-01"),
                     entry("Beta BBS", "BAD", 5, "1x-0"), entry("Beta BBS", "", 5)}),
        kSelf, "2026-12");
    EXPECT_EQ(listing(standings.entries), (V{"ANN@Alpha BBS=500/ALP", "B [2JOB@Beta BBS=300/BET",
                                             "SOON@Beta BBS=5/BET", "GUS@Gamma BBS=200/   "}));
    EXPECT_EQ(standingsEntryAt(standings.entries, 0), own) << "this board's entry is untouched";
    EXPECT_EQ(report.taken, 2);
    EXPECT_EQ(report.cleaned, 2);  // the second one then repeats the first
    EXPECT_EQ(report.refused, 7);
    EXPECT_EQ(report.closed, 1);
    EXPECT_EQ(report.notes.size(), 9u);
}

TEST(MergeHubTable, TakesEveryOtherBoardAndTheHeaderButNeverOwnEntries) {
    StandingsRecords standings = table();
    standings.entries += encodeStandingsEntry(entry("Alpha BBS", "OLDIE", 40, "11-28"));
    LeaguePacket hub = boardPacket("Hub BBS", "HUB", 5,
                                   {entry("Hub BBS", "HAL", 800, "12-19", "HUB"), entry("Alpha BBS", "ANN", 1),
                                    entry("Beta BBS", "BOB", 360, "12-20", "BET"), entry("Zeta BBS", "Z", NAN)});
    hub.kind = PacketKind::Table;
    hub.header = newStandingsHeader();
    hub.header.headerMonth = "12";
    hub.header.priorWinnerName = "WINNER";
    hub.header.priorWinnerBbs = "Beta BBS";
    hub.header.priorWinnerScore = 4000;
    const MergeReport report = mergeHubTable(standings, hub, kSelf, "2026-12");
    // Gamma and BEA are gone (the table is the whole truth about other boards); the
    // own November entry is of a closed month.
    EXPECT_EQ(listing(standings.entries),
              (V{"ANN@Alpha BBS=500/ALP", "HAL@Hub BBS=800/HUB", "BOB@Beta BBS=360/BET"}));
    EXPECT_EQ(report.closed, 1);
    EXPECT_EQ(report.refused, 1);
    EXPECT_EQ(standings.header.priorWinnerName.substr(0, 6), "WINNER");
    EXPECT_EQ(standings.header.priorWinnerScore, 4000);
    EXPECT_EQ(standings.header.headerMonth, "12");
}

LeaguePacket hubTable(const std::string& month, const std::vector<StandingsEntry>& entries) {
    LeaguePacket hub = boardPacket("Hub BBS", "HUB", 9, entries, month);
    hub.kind = PacketKind::Table;
    hub.header = newStandingsHeader();
    hub.header.headerMonth = month.substr(5, 2);
    hub.header.priorWinnerName = "WINNER";
    return hub;
}

// Boards whose clocks differ by up to a month, as at a month's turn a few minutes
// apart: no entry of this board's month is lost, none is doubled.
TEST(TakeHubTable, ClocksUpToAMonthApartLoseNoEntryOfThisBoardsMonth) {
    using Use = HubTableTake::Use;
    // The hub has turned to January; this board's clock still says December.
    StandingsRecords standings;
    standings.header = newStandingsHeader();
    standings.entries = bytesOf({entry("Alpha BBS", "ANN", 500, "12-01"), entry("Beta BBS", "BOB", 300, "12-20"),
                         entry("Alpha BBS", "AL", 200, "12-31")});
    std::string month = "2026-12";
    HubTableTake take = takeHubTable(standings, hubTable("2027-01", {entry("Beta BBS", "NEWB", 10, "01-01")}),
                                     kSelf, "2026-12", month);
    EXPECT_EQ(take.use, Use::OtherBoardsOnly);
    EXPECT_EQ(listing(standings.entries), (V{"ANN@Alpha BBS=500/   ", "AL@Alpha BBS=200/   ", "NEWB@Beta BBS=10/   "}));
    EXPECT_EQ(standings.header.priorWinnerName.substr(0, 2), "No") << "the header waits for this board's turn";
    EXPECT_EQ(month, "2026-12");

    // Minutes later this board's clock turns too: now December is closed here.
    take = takeHubTable(standings, hubTable("2027-01", {entry("Beta BBS", "NEWB", 20, "01-01")}), kSelf,
                        "2027-01", month);
    EXPECT_EQ(take.use, Use::Whole);
    EXPECT_EQ(listing(standings.entries), (V{"NEWB@Beta BBS=20/   "}));
    EXPECT_EQ(take.report.closed, 2);
    EXPECT_EQ(standings.header.priorWinnerName.substr(0, 6), "WINNER");
    EXPECT_EQ(month, "2027-01");

    // This board turned first: the hub's December table keeps both of its months.
    standings.entries = bytesOf({entry("Alpha BBS", "ANN", 500, "12-01"), entry("Alpha BBS", "NEW", 5, "01-01"),
                         entry("Beta BBS", "BOB", 300, "12-20")});
    month = "2026-12";
    take = takeHubTable(standings, hubTable("2026-12", {entry("Beta BBS", "BOB", 350, "12-20")}), kSelf,
                        "2027-01", month);
    EXPECT_EQ(take.use, Use::Whole);
    EXPECT_EQ(listing(standings.entries), (V{"ANN@Alpha BBS=500/   ", "NEW@Alpha BBS=5/   ", "BOB@Beta BBS=350/   "}));
    EXPECT_EQ(month, "2026-12");

    // A table of a month this board has closed changes nothing.
    month = "2027-01";
    const auto before = listing(standings.entries);
    take = takeHubTable(standings, hubTable("2026-12", {}), kSelf, "2027-01", month);
    EXPECT_EQ(take.use, Use::Ignored);
    EXPECT_EQ(listing(standings.entries), before);

    // A clock two months ahead of the table still keeps the entries of its own month.
    standings.entries = bytesOf({entry("Alpha BBS", "FEB", 5, "02-01")});
    month = "2026-12";
    takeHubTable(standings, hubTable("2026-12", {}), kSelf, "2027-02", month);
    EXPECT_EQ(listing(standings.entries), (V{"FEB@Alpha BBS=5/   "}));
}

TEST(TurnMonth, BestOfTheClosedMonthWinsAndItsEntriesGo) {
    StandingsRecords standings;
    standings.entries = bytesOf({entry("Alpha BBS", "ANN", 500, "11-30"), entry("Beta BBS", "BOB", 700, "11-02"),
                         entry("Gamma BBS", "GUS", 700, "11-15"), entry("Gamma BBS", "OLD", 9000, "10-31"),
                         entry("Beta BBS", "NEW", 20, "12-01"), entry("Beta BBS", "NAN", NAN, "11-30")});
    const MergeReport report = turnMonth(standings, "2026-11", "2026-12");
    EXPECT_EQ(standings.header.priorWinnerName.substr(0, 3), "BOB") << "ties go to the first in the file";
    EXPECT_EQ(standings.header.priorWinnerBbs.substr(0, 8), "Beta BBS");
    EXPECT_EQ(standings.header.priorWinnerScore, 700);
    EXPECT_EQ(standings.header.headerMonth, "12");
    EXPECT_EQ(listing(standings.entries), (V{"NEW@Beta BBS=20/   "}));
    EXPECT_EQ(report.closed, 5);

    // A month without a score: nobody is named; December to January crosses the year.
    turnMonth(standings, "2026-11", "2027-01");
    EXPECT_EQ(standings.header.priorWinnerName, newStandingsHeader().priorWinnerName);
    EXPECT_EQ(standings.header.priorWinnerScore, 0);
    EXPECT_EQ(standings.header.headerMonth, "01");
    EXPECT_EQ(nextMonth("2026-12"), "2027-01");
    EXPECT_EQ(previousMonth("2027-01"), "2026-12");
}

}  // namespace
}  // namespace kestron
