#include <gtest/gtest.h>

#include "game/flow_steps.h"
#include "game/settings.h"
#include "game_fixture.h"
#include "state/ending.h"
#include "state/game_state.h"

namespace kestron {
namespace {

class FlowTest : public testing::GameTest {};

TEST_F(FlowTest, AnsiQuestion) {
    for (const char* key : {"r", "R"}) {
        callerInfo.ansiActive = false;
        testing::typeText(*line, key);
        try {
            askAboutAnsi();
            ADD_FAILURE() << key << " did not leave";
        } catch (const ExitRequest& request) {
            EXPECT_EQ(request.mode, "N") << "no farewell";
        }
    }
    for (const char* key : {"c", "x"}) {
        callerInfo.ansiActive = false;
        testing::typeText(*line, key);
        askAboutAnsi();
        EXPECT_TRUE(callerInfo.ansiActive) << key;
    }
    EXPECT_NE(line->sent.find("You will need ANSI to play this Door!"), std::string::npos);
}

TEST_F(FlowTest, TitleScreen) {
    callerInfo.doorVersion = " 4.2";
    gameSettings.interBbsActive = true;
    showTitleScreen();
    size_t title = screenText(7, 1, 80).find("KESTRON Dice");
    ASSERT_NE(title, std::string::npos);
    EXPECT_NEAR(static_cast<double>(title), 34, 1) << "centred";
    EXPECT_EQ(attributeAt(7, static_cast<int>(title) + 1), 0x0A);
    EXPECT_NE(screenText(3, 1, 80).find("Presents"), std::string::npos);
    EXPECT_EQ(attributeAt(1, 40), 0x4F) << "banner";
    EXPECT_EQ(platform::consoleCell(5, 26) & 0xFF, 201);
    EXPECT_EQ(attributeAt(5, 26), 0x0B);
    EXPECT_EQ(platform::consoleCell(9, 52) & 0xFF, 188);
    EXPECT_NE(screenText(11, 1, 80).find("Inter-BBS   Active "), std::string::npos);
    EXPECT_EQ(screenText(16, 24, 8), "Version:");
    EXPECT_EQ(screenText(16, 32, 4), " 4.2");
    EXPECT_EQ(screenText(16, 41, 14), "Date: 12/30/93");
    EXPECT_EQ(attributeAt(16, 47), 0x0F);
}

TEST_F(FlowTest, DailyLimitsOfTheVisit) {
    GameLines lines = defaultGameLines();
    lines[25] = "020=05/30";
    validateGameSettings(lines, gameSettings);
    callerInfo.securityLevel = 20;
    setUpDailyLimits();
    EXPECT_EQ(visitState.gamesAllowed, 5);
    EXPECT_EQ(gameSettings.gamesPerDayText, "5");
    EXPECT_EQ(visitState.gameMinutes, 30);
    EXPECT_EQ(visitState.visitStartMinute, callerInfo.clockMinute);
}

}  // namespace
}  // namespace kestron
