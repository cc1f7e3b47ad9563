#include <gtest/gtest.h>

#include <vector>

#include "bbs/startup.h"
#include "game/settings.h"
#include "platform/run_time_error.h"
#include "state/game_state.h"

namespace kestron {
namespace {

struct LineCase {
    const char* name;
    int g;
    const char* line;
};

// Reads the default lines with one line replaced.
GameSettings settingsWith(int g, const std::string& line, bool* valid = nullptr) {
    GameLines lines = defaultGameLines();
    lines[g] = line;
    GameSettings settings;
    bool ok = validateGameSettings(lines, settings);
    if (valid) *valid = ok;
    return settings;
}

TEST(GameSettingsCheck, DefaultLinesGiveTheDefaults) {
    GameSettings s;
    EXPECT_TRUE(validateGameSettings(defaultGameLines(), s));
    EXPECT_EQ(s.gamesPerDay, 2);
    EXPECT_EQ(s.gamesPerDayText, "2");
    EXPECT_EQ(s.carryOverDays, 0);
    EXPECT_EQ(s.keyboardTimeout, 299);
    EXPECT_EQ(s.columnsToWin, 3);
    EXPECT_EQ(s.deductions, kDefaultDeductions);
    EXPECT_EQ(s.monthlyMaintenance, "Y");
    EXPECT_FALSE(s.interBbsActive);
    EXPECT_EQ(s.limitLines[1], "000=00/00");
    EXPECT_EQ(s.blackoutLines[5], "XXXX/YYYY");
}

TEST(GameSettingsCheck, KeyboardTimeoutFromMinutes) {
    const std::vector<std::pair<const char*, int>> cases = {
        {"2", 120}, {"4.5", 270}, {"5", 299}, {"", 299}, {"1.9", 299}, {"4.99", 299},
        {"  3 minutes", 180}, {"1e9", 299}, {"-4", 299}};
    for (auto [line, seconds] : cases) EXPECT_EQ(settingsWith(9, line).keyboardTimeout, seconds) << line;
}

TEST(GameSettingsCheck, RangesFallBackToDefaults) {
    const std::vector<std::tuple<int, const char*, int>> columns = {
        {10, "0", 3}, {10, "13", 3}, {10, "12", 12}, {10, "1", 1}, {10, "2.6", 3}};
    for (auto [g, line, value] : columns) EXPECT_EQ(settingsWith(g, line).columnsToWin, value) << line;

    GameSettings games = settingsWith(2, "150");
    EXPECT_EQ(games.gamesPerDay, 2);
    EXPECT_EQ(games.gamesPerDayText, "2");
    EXPECT_EQ(settingsWith(2, "5").gamesPerDayText, "5");
    EXPECT_EQ(settingsWith(2, "99").gamesPerDay, 99);

    EXPECT_EQ(settingsWith(3, "27").carryOverDays, 27);
    EXPECT_EQ(settingsWith(3, "28").carryOverDays, 0);
}

TEST(GameSettingsCheck, MaintenanceIsOffOnlyForExactlyN) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"yes", "Y"}, {"n", "Y"}, {"", "Y"}, {"N ", "Y"}, {"N", "N"}};
    for (auto [line, value] : cases) EXPECT_EQ(settingsWith(23, line).monthlyMaintenance, value) << line;

    GameLines lines = defaultGameLines();
    lines[3] = "5";
    lines[23] = "N";
    GameSettings s;
    validateGameSettings(lines, s);
    EXPECT_EQ(s.carryOverDays, 0) << "no maintenance, no carry-over";
}

TEST(GameSettingsCheck, DeductionTableMustNotFall) {
    GameLines lines = defaultGameLines();
    lines[14] = "200";  // slot 5 below slot 4
    GameSettings s;
    EXPECT_FALSE(validateGameSettings(lines, s));
    EXPECT_EQ(s.deductions, kDefaultDeductions);

    for (int g = 11; g <= 21; ++g) lines[g] = '7';
    EXPECT_TRUE(validateGameSettings(lines, s));
    for (int slot = 2; slot <= 12; ++slot) EXPECT_EQ(s.deductions[slot], 7);

    lines[11] = "1000";
    for (int g = 12; g <= 21; ++g) lines[g] = "1000";
    EXPECT_TRUE(validateGameSettings(lines, s));
    EXPECT_EQ(s.deductions[2], 1000);
}

TEST(GameSettingsCheck, LimitLinesMustBeNineCharacters) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"020=05/30", "020=05/30"}, {" 20=05/30", " 20=05/30"}, {"20=05/30", "000=00/00"},
        {"020=05/300", "000=00/00"}, {"020-05/30", "000=00/00"}, {"020=05-30", "000=00/00"}};
    for (auto [line, value] : cases) EXPECT_EQ(settingsWith(25, line).limitLines[1], value) << line;
}

TEST(GameSettingsCheck, NumbersBeyondSixteenBitsOverflow) {
    for (auto [g, line] : std::vector<std::pair<int, const char*>>{
             {11, "40000"}, {21, "32768"}, {2, "-32769"}, {10, "99999999999999999999999999"}, {40, "99999"}}) {
        try {
            settingsWith(g, line);
            ADD_FAILURE() << "no failure for " << line;
        } catch (const RunTimeError& failure) {
            EXPECT_EQ(failure.errorNumber, kOverflow) << line;
            EXPECT_EQ(failure.location, 200 + g);
        }
    }
    EXPECT_NO_THROW(settingsWith(21, "32767"));
}

TEST(GameSettingsCheck, InterBbsSwitchAndBulletinPaths) {
    EXPECT_TRUE(settingsWith(40, "1").interBbsActive);
    EXPECT_FALSE(settingsWith(40, "0").interBbsActive);
    EXPECT_EQ(settingsWith(4, "/bbs/top.asc   ").topPlayersBulletinPath, "/bbs/top.asc");
    EXPECT_EQ(settingsWith(6, "NONE  ").hallOfFameBulletinPath, "NONE  ");
}


class ConfigurationReadTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (configurationOpen()) closeConfiguration();
        gameSettings = GameSettings{};
    }
};

TEST_F(ConfigurationReadTest, ReadsFortyLinesAndClosesTheFile) {
    std::vector<std::string> lines(41, "4");
    lines[34] = "0200/0430";
    openConfigurationLines(lines);
    readGameConfiguration();
    EXPECT_FALSE(configurationOpen());
    EXPECT_EQ(gameConfigurationLines()[40], "4");
    EXPECT_EQ(gameSettings.blackoutLines[1], "0200/0430");
}

TEST_F(ConfigurationReadTest, FewerThanFortyLinesIsInputPastEnd) {
    openConfigurationLines(std::vector<std::string>(39, "1"));
    try {
        readGameConfiguration();
        FAIL() << "a short file was accepted";
    } catch (const RunTimeError& failure) {
        EXPECT_EQ(failure.errorNumber, kInputPastEnd);
        EXPECT_EQ(failure.location, 240);
        EXPECT_NE(failure.detail.find("game line 40"), std::string::npos);
    }
    EXPECT_FALSE(configurationOpen());
}

TEST_F(ConfigurationReadTest, NoConfigurationGivesEveryDefault) {
    ASSERT_FALSE(configurationOpen());
    readGameConfiguration();
    EXPECT_EQ(gameConfigurationLines(), defaultGameLines());
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(gameSettings.blackoutLines[i], "XXXX/YYYY");
}

}  // namespace
}  // namespace kestron
