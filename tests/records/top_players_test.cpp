// Crediting and ranking the score table, the bulletins and the top-players screen.
#include <algorithm>
#include <limits>
#include <random>

#include "platform/clock.h"
#include "records/score_listing.h"
#include "records_fixture.h"
#include "state/caller_info.h"
#include "state/game_state.h"

namespace kestron::testing {
namespace {

const std::string kIndent(16, ' ');

std::string name30(const std::string& name) { return keyOf(name); }

std::string plainHeader() {
    return kIndent + "KESTRO'S          TOP           PLAYERS\r\n" + kIndent + std::string(39, '=') +
           "\r\n" + kIndent + "Player's Name                     Score\r\n" + kIndent +
           std::string(39, '_') + "\r\n \r\n";
}

std::string ansiHeader() {
    return "\x1b[2J\r\n" + kIndent + "\x1b[1;32;40mKESTRO'S          TOP           PLAYERS\r\n" +
           kIndent + "\x1b[1;37;40m" + std::string(39, '=') + "\r\n" + kIndent +
           "\x1b[1;31;40mPlayer's Name                     Score\r\n" + kIndent + "\x1b[1;37;40m" +
           std::string(39, '_') + "\r\n \r\n";
}

class ScoreTableTest : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        gameSettings.topPlayersBulletinPath = "TOP.ASC";
        gameSettings.ansiBulletinPath = "TOP.ANS";
    }
};

TEST_F(ScoreTableTest, RanksByScoreKeepingRecordOrderForTies) {
    writeBytes("KESTRON.USR", encodeAll({makeRecord("R1", 500), makeRecord("R2", 800),
                                         makeRecord("R3", 800), makeRecord("R4", 0),
                                         makeRecord("R5", 300)}));
    rebuildScoreTable(RebuildMode::TableOnly);
    std::vector<uint32_t> records;
    std::vector<double> scores;
    for (const auto& entry : scoreTable.ranked) {
        records.push_back(entry.record);
        scores.push_back(entry.score);
    }
    EXPECT_EQ(records, (std::vector<uint32_t>{2, 3, 1, 5, 4}));
    EXPECT_EQ(scores, (std::vector<double>{800, 800, 500, 300, 0}));
    EXPECT_EQ(tableName(scoreTable, 0), name30("R2"));
    EXPECT_EQ(tableDate(scoreTable, 0), "01-01-80");

    writeTopPlayersBulletins();
    EXPECT_EQ(readBytes("TOP.ASC"), plainHeader() + kIndent + name30("R2") + "      800\r\n" +
                                        kIndent + name30("R3") + "      800\r\n" + kIndent +
                                        name30("R1") + "      500\r\n" + kIndent + name30("R5") +
                                        "      300\r\n");
}

// Whole, fractional, tiny and huge scores with ties: the order a stable sort by
// score, highest first, gives.
TEST(SortScoreTable, MatchesAStableSortByScore) {
    std::mt19937 random(7);
    const double pool[] = {0, 0.5, 3, 3, 10, 1234.25, 7e-3, 1e6, 2e9, 65536, 65535.75, 1e-300};
    ScoreTable table;
    for (uint32_t r = 1; r <= 500; ++r)
        table.ranked.push_back({pool[random() % std::size(pool)], r, ScoreTable::kNoText});
    std::vector<ScoreTable::Entry> expected = table.ranked;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.score > b.score; });
    sortScoreTable(table);
    ASSERT_EQ(table.ranked.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(table.ranked[i].score, expected[i].score) << i;
        EXPECT_EQ(table.ranked[i].record, expected[i].record) << i;
    }
}

// Many entries to a score: the in-place sort goes down to every byte of the key and
// ranks the ties by record.
TEST(SortScoreTable, ManyTiesInRecordOrder) {
    std::mt19937 random(11);
    const double pool[] = {0, 0.25, 10, 20, 5000, 5010, 49990, 1e300};
    ScoreTable table;
    for (uint32_t r = 1; r <= 20000; ++r)
        table.ranked.push_back({pool[random() % std::size(pool)], r, ScoreTable::kNoText});
    std::vector<ScoreTable::Entry> expected = table.ranked;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.score > b.score; });
    sortScoreTable(table);
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(table.ranked[i].score, expected[i].score) << i;
        ASSERT_EQ(table.ranked[i].record, expected[i].record) << i;
    }
}

TEST_F(ScoreTableTest, BulletinBytes) {
    writeBytes("KESTRON.USR", encodeAll({makeRecord("JOHN DOE", 1234), makeRecord("BIG", 1e6),
                                         makeRecord("..SYSOP", 700), makeRecord("SMALL", 5),
                                         makeRecord("HIDDEN", 3)}));
    rebuildScoreTable(RebuildMode::TableOnly);
    writeTopPlayersBulletins();
    EXPECT_EQ(readBytes("TOP.ASC"), plainHeader() + kIndent + name30("BIG") + "   1000000\r\n" +
                                        kIndent + name30("JOHN DOE") + "     1234\r\n");
    EXPECT_EQ(readBytes("TOP.ANS"), ansiHeader() + kIndent + "\x1b[1;36;40m" + name30("BIG") +
                                        "   1000000\r\n" + kIndent + "\x1b[1;36;40m" +
                                        name30("JOHN DOE") + "     1234\r\n");
}

TEST_F(ScoreTableTest, EmptyFileGivesHeadersOnly) {
    rebuildScoreTable(RebuildMode::TableOnly);
    EXPECT_EQ(tableSize(scoreTable), 0u);
    writeTopPlayersBulletins();
    EXPECT_EQ(readBytes("TOP.ASC"), plainHeader());
    EXPECT_EQ(readBytes("TOP.ANS"), ansiHeader());
}

TEST_F(ScoreTableTest, NoneWritesNothing) {
    writeBytes("KESTRON.USR", encodeAll({makeRecord("JOHN DOE", 10)}));
    rebuildScoreTable(RebuildMode::TableOnly);
    for (const char* none : {"NONE", "none", "NoNe  "}) {
        gameSettings.topPlayersBulletinPath = none;
        gameSettings.ansiBulletinPath = none;
        writeTopPlayersBulletins();
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(".")) files.push_back(entry.path().filename());
        EXPECT_EQ(files, std::vector<std::string>{"KESTRON.USR"}) << none;
    }
}

TEST_F(ScoreTableTest, CreditingChangesOnlyTheCallersRecord) {
    struct {
        RebuildMode mode;
        double stored, points, expected;
    } cases[] = {
        {RebuildMode::Crediting, 30, -50, 0},   // never below 0
        {RebuildMode::Crediting, 30, 100, 130},
        {RebuildMode::Crediting, std::numeric_limits<double>::quiet_NaN(), 40, 40},
        {RebuildMode::TableOnly, 30, 100, 30},
    };
    PlayerRecord odd = makeRecord("ODD", std::numeric_limits<double>::quiet_NaN());
    odd.playerName = std::string("\x01\xfe", 2) + std::string(28, '\0');
    for (const auto& c : cases) {
        const auto others = encodeAll({makeRecord("JANE ROE", 500), odd});
        writeBytes("KESTRON.USR", others + encodePlayerRecord(makeRecord("john doe", c.stored, 4)) +
                                      encodePlayerRecord(makeRecord("JOHN DOE", 77)));
        visitState.playerScore = -1;
        gamePointResult = c.points;
        rebuildScoreTable(c.mode);
        const std::string bytes = readBytes("KESTRON.USR");
        EXPECT_EQ(bytes.substr(0, others.size()), others);
        const PlayerRecord mine = decodePlayerRecord(bytes.substr(104, 52));
        EXPECT_EQ(mine.score, c.expected) << c.stored << " + " << c.points;
        EXPECT_EQ(mine.gamesThisMonth, 4);
        // A later record of the same name is not the one the lookup counts in.
        EXPECT_EQ(decodePlayerRecord(bytes.substr(156, 52)).score, 77);
        EXPECT_EQ(gamePointResult, 0);
        if (c.mode == RebuildMode::Crediting) {
            EXPECT_EQ(visitState.playerScore, c.expected);
        }
        EXPECT_EQ(tableSize(scoreTable), 4u);
    }
}

// A name already in the shared file (an older door, a damaged record) is listed
// with its control bytes replaced, and its colour markers stay plain text.
TEST_F(ScoreTableTest, HostileStoredNamesReachNoScreenOrBulletinAsSequences) {
    const std::string hostile = std::string("EVIL\x1b]0;X\x07\x1b[2J{RED{") + '\0';
    writeBytes("KESTRON.USR", encodeAll({makeRecord(hostile, 900, 1, "12-2\x1b[0m"),
                                         makeRecord("JOHN DOE", 10)}));
    rebuildScoreTable(RebuildMode::TableOnly);
    const std::string shown = name30("EVIL?]0;X??[2J{RED{?");
    EXPECT_EQ(tableName(scoreTable, 0), shown);
    EXPECT_EQ(tableDate(scoreTable, 0), "12-2?[0m");

    writeTopPlayersBulletins();
    const std::string plain = readBytes("TOP.ASC");
    EXPECT_EQ(plain, plainHeader() + kIndent + shown + "      900\r\n" + kIndent +
                         name30("JOHN DOE") + "       10\r\n");
    const std::string ansi = readBytes("TOP.ANS");
    EXPECT_EQ(countOf(ansi, "\x1b"), countOf(ansiHeader(), "\x1b") + 2);

    typeText(*line, "\r\r");
    showTopPlayers();
    EXPECT_NE(line->sent.find("\x1b[7;13f\x1b[1;36;40m" + shown + "  " + "    900" +
                              "      12-2?[0m\x1b[0m"),
              std::string::npos);
    EXPECT_EQ(countOf(line->sent, "\x07"), 0u);
    EXPECT_EQ(countOf(line->sent, "\x1b]"), 0u);
}

// A second table-only rebuild with no wait in between and the file as it was is
// the same table; a changed file or a wait reads the file again.
TEST_F(ScoreTableTest, RebuildsOnlyWhenTheFileMayHaveChanged) {
    writeBytes("KESTRON.USR", encodeAll({makeRecord("JANE ROE", 500)}));
    rebuildScoreTable(RebuildMode::TableOnly);
    const uint64_t first = scoreTable.build;
    rebuildScoreTable(RebuildMode::TableOnly);
    EXPECT_EQ(scoreTable.build, first);

    writeBytes("KESTRON.USR", encodeAll({makeRecord("JANE ROE", 500), makeRecord("JOHN DOE", 900)}));
    rebuildScoreTable(RebuildMode::TableOnly);
    ASSERT_EQ(tableSize(scoreTable), 2u);
    EXPECT_EQ(tableName(scoreTable, 0), name30("JOHN DOE"));

    const uint64_t second = scoreTable.build;
    platform::sleepSeconds(0);
    rebuildScoreTable(RebuildMode::TableOnly);
    EXPECT_NE(scoreTable.build, second);

    // A credit always reads the file, and its own write is no reason to read it again.
    visitState.playerKey = "JANE ROE";
    gamePointResult = 50;
    rebuildScoreTable(RebuildMode::Crediting);
    const uint64_t credited = scoreTable.build;
    EXPECT_EQ(tableScore(scoreTable, 1), 550);
    rebuildScoreTable(RebuildMode::TableOnly);
    EXPECT_EQ(scoreTable.build, credited);
}

class TopPlayersScreenTest : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        std::vector<PlayerRecord> records;
        for (int i = 1; i <= 14; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "PLAYER%02d", i);
            records.push_back(makeRecord(name, 2000 - i, 3, "12-24-26"));
        }
        records.push_back(makeRecord("NOBODY", 0));
        writeBytes("KESTRON.USR", encodeAll(records));
        writeBytes("MARHOF.ANS", "HALL OF FAME LINE\r\n");
        rebuildScoreTable(RebuildMode::TableOnly);
    }

    static std::string entryAt(int row, int player) {
        char name[16];
        std::snprintf(name, sizeof name, "PLAYER%02d", player);
        return "\x1b[" + std::to_string(row) + ";13f\x1b[1;36;40m" + name30(name) + "  " + "   " +
               std::to_string(2000 - player) + "      12-24-26\x1b[0m";
    }
};

TEST_F(TopPlayersScreenTest, ThirteenOnTheFirstPageThenTheFourteenthOnRowSix) {
    typeText(*line, "\r\r\r");
    showTopPlayers();
    const std::string& sent = line->sent;
    EXPECT_NE(sent.find("\x1b[1;20f\x1b[1;32;40mKESTRON Dice       TOP          PLAYERS"),
              std::string::npos);
    EXPECT_NE(sent.find("\x1b[3;13f\x1b[1;35;40mPlayer's Name" + std::string(21, ' ') +
                        "Score     Last  Play"),
              std::string::npos);
    for (int i = 1; i <= 13; ++i) EXPECT_NE(sent.find(entryAt(6 + i, i)), std::string::npos) << i;
    const size_t pageTwo = sent.find(entryAt(6, 14));
    ASSERT_NE(pageTwo, std::string::npos);
    EXPECT_LT(sent.find(") to Continue or ("), pageTwo);
    EXPECT_EQ(countOf(sent, "KESTRON Dice       TOP"), 2u);
    EXPECT_EQ(countOf(sent, "NOBODY"), 0u);
    EXPECT_EQ(countOf(sent, ") to Continue \x1b"), 2u);  // after the list and after the hall of fame
    EXPECT_NE(sent.find("HALL OF FAME LINE", pageTwo), std::string::npos);
}

TEST_F(TopPlayersScreenTest, AnsweringEStopsTheListButStillShowsTheHallOfFame) {
    typeText(*line, "e\r\r");
    showTopPlayers();
    const std::string& sent = line->sent;
    EXPECT_NE(sent.find(entryAt(19, 13)), std::string::npos);
    EXPECT_EQ(countOf(sent, "PLAYER14"), 0u);
    EXPECT_EQ(countOf(sent, "KESTRON Dice       TOP"), 1u);
    // The one ENTER prompt is the hall of fame's own.
    EXPECT_EQ(countOf(sent, ") to Continue \x1b"), 1u);
    EXPECT_LT(sent.find(") to Continue or ("), sent.find("HALL OF FAME LINE"));
}

TEST_F(TopPlayersScreenTest, PlainCallerSeesThePlainHallOfFame) {
    callerInfo.colorAllowed = false;
    writeBytes("MARHOF.ASC", "PLAIN HALL LINE\r\n");
    typeText(*line, "\r\r\r");
    showTopPlayers();
    EXPECT_EQ(countOf(line->sent, "PLAIN HALL LINE"), 1u);
    EXPECT_EQ(countOf(line->sent, "HALL OF FAME LINE"), 0u);
}

}  // namespace
}  // namespace kestron::testing
