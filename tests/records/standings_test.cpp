// KESTRON.ISC: its record layout, reading what other boards left in it, this
// board's update under the standings lock, the ranked screen and the bulletins.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/console.h"
#include "records/standings.h"
#include "records/standings_file.h"
#include "records_fixture.h"
#include "state/caller_info.h"
#include "state/game_state.h"
#include "support/nodes.h"

namespace kestron::testing {
namespace {

// The tests assemble standings files byte by byte, run the update, the screen or the bulletins,
// and compare the stored records, the standingsTable or the text produced. A file is a 251-byte
// header followed by entries of 251 bytes, and header() and foreignEntry() build both without the
// door's codec, so a wrong offset there cannot cancel itself out. updateStandings() takes its
// players from KESTRON.USR, which a test therefore writes first. The update also leaves
// standingsTable filled, and a later load or screen is held against the file's contents.
std::string doubleBytes(double value) {
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &value, 8);  // little-endian hosts only, as the file is
    return bytes;
}

// Cuts or fills with blanks to the exact width, as the fixed fields of the file need; one
// character too many would shift every field after it.
std::string padded(const std::string& text, size_t width) {
    std::string out = text.substr(0, width);
    out.resize(width, ' ');
    return out;
}

// An entry as another board's software might write it, field by field.
std::string foreignEntry(const std::string& bbs, const std::string& name, double score,
                         const std::string& date = "01-02", const std::string& loc = "NYC",
                         const std::string& plays = "    7") {
    // The named fields end at offset 90: 35 + 25 + 8 + 8 + 5 + 1 + 3 + 5. The "#" sits at offset
    // 81, between the date and the location.
    std::string raw = padded(bbs, 35) + padded(name, 25) + doubleBytes(score) + "OTHERTAG" +
                      padded(date, 5) + "#" + padded(loc, 3) + padded(plays, 5);
    // 41 + 120 reserved bytes bring the entry to 251. The filler letters make a change to one of
    // them visible.
    raw += std::string(41, 'r') + std::string(120, 'z');
    return raw;
}

std::string header(const std::string& prior = "OLD CHAMP", double score = 4321,
                   const std::string& bbs = "FAR AWAY BBS") {
    // The "h" bytes fill the parts between the fields, so a rewrite that loses them shows. The sum
    // is 22 + 2 + 25 + 11 + 8 + 8 + 35 + 140 = 251.
    std::string raw(22, 'h');
    raw += "12" + padded(prior, 25) + std::string(11, 'h') + doubleBytes(score) + std::string(8, 'h') +
           padded(bbs, 35) + std::string(140, 'h');
    return raw;
}

class StandingsTest : public RecordsTest {
protected:
    // The base class has to run first, because it moves to the fresh directory and sets the board
    // name that the update matches entries against.
    void SetUp() override {
        RecordsTest::SetUp();
        callerInfo.userName = "JOHN DOE";
        callerInfo.recordLocking = true;
        gameSettings.interBbsActive = true;
        gameSettings.topPlayersBulletinPath = "STAND.ASC";
        gameSettings.ansiBulletinPath = "STAND.ANS";
        standingsTable = StandingsTable{};
    }
    // Numbers start at 1, and 1 is the header, so the first entry is record 2 at offset 251. The
    // tests assert the file size beforehand, because substr throws if the start lies past the end.
    static std::string record(const std::string& file, int number) {
        return file.substr(static_cast<size_t>(number - 1) * 251, 251);
    }
};

TEST_F(StandingsTest, RecordLayoutAsStored) {
    const std::string raw = foreignEntry("FAR AWAY BBS", "SOMEONE ELSE", 1500.5, "12-24", "LAX", "   42");
    StandingsEntry entry = decodeStandingsEntry(raw);
    EXPECT_EQ(entry.entryBbs, padded("FAR AWAY BBS", 35));
    EXPECT_EQ(entry.entryName, padded("SOMEONE ELSE", 25));
    EXPECT_EQ(entry.entryScore, 1500.5);
    EXPECT_EQ(entry.entryTag, "OTHERTAG");
    EXPECT_EQ(entry.entryDate, "12-24");
    EXPECT_EQ(entry.entryLoc, "LAX");
    EXPECT_EQ(entry.entryPlays, "   42");
    // Rewritten, a foreign entry keeps every reserved byte; only offset 81 becomes a blank.
    std::string expected = raw;
    expected[81] = ' ';
    EXPECT_EQ(encodeStandingsEntry(entry), expected);

    // The fields are set without padding; the encoder has to fill them to their widths.
    StandingsEntry fresh = newStandingsEntry();
    fresh.entryBbs = "THE TEST BBS";
    fresh.entryName = "JOHN DOE";
    fresh.entryScore = 750;
    fresh.entryDate = "03-05";
    fresh.entryPlays = "    3";
    const std::string bytes = encodeStandingsEntry(fresh);
    ASSERT_EQ(bytes.size(), 251u);
    EXPECT_EQ(bytes.substr(0, 60), padded("THE TEST BBS", 35) + padded("JOHN DOE", 25));
    EXPECT_EQ(bytes.substr(60, 8), doubleBytes(750));
    // From offset 68: the tag "KESTRON0", the date, one blank, a blank location of three, the
    // plays set to the right in five, and the first reserved byte.
    EXPECT_EQ(bytes.substr(68, 23), "KESTRON003-05    " + std::string("    3") + " ");
    EXPECT_EQ(bytes.substr(90), std::string(161, ' ')) << "reserved 41 and the last 120 blank";

    const std::string created = encodeStandingsHeader(newStandingsHeader());
    // The default name is exactly 25 characters and needs no padding. The reserved parts of a new
    // header are zero bytes, unlike the blanks of a new entry.
    EXPECT_EQ(created, std::string(22, '\0') + "00" + "No Prior Month High Score" +
                           std::string(11, '\0') + doubleBytes(0) + std::string(8, '\0') +
                           std::string(35, ' ') + std::string(140, '\0'));
    const StandingsHeader read = decodeStandingsHeader(header());
    EXPECT_EQ(read.priorWinnerName, padded("OLD CHAMP", 25));
    EXPECT_EQ(read.priorWinnerScore, 4321);
    EXPECT_EQ(read.priorWinnerBbs, padded("FAR AWAY BBS", 35));
    // Decoding and encoding again must bring back every byte, the "h" filler included.
    EXPECT_EQ(encodeStandingsHeader(read), header());
}

TEST_F(StandingsTest, GarbageFilesReadSoundly) {
    struct Case {
        const char* what;
        std::string bytes;
        size_t entries;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {"shorter than a header", header().substr(0, 100), 0},
        {"header only", header(), 0},
        {"torn last entry", header() + foreignEntry("A", "B", 5) + foreignEntry("C", "D", 9).substr(0, 100), 1},
        {"garbage entry", header() + foreignEntry("EVIL\x1b[2J BBS", "NAME\x07\x1b[31m", nan), 1},
    };
    // The table keeps what the last case loaded, and the checks after the loop rely on that being
    // the garbage entry. A new case has to go in front of it.
    for (const Case& c : cases) {
        writeBytes("KESTRON.ISC", c.bytes);
        loadStandingsTable();
        EXPECT_EQ(standingsTable.standName.size(), c.entries) << c.what;
    }
    // The garbage entry: control bytes shown as "?", the NaN score as 0 (never listed).
    EXPECT_EQ(standingsTable.standName[0], padded("NAME??[31m", 25));
    // Only the control byte itself is replaced; the harmless characters of the sequence after it
    // stay, so the text keeps its length.
    EXPECT_EQ(standingsTable.standBbs[0].substr(0, 13), "EVIL?[2J BBS ");
    EXPECT_EQ(standingsTable.standScore[0], 0);
    // A NaN compares false with every number and could not be ranked. Read as 0, it falls under
    // the rule that a zero score is not listed.
    writeStandingsBulletins();
    EXPECT_EQ(readBytes("STAND.ASC").find("NAME"), std::string::npos);
    EXPECT_EQ(countOf(readBytes("STAND.ANS"), "\x1b"), 7u) << "only the bulletin's own sequences";
}

TEST_F(StandingsTest, UpdateKeepsOneEntryPerLocalPlayer) {
    const std::string today = todayText();
    // The player file keeps all 28 characters, as its names are 30 wide, but a standings entry
    // holds 25. The update therefore has to compare the shortened name.
    const std::string longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZAB";  // 28 characters
    writeBytes("KESTRON.USR", encodeAll({makeRecord("JOHN DOE", 750, 4, today),
                                         makeRecord(longName, 20, 2, today),
                                         makeRecord("OLD TIMER", 90, 9, today)}));
    // Another board's JOHN DOE, and this board's OLD TIMER from another month.
    const std::string other = foreignEntry("FAR AWAY BBS", "JOHN DOE", 900);
    // Only the month in front decides here; the day is of no importance.
    const std::string oldMonth = otherMonth() + "-01";
    // Written in lower case, so it also shows that board and player names match whatever their
    // case. Otherwise OLD TIMER would be added as a new entry.
    const std::string stale = foreignEntry("the test bbs", "old timer", 33, oldMonth);
    writeBytes("KESTRON.ISC", header() + other + stale);

    updateStandings();
    std::string file = readBytes("KESTRON.ISC");
    ASSERT_EQ(file.size(), 5u * 251) << "two new entries after the three records";
    EXPECT_EQ(record(file, 1), header());
    EXPECT_EQ(record(file, 2), other) << "another board's entry is left alone";
    EXPECT_EQ(record(file, 3), stale) << "an entry of another month stays, none is added";
    StandingsEntry john = decodeStandingsEntry(record(file, 4));
    EXPECT_EQ(john.entryName, padded("JOHN DOE", 25));
    EXPECT_EQ(john.entryBbs, padded("THE TEST BBS", 35));
    EXPECT_EQ(john.entryScore, 750);
    // The player file's date has a year, the entry's does not: "03-05-94" is stored as "03-05".
    EXPECT_EQ(john.entryDate, today.substr(0, 5));
    // The plays are the games of the month, set to the right in five characters.
    EXPECT_EQ(john.entryPlays, "    4");
    EXPECT_EQ(decodeStandingsEntry(record(file, 5)).entryName, longName.substr(0, 25));

    // The next update rewrites the same entries: the long name matches by 25 characters.
    writeBytes("KESTRON.USR", encodeAll({makeRecord("JOHN DOE", 1000, 5, today),
                                         makeRecord(longName, 60, 3, today),
                                         makeRecord("OLD TIMER", 90, 9, today)}));
    updateStandings();
    file = readBytes("KESTRON.ISC");
    // Still five records: had the 28-character name been compared in full with the stored 25, this
    // update would have added it again.
    ASSERT_EQ(file.size(), 5u * 251);
    EXPECT_EQ(decodeStandingsEntry(record(file, 4)).entryScore, 1000);
    EXPECT_EQ(decodeStandingsEntry(record(file, 5)).entryScore, 60);
    EXPECT_EQ(decodeStandingsEntry(record(file, 5)).entryPlays, "    3");
}

TEST_F(StandingsTest, UpdateRewritesOnlyTheFieldsItKeepsUpToDate) {
    const std::string today = todayText();
    // This board's entry as other software left it, a later one of the same name, and
    // a new name twice in the player file.
    const std::string mine = foreignEntry("The Test BBS", "jane roe", 5, today.substr(0, 5));
    const std::string twin = foreignEntry("THE TEST BBS", "JANE ROE", 6, today.substr(0, 5));
    writeBytes("KESTRON.ISC", header() + mine + twin);
    // The second NEW FACE has to find the entry that the first added during the same update. The
    // entry ends with the later record's 25 points and 2 games, not with a sum.
    writeBytes("KESTRON.USR", encodeAll({makeRecord("JANE ROE", 80, 3, today),
                                         makeRecord("NEW FACE", 10, 1, today),
                                         makeRecord("NEW FACE", 25, 2, today)}));
    updateStandings();
    const std::string file = readBytes("KESTRON.ISC");
    ASSERT_EQ(file.size(), 4u * 251) << "one entry for the new name";
    // Starting from the stored bytes and changing only the four places the update may touch makes
    // the comparison cover all the others. The board name takes this board's own spelling, while
    // the player's name stays in lower case.
    std::string expected = mine;
    expected.replace(0, 35, padded("THE TEST BBS", 35));
    expected.replace(60, 8, doubleBytes(80));
    expected[81] = ' ';
    expected.replace(85, 5, "    3");
    EXPECT_EQ(record(file, 2), expected) << "name, tag, location and reserved bytes as stored";
    EXPECT_EQ(record(file, 3), twin) << "only the first entry of a name is kept up to date";
    const StandingsEntry added = decodeStandingsEntry(record(file, 4));
    EXPECT_EQ(added.entryScore, 25) << "the name's second record refreshes the entry its first added";
    EXPECT_EQ(added.entryPlays, "    2");
}

TEST_F(StandingsTest, NewEntriesNeverLandInTheHeaderOrAfterATornTail) {
    const std::string today = todayText();
    writeBytes("KESTRON.USR", encodeAll({makeRecord("JOHN DOE", 750, 4, today)}));
    const std::string shortHeader = header().substr(0, 100);
    writeBytes("KESTRON.ISC", shortHeader);
    updateStandings();
    std::string file = readBytes("KESTRON.ISC");
    ASSERT_EQ(file.size(), 2u * 251);
    // The 100 bytes that were there are kept, and 151 zero bytes fill the header up, so that the
    // first entry starts at 251.
    EXPECT_EQ(file.substr(0, 251), shortHeader + std::string(151, '\0'));
    EXPECT_EQ(decodeStandingsEntry(record(file, 2)).entryName, padded("JOHN DOE", 25));

    // A torn tail is overwritten by the next new entry, not taken for one.
    writeBytes("KESTRON.ISC", header() + std::string(60, 'x'));
    updateStandings();
    file = readBytes("KESTRON.ISC");
    // The 60 stray bytes run from 251 to 311. The new entry starts at 251 and covers them, giving
    // 502 bytes; added at the end it would have been misplaced by 60.
    ASSERT_EQ(file.size(), 2u * 251);
    EXPECT_EQ(decodeStandingsEntry(record(file, 2)).entryName, padded("JOHN DOE", 25));

    // First run: the file is created with its header.
    fs::remove("KESTRON.ISC");
    updateStandings();
    file = readBytes("KESTRON.ISC");
    ASSERT_EQ(file.size(), 2u * 251);
    EXPECT_EQ(record(file, 1), encodeStandingsHeader(newStandingsHeader()));
}

TEST_F(StandingsTest, NodesUpdatingAtOnceAddEachPlayerOnce) {
    const std::string today = todayText();
    std::vector<PlayerRecord> players;
    for (int k = 0; k < 40; ++k) players.push_back(makeRecord("PLAYER " + std::to_string(k), 10 + k, 1, today));
    writeBytes("KESTRON.USR", encodeAll(players));
    // The standings file does not exist yet, so the nodes also compete to create it. Each has to
    // hold the lock from reading the entries until its additions are written; otherwise two could
    // both find a player absent and add him twice.
    runNodes(4, [](int) {
        for (int round = 0; round < 5; ++round) updateStandings();
    });
    const std::string file = readBytes("KESTRON.ISC");
    EXPECT_EQ(file.size(), 41u * 251) << "one entry per player, none lost or doubled";
}

TEST_F(StandingsTest, WithoutRecordLockingTheLeagueToolsRewriteIsStillWaitedFor) {
    // With record locking off for the caller, the update must still respect the standings lock.
    callerInfo.recordLocking = false;
    writeBytes("KESTRON.USR", encodeAll({makeRecord("JOHN DOE", 750, 4, todayText())}));
    writeBytes("KESTRON.ISC", header());
    // The child uses the pipe to say that it holds the lock, so the parent cannot start its update
    // too early.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t tool = fork();
    ASSERT_GE(tool, 0);
    if (tool == 0) {
        platform::LockFileHold lock = takeStandingsLock();
        [[maybe_unused]] auto n = write(ready[1], "x", 1);
        // Leaves the parent time to run into the lock. An update that did not wait would add its
        // entry now, or read the file as it was, and the rewrite and the addition could lose one
        // another.
        usleep(300 * 1000);
        StandingsContents contents = readStandingsFile();
        contents.entries.push_back(decodeStandingsEntry(foreignEntry("FAR AWAY BBS", "ZED", 5)));
        rewriteStandingsFile(contents);
        // _exit ends the child without running the exit handlers and destructors it inherited from
        // the test program, which are the parent's to run.
        _exit(0);
    }
    char byte = 0;
    // Blocks until the child has the lock.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    updateStandings();
    int status = 0;
    waitpid(tool, &status, 0);
    close(ready[0]);
    close(ready[1]);
    const std::string file = readBytes("KESTRON.ISC");
    ASSERT_EQ(file.size(), 3u * 251);
    // ZED stands ahead of JOHN DOE, which shows that the update read the file after the rewrite
    // and added to that.
    EXPECT_EQ(decodeStandingsEntry(record(file, 2)).entryName, padded("ZED", 25));
    EXPECT_EQ(decodeStandingsEntry(record(file, 3)).entryName, padded("JOHN DOE", 25));
}

TEST_F(StandingsTest, ScreenRanksBothBoardsAndBlinksOnlyTheCallersOwnEntry) {
    std::string file = header();
    file += foreignEntry("FAR AWAY BBS", "JOHN DOE", 900);                    // same name, other board
    file += foreignEntry("THE TEST BBS", "JOHN DOE", 750, "01-01", "   ", "    4");
    file += foreignEntry("FAR AWAY BBS", "NOBODY", 0);                        // never listed
    // Scores run from 100 down to 87. With the 900 and the 750 that makes 16 listed entries, one
    // more than a page of 15 holds, which forces a second page.
    for (int k = 0; k < 14; ++k) file += foreignEntry("FILLER BBS", "FILLER " + std::to_string(k), 100 - k);
    writeBytes("KESTRON.ISC", file);
    // Answers the pauses at the pages; more keys than pages do no harm.
    typeText(*line, "\r\r\r");
    showStandings();

    // Page two holds the 16th listed entry on row 7 (the last filler).
    auto rowText = [](int row, int column, int length) {
        std::string text;
        // The low byte of a console cell is its character; the rest is masked off.
        for (int c = column; c < column + length; ++c)
            text += static_cast<char>(platform::consoleCell(row, c) & 0xFF);
        return text;
    };
    EXPECT_EQ(rowText(7, 1, 25), padded("FILLER 13", 25));
    // The row below the last entry must be blank, so nothing of the first page may remain on the
    // second.
    EXPECT_EQ(rowText(8, 1, 25), std::string(25, ' '));
    const std::string& sent = line->sent;
    EXPECT_NE(sent.find("Prior Winner:"), std::string::npos);
    EXPECT_EQ(sent.find("NOBODY"), std::string::npos);
    // First page: 900 first, this board's JOHN DOE second, blinking light red.
    const size_t first = sent.find("\x1b[7;1f");
    const size_t second = sent.find("\x1b[8;1f");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(sent.substr(first, 40).find("JOHN DOE"), std::string::npos);
    EXPECT_EQ(sent.substr(first, 40).find(";5;"), std::string::npos) << "other board's: not blinking";
    // 5 is the blink attribute of an ANSI colour sequence. Matching the name alone would have made
    // both JOHN DOE rows blink, so the board has to match too.
    EXPECT_NE(sent.substr(second, 40).find("5;"), std::string::npos) << sent.substr(second, 40);
    EXPECT_NE(sent.substr(second, 40).find("JOHN DOE"), std::string::npos);
    EXPECT_NE(sent.find("   750"), std::string::npos);

    writeStandingsBulletins();
    const std::string plain = readBytes("STAND.ASC");
    const std::string title = "KESTRON DICE    I n t e r - B B S    S T A N D I N G S";
    const std::string prior = "Prior Winner: OLD CHAMP, FAR AWAY BBS 4321";
    const std::string heading =
        "Player Name.............. Score  Plays  BBS Name..........................  LOC";
    // Centring puts 41 minus half the length in front, in whole numbers: 41 - 27 = 14 blanks for
    // the title and 41 - 21 = 20 for the prior winner. In the entries the board name has 34
    // columns, one fewer than it has in the file.
    const std::string expectedTop = std::string(41 - 55 / 2, ' ') + title + "\r\n \r\n" +
                                    std::string(41 - 43 / 2, ' ') + prior + "\r\n \r\n" + heading +
                                    "\r\n \r\n" + padded("JOHN DOE", 25) + "   900  " + "    7  " +
                                    padded("FAR AWAY BBS", 34) + "  NYC\r\n" + padded("JOHN DOE", 25) +
                                    "   750  " + "    4  " + padded("THE TEST BBS", 34) + "     \r\n";
    EXPECT_EQ(plain.substr(0, expectedTop.size()), expectedTop);
    // Title, prior winner and heading, each followed by a blank line, make 6 lines; the 16 listed
    // entries follow.
    EXPECT_EQ(countOf(plain, "\r\n"), 6u + 16u);
    const std::string ansi = readBytes("STAND.ANS");
    EXPECT_EQ(ansi.substr(0, 6), "\x1b[2J\r\n");
    // The coloured title carries a blank on either side, so it starts one column earlier, after 41
    // - 28 = 13 blanks, and the text itself lines up with the plain bulletin.
    EXPECT_NE(ansi.find(std::string(41 - 57 / 2, ' ') + "\x1b[1;37;41m " + title + " \r\n"), std::string::npos);
    EXPECT_NE(ansi.find("\x1b[1;36;40m" + padded("JOHN DOE", 25) + "   750"), std::string::npos);
}

// Every column of the table, in ranked order, one line a rank.
std::string tableText() {
    const StandingsTable& t = standingsTable;
    // The raw header is included so that two tables also differ when only their headers do.
    std::string text = t.header.raw + "\n";
    for (size_t i = 0; i < t.standScore.size(); ++i)
        text += t.standBbs[i] + "|" + t.standName[i] + "|" + std::to_string(t.standScore[i]) + "|" +
                t.standLoc[i] + "|" + t.standPlays[i] + "\n";
    return text;
}

TEST_F(StandingsTest, TheUpdatesTableIsTheFileAsItLeftIt) {
    const std::string today = todayText();
    // Entries refreshed, left alone (another month, another board, a second of a
    // name), added; a control byte in a name; a torn tail the first addition covers.
    writeBytes("KESTRON.USR", encodeAll({makeRecord("JOHN DOE", 750, 4, today),
                                         makeRecord("NEW \x1b ONE", 80, 1, today),
                                         makeRecord("OLD TIMER", 90, 9, today)}));
    // The update must rewrite the 5 to 750, leave the 900, the 7 and the 33 alone, and put NEW ONE
    // over the 40 torn bytes. That gives five entries in both tables.
    writeBytes("KESTRON.ISC", header() + foreignEntry("FAR AWAY BBS", "JOHN DOE", 900) +
                                  foreignEntry("THE TEST BBS", "JOHN DOE", 5, today.substr(0, 5)) +
                                  foreignEntry("THE TEST BBS", "JOHN DOE", 7, today.substr(0, 5)) +
                                  foreignEntry("the test bbs", "old timer", 33, otherMonth() + "-01") +
                                  foreignEntry("X", "Y", 1).substr(0, 40));
    updateStandings();
    // Taken before the load, which replaces the table the update left.
    const std::string fromUpdate = tableText();
    loadStandingsTable();
    EXPECT_EQ(fromUpdate, tableText());
    EXPECT_EQ(standingsTable.standScore.size(), 5u);

    // Shown at once, the update's table is the one shown; a file changed in between
    // (another node's entry) is read again.
    updateStandings();
    std::string file = readBytes("KESTRON.ISC");
    // The added entry makes the file differ from what the update wrote, so its table may no longer
    // be shown as it is. With 5000 points the newcomer also belongs on the first page.
    writeBytes("KESTRON.ISC", file + foreignEntry("LATE BBS", "LATECOMER", 5000));
    typeText(*line, "\r");
    showStandings();
    EXPECT_NE(line->sent.find("LATECOMER"), std::string::npos);
}

TEST_F(StandingsTest, WideScoresAndTextsAreWrittenInFull) {
    // The name and the board fill their fields completely, so half the length of the prior-winner
    // text is more than 41. The centring sum falls below zero, and must then give no blanks rather
    // than a negative count.
    std::string file = header(std::string(25, 'W'), 123456789, std::string(35, 'B'));
    file += foreignEntry("FAR AWAY BBS", "RICH", 12345678);
    writeBytes("KESTRON.ISC", file);
    loadStandingsTable();
    // The score starts right after the 25 characters of the name. It normally takes six columns,
    // but eight digits are written whole and push the rest of the line to the right.
    EXPECT_EQ(standingsLine(0).substr(25, 8), "12345678");
    writeStandingsBulletins();
    const std::string plain = readBytes("STAND.ASC");
    // The prior-winner text is 85 characters: no blanks in front, none taken from it.
    EXPECT_NE(plain.find("\r\n \r\nPrior Winner: " + std::string(25, 'W')), std::string::npos);
}

}  // namespace
}  // namespace kestron::testing
