// The monthly maintenance and the hall-of-fame files.
#include <chrono>
#include <cmath>
#include <thread>
#include <tuple>

#include "records/hall_of_fame.h"
#include "records/player_file_io.h"
#include "records_fixture.h"
#include "state/caller_info.h"
#include "state/game_state.h"
#include "support/nodes.h"

namespace kestron::testing {
namespace {

const std::string kEsc = "\x1b";

std::string closedYear() {
    auto now = platform::clockNow();
    return closedMonthYear(now.year, now.month);
}

class HallOfFameTest : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        gameSettings.hallOfFameBulletinPath = "HOF.ASC";
        gameSettings.ansiHallOfFameBulletinPath = "none";
        month_ = otherMonth();
    }
    std::string month_;
};

TEST_F(HallOfFameTest, LeaderIsAppendedUnderAHeaderWrittenOnce) {
    writeBytes("KESTRON.USR", encodeAll({makeRecord("JOHN DOE", 750, 3, "01-01-80", 1, month_),
                                         makeRecord("JANE ROE", 750, 3, "01-01-80", 1, month_),
                                         makeRecord("MAX", 20, 3, "01-01-80", 1, month_)}));
    writeHallOfFame();
    const std::string label = month_ + "/" + closedYear();
    const std::string plainHeader = std::string(34, ' ') + "THE TEST BBS\r\n" +
                                    std::string(28, ' ') + "KESTRON    Hall of Fame\r\n \r\n";
    const std::string plainEntry = std::string(17, ' ') + label + "  JOHN DOE" +
                                   std::string(22, '.') + " " + "     750\r\n";
    EXPECT_EQ(readBytes("MARHOF.ASC"), plainHeader + plainEntry);
    const std::string ansiHeader = kEsc + "[2J\r\n" + kEsc + "[1;34m" + std::string(34, ' ') +
                                   "THE TEST BBS\r\n" + kEsc + "[1;31m" + std::string(28, ' ') +
                                   "KESTRON    Hall of Fame\r\n \r\n";
    const std::string ansiEntry = std::string(17, ' ') + kEsc + "[1;33m" + label + "  " + kEsc +
                                  "[1;36mJOHN DOE" + std::string(22, '.') + " " + kEsc +
                                  "[1;37m     750\r\n";
    EXPECT_EQ(readBytes("MARHOF.ANS"), ansiHeader + ansiEntry);
    EXPECT_EQ(readBytes("HOF.ASC"), plainHeader + plainEntry);
    EXPECT_FALSE(fs::exists("none"));
    EXPECT_FALSE(fs::exists("NONE"));

    // Next month: a 30-character name gets no dots, the header is not repeated.
    const std::string full = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
    writeBytes("KESTRON.USR", encodeAll({makeRecord(full, 123456, 3, "01-01-80", 1, "03")}));
    writeHallOfFame();
    EXPECT_EQ(readBytes("MARHOF.ASC"), plainHeader + plainEntry + std::string(17, ' ') + "03/" +
                                           closedYear() + "  " + full + " " + "  123456\r\n");
    EXPECT_EQ(readBytes("HOF.ASC"), readBytes("MARHOF.ASC"));
}

TEST_F(HallOfFameTest, HostileLeaderNameIsEnteredWithoutControlBytes) {
    writeBytes("KESTRON.USR",
               encodeAll({makeRecord("EVIL\x1b[2J\x07", 800, 3, "01-01-80", 1, month_)}));
    writeHallOfFame();
    const std::string entry = std::string(17, ' ') + month_ + "/" + closedYear() +
                              "  EVIL?[2J?" + std::string(21, '.') + " " + "     800\r\n";
    const std::string plain = readBytes("MARHOF.ASC");
    ASSERT_GE(plain.size(), entry.size());
    EXPECT_EQ(plain.substr(plain.size() - entry.size()), entry);
    EXPECT_EQ(countOf(readBytes("MARHOF.ANS"), "\x1b"), 6u);  // the header's and the entry's own
}

TEST_F(HallOfFameTest, MonthWithoutAScoreAddsNothingButTheFileIsDeleted) {
    writeBytes("HOF.ASC", "OLD COPY\r\n");
    writeBytes("KESTRON.USR", encodeAll({makeRecord("JOHN DOE", 0, 3, "01-01-80", 1, month_)}));
    runMonthlyMaintenance();
    EXPECT_FALSE(fs::exists("KESTRON.USR"));
    EXPECT_FALSE(fs::exists("MARHOF.ASC"));
    EXPECT_EQ(readBytes("HOF.ASC"), "OLD COPY\r\n");
    EXPECT_NE(line->sent.find("\x1b[11;19f\x1b[0;37;44mPerforming Monthly Hall of Fame Maintenance"),
              std::string::npos);
}

TEST_F(HallOfFameTest, MaintenanceAlreadyDoneByAnotherNodeLeavesTheNewFile) {
    const std::string fresh = encodeAll({makeRecord("JANE ROE", 0, 1, todayText(), 1)});
    writeBytes("KESTRON.USR", fresh);
    runMonthlyMaintenance();
    EXPECT_EQ(readBytes("KESTRON.USR"), fresh);
    EXPECT_FALSE(fs::exists("MARHOF.ASC"));
}

TEST(ClosedMonthYear, JanuaryClosesTheYearBefore) {
    const std::vector<std::tuple<int, int, std::string>> cases = {
        {1994, 4, "94"}, {1995, 1, "94"}, {2000, 1, "99"}, {2000, 2, "00"}, {2027, 1, "26"}, {2026, 12, "26"}};
    for (const auto& [year, month, text] : cases) EXPECT_EQ(closedMonthYear(year, month), text) << year << "-" << month;
}

TEST_F(HallOfFameTest, RunAgainAfterACutNeverAddsTheMonthTwice) {
    const std::string records = encodeAll({makeRecord("JOHN DOE", 750, 3, "01-01-80", 1, month_)});
    writeBytes("KESTRON.USR", records);
    writeHallOfFame();
    const std::string plain = readBytes("MARHOF.ASC");
    const std::string ansi = readBytes("MARHOF.ANS");
    // Cut off after the plain append: the ANSI file lacks the entry, the copy is stale.
    const std::string ansiHeader = ansi.substr(0, ansi.rfind("\r\n", ansi.size() - 3) + 2);
    writeBytes("MARHOF.ANS", ansiHeader);
    writeBytes("HOF.ASC", "STALE\r\n");
    writeHallOfFame();
    EXPECT_EQ(readBytes("MARHOF.ASC"), plain);
    EXPECT_EQ(readBytes("MARHOF.ANS"), ansi);
    EXPECT_EQ(readBytes("HOF.ASC"), plain);
}

// A month closed by hand (the README's way) and again by the real turn: both of
// the month's leaders are entered, under the same label; only a true repeat of
// the last entry is left out.
TEST_F(HallOfFameTest, HandCloseAndTheRealTurnOfOneMonthBothEnterTheirLeader) {
    // Closed by hand as the README says: a record of another month in front of the
    // month's file, whose record 1 is the leader.
    const std::string month = thisMonth();
    std::string closedByHand = otherMonth() + "CLOSED BY HAND";
    closedByHand.resize(32, ' ');
    closedByHand.resize(52, '\0');
    writeBytes("KESTRON.USR", closedByHand + encodeAll({makeRecord("ALICE", 500, 3, "01-01-80", 1, month),
                                                        makeRecord("CAROL", 20, 3, "01-01-80", 1, month)}));
    runMonthlyMaintenance();
    EXPECT_FALSE(fs::exists("KESTRON.USR"));
    // The real turn: the rest of the month's leader, under the same label.
    writeBytes("KESTRON.USR", encodeAll({makeRecord("BOB", 900, 3, "01-01-80", 1, month),
                                         makeRecord("ALICE", 500, 3, "01-01-80", 1, month)}));
    writeHallOfFame();
    const std::string label = month + "/" + closedYear();
    const auto plainEntry = [&](const std::string& name, const std::string& score) {
        return std::string(17, ' ') + label + "  " + name + std::string(30 - name.size(), '.') + " " +
               std::string(8 - score.size(), ' ') + score + "\r\n";
    };
    const std::string plain = readBytes("MARHOF.ASC");
    EXPECT_TRUE(plain.ends_with(plainEntry("ALICE", "500") + plainEntry("BOB", "900"))) << plain;
    EXPECT_EQ(countOf(readBytes("MARHOF.ANS"), "[1;36mBOB"), 1u);

    // The same leader again, after an earlier entry of another: a repeat only when last.
    writeHallOfFame();
    EXPECT_EQ(readBytes("MARHOF.ASC"), plain);
    writeBytes("KESTRON.USR", encodeAll({makeRecord("ALICE", 500, 3, "01-01-80", 1, month)}));
    writeHallOfFame();
    EXPECT_EQ(readBytes("MARHOF.ASC"), plain + plainEntry("ALICE", "500"));
}

TEST_F(HallOfFameTest, FilesWithoutHeaderAndScoresPastTheField) {
    writeBytes("MARHOF.ASC", "");
    writeBytes("MARHOF.ANS", "SYSOP'S OWN\r\n");
    writeBytes("KESTRON.USR", encodeAll({makeRecord("JOHN DOE", 123456789, 3, "01-01-80", 1, month_)}));
    writeHallOfFame();
    const std::string label = month_ + "/" + closedYear();
    // 47 characters: (80 - 47) / 2 = 16.5 gives 16 either way.
    const std::string entry = label + "  JOHN DOE" + std::string(22, '.') + " 123456789";
    EXPECT_EQ(readBytes("MARHOF.ASC"), std::string(16, ' ') + entry + "\r\n");
    EXPECT_EQ(readBytes("MARHOF.ANS"), "SYSOP'S OWN\r\n" + std::string(16, ' ') + kEsc + "[1;33m" + label +
                                           "  " + kEsc + "[1;36mJOHN DOE" + std::string(22, '.') + " " + kEsc +
                                           "[1;37m123456789\r\n");

    // A line wider than the screen gets no blanks in front.
    fs::remove("MARHOF.ASC");
    const std::string full = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
    const std::string nextMonth = month_ == "01" ? "03" : "01";
    writeBytes("KESTRON.USR", encodeAll({makeRecord(full, std::ldexp(1.0, 140), 3, "01-01-80", 1, nextMonth)}));
    writeHallOfFame();
    const std::string plain = readBytes("MARHOF.ASC");
    const std::string wide = nextMonth + "/" + closedYear() + "  " + full + " 1393796574908163946345982392040522594123776\r\n";
    ASSERT_GE(plain.size(), wide.size());
    EXPECT_EQ(plain.substr(plain.size() - wide.size()), wide);
    EXPECT_EQ(plain.substr(plain.size() - wide.size() - 2, 2), "\r\n");
}

TEST_F(HallOfFameTest, NodesStartingTheMonthAtOnceCloseItOnce) {
    callerInfo.recordLocking = true;
    writeBytes("KESTRON.USR", encodeAll({makeRecord("JOHN DOE", 750, 3, "01-01-80", 1, month_),
                                         makeRecord("JANE ROE", 20, 3, "01-01-80", 1, month_)}));
    runNodes(3, [](int) { runMonthlyMaintenance(); });
    EXPECT_EQ(countOf(readBytes("MARHOF.ASC"), "JOHN DOE"), 1u);
    EXPECT_EQ(countOf(readBytes("MARHOF.ANS"), "JOHN DOE"), 1u);
    EXPECT_EQ(countOf(readBytes("MARHOF.ASC"), "Hall of Fame"), 1u);
    EXPECT_FALSE(fs::exists("KESTRON.USR"));
    EXPECT_TRUE(fs::exists("KESTRON.MNT.LCK"));
}

// A game's points being written when the month closes: the leader is read only
// after them, never between them and the delete.
TEST_F(HallOfFameTest, PointsBeingCreditedAreInTheClosedMonth) {
    callerInfo.recordLocking = true;
    const PlayerRecord john = makeRecord("JOHN DOE", 750, 3, "01-01-80", 1, month_);
    writeBytes("KESTRON.USR", encodeAll({john, makeRecord("JANE ROE", 20, 3, "01-01-80", 1, month_)}));
    const pid_t node = fork();
    ASSERT_GE(node, 0);
    if (node == 0) {
        try {
            runMonthlyMaintenance();  // waits 3 s before it looks at the file
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    {
        const PlayerChangeHold crediting;  // as a node crediting JANE ROE's last game holds it
        std::this_thread::sleep_for(std::chrono::milliseconds(3500));
        writeBytes("KESTRON.USR", encodeAll({john, makeRecord("JANE ROE", 900, 4, "01-01-80", 1, month_)}));
    }
    int status = 0;
    waitpid(node, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(countOf(readBytes("MARHOF.ASC"), "JANE ROE"), 1u);
    EXPECT_FALSE(fs::exists("KESTRON.USR"));
}

TEST_F(HallOfFameTest, ReadBackAsWrittenWithoutThePadding) {
    EXPECT_TRUE(readHallOfFame().empty());
    EXPECT_FALSE(fs::exists("MARHOF.ASC"));
    // Three months through the writer: dots padding a name, a name of 30, a score past the field.
    const std::string full = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
    const struct {
        const char* name;
        double score;
        const char* month;
    } months[] = {{"JOHN DOE", 750, "03"}, {full.c_str(), 123456, "04"}, {"J.R. BOB", 123456789, "05"}};
    for (const auto& m : months) {
        writeBytes("KESTRON.USR", encodeAll({makeRecord(m.name, m.score, 3, "01-01-80", 1, m.month)}));
        writeHallOfFame();
    }
    // A line of the sysop's own is no month.
    writeBytes("MARHOF.ASC", readBytes("MARHOF.ASC") + "   Congratulations to all!\r\n");
    const auto entries = readHallOfFame();
    ASSERT_EQ(entries.size(), 3u);
    const std::string year = "/" + closedYear();
    const std::tuple<std::string, std::string, std::string> want[] = {
        {"03" + year, "JOHN DOE", "750"}, {"04" + year, full, "123456"}, {"05" + year, "J.R. BOB", "123456789"}};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::tie(entries[i].month, entries[i].name, entries[i].score), want[i]) << i;

    // A file the sysop emptied gets entries without a header; they are read all the same.
    writeBytes("MARHOF.ASC", "");
    writeBytes("KESTRON.USR", encodeAll({makeRecord("ANN", 20, 3, "01-01-80", 1, "06")}));
    writeHallOfFame();
    ASSERT_EQ(readHallOfFame().size(), 1u);
    EXPECT_EQ(readHallOfFame()[0].name, "ANN");
}

}  // namespace
}  // namespace kestron::testing
