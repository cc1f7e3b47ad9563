// The monthly maintenance and the hall-of-fame files.
#include "bbs/caller_info.h"
#include "game/game_state.h"
#include "records/hall_of_fame.h"
#include "records_fixture.h"

namespace kestron::testing {
namespace {

const std::string kEsc = "\x1b";

std::string closedYear() {
    auto now = platform::clockNow();
    int year = now.month == 1 ? (now.year + 99) % 100 : now.year % 100;
    char text[4];
    std::snprintf(text, sizeof text, "%02d", year);
    return text;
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
    writeBytes("KESTRON.USR", encodeAll({makeRecord(full, 123456, 3, "01-01-80", 1, month_)}));
    writeHallOfFame();
    EXPECT_EQ(readBytes("MARHOF.ASC"), plainHeader + plainEntry + std::string(17, ' ') + label +
                                           "  " + full + " " + "  123456\r\n");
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

}  // namespace
}  // namespace kestron::testing
