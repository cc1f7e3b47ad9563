// What the caller receives for a board, a prompt and a screen of a text file:
// the bytes stay as the door has always sent them, and each piece of output
// (one displayText call, one screen of a file) reaches the line in one write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "game/board.h"
#include "game/game_state.h"
#include "game/rules.h"
#include "game_fixture.h"
#include "terminal/display.h"
#include "terminal/prompts.h"

namespace kestron {
namespace {

class OutputStreamTest : public testing::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        callerInfo.doorVersion = " 4.2";
        visitState.gamesAllowed = 999;
        newGame();
        attachBoardDrawing();
    }
    void TearDown() override {
        ruleDrawing = RuleDrawing{};
        GameTest::TearDown();
    }

    // A board in the middle of a game, a prompt and a short text file.
    static void playScene() {
        clearScreen();
        drawFrame();
        for (int column : {7, 7, 7, 2, 12, 9}) advance(column);
        drawLabels();
        drawColumns(DrawMode::Loaded);
        showField(StatusField::Score, 1234);
        showField(StatusField::Game, 3);
        showField(StatusField::Time, 42);
        showField(StatusField::Pool, 500);
        const int dice[] = {0, 3, 5, 1, 6};
        for (int n = 1; n <= 4; ++n) drawDie(n, dice[n]);
        displayText("({Q{)uit  ({R{)efresh Screen  ({S{)cores", 11, 0, 0, 1, 21, 1, 1, 0, 0, 1);
        newLines(2);
        writeFile("SCREEN.TXT", "First line\r\n\x1b[1;33mSecond\r\nThird\r\n");
        showTextFile("SCREEN.TXT", 0, 1);
    }

    static std::string fixture(const std::string& name) {
        return std::string(KESTRON_FIXTURES) + "/" + name;
    }
};

TEST_F(OutputStreamTest, BytesAsBefore) {
    struct {
        bool ansi, color;
        const char* file;
    } cases[] = {
        {true, true, "stream_ansi_color.bin"},
        {true, false, "stream_ansi_mono.bin"},
        {false, false, "stream_plain.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        callerInfo.ansiActive = c.ansi;
        callerInfo.colorAllowed = c.color;
        line->sent.clear();
        newGame();
        playScene();
        if (std::getenv("KESTRON_WRITE_FIXTURES")) {
            std::ofstream(fixture(c.file), std::ios::binary) << line->sent;
            continue;
        }
        std::ifstream in(fixture(c.file), std::ios::binary);
        const std::string want(std::istreambuf_iterator<char>(in), {});
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(line->sent, want);
    }
}

TEST_F(OutputStreamTest, EachPieceIsOneWrite) {
    line->writes.clear();
    displayText("({Q{)uit", 11, 0, 0, 1, 21, 1, 1, 0, 0, 1);  // text, bell and line end
    ASSERT_EQ(line->writes.size(), 1u);
    EXPECT_EQ(line->writes[0], line->sent);

    // A file of two screens: the clear and the first 21 lines, then the prompt, then
    // the second screen.
    std::string file;
    for (int n = 1; n <= 30; ++n) file += "Line " + std::to_string(n) + "\r\n";
    writeFile("LONG.TXT", file);
    testing::typeText(*line, "\r");
    line->writes.clear();
    showTextFile("LONG.TXT", 0, 1);
    ASSERT_GE(line->writes.size(), 3u);
    const std::string& first = line->writes.front();
    EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(first.find("Line 21"), std::string::npos);
    EXPECT_EQ(first.find("Line 22"), std::string::npos);
    const std::string& last = line->writes.back();
    EXPECT_NE(last.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(last.find("Line 22"), std::string::npos);
    EXPECT_NE(last.find("Line 30"), std::string::npos);
}

}  // namespace
}  // namespace kestron
