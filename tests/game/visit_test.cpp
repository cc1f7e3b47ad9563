#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "game/settings.h"
#include "game/visit.h"
#include "records/blackout.h"
#include "state/game_state.h"

namespace kestron {
namespace {

GameSettings withLimits(std::vector<std::string> lines, const std::string& sysopUnlimited = "N") {
    GameLines all = defaultGameLines();
    all[2] = "3";
    all[3] = "4";
    all[24] = sysopUnlimited;
    for (size_t i = 0; i < lines.size(); ++i) all[25 + i] = lines[i];
    GameSettings settings;
    validateGameSettings(all, settings);
    return settings;
}

struct LimitCase {
    const char* name;
    std::vector<std::string> lines;
    const char* sysopUnlimited;
    int64_t level;
    bool sysop;
    int minutesLeft;
    int games;
    const char* gamesText;
    int minutes;
    int carryOver;
};

// Failure messages and test listings show the case by its name.
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class DailyLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(DailyLimitTest, Gives) {
    const LimitCase& t = GetParam();
    DailyLimits limits =
        dailyLimits(withLimits(t.lines, t.sysopUnlimited), t.level, t.sysop, t.minutesLeft);
    EXPECT_EQ(limits.gamesAllowed, t.games);
    EXPECT_EQ(limits.gamesPerDayText, t.gamesText);
    EXPECT_EQ(limits.gameMinutes, t.minutes);
    EXPECT_EQ(limits.carryOverDays, t.carryOver);
}

INSTANTIATE_TEST_SUITE_P(
    Visit, DailyLimitTest,
    ::testing::Values(
        LimitCase{"LevelZeroTakesTheSettings", {"000=05/30"}, "N", 0, false, 45, 3, "3", 45, 4},
        LimitCase{"NoMinutesMeansAllRemaining", {"020=05/00"}, "N", 20, false, 45, 5, "5", 45, 4},
        LimitCase{"MinutesOfTheLine", {"020=05/30"}, "N", 20, false, 45, 5, "5", 30, 4},
        LimitCase{"NeverMoreThanTheCallerHas", {"020=05/30"}, "N", 20, false, 12, 5, "5", 12, 4},
        LimitCase{"EightCharactersNeverApply", {"20=05/30"}, "N", 20, false, 45, 3, "3", 45, 4},
        LimitCase{"ABlankBeforeTheLevelApplies", {" 20=05/30"}, "N", 20, false, 45, 5, "5", 30, 4},
        LimitCase{"OnlyTheFirstLineOfALevel", {"020=05/30", "020=09/10"}, "N", 20, false, 45, 5,
                  "5", 30, 4},
        LimitCase{"ZeroGamesNeverApply", {"020=00/10", "020=07/00"}, "N", 20, false, 45, 7, "7",
                  45, 4},
        LimitCase{"OtherLevelsLeftAlone", {"010=05/30"}, "N", 20, false, 45, 3, "3", 45, 4},
        LimitCase{"SysopUnlimited", {"020=05/30"}, "y", 20, true, 45, 999, "999", 45, 0},
        LimitCase{"UnlimitedNeedsTheSysop", {"020=05/30"}, "Y", 20, false, 45, 5, "5", 30, 4},
        LimitCase{"SwitchOffSysopLimited", {"020=05/30"}, "N", 20, true, 45, 5, "5", 30, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VisitKeys, NameKeys) {
    EXPECT_EQ(makePlayerKey("John Doe"), "JOHN DOE" + std::string(22, ' '));
    std::string longName = "Maximilian Alexander von Habsburg-Lothringen";
    EXPECT_EQ(makePlayerKey(longName), "MAXIMILIAN ALEXANDER VON HABSB");
    EXPECT_EQ(makePlayerKey(" Jo").substr(0, 4), " JO ");
    EXPECT_EQ(makeFirstNameKey("John Doe"), "JOHN");
    EXPECT_EQ(makeFirstNameKey("Sysop"), "SYSOP");
    EXPECT_EQ(makeFirstNameKey(" Jo Smith"), " JO SMITH");
    EXPECT_EQ(makeFirstNameKey("J Smith"), "J");
}

// The key is stored in the shared player file and shown to other callers: control
// bytes of a hostile name become '?', colour markers stay as plain characters.
TEST(VisitKeys, HostileNamesGiveKeysWithoutControlBytes) {
    struct {
        std::string name;
        std::string key;
    } cases[] = {
        {"Evil\x1b[2J", "EVIL?[2J"},
        {std::string("Nul\0Name", 8), "NUL?NAME"},
        {"Bell\x07\x7f\r\n", "BELL????"},
        {"{Gold{ |Pink| @x@ ~`^", "{GOLD{ |PINK| @X@ ~`^"},
        {std::string(29, 'a') + "\x1b[31m", std::string(29, 'A') + "?"},
        {"Caf\x82 \xff", "CAF\x82 \xff"},
    };
    for (const auto& c : cases) {
        std::string key = c.key;
        key.resize(30, ' ');
        EXPECT_EQ(makePlayerKey(c.name), key) << c.key;
    }
    EXPECT_EQ(makeFirstNameKey("Evil\x1b[2J Doe"), "EVIL?[2J");
}

TEST(VisitGameTime, MinutesLeft) {
    struct Case {
        int now, start, minutes, left;
    };
    const std::vector<Case> cases = {
        {600, 600, 30, 30},    {629, 600, 30, 1},    {630, 600, 30, -1},
        {5, 1430, 30, 15},     {1439, 1430, 30, 21}, {600, 600, 1500, 999},
        {600, 600, 0, -1},     {20, 1430, 30, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(gameMinutesLeft(c.now, c.start, c.minutes), c.left)
            << c.now << " " << c.start << " " << c.minutes;
}

TEST(ExampleConfiguration, HoldsTheBbsBlockAndFortyValidGameLines) {
    std::string fixtures = KESTRON_FIXTURES;
    std::string root = fixtures.substr(0, fixtures.rfind("/tests/"));
    std::ifstream file(root + "/config/KESTRON.CFG", std::ios::binary);
    ASSERT_TRUE(file) << "config/KESTRON.CFG";
    std::stringstream text;
    text << file.rdbuf();
    std::vector<std::string> lines;
    std::string all = text.str();
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
        lines.push_back(all.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(lines.size(), 44u);
    EXPECT_TRUE(lines[0].ends_with("DOOR.SYS"));
    GameLines game;
    for (int g = 1; g <= 40; ++g) game[g] = lines[3 + g];
    GameSettings s;
    EXPECT_TRUE(validateGameSettings(game, s));
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(s.limitLines[i], game[24 + i]) << "limit line " << i;
    std::array<std::string, 6> blackout;
    for (int i = 1; i <= 5; ++i) blackout[i] = game[34 + i];
    EXPECT_EQ(judgeBlackout(blackout, 1200), BlackoutVerdict::Open);
}

}  // namespace
}  // namespace kestron
