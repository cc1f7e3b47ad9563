/*
 * Exercises the board rules, the dice and the random seed against one shared global state. The
 * fixture resets gameState, gameSettings and ruleDrawing and starts a new game. Tests then place
 * markers with climb, set dice with roll and call a rule function, reading the outcome from its
 * return value and from gameState. Two parameterized suites run tables of boards and dice through
 * applySelection and checkMovesPossible. The RandomSeed tests stand outside the fixture, because
 * they need no board.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "game/random.h"
#include "game/rules.h"
#include "state/game_state.h"

namespace kestron {
namespace {

class RulesTest : public ::testing::Test {
protected:
    // The globals outlive a test, so they are reset here. Replacing ruleDrawing also drops
    // callbacks set by an earlier test, one of which writes through a pointer to a local that is
    // gone by then.
    void SetUp() override {
        gameState = GameState{};
        gameSettings = GameSettings{};
        ruleDrawing = RuleDrawing{};
        newGame();
    }
    // Puts the marker of a column at a height, as earlier turns would have.
    static void climb(int column, int height) {
        // A column counts as active once, however often it is climbed, so activeCount stays equal
        // to the number of set flags.
        if (gameState.active[column] == 0) {
            gameState.active[column] = 1;
            ++gameState.activeCount;
        }
        gameState.positions[column] = height;
        // Cells from 1 up to the marker must read as reached. Cells above are left alone, so
        // climbing to a lower height than before would leave stale marks.
        for (int k = 1; k <= height; ++k) gameState.cells[column][k] = kReachedCell;
    }
    static void roll(int a, int b, int c, int d) {
        // Slot 0 is filler, so dice are indexed by die number 1 to 4. The pair sums are derived
        // from the dice and have to be recomputed whenever these are set by hand.
        gameState.dice = {0, a, b, c, d};
        computePairSums();
    }
};

TEST_F(RulesTest, NewGameBuildsTheElevenColumns) {
    // Indexed by column minus 2: column 7 is heights[5], which is 12.
    const int heights[] = {2, 4, 6, 8, 10, 12, 10, 8, 6, 4, 2};
    for (int c = 2; c <= 12; ++c) {
        EXPECT_EQ(gameState.heights[c], heights[c - 2]) << c;
        EXPECT_EQ(gameState.labels[c], std::to_string(c));
        EXPECT_EQ(gameState.cells[c][gameState.heights[c]], "---");
        EXPECT_EQ(gameState.cells[c][gameState.heights[c] + 1], "") << "no cell above the top";
    }
    // Slots 1 and 13 lie just outside the playable columns 2 to 12 and must hold 0.
    EXPECT_EQ(gameState.positions[1], 0);
    EXPECT_EQ(gameState.positions[13], 0);
}

TEST_F(RulesTest, TheOtherPairIsAlwaysTheTwoDiceNotChosen) {
    roll(1, 2, 4, 6);  // every pair has its own sum
    const int dice[] = {0, 1, 2, 4, 6};
    for (int first = 1; first <= 4; ++first) {
        for (int second = 1; second <= 4; ++second) {
            if (first == second) continue;
            // The four dice total 13, so choosing dice 1 and 3 (values 1 and 4) leaves 8, which is
            // dice 2 and 4 (2 + 6).
            int rest = 1 + 2 + 4 + 6 - dice[first] - dice[second];
            EXPECT_EQ(otherPairSum(first, second), rest) << first << "," << second;
        }
    }
    // Slots 1 to 6 hold the die pairs 1+2, 1+3, 1+4, 2+3, 2+4 and 3+4, in that order. Slot 0 stays
    // 0.
    EXPECT_EQ(gameState.pairSums, (std::array<int, 7>{0, 3, 5, 7, 6, 8, 10}));
}

// One board, one roll and one choice. The fields first and second are die numbers from 1 to 4, not
// die values. The after list names only the columns worth checking, while completeAfter counts
// over the whole board.
struct SelectionCase {
    const char* name;
    std::vector<std::pair<int, int>> before;  // column, height
    std::array<int, 4> dice;
    int first, second;
    int columnsToWin;
    Selection expected;
    std::vector<std::pair<int, int>> after;   // column, height expected
    int completeAfter;
};

// Failure messages and test listings show the case by its name.
void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

class SelectionTest : public RulesTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionTest, MovesTheMarkers) {
    const SelectionCase& t = GetParam();
    for (auto [column, height] : t.before) climb(column, height);
    roll(t.dice[0], t.dice[1], t.dice[2], t.dice[3]);
    // SetUp has already started the game, so the number to win is read when the selection is
    // judged, not when the game begins.
    gameSettings.columnsToWin = t.columnsToWin;
    EXPECT_EQ(applySelection(t.first, t.second), t.expected);
    for (auto [column, height] : t.after) EXPECT_EQ(gameState.positions[column], height) << column;
    int complete = 0;
    for (int c = 2; c <= 12; ++c) complete += columnComplete(c) ? 1 : 0;
    EXPECT_EQ(complete, t.completeAfter);
    EXPECT_LE(gameState.activeCount, 5);
}

// A refused step differs from a step on a complete column. With five columns active and dice 4, 4,
// 5, 5, both 8 and 10 are closed, so the selection is Invalid. With dice 1, 1, 6, 6 and columns 2
// and 12 complete, nothing moves either, yet it is Accepted. One good step is enough: 3, 3, 4, 4
// opens 6 as the fifth column and leaves 8 at 0. The last case ends with five complete columns
// where three win, so the count may exceed the target.
INSTANTIATE_TEST_SUITE_P(
    Rules, SelectionTest,
    ::testing::Values(
        SelectionCase{"AllOnesClimbColumnTwoTwice", {}, {1, 1, 1, 1}, 1, 2, 3,
                      Selection::Accepted, {{2, 2}}, 1},
        SelectionCase{"AllSixesCompleteTwelve", {}, {6, 6, 6, 6}, 3, 4, 3, Selection::Accepted,
                      {{12, 2}}, 1},
        SelectionCase{"SecondStepSkippedOnTheNowCompleteSeven", {{7, 11}}, {3, 4, 3, 4}, 1, 2, 3,
                      Selection::Accepted, {{7, 12}}, 1},
        SelectionCase{"FifthColumnMovesAndTheSixthIsRefused",
                      {{2, 1}, {3, 1}, {4, 1}, {5, 1}}, {3, 3, 4, 4}, 1, 2, 3,
                      Selection::Accepted, {{6, 1}, {8, 0}}, 0},
        SelectionCase{"BothMovesRefusedIsInvalid",
                      {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}, {4, 4, 5, 5}, 1, 2, 3,
                      Selection::Invalid, {{8, 0}, {10, 0}}, 0},
        SelectionCase{"CompleteColumnsOnlyIsAcceptedAndMovesNothing",
                      {{2, 2}, {12, 2}, {4, 1}, {5, 1}, {6, 1}}, {1, 1, 6, 6}, 1, 2, 3,
                      Selection::Accepted, {{2, 2}, {12, 2}}, 2},
        SelectionCase{"OneStepOnCompleteOneRefusedIsAccepted",
                      {{2, 2}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}, {1, 1, 4, 4}, 1, 2, 3,
                      Selection::Accepted, {{2, 2}, {8, 0}}, 1},
        SelectionCase{"OneSelectionCompletesTwoColumns", {{2, 1}, {12, 1}}, {1, 1, 6, 6}, 1, 2,
                      3, Selection::Accepted, {{2, 2}, {12, 2}}, 2},
        SelectionCase{"TwoCompletedAtOnceReachTwoToWin", {{2, 1}, {12, 1}}, {1, 1, 6, 6}, 1, 2,
                      2, Selection::Won, {{2, 2}, {12, 2}}, 2},
        SelectionCase{"OneColumnToWin", {{2, 1}}, {1, 1, 3, 4}, 1, 2, 1, Selection::Won,
                      {{2, 2}, {7, 1}}, 1},
        SelectionCase{"FiveCompleteColumnsWinAtThree",
                      {{2, 2}, {3, 4}, {11, 4}, {12, 1}, {4, 5}}, {6, 6, 2, 2}, 1, 2, 3,
                      Selection::Won, {{12, 2}, {4, 6}}, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RulesTest, FifthColumnBlanksTheOtherLabelsOnce) {
    int labelDraws = 0;
    static int* draws = nullptr;
    // The callback captures nothing and reaches the local counter through a static pointer. A
    // static initializer runs once only, so the pointer is set again on each run of the test.
    draws = &labelDraws;
    ruleDrawing.labels = [] { ++*draws; };
    for (int c : {2, 3, 4, 5}) climb(c, 1);
    roll(3, 3, 4, 4);
    applySelection(1, 2);  // 6 becomes the fifth column, 8 is refused
    EXPECT_EQ(gameState.limitShown, 1);
    for (int c : {7, 8, 9, 10, 11, 12}) EXPECT_EQ(gameState.labels[c], "   ") << c;
    for (int c : {2, 3, 4, 5, 6}) EXPECT_EQ(gameState.labels[c], std::to_string(c));
    EXPECT_EQ(labelDraws, 1);
    roll(1, 2, 1, 2);  // 3 and 3: moves on active columns only
    applySelection(1, 2);
    EXPECT_EQ(labelDraws, 1) << "the limit is shown once";
}

TEST_F(RulesTest, InvalidSelectionChangesNothing) {
    for (int c : {2, 3, 4, 5, 6}) climb(c, 1);
    // climb raises activeCount to 5 but leaves limitShown alone. Setting the flag makes this a
    // board whose limit has already been shown.
    gameState.limitShown = 1;
    GameState before = gameState;
    roll(4, 4, 5, 5);
    before.dice = gameState.dice;
    before.pairSums = gameState.pairSums;
    // Dice 2 and 1 give 8 and the others give 10. Both columns are closed, hence the blockedCount
    // of 2.
    EXPECT_EQ(applySelection(2, 1), Selection::Invalid);
    EXPECT_EQ(gameState.blockedCount, 2);
    EXPECT_FALSE(gameState.moveMade);
    EXPECT_EQ(gameState.positions, before.positions);
    EXPECT_EQ(gameState.cells, before.cells);
    EXPECT_EQ(gameState.labels, before.labels);
}

TEST_F(RulesTest, NotASelectionWhenTheDieNumbersAreUnusable) {
    roll(1, 2, 3, 4);
    // The same die twice, a number below 1 and a number above 4.
    for (auto [first, second] : std::vector<std::pair<int, int>>{{2, 2}, {0, 1}, {1, 5}}) {
        EXPECT_EQ(applySelection(first, second), Selection::Invalid);
    }
    for (int c = 2; c <= 12; ++c) EXPECT_EQ(gameState.positions[c], 0);
}

TEST_F(RulesTest, CompletedColumnsGetTheMark) {
    // climb does not touch labels. The mark on column 2 (2 of 2) therefore comes from
    // countComplete, which leaves column 7 (3 of 12) with its number.
    climb(2, 2);
    climb(7, 3);
    EXPECT_EQ(countComplete(), 1);
    EXPECT_EQ(gameState.labels[2], std::string("%{\xFB{ "));
    EXPECT_EQ(gameState.labels[7], "7");
}

struct MovesCase {
    const char* name;
    std::vector<std::pair<int, int>> before;
    std::array<int, 4> dice;
    int expected;
};

// Failure messages and test listings show the case by its name.
void PrintTo(const MovesCase& c, std::ostream* os) { *os << c.name; }

class MovesPossibleTest : public RulesTest, public ::testing::WithParamInterface<MovesCase> {};

TEST_P(MovesPossibleTest, Judges) {
    for (auto [column, height] : GetParam().before) climb(column, height);
    auto d = GetParam().dice;
    roll(d[0], d[1], d[2], d[3]);
    EXPECT_EQ(checkMovesPossible(), GetParam().expected);
    // The verdict is stored in gameState as well as returned, and the two must agree.
    EXPECT_EQ(gameState.movesPossible, GetParam().expected);
}

// The result is 1 when some pair sum can still move and 9 when none can. Dice 1, 1, 6, 3 give the
// sums 2, 7, 4 and 9. Column 2 is complete, 7 and 9 are closed, but 4 is active at 1 of 6, so the
// answer is 1. In the last case fewer than five columns are active, but every sum is the complete
// column 2.
INSTANTIATE_TEST_SUITE_P(
    Rules, MovesPossibleTest,
    ::testing::Values(
        MovesCase{"FreshBoard", {}, {1, 2, 3, 4}, 1},
        MovesCase{"FiveActiveNoneAmongTheSums", {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {12, 1}},
                  {4, 4, 4, 4}, 9},
        MovesCase{"FiveActiveTheSumsAreComplete", {{2, 2}, {12, 2}, {4, 1}, {5, 1}, {6, 1}},
                  {1, 1, 6, 6}, 9},
        MovesCase{"FiveActiveOneSumOpen", {{2, 2}, {12, 2}, {4, 1}, {5, 1}, {6, 1}},
                  {1, 1, 6, 3}, 1},
        MovesCase{"FewerThanFiveAllSumsComplete", {{2, 2}}, {1, 1, 1, 1}, 9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RulesTest, RollsAreDiceAndRepeatableFromOneSeed) {
    static std::vector<std::pair<int, int>> shown;
    // The vector is static so that the captureless callback can reach it, and it has to be emptied
    // in case the test runs again in the same process.
    shown.clear();
    ruleDrawing.die = [](int n, int value) { shown.emplace_back(n, value); };
    seedRandomWith(1234);
    std::vector<int> first;
    for (int i = 0; i < 200; ++i) {
        rollDice();
        for (int n = 1; n <= 4; ++n) {
            ASSERT_GE(gameState.dice[n], 1);
            ASSERT_LE(gameState.dice[n], 6);
            first.push_back(gameState.dice[n]);
        }
        EXPECT_EQ(gameState.pairSums[5], gameState.dice[2] + gameState.dice[4]);
    }
    // 200 rolls of four dice make 800 callbacks. The size is asserted first because the next
    // checks index into the vector.
    ASSERT_EQ(shown.size(), 800u);
    EXPECT_EQ(shown[0].first, 1);
    EXPECT_EQ(shown[3], std::make_pair(4, first[3]));
    seedRandomWith(1234);
    for (int i = 0; i < 200; ++i) {
        rollDice();
        // Four values were stored per roll, so roll i, die n sits at i * 4 + n - 1: the first die
        // of the second roll is first[4].
        for (int n = 1; n <= 4; ++n) ASSERT_EQ(gameState.dice[n], first[i * 4 + n - 1]);
    }
}

TEST(RandomSeed, ParsesOnlyWholeSeeds) {
    // Blanks around the number are accepted. 4294967295 is the largest 32-bit value, and one more
    // is rejected instead of wrapping to 0. A sign, trailing letters and a hex prefix are rejected
    // too.
    const std::pair<const char*, std::optional<uint32_t>> cases[] = {
        {"0", 0u},           {"1234", 1234u},      {" 42 ", 42u},
        {"4294967295", 4294967295u},               {"4294967296", std::nullopt},
        {"", std::nullopt},  {"-1", std::nullopt}, {"12x", std::nullopt},
        {"0x10", std::nullopt}, {"99999999999999999999999", std::nullopt},
    };
    for (const auto& [text, seed] : cases) EXPECT_EQ(parseSeed(text), seed) << text;
}

TEST(RandomSeed, EnvironmentFixesTheDiceElseEachProcessDiffers) {
    setenv("KESTRON_SEED", "777", 1);
    seedRandomForProcess();
    // Only the first fraction after seeding is compared, so both generators must be at the start
    // of their sequence.
    const double fixed = randomFraction();
    seedRandomWith(777);
    EXPECT_EQ(randomFraction(), fixed);

    // With the variable still set, both seedings below would use 777 and give equal fractions.
    unsetenv("KESTRON_SEED");
    seedRandomForProcess();
    const double a = randomFraction();
    seedRandomForProcess();
    EXPECT_NE(randomFraction(), a);  // two 32-bit seeds from the system's entropy
}

}  // namespace
}  // namespace kestron
