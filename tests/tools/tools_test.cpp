// The sysop's tools: the configuration check's verdicts and notes, and the
// player list read beside a playing door.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/scoring.h"
#include "platform/clock.h"
#include "records/player_file.h"
#include "tools/check_config.h"
#include "tools/players.h"

namespace kestron::testing {

namespace fs = std::filesystem;

namespace {

// Each test gets its own directory, which plays the door's directory: configuration, drop file,
// saved games and player records are all written there.
class ToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the X's in place, so this must be a writable array and not a pointer to
        // a literal. If it fails, the fatal assertion keeps the test body from running.
        char pattern[] = "/tmp/kestron-tools-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // The overload taking an error code does not throw on a file system error, so a failed
        // clean-up cannot fail the test.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

    // The harness's 44 lines: drop file, BBS, sysop, then the game's 40.
    std::vector<std::string> configLines(const std::string& drop) const {
        // Counting from 0, index i holds setting G(i-3) from index 4 on: index 5 is G2 and index
        // 43 is G40. The tests below change settings by these indexes, so a line added or dropped
        // here shifts them all.
        std::vector<std::string> lines = {drop, "The Test BBS", "Jane", "Doe", "settings", "3", "0",
                                          "NONE", "NONE", "NONE", "NONE", "", "4", "3"};
        for (const char* d : {"50", "100", "300", "1000", "2000", "3000", "5000", "7000", "9000",
                              "10000", "15000"})
            lines.push_back(d);
        lines.insert(lines.end(), {"", "Y", "N"});
        for (int i = 0; i < 10; ++i) lines.push_back("000=00/00");
        for (int i = 0; i < 5; ++i) lines.push_back("XXXX/YYYY");
        lines.push_back("0");
        return lines;
    }

    // Overwrites KESTRON.CFG on each call, so one test can check several variants in turn. The
    // scratch directory is passed as the door's directory, and the report is handed back when
    // output is not null.
    int check(const std::vector<std::string>& lines, std::string* output = nullptr) const {
        std::string bytes;
        for (const std::string& line : lines) bytes += line + "\r\n";
        write("KESTRON.CFG", bytes);
        std::ostringstream out;
        const int status = checkConfiguration(path("KESTRON.CFG"), out, dir_.string());
        if (output) *output = out.str();
        return status;
    }

    fs::path dir_;
};

TEST_F(ToolsTest, CheckConfigVerdicts) {
    write("DOOR.SYS", "COM1:\r\n");
    write("GTUSER.BBS", "x\r\n");
    auto with = [&](std::vector<std::string> lines, size_t at, const std::string& text) {
        lines[at] = text;
        return lines;
    };
    const auto good = configLines(path("DOOR.SYS"));
    std::vector<std::string> gtuser = configLines(path("GTUSER.BBS"));
    gtuser.insert(gtuser.begin() + 4, {"COM2", "3"});
    // Each case differs from a good file in one respect, and says is a fragment its report must
    // contain. Index 17 puts 200 after 300 in the rising deductions, which draws a remark but does
    // not stop the door. 40000 is above 32767, the largest signed 16-bit value. CALLER.TXT is
    // never created, yet the complaint is about its name and not its absence.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int status;
        const char* says;
    } cases[] = {
        {"all well", good, kWouldStart, "The door would start."},
        {"bad deductions still start", with(good, 17, "200"), kWouldStart,
         "Point Deduction Value Invalid"},
        {"drop file missing", configLines(path("NODE9/DOOR.SYS")), kWouldStop, "does not exist"},
        {"drop file unknown", configLines(path("CALLER.TXT")), kWouldStop, "not a drop file the door knows"},
        {"blackout across midnight", with(good, 38, "2300/0100"), kWouldStop,
         "blackout line G35 (file line 39) is malformed"},
        {"number beyond 16 bits", with(good, 14, "40000"), kWouldStop, "does not fit 16 bits"},
        {"file too short", std::vector<std::string>(good.begin(), good.begin() + 30), kWouldStop,
         "this file has 30"},
        {"gtuser's two more lines", gtuser, kWouldStart, " 46  G40 "},
    };
    for (const Case& c : cases) {
        std::string output;
        EXPECT_EQ(check(c.lines, &output), c.status) << c.what << "\n" << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << c.what << "\n" << output;
    }
}

TEST_F(ToolsTest, CheckConfigNamesTheDefaultsAndWhy) {
    write("DOOR.SYS", "COM1:\r\n");
    // None of these bad values stops the door; each is replaced or ignored, and the report has to
    // say which and why.
    auto lines = configLines(path("DOOR.SYS"));
    lines[5] = "150";   // G2
    // Five minutes are 300 seconds, one more than the limit of 299, so this tests the upper edge.
    lines[12] = "5";    // G9: 300 seconds
    lines[13] = "13";   // G10
    // Case matters: a small n does not mean no, it falls back to Y.
    lines[26] = "n";    // G23
    lines[28] = "10=03/30";  // G25: eight characters
    // The leading blank brings the level to three characters, so this line has the full nine and
    // applies. Its 00 minutes stand for all the caller's minutes.
    lines[29] = " 20=05/00";
    std::string out;
    ASSERT_EQ(check(lines, &out), kWouldStart) << out;
    for (const char* says : {"\"150\" is outside 1..99: default 2", "outside 120..299 seconds: default 299",
                             "\"13\" is outside 1..12: default 3", "\"n\" is not exactly Y or N: Y",
                             "never applies (not LLL=GG/MM)", "level 20: 5 games a day, all the caller's minutes"})
        EXPECT_NE(out.find(says), std::string::npos) << says << "\n" << out;
}

// Index entries no caller gets back are listed; the verdict does not change.
TEST_F(ToolsTest, CheckConfigListsDeadSavedGames) {
    write("DOOR.SYS", "COM1:\r\n");
    // Of the three entries, only ANN's save file is created, and it holds no game; the other two
    // name files that do not exist.
    write("KESTRON.INX", "JOHN DOE,JOHN@300.SAV,261201\r\nANN,ANN@@301.SAV,261202\r\nBOB,BOB@@302.SAV,261203\r\n");
    write("ANN@@301.SAV", "---\r\n");
    // The current directory belongs to the whole process. It is put back right after the check,
    // before any assertion, so that later tests do not start in a directory TearDown has deleted.
    const fs::path previous = fs::current_path();
    fs::current_path(dir_);  // the door's directory, as the README says to run it
    std::string out;
    const int status = check(configLines(path("DOOR.SYS")), &out);
    fs::current_path(previous);
    EXPECT_EQ(status, kWouldStart) << out;
    EXPECT_NE(out.find("KESTRON.INX in this directory names 3 saved games no caller gets back"), std::string::npos)
        << out;
    for (const char* says : {"  \"JOHN DOE\" JOHN@300.SAV: the save file is missing\n",
                             "  \"ANN\" ANN@@301.SAV: the save file holds no game\n", "BOB@@302.SAV"})
        EXPECT_NE(out.find(says), std::string::npos) << says << "\n" << out;
}

TEST_F(ToolsTest, CheckConfigLooksAtWhatTheDoorWritesAndReads) {
    write("DOOR.SYS", "COM1:\r\n");
    auto lines = configLines(path("DOOR.SYS"));
    // The directory is deliberately not created: a bulletin that cannot be written is reported,
    // but the verdict stays that the door would start.
    lines[7] = path("bulletins/TOP.ASC");  // G4, in a directory not made yet
    lines[8] = path("TOP.ANS");            // G5
    std::string out;
    ASSERT_EQ(check(lines, &out), kWouldStart) << out;
    for (const std::string& says :
         {"door directory " + dir_.string() + " (where the door is started): can be written",
          "drop file's directory " + dir_.string() + ": can be written",
          std::string("KESTRON.INS: not in ") + dir_.string() + "; a caller who asks",
          "bulletin G4 " + path("bulletins/TOP.ASC") + ": directory " + path("bulletins") + " does not exist",
          "bulletin G5 " + path("TOP.ANS") + ": directory " + dir_.string() + " can be written",
          std::string("sudo -u bbs kestron --check-config FILE")})
        EXPECT_NE(out.find(says), std::string::npos) << says << "\n" << out;
    EXPECT_EQ(out.find("bulletin G6"), std::string::npos) << "a bulletin of NONE is not looked for";

    EXPECT_NE(out.find("format DOOR.SYS; exists\n"), std::string::npos) << "no type number:\n" << out;

    // The second run has both files under lower-case names while the configuration still says
    // DOOR.SYS, so both must be found without regard to case and reported under their real names.
    write("kestron.ins", "How to play\r\n");
    fs::rename(path("DOOR.SYS"), path("door.sys"));
    ASSERT_EQ(check(lines, &out), kWouldStart) << out;
    EXPECT_NE(out.find("KESTRON.INS: exists as kestron.ins (the door takes any case)"), std::string::npos) << out;
    EXPECT_NE(out.find("exists as " + path("door.sys") + " (the door takes any case)"), std::string::npos) << out;
}

TEST_F(ToolsTest, CheckConfigOfAFileThatCannotBeRead) {
    std::ostringstream out;
    // No verdict is possible without a readable file, so a missing one and a directory in its
    // place share a status of their own.
    EXPECT_EQ(checkConfiguration(path("NOPE.CFG"), out), kUnreadable);
    EXPECT_EQ(checkConfiguration(dir_.string(), out), kUnreadable);
}

// The name is filled with blanks to 30 characters before encoding; a longer one would be cut
// there.
std::string record(const std::string& name, double score, int month, const std::string& date, int today) {
    std::string key = name;
    key.resize(30, ' ');
    return encodePlayerRecord(PlayerRecord{"12", key, score, month, date, today});
}

// Month, day and two-digit year, the form in which the records hold the last day played. It has to
// match the clock's date for a record's games to count as today's.
std::string today() {
    const auto now = platform::clockNow();
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d", now.month, now.day, now.year % 100);
    return text;
}

TEST_F(ToolsTest, PlayersRankedWithTodaysGamesAndThePool) {
    JackpotRecord pool;
    pool.pool = 1300;
    // JOHN DOE and ZED tie at 150 to show that file order decides. ANN's four games belong to an
    // old date, so today's count must be 0. The trailing "torn" is no whole record and must not
    // give a row.
    write("KESTRON.USR", record("JOHN DOE", 150, 3, today(), 2) + record("SMITH, ANN", 900, 7, "01-01-80", 4) +
                             record("ZED", 150, 1, today(), 1) + "torn");
    write("Jackpot", encodeJackpot(pool));
    std::ostringstream table, csv, errors;
    ASSERT_EQ(listPlayers(dir_.string(), false, table, errors), 0) << errors.str();
    const std::string t = table.str();
    // Highest first, equal scores in file order; the day's count only for today.
    EXPECT_LT(t.find("SMITH, ANN"), t.find("JOHN DOE"));
    EXPECT_LT(t.find("JOHN DOE"), t.find("ZED"));
    EXPECT_NE(t.find("   1  SMITH, ANN                         900      7      0  01-01-80"), std::string::npos) << t;
    EXPECT_NE(t.find("Pool: 1300"), std::string::npos) << t;

    ASSERT_EQ(listPlayers(dir_.string(), true, csv, errors), 0);
    // Quotes appear around the name that contains a comma and not around the others.
    EXPECT_EQ(csv.str(), "rank,name,score,games_this_month,games_today,last_play\n"
                         "1,\"SMITH, ANN\",900,7,0,01-01-80\n"
                         "2,JOHN DOE,150,3,2," + today() + "\n"
                         "3,ZED,150,1,1," + today() + "\n");
}

TEST_F(ToolsTest, PlayersWritesNothingAndReportsAMissingDirectory) {
    std::ostringstream out, errors;
    EXPECT_EQ(listPlayers(dir_.string(), false, out, errors), 0);
    EXPECT_NE(out.str().find("No players this month."), std::string::npos);
    EXPECT_NE(out.str().find("Pool: 100\n"), std::string::npos) << "no Jackpot yet: the pool a game starts with";
    // Both the records and the pool were absent, so an empty directory proves that listing them
    // created neither.
    EXPECT_TRUE(fs::is_empty(dir_));
    JackpotRecord low;
    // A stored pool below 100 is shown as 100.
    low.pool = 40;
    write("Jackpot", encodeJackpot(low));
    // A fresh stream is needed, since out already holds "Pool: 100" from the first listing and
    // would match whatever this one printed.
    std::ostringstream raised;
    EXPECT_EQ(listPlayers(dir_.string(), false, raised, errors), 0);
    EXPECT_NE(raised.str().find("Pool: 100\n"), std::string::npos) << raised.str();
    EXPECT_EQ(listPlayers(path("gone"), false, out, errors), 2);
    EXPECT_NE(errors.str().find("is not a directory"), std::string::npos);
}

}  // namespace

}  // namespace kestron::testing
