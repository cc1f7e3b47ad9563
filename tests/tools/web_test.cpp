// The scores for the web: what is read (the door's ranking and listing rule, the
// hall of fame, the standings), scores.json as documented, a page that escapes
// every text and loads nothing, and the command's files and failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/scoring.h"
#include "platform/clock.h"
#include "platform/run_time_error.h"
#include "records/player_file.h"
#include "records/standings_file.h"
#include "tools/web_command.h"
#include "tools/web_page.h"
#include "tools/web_scores.h"

namespace kestron::testing {

namespace fs = std::filesystem;

namespace {

// The name is padded with spaces to 30 characters, and a longer one would be cut. The tests expect
// names back without the padding, so these records also exercise the trimming. The default month
// "12" is what the expected "-12" in scores.json comes from.
std::string record(const std::string& name, double score, const std::string& date, const char* month = "12") {
    std::string key = name;
    key.resize(30, ' ');
    return encodePlayerRecord(PlayerRecord{month, key, score, 3, date, 1});
}

// Fields not set here keep whatever newStandingsEntry gives them. Plays is passed as text, not a
// number, so that a test can store a padded or malformed count.
std::string standing(const std::string& bbs, const std::string& name, double score, const std::string& loc,
                     const std::string& plays) {
    StandingsEntry entry = newStandingsEntry();
    entry.entryBbs = bbs;
    entry.entryName = name;
    entry.entryScore = score;
    entry.entryDate = "12-19";
    entry.entryLoc = loc;
    entry.entryPlays = plays;
    return encodeStandingsEntry(entry);
}

// Builds a row with fixed columns: 17 spaces, the label, two spaces, the name filled with dots to
// 30, a space, then the score right-aligned in 8. "1500" gets four spaces in front and "n/a" five.
// The name is taken by value because it is resized here.
std::string fameLine(const std::string& label, std::string name, const std::string& score) {
    name.resize(30, '.');
    std::string digits = score;
    if (digits.size() < 8) digits.insert(0, 8 - digits.size(), ' ');
    return std::string(17, ' ') + label + "  " + name + " " + digits + "\r\n";
}

// A door directory of its own as the working directory (the door's files are read
// from there).
class WebTest : public ::testing::Test {
protected:
    // The working directory belongs to the whole process, so these tests cannot share a process
    // with others running at the same time. The old directory is saved before anything can fail,
    // because TearDown goes back to it even when the assertion ends SetUp early.
    void SetUp() override {
        previous_ = fs::current_path();
        // mkdtemp writes the generated name over the X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/kestron-web-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::current_path(dir_);
        fs::create_directory("out");
    }
    // Leaves the directory before deleting it. The error_code overload keeps a failed removal from
    // throwing out of the teardown.
    void TearDown() override {
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // bytes are there for the next read. Binary mode keeps the CR LF pairs and high bytes as
    // given.
    static void write(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
    }
    // A file that cannot be opened reads as an empty string, so a missing file shows up as a
    // failed comparison and not as an exception.
    static std::string read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Players with a tie, nobody's 0, a hostile name and one in code page 437.
    void writeDoorFiles() {
        // Records follow each other with no separator. The four bytes at the end are an incomplete
        // record, which must not become a player. Byte 0x90 is É in code page 437; the space after
        // it ends the hex escape.
        write("KESTRON.USR", record("JOHN DOE", 300, "12-20-26") + record("<SCRIPT>X</SCRIPT>", 800, "12-19-26") +
                                 record("NOBODY", 0, "12-18-26") + record("JOS\x90 & 'Q'", 300, "12-17-26") +
                                 "torn");
        JackpotRecord pool;
        pool.pool = 1250.5;
        write("Jackpot", encodeJackpot(pool));
        // Two heading lines and a blank one come before the rows, and none of them may turn up as
        // a month. The second row's score is not a number, which scores.json has to carry as text.
        write("MARHOF.ASC", std::string(34, ' ') + "THE TEST BBS\r\n" + std::string(28, ' ') +
                                "KESTRON    Hall of Fame\r\n \r\n" + fameLine("10/26", "JANE ROE", "1500") +
                                fameLine("11/26", "A\"B", "n/a"));
        StandingsHeader header = newStandingsHeader();
        header.priorWinnerName = "OLD CHAMP";
        header.priorWinnerBbs = "FAR <b>";
        header.priorWinnerScore = 4321;
        // Each entry after the header tests one thing: a blank location, a padded play count, a
        // score of 0 that must be left out, and a play count that is not a number.
        write("KESTRON.ISC", encodeStandingsHeader(header) + standing("THE TEST BBS", "JOHN DOE", 300, "   ", "    3") +
                                 standing("FAR <b>", "ZED", 900, "NYC", "   12") +
                                 standing("FAR <b>", "GONE", 0, "NYC", "    1") +
                                 standing("ODD BBS", "ODD", 5, "X", " 1x  "));
    }

    fs::path dir_;
    fs::path previous_;
};

TEST_F(WebTest, ScoresAsTheDoorsScreensHaveThem) {
    writeDoorFiles();
    const WebScores scores = gatherWebScores("THE TEST BBS", true);
    // The top-players screen's order: highest first, equal scores in file order, no 0.
    ASSERT_EQ(scores.topPlayers.size(), 3u);
    // The two players with 300 stay in file order, JOHN DOE before JOS. The last name is expected
    // in UTF-8, converted from its code page 437 byte.
    const char* names[] = {"<SCRIPT>X</SCRIPT>", "JOHN DOE", "JOS\u00c9 & 'Q'"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(scores.topPlayers[i].name, names[i]);
        EXPECT_EQ(scores.topPlayers[i].rank, static_cast<int>(i + 1));
    }
    EXPECT_EQ(scores.topPlayers[2].lastPlay, "12-17-26");
    EXPECT_EQ(scores.pool, 1250.5);
    // Four entries were written and three come back, highest score first: 900, 300, 5. GONE with 0
    // is dropped.
    ASSERT_EQ(scores.standings.size(), 3u);
    EXPECT_EQ(scores.standings[0].name, "ZED");
    EXPECT_EQ(scores.standings[2].name, "ODD");

    const auto now = platform::clockNow();
    // The records hold a month but no year, so month 12 means the latest December: run in March
    // 2027 it is 2026-12, run in December 2027 it is 2027-12.
    const std::string year = std::to_string(now.year - (now.month < 12 ? 1 : 0));
    EXPECT_EQ(scoresJson(scores),
              "{\n"
              "  \"board\": \"THE TEST BBS\",\n"
              "  \"month\": \"" + year + "-12\",\n"
              "  \"written\": \"" + scores.written + "\",\n"
              "  \"pool\": 1250.5,\n"
              "  \"top_players\": [\n"
              "    {\"rank\": 1, \"name\": \"\\u003cSCRIPT\\u003eX\\u003c/SCRIPT\\u003e\", \"score\": 800, "
              "\"last_play\": \"12-19-26\"},\n"
              "    {\"rank\": 2, \"name\": \"JOHN DOE\", \"score\": 300, \"last_play\": \"12-20-26\"},\n"
              "    {\"rank\": 3, \"name\": \"JOS\u00c9 \\u0026 'Q'\", \"score\": 300, \"last_play\": \"12-17-26\"}\n"
              "  ],\n"
              "  \"hall_of_fame\": [\n"
              "    {\"month\": \"10/26\", \"name\": \"JANE ROE\", \"score\": 1500},\n"
              "    {\"month\": \"11/26\", \"name\": \"A\\\"B\", \"score\": \"n/a\"}\n"
              "  ],\n"
              "  \"standings\": {\n"
              "    \"prior_winner\": {\"name\": \"OLD CHAMP\", \"board\": \"FAR \\u003cb\\u003e\", \"score\": 4321},\n"
              "    \"entries\": [\n"
              "      {\"name\": \"ZED\", \"board\": \"FAR \\u003cb\\u003e\", \"location\": \"NYC\", \"score\": 900, "
              "\"plays\": 12},\n"
              "      {\"name\": \"JOHN DOE\", \"board\": \"THE TEST BBS\", \"location\": \"\", \"score\": 300, "
              "\"plays\": 3},\n"
              "      {\"name\": \"ODD\", \"board\": \"ODD BBS\", \"location\": \"X\", \"score\": 5, \"plays\": null}\n"
              "    ]\n"
              "  }\n"
              "}\n");
}

TEST_F(WebTest, ListingRuleAndEmptyFiles) {
    // Nothing there: this month, no players, no months, no standings with the switch off.
    WebScores empty = gatherWebScores("B", false);
    EXPECT_TRUE(empty.topPlayers.empty());
    EXPECT_TRUE(empty.hallOfFame.empty());
    EXPECT_FALSE(empty.standingsOn);
    const auto now = platform::clockNow();
    // Skips the five characters of "YYYY-" and compares a two-digit month, so March must read
    // "03".
    EXPECT_EQ(empty.month.substr(5), (now.month < 10 ? "0" : "") + std::to_string(now.month));
    // Empty lists stay as empty arrays, while standings that are switched off are null, so a
    // reader can tell the two apart.
    EXPECT_NE(scoresJson(empty).find("\"top_players\": [],\n  \"hall_of_fame\": [],\n  \"standings\": null\n}"),
              std::string::npos);
    // Reading creates nothing.
    for (const char* file : {"KESTRON.USR", "Jackpot", "MARHOF.ASC", "KESTRON.ISC"}) EXPECT_FALSE(fs::exists(file));

    // A name beginning with two dots ends the listing where it ranks, as on the screen.
    write("KESTRON.USR", record("ANN", 900, "12-01-26") + record("..HIDDEN", 500, "12-01-26") +
                             record("BOB", 100, "12-01-26"));
    const WebScores scores = gatherWebScores("B", false);
    // ANN with 900 is listed, the dotted name at 500 stops the list, and BOB with 100 is lost
    // although his own name is ordinary.
    ASSERT_EQ(scores.topPlayers.size(), 1u);
    EXPECT_EQ(scores.topPlayers[0].name, "ANN");
}

TEST_F(WebTest, PageEscapesEveryTextAndLoadsNothing) {
    writeDoorFiles();
    // The board name comes from the caller and not from a door file, so it is given markup and
    // quotes of its own.
    const std::string page = webPage(gatherWebScores("<b>Evil</b> & \"Co\"", true));
    // The search is case-sensitive, hence both spellings of the script tag. "//" also catches
    // https addresses and those without a scheme, so the page cannot contain it even in a comment.
    for (const char* never : {"<script", "<SCRIPT", "<b>", "<img", "http:", "//", "src=", "url("})
        EXPECT_EQ(page.find(never), std::string::npos) << never;
    // These cover the separate sources of text: a player, the board name, the standings and the
    // hall of fame.
    for (const char* escaped : {"&lt;SCRIPT&gt;X&lt;/SCRIPT&gt;", "&lt;b&gt;Evil&lt;/b&gt; &amp; &quot;Co&quot;",
                                "JOS\u00c9 &amp; &#39;Q&#39;", "FAR &lt;b&gt;", "A&quot;B"})
        EXPECT_NE(page.find(escaped), std::string::npos) << escaped;
    EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';"),
              std::string::npos);
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    // The box art is the drawing characters' Unicode forms, hidden from screen readers.
    EXPECT_NE(page.find("aria-hidden=\"true\">\u2554\u2550"), std::string::npos);
    EXPECT_NE(page.find("Inter-BBS Standings"), std::string::npos);
    // KESTRON.ISC is still on disk here, so it is the switch and not a missing file that removes
    // the section.
    EXPECT_EQ(webPage(gatherWebScores("B", false)).find("Inter-BBS Standings"), std::string::npos);
}

TEST_F(WebTest, FilesReplacedWholeAndFailuresReported) {
    writeDoorFiles();
    write("out/index.html", "old");
    writeWebScores("out", "THE TEST BBS", false);
    // rfind with position 0 matches only at the very start, so this checks the beginning of the
    // file, and with it that "old" is gone.
    EXPECT_EQ(read("out/index.html").rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(read("out/scores.json").rfind("{\n  \"board\": \"THE TEST BBS\"", 0), 0u);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator("out")) files += entry.is_regular_file();
    EXPECT_EQ(files, 2u);  // no temporaries left

    // A missing output directory is an error and is not created.
    EXPECT_THROW(writeWebScores("gone", "B", false), RunTimeError);
    EXPECT_FALSE(fs::exists("gone"));
    // The door's refresh never throws: the failure is logged.
    EXPECT_FALSE(refreshWebScores("gone", "B", false));
    // Without write permission on the directory no file can be created or renamed in it, whatever
    // the permissions of the files themselves.
    fs::permissions("out", fs::perms::owner_read | fs::perms::owner_exec);
    if (access("out", W_OK) != 0) {  // not when root, who writes anyway
        EXPECT_FALSE(refreshWebScores("out", "B", false));
    }
    // TearDown could not delete the files inside without this.
    fs::permissions("out", fs::perms::owner_all);
}

TEST_F(WebTest, CommandLine) {
    writeDoorFiles();
    std::string config;
    for (const char* line : {"DOOR.SYS", "THE TEST BBS", "Jane", "Doe", "settings"}) config += std::string(line) + "\r\n";
    for (int g = 2; g <= 39; ++g) config += "\r\n";
    config += "1\r\n";  // inter-BBS play
    write("door.cfg", config);
    fs::create_directory("elsewhere");
    const std::string door = dir_.string();
    // Status 2 stands for bad arguments, configuration or door directory, 1 for an output
    // directory that cannot be written, and 0 for success.
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* writes;  // in dir_, or nullptr
    } cases[] = {
        {{}, 2, nullptr},
        {{"out", "--bogus"}, 2, nullptr},
        {{"out", "--door"}, 2, nullptr},
        {{"out"}, 2, nullptr},  // no KESTRON.CFG and no --config
        {{"out", "--config", "missing.cfg"}, 2, nullptr},
        {{"out", "--door", "nowhere", "--config", "door.cfg"}, 2, nullptr},
        {{"missing-out", "--config", "door.cfg"}, 1, nullptr},
        {{"out", "--config", "door.cfg"}, 0, "out/index.html"},
        // Relative paths count from where the command runs, the door's files from --door.
        {{"../out", "--door", door, "--config", "../door.cfg"}, 0, "out/scores.json"},
    };
    for (const Case& c : cases) {
        // Output of the case before is removed first, so a file found afterwards was written by
        // this case. Removing a file that is not there is no error.
        fs::remove("out/index.html");
        fs::remove("out/scores.json");
        // Testing writes first matters: the first case has no arguments, and arguments[0] must not
        // be reached for it.
        fs::current_path(c.writes && c.arguments[0] == "../out" ? dir_ / "elsewhere" : dir_);
        EXPECT_EQ(runWebCommand(c.arguments), c.status) << ::testing::PrintToString(c.arguments);
        fs::current_path(dir_);
        if (c.writes) EXPECT_TRUE(fs::exists(c.writes)) << c.writes;
        else EXPECT_FALSE(fs::exists("out/index.html")) << ::testing::PrintToString(c.arguments);
    }
    // The configuration's inter-BBS switch brings the standings.
    EXPECT_NE(read("out/scores.json").find("\"prior_winner\""), std::string::npos);
}

}  // namespace

}  // namespace kestron::testing
