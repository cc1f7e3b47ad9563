#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "league/league_check.h"
#include "league/league_fixture.h"
#include "league/league_state.h"
#include "league/league_tool.h"
#include "league/merge.h"
#include "league/packet.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace kestron {
namespace {

namespace fs = std::filesystem;
using testing::boardPacket;
using testing::entry;
using testing::listing;
using V = std::vector<std::string>;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void spill(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string thisMonth() {
    const auto now = platform::clockNow();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d", now.year, now.month);
    return text;
}

// This board is Alpha (1:999/2) in a league whose hub is 1:999/1; Beta is 1:999/3.
class LeagueTool : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        char pattern[] = "/tmp/kestron-league-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::create_directories(dir_ / "in");
        fs::current_path(dir_);
        day_ = thisMonth().substr(5, 2) + "-20";
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }

    LeagueConfig config(const std::string& hub = "1:999/1") const {
        return parseLeagueConfig("league KDL\nboard Alpha BBS\nlocation ALP\nhub " + hub +
                                     "\nmember 1:999/1 Hub BBS\nmember 1:999/2 Alpha BBS\n"
                                     "member 1:999/3 Beta BBS\ninbound " + (dir_ / "in").string() +
                                     "\noutbound " + (dir_ / "out").string() + "\n",
                                 "league.cfg");
    }

    void writeStandings(const std::vector<StandingsEntry>& entries) {
        rewriteStandingsFile({newStandingsHeader(), entries});
    }

    void deliver(const LeaguePacket& packet, const FtnAddress& from, const std::string& bytes = "") {
        spill(dir_ / "in" / packetFileName({"KDL", from, packet.sequence}),
              bytes.empty() ? encodeLeaguePacket(packet) : bytes);
    }

    std::vector<std::string> inbound() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_ / "in")) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // `kestron league check` with its default file, in the test's directory.
    int runLeagueCheckIn(std::ostream& out) const { return checkLeague("LEAGUE.CFG", out); }

    fs::path previous_, dir_;
    std::string day_;
};

TEST_F(LeagueTool, MemberExportSendsItsOwnEntriesToTheHub) {
    writeStandings({entry("Alpha BBS", "ANN", 500, day_), entry("Beta BBS", "BOB", 300, day_, "BET")});
    leagueExport(config());
    const int64_t first = readLeagueState().sequence;
    leagueExport(config());
    const int64_t second = readLeagueState().sequence;
    EXPECT_GT(second, first);
    EXPECT_GE(first, 20000101000000) << "at least the clock, so a lost state file still counts up";

    // The location code is written into this board's own entries.
    EXPECT_EQ(listing(readStandingsFile().entries), (V{"ANN@Alpha BBS=500/ALP", "BOB@Beta BBS=300/BET"}));
    const fs::path sent = dir_ / "out/kestron-league/1-999-1-0";
    const auto name = [&](int64_t sequence) {
        return (sent / packetFileName({"KDL", {1, 999, 2, 0}, sequence})).string();
    };
    EXPECT_EQ(slurp(dir_ / "out/03e70001.flo"), "^" + name(first) + "\n^" + name(second) + "\n");
    EXPECT_FALSE(fs::exists(dir_ / "out/03e70003.flo")) << "a member sends to the hub only";
    std::string problem;
    const auto packet = decodeLeaguePacket(slurp(name(second)), problem);
    ASSERT_TRUE(packet) << problem;
    EXPECT_EQ(packet->kind, PacketKind::Board);
    EXPECT_EQ(packet->sequence, second);
    EXPECT_EQ(packet->location, "ALP");
    EXPECT_EQ(packet->month, thisMonth());
    EXPECT_EQ(listing(packet->entries), (V{"ANN@Alpha BBS=500/ALP"}));
}

TEST_F(LeagueTool, HubAndPeersSendToEveryOtherBoard) {
    writeStandings({entry("Alpha BBS", "ANN", 500, day_), entry("Beta BBS", "BOB", 300, day_, "BET")});
    leagueExport(config("self"));
    std::string problem;
    const auto table = decodeLeaguePacket(
        slurp(dir_ / "out/kestron-league/1-999-3-0" / packetFileName({"KDL", {1, 999, 2, 0}, readLeagueState().sequence})),
        problem);
    ASSERT_TRUE(table) << problem;
    EXPECT_EQ(table->kind, PacketKind::Table);
    EXPECT_EQ(listing(table->entries), (V{"ANN@Alpha BBS=500/ALP", "BOB@Beta BBS=300/BET"}));
    EXPECT_TRUE(fs::exists(dir_ / "out/03e70001.flo"));

    fs::remove_all(dir_ / "out");
    leagueExport(config("none"));
    EXPECT_TRUE(fs::exists(dir_ / "out/03e70001.flo"));
    EXPECT_TRUE(fs::exists(dir_ / "out/03e70003.flo"));
}

// The hub's table is written once: each member's attach is a name of that one file
// (the mailer deletes each name once sent), and only a member's directory on
// another file system gets a copy of its own.
TEST_F(LeagueTool, HubWritesItsTableOnceForAllMembers) {
    writeStandings({entry("Alpha BBS", "ANN", 500, day_), entry("Beta BBS", "BOB", 300, day_, "BET")});
    const bool otherFileSystem = fs::is_directory("/dev/shm");
    fs::path elsewhere;
    if (otherFileSystem) {
        char pattern[] = "/dev/shm/kestron-league-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        elsewhere = pattern;
        fs::create_directories(dir_ / "out/kestron-league");
        fs::create_directory_symlink(elsewhere, dir_ / "out/kestron-league/1-999-3-0");
    }
    leagueExport(config("self"));
    const std::string name = packetFileName({"KDL", {1, 999, 2, 0}, readLeagueState().sequence});
    const fs::path toHub = dir_ / "out/kestron-league/1-999-1-0" / name;
    const fs::path toBeta = dir_ / "out/kestron-league/1-999-3-0" / name;
    EXPECT_EQ(slurp(dir_ / "out/03e70001.flo"), "^" + toHub.string() + "\n");
    EXPECT_EQ(slurp(dir_ / "out/03e70003.flo"), "^" + toBeta.string() + "\n");
    EXPECT_EQ(slurp(toHub), slurp(toBeta));
    EXPECT_FALSE(fs::exists(dir_ / "out/kestron-league" / name)) << "no name left but the attaches";
    std::vector<std::string> leftBeside;
    for (const auto& e : fs::directory_iterator(toHub.parent_path())) leftBeside.push_back(e.path().filename());
    EXPECT_EQ(leftBeside, std::vector<std::string>{name}) << "no temporary left beside it";
    if (otherFileSystem) {
        EXPECT_EQ(fs::hard_link_count(toHub), 1u);
        EXPECT_EQ(fs::hard_link_count(toBeta), 1u) << "a copy across file systems";
        fs::remove_all(elsewhere);
    }

    // Two members in one file system: one file with a name for each.
    LeagueConfig peers = config("self");
    peers.members.push_back(peers.members.back());
    peers.members.back().address.node = 4;
    peers.members.back().bbsName = "Gamma BBS";
    fs::remove_all(dir_ / "out");
    leagueExport(peers);
    const std::string next = packetFileName({"KDL", {1, 999, 2, 0}, readLeagueState().sequence});
    EXPECT_EQ(fs::hard_link_count(dir_ / "out/kestron-league/1-999-1-0" / next), 3u);
    EXPECT_TRUE(fs::equivalent(dir_ / "out/kestron-league/1-999-1-0" / next,
                               dir_ / "out/kestron-league/1-999-4-0" / next));
}

TEST_F(LeagueTool, ImportTakesGoodPacketsAndRefusesTheRestWithoutTouchingOwnEntries) {
    writeStandings({entry("Alpha BBS", "ANN", 500, day_, "ALP"), entry("Beta BBS", "BOB", 300, day_, "BET")});
    const std::string own = readStandingsFile().entries[0].raw;
    const std::string month = thisMonth();
    const FtnAddress hub{1, 999, 1, 0}, alpha{1, 999, 2, 0}, beta{1, 999, 3, 0};
    const LeaguePacket good = boardPacket("Beta BBS", "BET", 5, {entry("Beta BBS", "BOB", 410, day_)}, month);

    deliver(good, beta);
    const std::string whole = encodeLeaguePacket(boardPacket("Beta BBS", "BET", 6, {}, month));
    deliver(boardPacket("Beta BBS", "BET", 6, {}, month), beta, whole.substr(0, whole.size() - 1));
    deliver(boardPacket("Alpha BBS", "ALP", 1, {entry("Alpha BBS", "ANN", 1, day_)}, month), alpha);
    deliver(boardPacket("Alpha BBS", "ALP", 2, {entry("Alpha BBS", "ANN", 2, day_)}, month), hub);
    LeaguePacket notHub = boardPacket("Beta BBS", "BET", 7, {entry("Alpha BBS", "ANN", 3, day_)}, month);
    notHub.kind = PacketKind::Table;
    deliver(notHub, beta);
    deliver(good, {1, 999, 9, 0});
    spill(dir_ / "in/OTHER.1-999-3-0.1.kdl", encodeLeaguePacket(good));
    spill(dir_ / "in/0000ffff.pkt", "netmail");
    deliver(boardPacket("Beta\x1b[2J", "BET", 8, {}, month), beta);
    ::testing::internal::CaptureStderr();
    leagueImport(config());
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("names the board \"Beta?[2J\""), std::string::npos) << log;
    EXPECT_EQ(log.find('\x1b'), std::string::npos) << "control bytes never reach the log";

    EXPECT_EQ(listing(readStandingsFile().entries), (V{"ANN@Alpha BBS=500/ALP", "BOB@Beta BBS=410/BET"}));
    EXPECT_EQ(readStandingsFile().entries[0].raw, own);
    EXPECT_EQ(inbound(), (V{"0000ffff.pkt", "KDL.1-999-1-0.2.kdl.bad", "KDL.1-999-2-0.1.kdl.bad",
                             "KDL.1-999-3-0.6.kdl.bad", "KDL.1-999-3-0.7.kdl.bad", "KDL.1-999-3-0.8.kdl.bad", "KDL.1-999-9-0.5.kdl",
                             "OTHER.1-999-3-0.1.kdl"}));
    EXPECT_EQ(readLeagueState().seen, (std::map<std::string, int64_t>{{"1:999/3", 5}}));

    // An older packet than the one taken is used up without a change.
    deliver(boardPacket("Beta BBS", "BET", 4, {entry("Beta BBS", "BOB", 1, day_)}, month), beta);
    leagueImport(config());
    EXPECT_EQ(listing(readStandingsFile().entries), (V{"ANN@Alpha BBS=500/ALP", "BOB@Beta BBS=410/BET"}));
    EXPECT_FALSE(fs::exists(dir_ / "in/KDL.1-999-3-0.4.kdl"));
}

// A hub whose clock is a month ahead: its table is no turn of this board's month.
TEST_F(LeagueTool, HubTableOfAMonthThisClockHasNotReachedKeepsOwnEntries) {
    writeStandings({entry("Alpha BBS", "ANN", 500, day_, "ALP"), entry("Alpha BBS", "AL", 200, day_, "ALP"),
                    entry("Beta BBS", "BOB", 300, day_, "BET")});
    const std::string ahead = nextMonth(thisMonth());
    LeaguePacket table = boardPacket("Hub BBS", "HUB", 20, {entry("Beta BBS", "NEWB", 10, ahead.substr(5, 2) + "-01")},
                                     ahead);
    table.kind = PacketKind::Table;
    table.header = newStandingsHeader();
    table.header.priorWinnerName = "WINNER";
    deliver(table, {1, 999, 1, 0});
    ::testing::internal::CaptureStderr();
    leagueImport(config());
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(listing(readStandingsFile().entries),
              (V{"ANN@Alpha BBS=500/ALP", "AL@Alpha BBS=200/ALP", "NEWB@Beta BBS=10/   "}));
    EXPECT_EQ(readStandingsFile().header.priorWinnerName.substr(0, 2), "No");
    EXPECT_EQ(readLeagueState().month, thisMonth());
    EXPECT_NE(log.find("clock difference: KDL.1-999-1-0.20.kdl from Hub BBS is of the month " + ahead), std::string::npos)
        << log;
}

TEST_F(LeagueTool, HubsFirstRunClosesAMonthItFindsInTheStandings) {
    const std::string lastMonth = previousMonth(thisMonth()).substr(5, 2) + "-15";
    writeStandings({entry("Beta BBS", "BOB", 300, lastMonth), entry("Alpha BBS", "ANN", 200, lastMonth),
                    entry("Alpha BBS", "NEW", 5, day_)});
    leagueImport(config("self"));
    const StandingsContents standings = readStandingsFile();
    EXPECT_EQ(standings.header.priorWinnerName.substr(0, 4), "BOB ");
    EXPECT_EQ(standings.header.priorWinnerBbs.substr(0, 9), "Beta BBS ");
    EXPECT_EQ(standings.header.priorWinnerScore, 300);
    EXPECT_EQ(listing(standings.entries), (V{"NEW@Alpha BBS=5/ALP"}));
    EXPECT_EQ(readLeagueState().month, thisMonth());
}

// KESTRON.LGS written by hand or cut short: a month that is not YYYY-MM with MM of
// 01-12 is read as none (the run takes the clock's month) instead of ending the tool.
TEST_F(LeagueTool, AGarbledMonthInItsStateIsAFirstRunsMonth) {
    writeStandings({entry("Alpha BBS", "ANN", 200, day_)});
    for (const std::string month : {"2026-ab", "2026-13", "20x6-01", "2026-00"}) {
        spill(dir_ / kLeagueStateFileName, "sequence 4\nmonth " + month + "\n");
        leagueImport(config("self"));
        EXPECT_EQ(readLeagueState().month, thisMonth()) << month;
        EXPECT_EQ(readLeagueState().sequence, 4) << month;
    }
    EXPECT_EQ(listing(readStandingsFile().entries), (V{"ANN@Alpha BBS=200/ALP"}));
}

TEST_F(LeagueTool, CommandLinePathsCountFromTheLeagueFile) {
    fs::create_directories(dir_ / "board");
    spill(dir_ / "board/league.cfg",
          "league KDL\nboard Alpha BBS\nlocation ALP\nhub 1:999/1\nmember 1:999/1 Hub BBS\n"
          "member 1:999/2 Alpha BBS\ninbound ../in\noutbound ../out\n");
    spill(dir_ / "board/broken.cfg", "league KDL\n");
    fs::current_path("/");
    // The mailer's directories are the mailer's: one that is not there is named, and not made.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runLeagueCommand({"export", (dir_ / "board/league.cfg").string()}), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("the outbound " + (dir_ / "out").string() +
                                                            " does not exist"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "out"));
    fs::rename(dir_ / "in", dir_ / "in.gone");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runLeagueCommand({"import", (dir_ / "board/league.cfg").string()}), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("the inbound " + (dir_ / "in").string() +
                                                            " does not exist"),
              std::string::npos);
    fs::rename(dir_ / "in.gone", dir_ / "in");

    fs::create_directories(dir_ / "out");
    EXPECT_EQ(runLeagueCommand({"export", (dir_ / "board/league.cfg").string()}), 0);
    EXPECT_TRUE(fs::exists(dir_ / "out/03e70001.flo"));
    EXPECT_TRUE(fs::exists(dir_ / "board/KESTRON.LGS")) << "the door's directory defaults to the file's";
    EXPECT_NE(slurp(dir_ / "board/KESTRON.LOG").find("league KDL: export with " + (dir_ / "board/league.cfg").string()),
              std::string::npos)
        << "the run is in the door's log";
    EXPECT_EQ(runLeagueCommand({"import", (dir_ / "board/broken.cfg").string()}), 1);
    EXPECT_EQ(runLeagueCommand({"import", (dir_ / "board/missing.cfg").string()}), 1);
    EXPECT_EQ(runLeagueCommand({"send", (dir_ / "board/league.cfg").string()}), 2);
    EXPECT_EQ(runLeagueCommand({"import"}), 2);
}

TEST_F(LeagueTool, CheckExplainsTheFileAndLooksAtItsDirectories) {
    fs::create_directories(dir_ / "out");
    fs::create_directories(dir_ / "unsecure");
    const std::string file = "league KDL\nboard Alpha BBS\nlocation ALP\nhub 1:999/1\nmember 1:999/1 Hub BBS\n"
                             "member 1:999/2 Alpha BBS\n# the mailer\ninbound in\noutbound out\nunsecure unsecure\n";
    spill(dir_ / "LEAGUE.CFG", file);
    std::ostringstream out;
    EXPECT_EQ(runLeagueCheckIn(out), 0) << out.str();
    for (const std::string& says :
         {std::string("line 4  hub 1:999/1"), std::string("the hub is 1:999/1 Hub BBS"),
          std::string("a board of the league (this board)"),
          std::string("line 8  inbound in"), std::string("import reads packets here"),
          "inbound " + (dir_ / "in").string() +
                                                                   ": exists, can be read, can be written",
          "outbound " + (dir_ / "out").string() + ": exists, can be written",
          std::string("KESTRON.ISC: not there yet"), std::string("\"Alpha BBS\" is 1:999/2, one of 2 members"),
          std::string("no packets of this league"), std::string("The league file is ready.")})
        EXPECT_NE(out.str().find(says), std::string::npos) << says << "\n" << out.str();
    EXPECT_EQ(out.str().find("the mailer\n"), std::string::npos) << "comments are not lines to explain";

    // A packet that came without the session password, and an outbound not made.
    spill(dir_ / "unsecure" / packetFileName({"KDL", *parseFtnAddress("1:999/1"), 7}), "x");
    fs::remove(dir_ / "out");
    std::ostringstream broken;
    EXPECT_EQ(runLeagueCheckIn(broken), 1);
    for (const std::string& says :
         {"outbound " + (dir_ / "out").string() + ": does not exist",
          std::string("1 packets of this league wait there"), std::string("no session password"),
          std::string("To mend:")})
        EXPECT_NE(broken.str().find(says), std::string::npos) << says << "\n" << broken.str();

    spill(dir_ / "LEAGUE.CFG", "league KDL\nboard\n");
    std::ostringstream unreadable;
    EXPECT_EQ(runLeagueCheckIn(unreadable), 1);
    EXPECT_NE(unreadable.str().find("LEAGUE.CFG line 2"), std::string::npos) << unreadable.str();
}

}  // namespace
}  // namespace kestron
