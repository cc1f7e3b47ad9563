// The player record layout, the lookup's counting of games, the carry-over rule
// and the daily-limit screen.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/run_time_error.h"
#include "records/daily_limit.h"
#include "records_fixture.h"
#include "state/ending.h"
#include "state/game_state.h"
#include "support/full_disk.h"

namespace kestron::testing {
namespace {

// Most tests here write a raw KESTRON.USR, call lookUpPlayer() and compare the bytes it leaves,
// together with the shared visitState and gameSettings it changes. A refused caller shows up as an
// EndVisitRequest leaving the call. The limit screen pauses for a key first, so a "\r" has to be
// waiting on the line before a refusal is provoked. What the lookup has already done in a run
// carries over to the next call, so tests with several cases reset the daily-limit marks, and the
// settings they depend on, between them. Expected values are worked out from today's date.
TEST(PlayerRecordCodec, FieldsSitAtTheirOffsets) {
    PlayerRecord record{"03", keyOf("JOHN DOE"), 750.0, 28, "03-10-94", 2};
    const std::string bytes = encodePlayerRecord(record);
    ASSERT_EQ(bytes.size(), 52u);
    EXPECT_EQ(bytes.substr(0, 2), "03");
    // The name fills 30 bytes whatever its length: 8 characters and 22 blanks here.
    EXPECT_EQ(bytes.substr(2, 30), "JOHN DOE" + std::string(22, ' '));
    double score = 0;
    // Copied out rather than cast, because a byte inside a string need not be aligned for a
    // double.
    std::memcpy(&score, bytes.data() + 32, 8);
    EXPECT_EQ(score, 750.0);
    // 28 is 0x1c, stored low byte first in two bytes. The explicit length 2 is needed because the
    // literal would otherwise end at its zero byte.
    EXPECT_EQ(bytes.substr(40, 2), std::string("\x1c\x00", 2));
    EXPECT_EQ(bytes.substr(42, 8), "03-10-94");
    EXPECT_EQ(bytes.substr(50, 2), std::string("\x02\x00", 2));

    const PlayerRecord back = decodePlayerRecord(bytes);
    EXPECT_EQ(back.monthTag, "03");
    EXPECT_EQ(back.playerName, record.playerName);
    EXPECT_EQ(back.score, 750.0);
    EXPECT_EQ(back.gamesThisMonth, 28);
    EXPECT_EQ(back.lastPlayDate, "03-10-94");
    EXPECT_EQ(back.gamesToday, 2);
    // Two 0xff bytes must come back as the signed value -1, not as 65535. The score bytes of the
    // same record form a NaN, which must not stop the decoding.
    EXPECT_EQ(decodePlayerRecord(std::string(52, '\xff')).gamesToday, -1);
}

// One call of carryOverGames: its five arguments in call order, then the allowance it must return.
struct CarryOverCase {
    long long perDay, carryDays, day, gamesThisMonth, gamesToday, allowed;
};

TEST(CarryOver, Arithmetic) {
    // The rows follow perDay x day - gamesThisMonth + gamesToday + 1, held to at most perDay x
    // (carryDays + 1). The first gives 30 - 28 + 1 + 1 = 4; the fourth gives 155 - 1 + 1 + 1 =
    // 156, held to 5 x 28 = 140. There is no lower bound: the last gives 10 - 20 + 4 + 1 = -5.
    const CarryOverCase cases[] = {
        {3, 2, 10, 28, 1, 4},   // 27 games before today's first
        {3, 2, 10, 13, 1, 9},   // 12 before today: 19, capped to 3 x 3
        {3, 2, 1, 1, 1, 4},     // a new caller on day 1: games per day + 1
        {5, 27, 31, 1, 1, 140}, // cap 140 reached exactly
        {2, 1, 5, 20, 4, -5},   // more played than carried: the limit falls below today's count
    };
    for (const auto& c : cases)
        EXPECT_EQ(carryOverGames(c.perDay, c.carryDays, c.day, c.gamesThisMonth, c.gamesToday),
                  c.allowed)
            << c.perDay << " a day, carry " << c.carryDays << ", day " << c.day;
}

class LookUpTest : public RecordsTest {};

// The fresh directory holds no player file, so the lookup has to create it as well as add the
// record.
TEST_F(LookUpTest, FirstCallerOfTheMonthGetsRecordOne) {
    lookUpPlayer();
    const std::string bytes = readBytes("KESTRON.USR");
    ASSERT_EQ(bytes.size(), 52u);
    EXPECT_EQ(bytes, encodePlayerRecord(makeRecord("JOHN DOE", 0, 1, todayText(), 1)));
    EXPECT_EQ(visitState.playerScore, 0);
    EXPECT_EQ(visitState.gameNumber, 1);
}

TEST_F(LookUpTest, NamesMatchIgnoringCaseAndTrailingBlanksButNotLeadingBlanks) {
    // The order matters. A lookup that trimmed leading blanks would stop at the first record, and
    // one that took the last match would end at the third, so the middle one is reached only by
    // the intended rule.
    const std::vector<PlayerRecord> before = {makeRecord(" JOHN DOE", 10),
                                              makeRecord("John Doe", 250, 4, "01-01-80", 2),
                                              makeRecord("JOHN DOE", 999)};
    writeBytes("KESTRON.USR", encodeAll(before));
    lookUpPlayer();
    const auto after = readPlayerFile();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(encodePlayerRecord(after[0]), encodePlayerRecord(before[0]));
    EXPECT_EQ(encodePlayerRecord(after[2]), encodePlayerRecord(before[2]));
    EXPECT_EQ(after[1].gamesThisMonth, 5);
    // The record was last played on another date, so today's count restarts at 1 instead of going
    // from 2 to 3, while the month's count goes on from 4 to 5.
    EXPECT_EQ(after[1].gamesToday, 1);
    EXPECT_EQ(after[1].lastPlayDate, todayText());
    EXPECT_EQ(visitState.playerScore, 250);
}

// The caller's record before the lookup and what the lookup must leave.
struct CountCase {
    const char* what;
    int carryOverDays;
    bool today;            // the record was last played today
    int gamesToday;
    // Tying the count to 3 x day makes the day cancel out of the carry-over sum, so the expected
    // allowances hold on whatever date the test runs.
    int thisMonthPerDay;   // gamesThisMonth = 3 x day + this
    bool refused;
    // Also the game number the visit must report when the caller is let in.
    int gamesTodayAfter;
    // 0 means that the lookup must leave the whole record byte for byte as it was.
    int gamesThisMonthAdded;
    int gamesAllowedAfter; // 0: unchanged (3)
};

// The limit is tested before the game is counted and again after the carry-over. In "carry-over
// lowers the limit" the counts become 3d + 7 for the month and 2 for today, so the allowance is 3d
// - (3d + 7) + 2 + 1 = -4: the caller is refused although the game has been written. On a new day
// the counts become 3d and 1, which gives 2.
TEST_F(LookUpTest, CountsTheGameOrRefusesIt) {
    const int day = platform::clockNow().day;
    const CountCase cases[] = {
        {"same day below the limit", 0, true, 2, 0, false, 3, 1, 0},
        {"fourth start on the same day", 0, true, 3, 0, true, 3, 0, 0},
        {"a new day starts at one", 0, false, 3, 0, false, 1, 1, 0},
        // At the limit, the re-test's carry-over gives 3d - (3d - 1) + 3 + 1 = 5.
        {"re-test raises the limit", 2, true, 3, -1, false, 4, 1, 5},
        // Counting first, then the carry-over lowers the limit below the count.
        {"carry-over lowers the limit", 2, true, 1, 6, true, 2, 1, -4},
        {"carry-over on a new day", 2, false, 3, -1, false, 1, 1, 2},
    };
    for (bool locking : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (locking ? ", locking" : ""));
            // The re-test of the limit runs once per run, so without this the first case to use it
            // would take it from those that follow.
            resetDailyLimitMarks();
            callerInfo.recordLocking = locking;
            gameSettings.carryOverDays = c.carryOverDays;
            // The lookup overwrites both the allowance and its text when the carry-over is on, so
            // each case has to start from 3 again.
            visitState.gamesAllowed = 3;
            gameSettings.gamesPerDayText = "3";
            line->sent.clear();
            // A case that is not refused leaves its key unread. Clearing first keeps such keys
            // from piling up for later cases.
            line->incoming.clear();
            typeText(*line, "\r");
            const int gamesThisMonth = 3 * day + c.thisMonthPerDay;
            // A neighbour placed ahead of the caller shows that the update lands on record 2 and
            // does not disturb record 1.
            const auto other = makeRecord("JANE ROE", 40, 9, todayText(), 3);
            const auto mine = makeRecord("JOHN DOE", 120, gamesThisMonth,
                                         c.today ? todayText() : std::string("01-01-80"),
                                         c.gamesToday);
            writeBytes("KESTRON.USR", encodeAll({other, mine}));

            bool refused = false;
            // Caught by hand because the rows differ in whether a refusal is expected, and the
            // file has to be examined either way.
            try {
                lookUpPlayer();
            } catch (const EndVisitRequest&) {
                refused = true;
            }
            EXPECT_EQ(refused, c.refused);
            const auto after = readPlayerFile();
            ASSERT_EQ(after.size(), 2u);
            EXPECT_EQ(encodePlayerRecord(after[0]), encodePlayerRecord(other));
            EXPECT_EQ(after[1].gamesToday, c.gamesTodayAfter);
            EXPECT_EQ(after[1].gamesThisMonth, gamesThisMonth + c.gamesThisMonthAdded);
            // Refusal alone does not decide this: one row is refused after its game was counted,
            // and then the date must be today's.
            if (c.gamesThisMonthAdded == 0)
                EXPECT_EQ(encodePlayerRecord(after[1]), encodePlayerRecord(mine));
            else
                EXPECT_EQ(after[1].lastPlayDate, todayText());
            EXPECT_EQ(visitState.gamesAllowed, c.gamesAllowedAfter ? c.gamesAllowedAfter : 3);
            if (!refused) {
                EXPECT_EQ(visitState.gameNumber, c.gamesTodayAfter);
                EXPECT_EQ(visitState.playerScore, 120);
            }
            EXPECT_EQ(countOf(line->sent, "maximum number"), refused ? 1u : 0u);
        }
    }
}

// No marks are reset between the calls, so all three belong to one run. The first goes from 3 to 4
// games under the raised limit. The second counts to 5, and the sum 3d - (3d + 1) + 5 + 1 still
// allows 5. The third finds 5 of 5 used and must leave the file untouched.
TEST_F(LookUpTest, ReTestRunsOncePerRun) {
    const int day = platform::clockNow().day;
    gameSettings.carryOverDays = 2;
    // At the limit of 3; the carry-over allows 3d - (3d - 1) + 3 + 1 = 5.
    writeBytes("KESTRON.USR", encodeAll({makeRecord("JOHN DOE", 0, 3 * day - 1, todayText(), 3)}));
    lookUpPlayer();
    lookUpPlayer();
    EXPECT_EQ(readPlayerFile()[0].gamesToday, 5);
    const std::string before = readBytes("KESTRON.USR");
    typeText(*line, "\r");
    EXPECT_THROW(lookUpPlayer(), EndVisitRequest);
    EXPECT_EQ(readBytes("KESTRON.USR"), before);
}

TEST_F(LookUpTest, NewCallerAllowanceWithCarryOverFollowsTheDay) {
    gameSettings.carryOverDays = 2;
    lookUpPlayer();
    // The allowance follows the day of the month: 3d - 1 + 1 + 1, at most 9.
    const long long expected = std::min(3LL * platform::clockNow().day + 1, 9LL);
    // This gives 4 on day 1 and 7 on day 2; from day 3 on the sum is 10 or more and is held to 3 x
    // (2 + 1) = 9.
    EXPECT_EQ(visitState.gamesAllowed, expected);
    // The text has to follow the number, because the limit screen prints the text.
    EXPECT_EQ(gameSettings.gamesPerDayText, std::to_string(expected));
}

TEST_F(LookUpTest, LimitScreenBytes) {
    // The number takes exactly two columns: a single digit is set to the right, blanks in front of
    // it do not use up the width, and 999 shows as 99.
    struct {
        const char* text;
        const char* shown;
    } cases[] = {{"3", " 3"}, {"12", "12"}, {"999", "99"}, {"  7", " 7"}};
    for (const auto& c : cases) {
        line->sent.clear();
        gameSettings.gamesPerDayText = c.text;
        typeText(*line, "\r");
        EXPECT_THROW(showDailyLimit(), EndVisitRequest);
        const std::string& sent = line->sent;
        const std::string colour = "\x1b[1;37;44m";
        // Each row is found by its cursor position, row then column, followed by the colour. The
        // doubled blanks are part of the expected text.
        EXPECT_NE(sent.find("\x1b[9;18f" + colour + "You have  played the  maximum number  of games"),
                  std::string::npos);
        EXPECT_NE(sent.find("\x1b[10;18f" + colour + " (" + c.shown +
                            ")  for today.  You can play again tomorrow\x1b[0m"),
                  std::string::npos)
            << c.text;
        EXPECT_NE(sent.find("\x1b[11;18f" + colour + "but in the interim,  please try the other Door"),
                  std::string::npos);
        EXPECT_NE(sent.find("\x1b[12;18f" + colour + "programs or participate  in the message bases."),
                  std::string::npos);
        EXPECT_NE(sent.find(") to Continue "), std::string::npos);
    }
}

// Kept at namespace scope so that the hook's lambda can set it without capturing anything.
bool hookCalled = false;

// Three games today against an allowance of 3 bring the refusal. The hook must have run by the
// time the exception leaves the lookup, as nothing after that would call it. The fixture removes
// the hook before the next test.
TEST_F(LookUpTest, RefusalAfterALoadedGameLetsTheSavedGameBeKept) {
    hookCalled = false;
    setRefusedLoadedGameHook([] { hookCalled = true; });
    writeBytes("KESTRON.USR", encodeAll({makeRecord("JOHN DOE", 0, 9, todayText(), 3)}));
    visitState.loadedGame = true;
    typeText(*line, "\r");
    EXPECT_THROW(lookUpPlayer(), EndVisitRequest);
    EXPECT_TRUE(hookCalled);
}

TEST_F(LookUpTest, DamagedRecordsAreKeptAndATornTailGivesWayToTheNewRecord) {
    PlayerRecord garbage = makeRecord("X", std::numeric_limits<double>::quiet_NaN());
    // 11 bytes, given as a length because the first is zero, and 19 more make up the 30 of the
    // name field. "JOHN DOE" inside it must not count as a match for the caller.
    garbage.playerName = std::string("\0\xff\x01JOHN DOE", 11) + std::string(19, '\xee');
    const std::string records = encodeAll({garbage, makeRecord("HUGE", 1e308, -7),
                                           makeRecord("NEGATIVE", -5),
                                           makeRecord("INF", std::numeric_limits<double>::infinity())});
    // A crash part way through a new record: its name and score made it to the disk.
    const std::string tornTail = encodePlayerRecord(makeRecord("BIG WINNER", 1000000)).substr(0, 48);
    for (bool locking : {false, true}) {
        SCOPED_TRACE(locking ? "locking" : "no locking");
        callerInfo.recordLocking = locking;
        // Written again for each locking mode, since the lookup changes the file.
        writeBytes("KESTRON.USR", records + tornTail);
        lookUpPlayer();
        const std::string bytes = readBytes("KESTRON.USR");
        // The four whole records end at 208, and the torn tail runs to 256. The new record must
        // start at 208 and end at 260; added at the end of the file it would sit off the 52-byte
        // grid and be unreadable.
        ASSERT_EQ(bytes.size(), 5u * 52u);
        EXPECT_EQ(bytes.substr(0, records.size()), records);
        EXPECT_EQ(bytes.substr(4 * 52), encodePlayerRecord(makeRecord("JOHN DOE", 0, 1, todayText(), 1)));
        // Found again as record 5 on the next start; the tail never lists.
        lookUpPlayer();
        EXPECT_EQ(readPlayerFile()[4].gamesToday, 2);
        rebuildScoreTable(RebuildMode::TableOnly);
        for (size_t i = 0; i < tableSize(scoreTable); ++i)
            EXPECT_EQ(tableName(scoreTable, i).find("BIG WINNER"), std::string::npos);
    }
}

// The disk fills as a new caller's record is added: the visit ends with the error,
// and the change lock must not wait for the error screen to go with it.
TEST_F(LookUpTest, AFailedLookupLetsTheOtherNodesIn) {
    callerInfo.recordLocking = true;
    writeBytes("KESTRON.USR", encodeAll({makeRecord("SOMEONE ELSE", 10)}));
    // The file is already 52 bytes long, so with this limit the new record has no room to be
    // written.
    withFileSizeLimit(52, [] { EXPECT_THROW(lookUpPlayer(), RunTimeError); });

    // Another node's open of the file (an open file description of its own).
    const int other = open("KESTRON.USR", O_RDWR);
    ASSERT_GE(other, 0);
    // Zeroed as a whole because F_OFD_SETLK requires l_pid to be 0.
    struct flock change {};
    change.l_type = F_WRLCK;
    change.l_whence = SEEK_SET;
    // A byte far past any record, which a lock may cover even though the file never reaches it.
    // The check means something only while this is the byte the lookup locks for its changes.
    change.l_start = off_t{1} << 40;
    change.l_len = 1;
    // F_OFD_SETLK fails at once instead of waiting if the lock is held. It also conflicts with a
    // lock held through another open in this same process, which a plain F_SETLK would not notice.
    EXPECT_EQ(fcntl(other, F_OFD_SETLK, &change), 0) << std::strerror(errno);
    close(other);
    // The failed write must not leave part of a record behind.
    EXPECT_EQ(readBytes("KESTRON.USR").size(), 52u);
}

TEST_F(LookUpTest, DamagedScoreOfTheCallersOwnRecordCountsAsZero) {
    for (double stored : {std::numeric_limits<double>::quiet_NaN(), -40.0,
                          std::numeric_limits<double>::infinity()}) {
        resetDailyLimitMarks();
        writeBytes("KESTRON.USR", encodeAll({makeRecord("JOHN DOE", stored, 2)}));
        lookUpPlayer();
        EXPECT_EQ(visitState.playerScore, 0);
        gamePointResult = 25;
        rebuildScoreTable(RebuildMode::Crediting);
        // The 25 points are added to 0. Had the stored value been used, -40 would have given -15,
        // and a NaN or infinity would have swallowed the points.
        EXPECT_EQ(readPlayerFile()[0].score, 25) << stored;
    }
}

TEST_F(LookUpTest, MonthlyMaintenanceOnlyWhenSwitchedOn) {
    // Tagged with a month that is not the current one, which is what makes the record due for
    // maintenance.
    const std::string old = encodeAll({makeRecord("JANE ROE", 300, 5, "01-01-80", 1, otherMonth())});
    gameSettings.monthlyMaintenance = "N";
    writeBytes("KESTRON.USR", old);
    lookUpPlayer();
    // Switched off, the old month's record stays where it is and the caller is added after it.
    // This half has to come first, while no bulletin exists yet.
    EXPECT_EQ(readBytes("KESTRON.USR").substr(0, 52), old);
    EXPECT_EQ(readPlayerFile().size(), 2u);
    EXPECT_FALSE(fs::exists("MARHOF.ASC"));

    gameSettings.monthlyMaintenance = "Y";
    resetDailyLimitMarks();
    // The first lookup added the caller to the file, so the old month is put back on its own.
    writeBytes("KESTRON.USR", old);
    lookUpPlayer();
    const auto after = readPlayerFile();
    // Only the caller's new record is left, starting at record 1.
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(encodePlayerRecord(after[0]), encodePlayerRecord(makeRecord("JOHN DOE", 0, 1, todayText(), 1)));
    EXPECT_TRUE(fs::exists("MARHOF.ASC"));
    EXPECT_TRUE(fs::exists("MARHOF.ANS"));
}

}  // namespace
}  // namespace kestron::testing
