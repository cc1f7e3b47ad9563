#include <gtest/gtest.h>

#include "game/board.h"
#include "game/random.h"
#include "game/rules.h"
#include "game/settings.h"
#include "game/turn_loop.h"
#include "game_fixture.h"
#include "state/ending.h"
#include "state/game_state.h"

namespace kestron {
namespace {

class TurnLoopTest : public testing::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        validateGameSettings(defaultGameLines(), gameSettings);
        visitState.gamesAllowed = 3;
        visitState.gameNumber = 1;
        attachBoardDrawing();
        drawFrame();
        newGame();
    }
    void TearDown() override {
        ruleDrawing = RuleDrawing{};
        GameTest::TearDown();
    }
    // The first roll that seed gives.
    static std::array<int, 5> firstRoll(uint32_t seed) {
        seedRandomWith(seed);
        RuleDrawing saved = ruleDrawing;
        ruleDrawing = RuleDrawing{};
        rollDice();
        ruleDrawing = saved;
        std::array<int, 5> dice = gameState.dice;
        gameState.dice = {};
        seedRandomWith(seed);
        return dice;
    }
    void play(const std::string& keys) {
        testing::typeText(*line, keys);
        EXPECT_THROW(playGame(), EndVisitRequest);
    }
};

TEST_F(TurnLoopTest, RefreshKeepsTheRollAndQuitBeforeAMoveSavesNothing) {
    std::array<int, 5> dice = firstRoll(7);
    play("rq");
    EXPECT_EQ(gameState.dice, dice) << "the same roll is still to be played";
    EXPECT_FALSE(gameState.moveMade);
    EXPECT_FALSE(visitState.timedOut);
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(screenText(dieTopRow(n) + 2, 57, 5), dieFaceRow(dice[n], 2)) << "die " << n;
}

TEST_F(TurnLoopTest, RefreshAndQuitAlsoWorkAsTheSecondKey) {
    std::array<int, 5> dice = firstRoll(5);
    play("1r" "2q");
    EXPECT_EQ(gameState.dice, dice);
    for (int c = 2; c <= 12; ++c) EXPECT_EQ(gameState.positions[c], 0) << c;
    EXPECT_FALSE(gameState.moveMade);
    EXPECT_FALSE(visitState.timedOut);
    const std::string& sent = line->sent;
    size_t frames = 0;
    for (size_t at = sent.find(" K E S T R O N "); at != std::string::npos;
         at = sent.find(" K E S T R O N ", at + 1))
        ++frames;
    EXPECT_EQ(frames, 2u) << "the board drawn at the start and once more by the refresh";
}

TEST_F(TurnLoopTest, UnusableAnswersAskAgainWithoutMoving) {
    std::array<int, 5> dice = firstRoll(11);
    // the same die twice, a die out of range, a letter, "S" and "0" as the second key
    play("22" "5" "x" "1S" "30" "Q");
    EXPECT_EQ(gameState.dice, dice);
    for (int c = 2; c <= 12; ++c) EXPECT_EQ(gameState.positions[c], 0) << c;
    EXPECT_FALSE(gameState.moveMade);
    EXPECT_EQ(gameState.activeCount, 0);
}

TEST_F(TurnLoopTest, APairMovesBothSumsThenTheNextRollIsAsked) {
    std::array<int, 5> dice = firstRoll(3);
    play("13Q");
    int first = dice[1] + dice[3];
    int second = dice[2] + dice[4];
    EXPECT_TRUE(gameState.moveMade);
    if (first == second) {
        EXPECT_EQ(gameState.positions[first], 2);
    } else {
        EXPECT_EQ(gameState.positions[first], 1);
        EXPECT_EQ(gameState.positions[second], 1);
    }
    EXPECT_EQ(gameState.activeCount, first == second ? 1 : 2);
    EXPECT_EQ(attributeAt(15, cellColumn(first)), 0x04) << "moved column drawn red";
    EXPECT_EQ(screenText(3, 68, 3), "  1");
}

}  // namespace
}  // namespace kestron
