#include "terminal/prompts.h"

#include <gtest/gtest.h>

#include "output_fixture.h"
#include "state/terminal_state.h"

namespace kestron::testing {
namespace {

const std::string kClearRow23 = bytes("ESC[23;1fESC[1;37;40mESC[0mESC[1;37;40mESC[0K"
                                      "ESC[23;1fESC[1;37;40mESC[0m");

class PausePrompts : public OutputTest {};

TEST_F(PausePrompts, PressEnterOnRow23AndBack) {
    terminalState.cursorRow = 10;
    terminalState.cursorColumn = 5;
    typeText(*line, "abc\r");
    pressEnter();
    EXPECT_TRUE(line->sent.starts_with(
        kClearRow23 + bytes("ESC[23;26fESC[1;31;40m Press (ESC[0mESC[1;37;40mESC[5;37;40m"
                            "ENTERESC[0mESC[1;31;40m) to Continue ESC[0m")))
        << line->sent;
    EXPECT_TRUE(line->sent.ends_with(kClearRow23));
    EXPECT_EQ(line->sent.find("abc"), std::string::npos);  // taken silently
    EXPECT_EQ(line->sent.find("\r\n"), std::string::npos);
    EXPECT_TRUE(line->incoming.empty());
    EXPECT_FALSE(terminalState.skipFinalNewLine);
    EXPECT_EQ(terminalState.cursorRow, 10);
    EXPECT_EQ(terminalState.cursorColumn, 5);
}

TEST_F(PausePrompts, PressEnterOnTheLastRowScrollsFirst) {
    terminalState.cursorRow = 23;
    typeText(*line, "\r");
    pressEnter();
    EXPECT_TRUE(line->sent.starts_with("\r\n\r\n" + kClearRow23));
    EXPECT_EQ(terminalState.cursorRow, 23);
}

TEST_F(PausePrompts, PressEnterForPlainCallers) {
    callerInfo.ansiActive = false;
    terminalState.cursorRow = 10;
    typeText(*line, "\r");
    pressEnter();
    EXPECT_EQ(line->sent, "\r\n" + std::string(27, ' ') + " Press (ENTER) to Continue ");
}

TEST_F(PausePrompts, PressEnterOrExitReturnsTheKey) {
    const std::pair<std::string, std::string> answers[] = {
        {"e", "e"}, {"E", "E"}, {"\r", ""}, {"x", "x"}};
    for (const auto& [typed, answer] : answers) {
        line->sent.clear();
        terminalState.cursorRow = 12;
        terminalState.cursorColumn = 8;
        typeText(*line, typed);
        EXPECT_EQ(pressEnterOrExit(), answer);
        EXPECT_TRUE(line->sent.starts_with(
            kClearRow23 + bytes("ESC[23;19fESC[1;31;40m Press (ESC[0mESC[1;37;40mESC[5;37;40m"
                                "ENTERESC[0mESC[1;31;40m) to Continue or (ESC[0mESC[1;37;40m"
                                "ESC[5;37;40mEESC[0mESC[1;31;40m) to Exit ESC[0m")));
        EXPECT_TRUE(line->sent.ends_with(kClearRow23));
        EXPECT_EQ(line->sent.find("\r\n"), std::string::npos);
        EXPECT_TRUE(line->incoming.empty());
    }
}

TEST_F(PausePrompts, PressEnterOrExitForPlainCallers) {
    callerInfo.ansiActive = false;
    terminalState.cursorRow = 23;
    typeText(*line, "\r");
    EXPECT_EQ(pressEnterOrExit(), "");
    EXPECT_EQ(line->sent, "\r\n\r\n" + std::string(20, ' ') +
                              "Press (ENTER) to Continue or (E) to Exit\r\n\r\n");
}

}  // namespace
}  // namespace kestron::testing
