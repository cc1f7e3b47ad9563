#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "league/league_config.h"
#include "league/outbound.h"

namespace kestron {
namespace {

const std::string kMemberConfig =
    "# Kestron Dice league, board A\n"
    "league   KDL-East\n"
    "board    Board A BBS\n"
    "location NYC\n"
    "hub      1:999/1\n"
    "member   1:999/1   The Hub BBS\n"
    "member   1:999/2   board a bbs   \r\n"
    "member   2:5020/9.4@fidonet  Far Away BBS\n"
    "inbound  /var/spool/ftn/inb\n"
    "outbound /var/spool/ftn/outb\n";

TEST(LeagueConfig, MemberConfigurationReadsWhole) {
    const LeagueConfig config = parseLeagueConfig(kMemberConfig, "league.cfg");
    EXPECT_EQ(config.leagueName, "KDL-East");
    EXPECT_EQ(config.locationCode, "NYC");
    EXPECT_TRUE(config.hasHub);
    EXPECT_FALSE(config.isHub);
    EXPECT_EQ(config.hub.bbsName, "The Hub BBS");
    // This board is found through its name as the door compares names.
    EXPECT_EQ(config.self.address, (FtnAddress{1, 999, 2, 0}));
    EXPECT_EQ(config.outboundZone, 1);
    ASSERT_EQ(config.members.size(), 3u);
    EXPECT_EQ(config.members[2].address, (FtnAddress{2, 5020, 9, 4}));
    EXPECT_EQ(config.doorDirectory, ".");
}

TEST(LeagueConfig, HubSelfAndNoHub) {
    std::string hub = kMemberConfig;
    hub.replace(hub.find("hub      1:999/1"), 16, "hub self");
    hub.replace(hub.find("location NYC"), 12, "location LA");
    const LeagueConfig asHub = parseLeagueConfig(hub, "x");
    EXPECT_TRUE(asHub.isHub);
    EXPECT_EQ(asHub.hub.address, asHub.self.address);
    EXPECT_EQ(asHub.locationCode, "LA ");

    std::string peers = kMemberConfig;
    peers.replace(peers.find("hub      1:999/1"), 16, "hub none");
    EXPECT_FALSE(parseLeagueConfig(peers, "x").hasHub);

    // Naming the hub by this board's own address makes this board the hub.
    std::string byAddress = kMemberConfig;
    byAddress.replace(byAddress.find("hub      1:999/1"), 16, "hub 1:999/2");
    EXPECT_TRUE(parseLeagueConfig(byAddress, "x").isHub);
}

TEST(LeagueConfig, ErrorsNameTheLineAndTheFault) {
    struct Case {
        std::string from, to, message;
    };
    const Case cases[] = {
        {"location NYC", "location NYCX", "league.cfg line 4: the location code is one to three characters"},
        {"hub      1:999/1", "hub 999/1", "league.cfg line 5: \"999/1\" is not a node address"},
        {"hub      1:999/1", "hub 1:999/7", "league.cfg line 5: the hub 1:999/7 needs a member line of its own"},
        {"member   2:5020/9.4@fidonet  Far Away BBS", "member 2:5020/9 The Hub BBS",
         "league.cfg line 8: the board \"The Hub BBS\" is listed twice"},
        {"member   2:5020/9.4@fidonet  Far Away BBS", "member 1:999/1 Other BBS",
         "league.cfg line 8: the address 1:999/1 is listed twice"},
        {"member   2:5020/9.4@fidonet  Far Away BBS", "member 1:999/3", "league.cfg line 8: a member line is"},
        {"league   KDL-East", "league KDL East", "league.cfg line 2: the league name may hold only"},
        {"inbound  /var/spool/ftn/inb", "inbound", "league.cfg line 9: \"inbound\" has no value"},
        {"inbound  /var/spool/ftn/inb", "inbox /x", "league.cfg line 9: unknown setting \"INBOX\""},
        {"inbound  /var/spool/ftn/inb", "", "league.cfg: no \"inbound\" line"},
        {"board    Board A BBS", "board Board C BBS", "this board (\"Board C BBS\") needs a member line"},
        {"board    Board A BBS", "board " + std::string(36, 'x'), "line 3: a board name has at most 35 characters"},
    };
    for (const auto& c : cases) {
        std::string text = kMemberConfig;
        text.replace(text.find(c.from), c.from.size(), c.to);
        try {
            parseLeagueConfig(text, "league.cfg");
            ADD_FAILURE() << "accepted: " << c.to;
        } catch (const LeagueError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << error.what() << "\n  expected: " << c.message;
        }
    }
}

TEST(LeagueConfig, Addresses) {
    EXPECT_EQ(parseFtnAddress("1:999/2"), (FtnAddress{1, 999, 2, 0}));
    EXPECT_EQ(parseFtnAddress("21:1/100.7@fsxnet"), (FtnAddress{21, 1, 100, 7}));
    for (const char* bad : {"", "999/2", "1:999", "0:1/1", "1:x/2", "1:999/2.", "1:/2", "1:999/2 ", "-1:1/1"})
        EXPECT_FALSE(parseFtnAddress(bad)) << bad;
    EXPECT_EQ(formatFtnAddress({21, 1, 100, 7}), "21:1/100.7");
}

TEST(Outbound, AttachListNames) {
    EXPECT_EQ(attachListPath("/spool/outb", 1, {1, 999, 2, 0}), "/spool/outb/03e70002.flo");
    EXPECT_EQ(attachListPath("/spool/outb/", 1, {2, 5020, 999, 0}), "/spool/outb.002/139c03e7.flo");
    EXPECT_EQ(attachListPath("/spool/outb", 1, {1, 999, 2, 5}), "/spool/outb/03e70002.pnt/00000005.flo");
}

TEST(Outbound, AttachesAppendToTheListAndLeaveNoBusyFlag) {
    char pattern[] = "/tmp/kestron-outbound-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string outbound = std::string(pattern) + "/outb";
    attachFile(outbound, 1, {1, 999, 2, 5}, "/tmp/first.kdl");
    attachFile(outbound, 1, {1, 999, 2, 5}, "/tmp/second.kdl");
    std::ifstream in(outbound + "/03e70002.pnt/00000005.flo");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "^/tmp/first.kdl\n^/tmp/second.kdl\n");
    EXPECT_FALSE(std::filesystem::exists(outbound + "/03e70002.pnt/00000005.bsy"));
    std::filesystem::remove_all(pattern);
}

TEST(Outbound, WaitsWhileTheMailerHoldsTheNodesBusyFlag) {
    char pattern[] = "/tmp/kestron-outbound-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string outbound = std::string(pattern) + "/outb";
    std::filesystem::create_directories(outbound);
    const std::string busy = outbound + "/03e70001.bsy";
    std::ofstream(busy).close();
    std::thread mailer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        std::filesystem::remove(busy);
    });
    attachFile(outbound, 1, {1, 999, 1, 0}, "/tmp/packet.kdl");
    mailer.join();
    std::ifstream in(outbound + "/03e70001.flo");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "^/tmp/packet.kdl\n");
    std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace kestron
