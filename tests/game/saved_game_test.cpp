// Saved games: safe file names, the 109-line file, the index shared by nodes, and
// the garbage a save file or the index may hold.
#include <gtest/gtest.h>

#include <set>

#include "game/random.h"
#include "game/rules.h"
#include "game/saved_game.h"
#include "game/saved_game_index.h"
#include "game/visit.h"
#include "game_fixture.h"
#include "platform/run_time_error.h"
#include "records/player_file.h"
#include "records/player_file_io.h"
#include "state/ending.h"
#include "state/game_state.h"
#include "support/nodes.h"
#include "text/text_lines.h"

namespace kestron {
namespace {

// Runs save and load against real files named relative to the current directory. The caller is
// JOHN DOE with a fresh board, so index lines written by hand for that name belong to the current
// caller.
class SavedGameTest : public testing::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        callerAs("JOHN DOE");
        gameSettings.columnsToWin = 3;
        newGame();
    }
    // Both keys have to change together: playerKey is the owner written to the index, while
    // firstNameKey supplies the letters of the save file's name.
    static void callerAs(const std::string& name) {
        visitState.playerKey = makePlayerKey(name);
        visitState.firstNameKey = makeFirstNameKey(name);
    }
    // Five active columns (2, 4, 7, 9, 12), column 2 complete, the others closed.
    static void playFiveColumns() {
        // Column 2 gets two steps and is complete, and 7 stands at 3. closeOtherColumns gives the
        // six remaining columns the closed label, and countComplete puts the mark on column 2.
        for (int c : {2, 2, 4, 7, 7, 7, 9, 12}) advance(c);
        closeOtherColumns();
        countComplete();
    }
    static std::vector<std::string> indexLines() { return splitLines(readFile("KESTRON.INX")); }
    // saveGame leaves by throwing the request that ends the visit. Catching it here lets a test go
    // on to look at the files.
    static void saveAndExpectEnd() {
        EXPECT_THROW(saveGame(), EndVisitRequest);
    }
};

TEST_F(SavedGameTest, FileNamesStayInTheDoorsDirectory) {
    // The base is the first name in capitals, cut or filled to five characters. A character that
    // is neither letter nor digit becomes @, so a path or a control sequence cannot reach the file
    // name: "../../ETC" is cut to its first five characters, which turn into @@@@@.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"JO SMITH", "JO@@@"},   {"ALEXANDER KING", "ALEXA"}, {"O'BRIEN", "O@BRI"},
        {"J.R. EWING", "J@R@@"}, {"../../ETC", "@@@@@"},     {"R2D2 ROBOT", "R2D2@"},
        {"\x1b[2J", "@@2J@"},   {"jo", "JO@@@"}};
    for (const auto& [name, base] : cases) EXPECT_EQ(saveFileBase(makeFirstNameKey(name)), base) << name;
    seedRandomWith(7);
    std::set<int> digits;
    // The numbers run from 220 to 998, which is 779 values. If the draws are even, 3000 of them
    // still miss a given end for about 2 seeds in 100, so a change to the generator may call for
    // another seed above.
    for (int k = 0; k < 3000; ++k) {
        const std::string name = drawSaveFileName("JO");
        ASSERT_EQ(name.size(), 12u);
        ASSERT_EQ(name.substr(0, 5), "JO@@@");
        ASSERT_EQ(name.substr(8), ".SAV");
        digits.insert(std::stoi(name.substr(5, 3)));
    }
    EXPECT_EQ(*digits.begin(), 220);
    EXPECT_EQ(*digits.rbegin(), 998);
}

TEST_F(SavedGameTest, FiveColumnGameSurvivesTheFile) {
    playFiveColumns();
    const GameState saved = gameState;
    const std::string text = encodeSaveFile(saved);
    const auto lines = splitLines(text);
    ASSERT_EQ(lines.size(), 109u);
    // Numbers are written with a blank on either side, and the last line also ends in CR LF.
    EXPECT_EQ(text.substr(text.size() - 5), " 1 \r\n");
    EXPECT_EQ(lines[0], kReachedCell);
    EXPECT_EQ(lines[2], kEmptyCell);
    EXPECT_EQ(lines[73], " 2 ") << "positions slot 2: column 2";
    EXPECT_EQ(lines[85], kCompletedMark) << "label of the complete column";
    EXPECT_EQ(lines[86], kClosedLabel) << "label of a closed column";
    EXPECT_EQ(lines[107], " 5 ");
    EXPECT_EQ(lines[108], " 1 ");

    GameState loaded;
    ASSERT_TRUE(decodeSaveFile(text, loaded));
    EXPECT_EQ(loaded.cells, saved.cells);
    EXPECT_EQ(loaded.positions, saved.positions);
    EXPECT_EQ(loaded.labels, saved.labels);
    EXPECT_EQ(loaded.active, saved.active);
    EXPECT_EQ(loaded.activeCount, 5);
    EXPECT_EQ(loaded.limitShown, 1);
    // The file has no lines for the heights, so decoding has to supply them.
    EXPECT_EQ(loaded.heights[7], 12);
    // The first new roll is tested against the five active columns only.
    gameState = loaded;
    gameState.dice = {0, 1, 2, 4, 4};  // sums 3, 5, 5, 6, 6, 8: every one closed
    computePairSums();
    EXPECT_EQ(checkMovesPossible(), 9);
    gameState.dice = {0, 1, 1, 2, 4};  // sums 2 (complete), 3, 5, 3, 5, 6
    computePairSums();
    EXPECT_EQ(checkMovesPossible(), 9);
    gameState.dice = {0, 1, 2, 4, 5};  // sums 3, 5, 6, 6, 7, 9: 7 and 9 are active
    computePairSums();
    EXPECT_EQ(checkMovesPossible(), 1);
}

TEST_F(SavedGameTest, SaveFilesThatAreNoBoardArePassedOver) {
    playFiveColumns();
    const std::vector<std::string> good = splitLines(encodeSaveFile(gameState));
    // Builds a file that differs from a valid one in a single line, so a rejection can only come
    // from that line.
    auto with = [&](size_t line, const std::string& text) {
        std::vector<std::string> lines = good;
        lines[line] = text;
        std::string bytes;
        for (const auto& l : lines) bytes += l + "\r\n";
        return bytes;
    };
    // Leaves out the last line, limitShown.
    std::string shortFile;
    for (size_t k = 0; k < 108; ++k) shortFile += good[k] + "\r\n";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"108 lines", shortFile},
        {"empty", ""},
        {"a cell that is neither", with(5, "XXX")},
        {"cells not matching the marker", with(2, kReachedCell)},
        {"marker past its column", with(73, " 3 ")},
        {"negative marker", with(75, "-1 ")},
        {"slot 13 not 0", with(84, " 1 ")},
        {"not a number", with(107, "five")},
        {"huge number", with(107, " 99999999999 ")},
        {"active not 0 or 1", with(96, " 2 ")},
        {"active count off", with(107, " 4 ")},
        {"moved column not active", with(98, " 0 ")},
        {"foreign label", with(86, "\x1b[2J")},
        {"binary", std::string(4000, '\xff')},
    };
    for (const auto& [what, bytes] : cases) {
        GameState loaded;
        // A value no board can have. It survives only if decodeSaveFile leaves its output alone
        // until the whole file has passed.
        loaded.activeCount = 42;
        EXPECT_FALSE(decodeSaveFile(bytes, loaded)) << what;
        EXPECT_EQ(loaded.activeCount, 42) << what << ": the game is untouched";
    }
}

TEST_F(SavedGameTest, SaveThenLoadLeavesTheOtherCallersEntries) {
    writeFile("KESTRON.INX", "ALICE,ALICE220.SAV,261201\r\nBOB,BOB@@221.SAV,261202\r\n");
    writeFile("ALICE220.SAV", "kept");
    writeFile("BOB@@221.SAV", "kept");
    // With locking on, the index is guarded by a lock file, which is still there at the end of the
    // test.
    callerInfo.recordLocking = true;
    playFiveColumns();
    const GameState saved = gameState;
    saveAndExpectEnd();
    auto lines = indexLines();
    // The new entry goes after the two that were there.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "ALICE,ALICE220.SAV,261201") << "carried over as read";
    const auto items = splitIndexItems(lines[2]);
    ASSERT_EQ(items.size(), 3u);
    // The player key is 30 characters, padded with blanks, so the comma is the 31st. The older
    // lines carry shorter owners and must not be padded when the index is rewritten.
    EXPECT_EQ(lines[2].substr(0, 31), visitState.playerKey + ",") << "a new entry keeps its blanks";
    const std::string file = items[1];
    EXPECT_EQ(file.substr(0, 5), "JOHN@");
    EXPECT_EQ(readFile(file), encodeSaveFile(saved));
    EXPECT_NE(line->sent.find(" GAME SAVE IN PROGRESS !! "), std::string::npos);

    // Clearing the board makes sure that the cells compared below come from the file.
    gameState = GameState{};
    findSavedGame();
    EXPECT_TRUE(visitState.loadedGame);
    EXPECT_EQ(gameState.cells, saved.cells);
    EXPECT_EQ(gameState.labels, saved.labels);
    // Loading uses the save up: both the file and its index entry are gone afterwards.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(indexLines(), (std::vector<std::string>{"ALICE,ALICE220.SAV,261201", "BOB,BOB@@221.SAV,261202"}));
    EXPECT_NE(line->sent.find("LOADING PREVIOUSLY SAVED GAME...."), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists("KESTRON.INX.LCK"));
}

// Commas and quotes in a caller's name must not split the entry or hide the save.
TEST_F(SavedGameTest, OwnersWithCommasAndQuotesFindTheirSave) {
    // The whole round trip once, then the index alone for the other forms.
    callerAs("O\"NEIL, PAT");
    advance(5);
    const GameState saved = gameState;
    saveAndExpectEnd();
    gameState = GameState{};
    findSavedGame();
    EXPECT_TRUE(visitState.loadedGame);
    EXPECT_EQ(gameState.cells, saved.cells);
    EXPECT_TRUE(indexLines().empty());

    for (const std::string name : {"SMITH, JO", "\"DOC\" HOLLIDAY", "\"Q\"", "AL \"X\""}) {
        SaveIndexEntry entry{makePlayerKey(name), "A@@@@220.SAV", "261201", "", true, false};
        writeSaveIndex({entry});
        const auto read = readSaveIndex();
        ASSERT_EQ(read.size(), 1u) << name;
        EXPECT_TRUE(read[0].usable) << name;
        std::string owner = read[0].owner;
        // Pads the owner to the key's 30 characters, so the comparison holds whether or not
        // reading keeps trailing blanks.
        owner.resize(30, ' ');
        EXPECT_EQ(owner, makePlayerKey(name)) << name;
    }
    // Quotes enclose an item only when the closing one is followed by nothing but blanks up to the
    // comma. Blanks inside them are kept, blanks outside are dropped. In the second and third
    // lines the quotes enclose no whole item, so they are ordinary characters.
    const std::vector<std::pair<std::string, std::vector<std::string>>> lines = {
        {"\"SMITH, JO  \" , A.SAV,1", {"SMITH, JO  ", "A.SAV", "1"}},
        {"\"DOC\" HOLLIDAY,A.SAV,1", {"\"DOC\" HOLLIDAY", "A.SAV", "1"}},
        {"\"OPEN,A.SAV,1", {"\"OPEN", "A.SAV", "1"}},
    };
    for (const auto& [text, items] : lines) EXPECT_EQ(splitIndexItems(text), items) << text;
}

TEST_F(SavedGameTest, DigitsAreDrawnAgainWhileTheNameIsTaken) {
    seedRandomWith(99);
    const std::string first = drawSaveFileName(visitState.firstNameKey);
    const std::string second = drawSaveFileName(visitState.firstNameKey);
    // If both draws gave the same name, the test could not tell a redraw from a first draw.
    ASSERT_NE(first, second);
    writeFile(first, "another caller's game");
    // Seeding again makes the save draw the same two names in turn. It finds the first one taken
    // and has to go on to the second.
    seedRandomWith(99);
    advance(7);
    saveAndExpectEnd();
    EXPECT_EQ(readFile(first), "another caller's game");
    EXPECT_EQ(splitIndexItems(indexLines().at(0)).at(1), second);
}

TEST_F(SavedGameTest, LoadedGameIsPutBackOrSavedAgainUnmoved) {
    advance(7);
    const GameState saved = gameState;
    saveAndExpectEnd();
    const std::string index = readFile("KESTRON.INX");
    const std::string file = splitIndexItems(indexLines().at(0)).at(1);

    // Refused by the daily limit: the file and the entry come back as they were.
    findSavedGame();
    ASSERT_TRUE(visitState.loadedGame);
    // findSavedGame has just removed the file and the entry, so keepLoadedGame must write both
    // back, under the same file name.
    keepLoadedGame();
    EXPECT_EQ(readFile(file), encodeSaveFile(saved));
    EXPECT_EQ(splitIndexItems(indexLines().at(0)), splitIndexItems(splitLines(index).at(0)));

    // Loaded and left before a move: saved again.
    findSavedGame();
    ASSERT_TRUE(gameState.fromSave);
    EXPECT_FALSE(gameState.moveMade);
    // No move was made since loading. The game can be saved all the same because it came from a
    // save, which is what fromSave records.
    saveAndExpectEnd();
    ASSERT_EQ(indexLines().size(), 1u);
    // The name is taken from the index again, since saving may draw a different number than
    // before.
    EXPECT_EQ(readFile(splitIndexItems(indexLines().at(0)).at(1)), encodeSaveFile(saved));
    // A new game is no saved game.
    newGame();
    EXPECT_FALSE(gameState.fromSave);
}

TEST_F(SavedGameTest, LoadedGameRefusedByTheDailyLimitIsPutBack) {
    advance(7);
    const GameState saved = gameState;
    saveAndExpectEnd();
    const std::string index = readFile("KESTRON.INX");
    // The record is dated today with a count that already meets the gamesAllowed of 3, so
    // lookUpPlayer ends the visit.
    PlayerRecord record{currentMonthTag(), visitState.playerKey, 50, 3, recordDateToday(), 3};
    writeFile("KESTRON.USR", encodePlayerRecord(record));
    visitState.gamesAllowed = 3;
    // The hook has to be in place before lookUpPlayer refuses the caller. It is global, so it is
    // cleared after the call to keep it from acting in later tests.
    setRefusedLoadedGameHook(keepLoadedGame);
    findSavedGame();
    ASSERT_TRUE(visitState.loadedGame);
    // The key press is queued beforehand, because lookUpPlayer does not return control to the test
    // until it throws.
    testing::typeText(*line, "\r");
    EXPECT_THROW(lookUpPlayer(), EndVisitRequest);
    setRefusedLoadedGameHook(nullptr);
    EXPECT_EQ(readFile("KESTRON.INX"), index);
    EXPECT_EQ(readFile(splitIndexItems(indexLines().at(0)).at(1)), encodeSaveFile(saved));
}

TEST_F(SavedGameTest, GarbageInTheIndexIsNeverOpenedAndKeptAsRead) {
    std::filesystem::create_directory("door");
    writeFile("x.SAV", encodeSaveFile(gameState));  // outside the door's directory
    const std::string longName(200, 'J');
    // Entries that must not lead to a file: two with a path in place of a plain name, some with
    // too few or too many items, an empty line and an owner far longer than a player key.
    const std::vector<std::string> garbage = {
        "JOHN DOE,../x.SAV,261201",
        "JOHN DOE,/etc/passwd,261201",
        "JOHN DOE",
        "",
        "JOHN DOE,A.SAV",
        longName + ",JOHN@220.SAV,261201",
        "JOHN DOE,JOHN@221.SAV,261201,EXTRA",
    };
    std::string bytes;
    for (const auto& l : garbage) bytes += l + "\r\n";
    bytes += "BOB,BOB@@221.SAV,261202\r\n";
    // From inside this directory "../x.SAV" names a real, valid board. Following that path would
    // load a game and fail the test.
    std::filesystem::current_path("door");
    writeFile("KESTRON.INX", bytes);
    // Both files hold valid boards, so only the malformed entries naming them can be the reason
    // that nothing loads.
    writeFile("JOHN@220.SAV", encodeSaveFile(gameState));
    writeFile("JOHN@221.SAV", encodeSaveFile(gameState));
    findSavedGame();
    EXPECT_FALSE(visitState.loadedGame);
    EXPECT_EQ(readFile("KESTRON.INX"), bytes) << "nothing taken, nothing rewritten";

    advance(4);
    saveAndExpectEnd();
    const auto lines = indexLines();
    // The garbage lines, BOB's entry and the new save: 7 + 2 = 9 lines.
    ASSERT_EQ(lines.size(), garbage.size() + 2);
    for (size_t k = 0; k < garbage.size(); ++k) EXPECT_EQ(lines[k], garbage[k]);
    EXPECT_TRUE(std::filesystem::exists("../x.SAV"));
    std::filesystem::current_path("..");
}

TEST_F(SavedGameTest, UnreadableSaveFileStartsANewGameAndIsLogged) {
    writeFile("KESTRON.INX", "JOHN DOE,JOHN@300.SAV,261201\r\n");
    // A single cell line where 109 lines are needed.
    writeFile("JOHN@300.SAV", "---\r\n");
    ::testing::internal::CaptureStderr();
    findSavedGame();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(visitState.loadedGame);
    EXPECT_EQ(readFile("KESTRON.INX"), "JOHN DOE,JOHN@300.SAV,261201\r\n");
    EXPECT_EQ(readFile("JOHN@300.SAV"), "---\r\n");
    EXPECT_NE(log.find("saved game JOHN@300.SAV of JOHN DOE in KESTRON.INX: the save file holds no game"),
              std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists("QUORVN.ERR")) << "no failure of the door";

    // A board followed by 70,000 blank lines is no save file either: never read whole.
    writeFile("JOHN@300.SAV", encodeSaveFile(gameState) + std::string(70000, '\n'));
    // The board at the front would decode if it stood alone, so the file is rejected for what
    // follows it.
    findSavedGame();
    EXPECT_FALSE(visitState.loadedGame);
    EXPECT_TRUE(std::filesystem::exists("JOHN@300.SAV"));

    // A missing save file: the entry stays, and the log says so.
    std::filesystem::remove("JOHN@300.SAV");
    ::testing::internal::CaptureStderr();
    findSavedGame();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("JOHN@300.SAV of JOHN DOE in KESTRON.INX: the save file is missing"),
              std::string::npos);
    EXPECT_FALSE(visitState.loadedGame);
    EXPECT_EQ(readFile("KESTRON.INX"), "JOHN DOE,JOHN@300.SAV,261201\r\n");
}

// A dead entry (its file gone or damaged) ahead of a good one hides nothing: the
// good save loads, the dead entries stay as read and are listed for the sysop.
TEST_F(SavedGameTest, DeadEntriesAheadOfAGoodSaveAreKeptAndPassedOver) {
    advance(7);
    const GameState saved = gameState;
    const std::string dead = "JOHN DOE,JOHN@300.SAV,261201\r\nJOHN DOE,JOHN@301.SAV,261202\r\n";
    writeFile("KESTRON.INX", dead + "JOHN DOE,JOHN@302.SAV,261203\r\n");
    writeFile("JOHN@301.SAV", "---\r\n");
    writeFile("JOHN@302.SAV", encodeSaveFile(saved));
    // Listing comes before loading. It leaves the index as it is, so the good entry is still there
    // for findSavedGame.
    const auto listed = deadSavedGames();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].owner + " " + listed[0].fileName + ": " + listed[0].problem,
              "JOHN DOE JOHN@300.SAV: the save file is missing");
    EXPECT_EQ(listed[1].fileName + ": " + listed[1].problem, "JOHN@301.SAV: the save file holds no game");

    gameState = GameState{};
    ::testing::internal::CaptureStderr();
    findSavedGame();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(visitState.loadedGame);
    EXPECT_EQ(gameState.cells, saved.cells);
    // Only the third line was taken out. The two dead entries match byte for byte.
    EXPECT_EQ(readFile("KESTRON.INX"), dead);
    EXPECT_FALSE(std::filesystem::exists("JOHN@302.SAV"));
    EXPECT_NE(log.find("JOHN@300.SAV"), std::string::npos) << log;
    EXPECT_NE(log.find("JOHN@301.SAV"), std::string::npos) << log;
}

// Every name that can save finds its save again; a name none could (a blank one)
// is told so and nothing is written.
TEST_F(SavedGameTest, EveryNameThatSavesLoadsAndABlankNameSavesNothing) {
    // These names put a quote next to a comma, where it could be taken for the end of a quoted
    // item, or begin with a blank that trimming would lose.
    for (const std::string name : {"A\", B", "A\"  , B\"\"", " LEADING BLANK", "\"Q\", R"}) {
        SCOPED_TRACE(name);
        callerAs(name);
        newGame();
        advance(5);
        const GameState saved = gameState;
        saveAndExpectEnd();
        gameState = GameState{};
        // The flag is still true from the previous name and would hide a failed load.
        visitState.loadedGame = false;
        findSavedGame();
        EXPECT_TRUE(visitState.loadedGame);
        EXPECT_EQ(gameState.cells, saved.cells);
        EXPECT_TRUE(indexLines().empty());
    }
    // The quoted form with doubled quotes is one no reader before it takes as an
    // entry, and a line of the old form that no reading could take stays so.
    const std::string doubled = ownerItem(makePlayerKey("A\", B")) + ",A@@@@220.SAV,261201";
    // The quote inside the name is doubled, the 30-character key keeps its padding, and a blank
    // stands between the closing quote and the comma.
    EXPECT_EQ(doubled, "\"A\"\", B                         \" ,A@@@@220.SAV,261201");
    // splitIndexItems alone does not yield owner, file and date from this form, so readSaveIndex
    // has to recognize it separately.
    EXPECT_NE(splitIndexItems(doubled).size(), 3u);
    writeFile("KESTRON.INX", "\"A\"\", B\",A@@@@220.SAV,261201\r\n");
    EXPECT_FALSE(readSaveIndex().at(0).usable);

    // The index left by the steps above would make the check for a missing file fail.
    std::filesystem::remove("KESTRON.INX");
    for (const std::string blank : {"", "   "}) {
        callerAs(blank);
        newGame();
        advance(5);
        // Earlier saves have already sent the progress text, so the output is emptied before
        // checking that it is absent.
        line->sent.clear();
        saveAndExpectEnd();
        EXPECT_FALSE(std::filesystem::exists("KESTRON.INX"));
        EXPECT_NE(line->sent.find(kUnsavableText), std::string::npos);
        EXPECT_EQ(line->sent.find("GAME SAVE IN PROGRESS"), std::string::npos);
    }
    // The loads above removed their own files, so any .SAV found here would come from a blank
    // name.
    for (const auto& file : std::filesystem::directory_iterator("."))
        EXPECT_NE(file.path().extension(), ".SAV") << file.path();
}

TEST_F(SavedGameTest, NodesSavingAtOnceLoseNoEntry) {
    callerInfo.recordLocking = true;
    advance(7);
    constexpr int kNodes = 4;
    constexpr int kSaves = 25;
    testing::runNodes(kNodes, [](int node) {
        // Separate seeds give the nodes different draws. Names can still clash, as a base has only
        // 779 numbers, so the check for a taken name is exercised as well.
        seedRandomWith(static_cast<uint32_t>(node));
        for (int k = 0; k < kSaves; ++k) {
            // Node and counter make each owner unique, so no save can stand in for another in the
            // final count.
            const std::string owner =
                makePlayerKey("NODE " + std::to_string(node) + " CALLER " + std::to_string(k));
            // Nodes saving back to back hold the index lock in turn; on a loaded machine
            // a node may wait out the lock's five seconds. That is the lock's limit, not
            // a lost entry: the node tries again.
            for (int attempt = 1;; ++attempt) {
                try {
                    // Called directly because saveGame would end the visit after the first save.
                    storeSavedGame(owner, "261221", "");
                    break;
                } catch (const RunTimeError& busy) {
                    // Only a refused lock is tried again. Another error, or the tenth refusal, is
                    // passed on.
                    if (busy.errorNumber != kPermissionDenied || attempt == 10) throw;
                }
            }
        }
    });
    const auto lines = indexLines();
    // 4 nodes with 25 saves each must leave exactly 100 entries. Fewer would mean that one node
    // overwrote the index of another.
    ASSERT_EQ(lines.size(), static_cast<size_t>(kNodes * kSaves));
    std::set<std::string> files;
    for (const auto& l : lines) {
        const std::string file = splitIndexItems(l).at(1);
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
        files.insert(file);
    }
    EXPECT_EQ(files.size(), lines.size()) << "no two saves share a file";
}

}  // namespace
}  // namespace kestron
