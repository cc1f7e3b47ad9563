/*
 * Checks that a league packet survives encoding and decoding, that damaged bytes are refused with
 * a telling problem text, and that packet file names convert both ways. The packet tests start
 * from one small hub table, encode it, and either decode it as it stands or alter the bytes first.
 * The alterations rely on the encoded form: text header lines, a blank line, then the records.
 */
#include <gtest/gtest.h>

#include <string>

#include "league/league_fixture.h"
#include "league/packet.h"

namespace kestron {
namespace {

using testing::boardPacket;
using testing::entry;
using testing::listing;

// The altered packets below search for this table's encoded values, such as "sequence 41", so a
// change here must be made there too. Its records line reads 3: the standings header and two
// entries.
LeaguePacket sampleTable() {
    LeaguePacket table = boardPacket("Hub BBS", "HUB", 41, {entry("Beta BBS", "BOB", 300.5), entry("Hub BBS", "HAL", 7)});
    table.kind = PacketKind::Table;
    table.header = newStandingsHeader();
    table.header.priorWinnerName = "WINNER";
    table.header.priorWinnerScore = 1234;
    return table;
}

TEST(LeaguePacket, RoundTripsWhole) {
    const LeaguePacket table = sampleTable();
    std::string problem;
    const auto back = decodeLeaguePacket(encodeLeaguePacket(table), problem);
    ASSERT_TRUE(back) << problem;
    EXPECT_EQ(back->kind, PacketKind::Table);
    EXPECT_EQ(back->board, "Hub BBS");
    EXPECT_EQ(back->location, "HUB");
    EXPECT_EQ(back->month, "2026-12");
    EXPECT_EQ(back->sequence, 41);
    EXPECT_EQ(back->header.priorWinnerScore, 1234);
    EXPECT_EQ(back->header.priorWinnerName.substr(0, 6), "WINNER");
    EXPECT_EQ(listing(back->entries), listing(table.entries));
    // The listing shows no dates, so the raw record bytes are compared as well.
    EXPECT_EQ(back->entries, table.entries);
}

TEST(LeaguePacket, AHubTableOfAHundredBoardsOfAThousandPlayersIsTaken) {
    LeaguePacket table = sampleTable();
    // One encoded record, repeated below 100 x 1000 times; the decoder's cap on records has to
    // leave room for that.
    const std::string one = table.entries.substr(0, kStandingsRecordLength);
    table.entries.clear();
    for (int k = 0; k < 100000; ++k) table.entries += one;
    std::string problem;
    const auto back = decodeLeaguePacket(encodeLeaguePacket(table), problem);
    ASSERT_TRUE(back) << problem;
    EXPECT_EQ(standingsEntryCount(back->entries), 100000u);
}

TEST(LeaguePacket, DamagedPacketsAreRefused) {
    const std::string good = encodeLeaguePacket(sampleTable());
    const std::size_t body = good.find("\r\n\r\n") + 4;
    // Changes the first match only. The text has to be present: otherwise find gives npos and
    // replace throws.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string bytes = good;
        bytes.replace(bytes.find(from), from.size(), to);
        return bytes;
    };
    std::string flipped = good;
    // One flipped bit among the records keeps the length right, so only the checksum can tell.
    flipped[body + 300] ^= 0x20;
    const struct {
        std::string bytes, problem;
    } cases[] = {
        {"", "not a league packet"},
        {good.substr(0, body - 3), "not a league packet"},
        {good.substr(0, good.size() - 1), "cut short"},
        {good + "x", "cut short or has bytes past"},
        {flipped, "checksum"},
        {replaced("month 2026-12", "month 2026-13"), "garbled header line \"month 2026-13\""},
        {replaced("sequence 41", "sequence 0"), "garbled header line"},
        {replaced("sequence 41", "sequence 4x"), "garbled header line"},
        {replaced("kind table", "kind both"), "garbled header line"},
        {replaced("location HUB", "location HUBS"), "lacks a line"},
        {replaced("\r\nboard Hub BBS", ""), "lacks a line"},
        {replaced("records 3", "records 99999999999"), "garbled header line"},
        {replaced("records 3", "records 1000001"), "garbled header line"},
        {replaced("records 3", "records 0"), "cut short"},
    };
    for (const auto& c : cases) {
        std::string problem;
        EXPECT_FALSE(decodeLeaguePacket(c.bytes, problem)) << c.problem;
        // A part of the message is enough: "cut short" matches both for a missing last byte and
        // for a record count of 0 with records still following.
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem << " / " << c.problem;
    }
}

TEST(LeaguePacket, FileNames) {
    const PacketName name{"KDL-East", {2, 5020, 9, 4}, 17};
    EXPECT_EQ(packetFileName(name), "KDL-East.2-5020-9-4.17.kdl");
    // The directory is dropped and the extension matches in either case.
    const auto back = parsePacketFileName("/in/KDL-East.2-5020-9-4.17.KDL");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->league, "KDL-East");
    EXPECT_EQ(back->from, name.from);
    EXPECT_EQ(back->sequence, 17);
    // In turn: no address, three address numbers instead of four, no sequence, a sequence that is
    // no number, a wrong extension.
    for (const char* bad : {"KDL.kdl", "KDL.1-2-3.4.kdl", "KDL.1-2-3-4.kdl", "KDL.1-2-3-4.x.kdl", "KDL.1-2-3-4.5.pkt"})
        EXPECT_FALSE(parsePacketFileName(bad)) << bad;
}

}  // namespace
}  // namespace kestron
