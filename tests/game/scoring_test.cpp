/*
 * Checks how a finished game turns into points: the deduction brackets, the value of complete
 * columns, the shared jackpot pool and the caller's record. The plain tests call the calculations
 * and the codec directly. Those on GameTest work through a Jackpot file whose bytes are built by
 * hand, which checks the stored form independently of the encoder. A win may empty the pool to its
 * floor of 100, while a loss adds its deduction to it.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "game/rules.h"
#include "game/scoring.h"
#include "game/settings.h"
#include "game/visit.h"
#include "game_fixture.h"
#include "records/player_file.h"
#include "records/top_players.h"
#include "state/game_state.h"

namespace kestron {
namespace {

using testing::GameTest;

// The eight bytes of a double, lowest first on any machine because they are shifted out of the
// integer. For 100 the bits are 0x4059000000000000, so the string is six zero bytes, then 59 and
// 40 in hex.
std::string poolBytes(double pool) {
    uint64_t bits = std::bit_cast<uint64_t>(pool);
    std::string bytes;
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>((bits >> (8 * i)) & 0xFF);
    return bytes;
}

TEST(Scoring, DeductionBrackets) {
    // Scores up to 100 cost nothing, and the next point leads straight to slot 2. From 500 on, the
    // lower bound belongs to the new bracket: 499 is slot 2, 500 is slot 3. Above 70000 the slot
    // stays at 12.
    const std::vector<std::pair<double, int>> cases = {
        {0, 0},      {100, 0},    {101, 2},    {499, 2},    {500, 3},    {999, 3},
        {1000, 4},   {4999, 4},   {5000, 5},   {9999, 5},   {10000, 6},  {19999, 6},
        {20000, 7},  {29999, 7},  {30000, 8},  {40000, 9},  {50000, 10}, {60000, 11},
        {69999, 11}, {70000, 12}, {1e9, 12}};
    for (auto [score, slot] : cases) EXPECT_EQ(deductionSlot(score), slot) << score;
}

TEST(Scoring, WinPaysThePointsOfTheCompleteColumns) {
    gameState = GameState{};
    newGame();
    // Starts a new game per call so that complete columns do not add up from one check to the
    // next.
    auto complete = [](std::initializer_list<int> columns) {
        newGame();
        for (int c : columns) gameState.positions[c] = gameState.heights[c];
        return winPoints();
    };
    EXPECT_EQ(complete({2, 3, 12}), 1300);
    EXPECT_EQ(complete({2, 7}), 600);
    EXPECT_EQ(complete({4, 5, 6, 8, 9, 10, 11}), 250 + 200 + 150 + 150 + 200 + 250 + 300);
}

TEST(Scoring, JackpotRecordCodec) {
    JackpotRecord record;
    record.pool = 1234;
    record.unused = std::string(50, 'u');
    std::string bytes = encodeJackpot(record);
    // 8 bytes for the pool and 50 unused bytes, which have to survive a rewrite.
    ASSERT_EQ(bytes.size(), 58u);
    EXPECT_EQ(bytes.substr(0, 8), poolBytes(1234));
    JackpotRecord back = decodeJackpot(bytes);
    EXPECT_EQ(back.pool, 1234);
    EXPECT_EQ(back.unused, record.unused);
}

TEST_F(GameTest, NewJackpotFileStartsAtTheFloor) {
    openJackpot();
    std::string bytes = readFile("Jackpot");
    ASSERT_EQ(bytes.size(), 58u);
    EXPECT_EQ(bytes.substr(0, 8), poolBytes(100));
    EXPECT_EQ(bytes.substr(8), std::string(50, '\0'));
    EXPECT_EQ(readJackpot(), 100);
}

TEST_F(GameTest, GarbagePoolIsRaisedToTheFloorKeepingTheRest) {
    const std::string unused(50, 'U');
    // Comparisons with NaN are false, so a plain "less than the floor" test would let it through.
    // Infinity lies above the floor and must be caught separately.
    const std::vector<std::pair<const char*, double>> pools = {
        {"nan", std::numeric_limits<double>::quiet_NaN()},
        {"negative", -5},
        {"infinite", std::numeric_limits<double>::infinity()},
        {"below floor", 40},
    };
    for (auto [name, pool] : pools) {
        writeFile("Jackpot", poolBytes(pool) + unused);
        openJackpot();
        closeJackpot();
        std::string bytes = readFile("Jackpot");
        EXPECT_EQ(bytes.substr(0, 8), poolBytes(100)) << name;
        EXPECT_EQ(bytes.substr(8), unused) << name;
    }
    writeFile("Jackpot", "abc");  // short: the missing bytes read as zeros
    openJackpot();
    closeJackpot();
    // Padded with zeros, the three bytes form a tiny positive number. It is below the floor, so
    // 100 is written and the file grows to its full 58 bytes.
    EXPECT_EQ(readFile("Jackpot"), poolBytes(100) + std::string(50, '\0'));

    for (double pool : {2500.0, 12345.5}) {
        writeFile("Jackpot", poolBytes(pool) + unused);
        openJackpot();
        EXPECT_EQ(readJackpot(), pool) << "a sound pool above the floor stays";
        closeJackpot();
    }
}

TEST_F(GameTest, JackpotFileIsFoundInAnyCase) {
    writeFile("JACKPOT", poolBytes(4321) + std::string(50, 'd'));
    openJackpot();
    EXPECT_EQ(readJackpot(), 4321);
    closeJackpot();
    // On a case-sensitive file system this shows that the existing file was used and no second one
    // created.
    EXPECT_FALSE(std::filesystem::exists("Jackpot"));
}

TEST_F(GameTest, JackpotWinPaysThePoolAndResetsIt) {
    callerInfo.recordLocking = true;
    writeFile("Jackpot", poolBytes(777) + std::string(50, 'x'));
    newGame();
    for (int c : {2, 3, 12}) gameState.positions[c] = gameState.heights[c];
    // Columns 2, 3 and 12 are worth 1300, and the whole pool is paid on top.
    EXPECT_EQ(settleWin(), 1300 + 777);
    EXPECT_EQ(readJackpot(), 100);
    EXPECT_EQ(readFile("Jackpot").substr(8), std::string(50, 'x'));

    gameState.positions[12] = 1;  // 2 complete without 12: the pool stays
    addToPool(400);
    // 1300 falls to 800 without column 12, and the pool keeps its 100 + 400.
    EXPECT_EQ(settleWin(), 800);
    EXPECT_EQ(readJackpot(), 500);
}

TEST_F(GameTest, LostGameFeedsThePool) {
    validateGameSettings(defaultGameLines(), gameSettings);
    openJackpot();
    const std::vector<std::tuple<double, double>> cases = {
        {100, 0}, {101, -50}, {4999, -300}, {5000, -1000}, {70000, -15000}};
    double pool = 100;
    for (auto [score, result] : cases) {
        visitState.playerScore = score;
        EXPECT_EQ(settleLoss(), result) << score;
        // Results are zero or negative, so subtracting them makes the pool grow: 100, 150, 450,
        // 1450, 16450.
        pool -= result;
        EXPECT_EQ(readJackpot(), pool) << score;
    }
}

TEST_F(GameTest, DeductionLargerThanTheScoreLeavesZeroAndPaysInFull) {
    GameLines lines = defaultGameLines();
    // Makes every deduction larger than the score of 120 used below.
    for (int g = 11; g <= 21; ++g) lines[g] = "1000";
    validateGameSettings(lines, gameSettings);
    callerInfo.userName = "Ann Lee";
    visitState.playerKey = makePlayerKey(callerInfo.userName);
    visitState.gamesAllowed = 5;
    lookUpPlayer();               // creates the caller's record
    visitState.playerScore = 0;
    gamePointResult = 120;        // bring the record to 120
    rebuildScoreTable(RebuildMode::Crediting);
    ASSERT_EQ(visitState.playerScore, 120);
    openJackpot();

    // The pool receives the full 1000 (100 + 1000 = 1100), although the caller has only 120 to
    // lose and stops at 0.
    applyResult(settleLoss());
    EXPECT_EQ(visitState.playerScore, 0);
    EXPECT_EQ(readJackpot(), 1100);
    // The caller's record is the only one in the file and takes up the first 52 bytes.
    PlayerRecord record = decodePlayerRecord(readFile("KESTRON.USR").substr(0, 52));
    EXPECT_EQ(record.score, 0);
    EXPECT_EQ(gamePointResult, 0);
}

}  // namespace
}  // namespace kestron
