// What the caller receives for a board, a prompt and a screen of a text file:
// the bytes stay as the door has always sent them, and each piece of output
// (one displayText call, one screen of a file) reaches the line in one write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "game/board.h"
#include "game/rules.h"
#include "game_fixture.h"
#include "state/game_state.h"
#include "terminal/display.h"
#include "terminal/input.h"
#include "terminal/prompts.h"
#include "terminal/slow_line.h"

#include <vterm.h>

namespace kestron {
namespace {

class OutputStreamTest : public testing::BoardDrawingTest {
protected:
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

// A terminal of the caller's, fed piece by piece.
class CallerTerminal {
public:
    CallerTerminal() : vt_(vterm_new(25, 80)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
    }
    ~CallerTerminal() { vterm_free(vt_); }
    void feed(const std::string& bytes) {
        // Code page 437's upper half as private characters: one cell each, never a control.
        std::string utf8;
        for (unsigned char c : bytes) {
            if (c < 0x80) {
                utf8 += static_cast<char>(c);
            } else {
                const unsigned code = 0xE000 + c;
                utf8 += static_cast<char>(0xE0 | (code >> 12));
                utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                utf8 += static_cast<char>(0x80 | (code & 0x3F));
            }
        }
        vterm_input_write(vt_, utf8.data(), utf8.size());
    }
    // The first difference from other, or "" when both show the same.
    std::string differenceFrom(CallerTerminal& other) {
        VTermPos a{}, b{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &a);
        vterm_state_get_cursorpos(vterm_obtain_state(other.vt_), &b);
        if (a.row != b.row || a.col != b.col)
            return "cursor " + std::to_string(a.row) + "," + std::to_string(a.col) + " against " +
                   std::to_string(b.row) + "," + std::to_string(b.col);
        for (int r = 0; r < 25; ++r) {
            for (int c = 0; c < 80; ++c) {
                VTermScreenCell x{}, y{};
                vterm_screen_get_cell(screen_, VTermPos{r, c}, &x);
                vterm_screen_get_cell(other.screen_, VTermPos{r, c}, &y);
                const bool same = x.chars[0] == y.chars[0] && x.attrs.bold == y.attrs.bold &&
                                  x.attrs.blink == y.attrs.blink &&
                                  x.attrs.underline == y.attrs.underline &&
                                  x.attrs.reverse == y.attrs.reverse &&
                                  vterm_color_is_equal(&x.fg, &y.fg) && vterm_color_is_equal(&x.bg, &y.bg);
                if (!same) return "cell " + std::to_string(r + 1) + "," + std::to_string(c + 1);
            }
        }
        return "";
    }

private:
    VTerm* vt_;
    VTermScreen* screen_;
};

// On a slow line the caller sees the same screen after every piece of output, in
// fewer bytes; the scene adds a sysop's file with sequences of its own, blinking
// text and a scroll at the bottom.
TEST_F(OutputStreamTest, SlowLineShowsTheSameScreenAfterEveryPiece) {
    auto capture = [&](const char* rate) {
        callerInfo.baudRate = rate;
        forgetCallerScreen();
        newGame();
        line->writes.clear();
        playScene();
        displayText("Blinking %{text{ here", 12, 1, 1, 0, 10, 30, 0, 0, 0, 1);
        writeFile("ODD.TXT", "\x1b[4mUnderlined\x1b[0m plain\r\n" + std::string(100, 'x') +
                                 "\r\n\x1b[2A\x1b[1;45mUp two\x1b[s\r\n\x1b[u!\r\n");
        showTextFile("ODD.TXT", 0, 0);
        displayText("Bottom", 14, 1, 0, 0, 23, 1, 1, 0, 0, 0);
        newLines(3);
        displayText("After the scroll", 10, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        testing::typeText(*line, "ab\b\r");
        getInput(5, 0, 15, 0, 0, "Name: ", 11, 0, 22, 1, 1);
        return line->writes;
    };
    const std::vector<std::string> fast = capture("38400");
    const std::vector<std::string> slow = capture("2400");
    ASSERT_EQ(fast.size(), slow.size());
    CallerTerminal today, thin;
    size_t fastBytes = 0, slowBytes = 0;
    for (size_t i = 0; i < fast.size(); ++i) {
        today.feed(fast[i]);
        thin.feed(slow[i]);
        fastBytes += fast[i].size();
        slowBytes += slow[i].size();
        const std::string difference = today.differenceFrom(thin);
        ASSERT_EQ(difference, "") << "after piece " << i << ": " << fast[i] << "\nthinned: " << slow[i];
    }
    EXPECT_LT(slowBytes, fastBytes);
}

TEST(SlowLine, OnlyAnsiCallersWithARateFrom300To19200) {
    const struct {
        const char* rate;
        bool ansi, local, slow;
    } cases[] = {
        {"2400", true, false, true},  {"300", true, false, true},    {"19200", true, false, true},
        {"38400", true, false, false}, {"299", true, false, false},  {"2400", false, false, false},
        {"2400", true, true, false},  {" 9600 ", true, false, true}, {"9600N", true, false, false},
        {"", true, false, false},
    };
    for (const auto& c : cases) {
        callerInfo.baudRate = c.rate;
        callerInfo.ansiActive = c.ansi;
        callerInfo.localMode = c.local;
        EXPECT_EQ(slowLineCaller(), c.slow) << '"' << c.rate << '"';
    }
    callerInfo = CallerInfo{};
}

}  // namespace
}  // namespace kestron
