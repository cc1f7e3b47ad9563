/*
 * Runs showTextFile on small files in a scratch directory and compares the exact bytes the
 * caller's line received, and in places the local console cells and cursor. Keys that answer the
 * prompts are queued with typeText before the call, because showTextFile reads them while it runs.
 * Tests that loop over cases empty line->sent before each call, so a comparison sees one display.
 * For a file that is found, a second argument of 1 adds the closing pause and a third of 1 clears
 * the screen first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "output_fixture.h"
#include "state/terminal_state.h"
#include "terminal/prompts.h"

namespace kestron::testing {
namespace {

namespace fs = std::filesystem;

// The trailing "or (" keeps this fragment from matching the closing prompt, so counting it counts
// page breaks alone.
const std::string kExitPrompt = "to Continue or (";
const std::string kFinalPrompt = bytes("ENTERESC[0mESC[1;31;40m) to Continue ESC[0m");

class TextFileDisplay : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        directory = fs::temp_directory_path() /
                    ("kestron-textfile-" + std::to_string(stamp) + "-" + test->name());
        // A steady clock can start over after a reboot and repeat a stamp; removing first keeps
        // old files out, and a missing directory is no error.
        fs::remove_all(directory);
        fs::create_directories(directory);
    }
    void TearDown() override {
        fs::remove_all(directory);
        OutputTest::TearDown();
    }
    std::string write(const std::string& name, const std::string& content) {
        // The unnamed stream closes at the end of the statement, so the content is written out
        // before the path is used; binary mode keeps CR LF and Ctrl-Z as given.
        std::ofstream(directory / name, std::ios::binary) << content;
        return (directory / name).string();
    }
    static std::string numberedLines(int count, const std::string& ending) {
        std::string content;
        for (int i = 1; i <= count; ++i) {
            std::string number = std::to_string(i);
            if (number.size() < 2) number = "0" + number;
            content += "Line " + number + ending;
        }
        return content;
    }
    // What the caller receives for a numbered line: a NUL after the text, then CR LF even when the
    // file has bare LF.
    static std::string sentLine(int i) {
        std::string number = std::to_string(i);
        if (number.size() < 2) number = "0" + number;
        return "Line " + number + std::string(1, '\0') + "\r\n";
    }

    fs::path directory;
};

TEST_F(TextFileDisplay, PagesEvery21Lines) {
    for (const char* ending : {"\r\n", "\n"}) {
        SCOPED_TRACE(ending[0] == '\r' ? "CR LF" : "LF");
        line->sent.clear();
        const std::string path = write("pages.txt", numberedLines(42, ending));
        typeText(*line, "\r\r\r");
        showTextFile(path, 1, 1);

        const std::string& sent = line->sent;
        EXPECT_TRUE(sent.starts_with(bytes("ESC[1;37;40mESC[2JESC[H") + sentLine(1) + sentLine(2)));
        // Searching from the end of the last match makes the second page prompt and second clear
        // in the list match later bytes, not the first ones again.
        size_t at = 0;
        for (const std::string& step :
             {sentLine(21), kExitPrompt, bytes("ESC[2JESC[H"), sentLine(22), sentLine(42), kExitPrompt,
              bytes("ESC[2JESC[H"), kFinalPrompt}) {
            size_t next = sent.find(step, at);
            ASSERT_NE(next, std::string::npos) << "missing in order: " << step;
            at = next + step.size();
        }
        EXPECT_EQ(countOf(sent, kExitPrompt), 2u);
        EXPECT_EQ(countOf(sent, std::string(1, '\0')), 42u);
        EXPECT_EQ(countOf(sent, "\n\n"), 0u);
        EXPECT_TRUE(line->incoming.empty());
    }
}

TEST_F(TextFileDisplay, ExitAnswerStopsButStillPauses) {
    const std::string path = write("pages.txt", numberedLines(42, "\r\n"));
    typeText(*line, "e\r");
    showTextFile(path, 1, 1);
    EXPECT_NE(line->sent.find(sentLine(21)), std::string::npos);
    EXPECT_EQ(line->sent.find("Line 22"), std::string::npos);
    EXPECT_NE(line->sent.find(kFinalPrompt), std::string::npos);
    EXPECT_TRUE(line->incoming.empty());
}

TEST_F(TextFileDisplay, PlainLinesAlsoReachTheLocalConsole) {
    // Ctrl-Z ends a DOS text file; what follows it is not shown.
    const std::string path = write("short.txt", "first\r\nsecond\r\n\x1a\x1a");
    showTextFile(path, 0, 0);
    EXPECT_EQ(line->sent, bytes("ESC[1;1fESC[1;37;40mESC[0m") + "first" + std::string(1, '\0') +
                              "\r\nsecond" + std::string(1, '\0') + "\r\n");
    EXPECT_EQ(rowText(1, 1, 6), "first ");
    EXPECT_EQ(rowText(2, 1, 6), "second");
    EXPECT_EQ(cellAttr(2, 1), 0x0F);
    EXPECT_EQ(terminalState.cursorRow, 3);
    EXPECT_EQ(terminalState.cursorColumn, 1);
}

TEST_F(TextFileDisplay, CursorMovingFilesGoOutInOnePiece) {
    struct Case {
        const char* name;
        std::string movement;
        bool animated;
    };
    // One bare movement in row 5 switches the whole file to unpaged output without line ends; a
    // counted movement or a colour does not, and 30 lines then break once, after 21.
    const Case cases[] = {
        {"up", "\x1b[A", true},        {"down", "\x1b[B", true}, {"right", "\x1b[C", true},
        {"left", "\x1b[D", true},      {"save", "\x1b[s", true}, {"counted", "\x1b[2A", false},
        {"colour only", "\x1b[1;31m", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line->sent.clear();
        std::string content, joined;
        for (int i = 1; i <= 30; ++i) {
            std::string text = "row" + std::to_string(i) + (i == 5 ? c.movement : "");
            content += text + "\r\n";
            joined += text;
        }
        const std::string path = write("screen.ans", content);
        typeText(*line, "\r\r");
        showTextFile(path, 0, 1);
        if (c.animated) {
            EXPECT_EQ(line->sent, bytes("ESC[1;37;40mESC[2JESC[H") + joined + std::string(1, '\0'));
            EXPECT_EQ(terminalState.cursorRow, 30);
        } else {
            EXPECT_EQ(countOf(line->sent, kExitPrompt), 1u);
            EXPECT_NE(line->sent.find("row30" + std::string(1, '\0') + "\r\n"), std::string::npos);
        }
        // Returns left unread would answer the prompts of the next case.
        line->incoming.clear();
    }
}

TEST_F(TextFileDisplay, AClearInTheFileHomesTheCallersCursor) {
    const std::string content = "\x1b[2J\x1b[1;33mRules\r\n";
    const std::string path = write("KESTRON.INS", content);
    showTextFile(path, 0, 0);
    // The file holds a clear without a home; the home after it is added on sending.
    EXPECT_TRUE(line->sent.ends_with(bytes("ESC[2JESC[HESC[1;33mRules") + std::string(1, '\0') + "\r\n"))
        << line->sent;
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);  // the file keeps its bytes
}

TEST_F(TextFileDisplay, NameIsTrimmedAndMatchedLikeADirectorySearch) {
    write("kestron.ins", "Hello\r\n");
    // The file on disk is in lower case. In the second name * stands for "tron" and ? for "n".
    const std::string names[] = {"  " + (directory / "KESTRON.INS").string() + " ",
                                 (directory / "kes*.I?S").string()};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        line->sent.clear();
        showTextFile(name, 0, 1);
        EXPECT_EQ(line->sent,
                  bytes("ESC[1;37;40mESC[2JESC[H") + "Hello" + std::string(1, '\0') + "\r\n");
    }
}

TEST_F(TextFileDisplay, MissingFileSaysSo) {
    // From row 4 the first CR LF leads to row 5, where the message is placed, and the last one to
    // row 6. Neither the clear nor the closing pause happens.
    terminalState.cursorRow = 4;
    showTextFile((directory / "NOSUCH.INS").string(), 1, 1);
    EXPECT_EQ(line->sent, bytes("\r\nESC[5;32fESC[1;31;40mFile not found!ESC[0m\a\r\n"));
    EXPECT_EQ(terminalState.cursorRow, 6);
}

}  // namespace
}  // namespace kestron::testing
