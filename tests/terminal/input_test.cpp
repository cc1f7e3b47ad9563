#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "state/ending.h"
#include "state/terminal_state.h"
#include "terminal/input.h"
#include "terminal/terminal_fixture.h"

namespace kestron::testing {
namespace {

class InputTest : public TerminalTest {};

struct TypedCase {
    const char* name;
    std::string typed;
    int maxLength;
    int autoReturn;
    bool useFossil;
    std::string expected;
    size_t leftOver;  // caller bytes still unread afterwards
    int bells;
};

TEST_F(InputTest, CallerTypingGivesTheEnteredText) {
    const TypedCase cases[] = {
        {"enter alone", "\r", 0, 0, false, "", 0, 0},
        {"typed minus one", "-1\r", 0, 0, false, "-1", 0, 0},
        {"auto return on the first key", "yz", 1, 1, false, "y", 1, 0},
        {"full input rings and waits for enter", "abcd\r", 3, 0, false, "abc", 0, 1},
        {"star dropped through fossil", "a*b\r", 0, 0, true, "ab", 0, 0},
        {"star kept otherwise", "a*b\r", 0, 0, false, "a*b", 0, 0},
        {"control and high bytes ignored, 127 kept",
         std::string("a\x01\x1b\x0a\xc8\xff\x00", 7) + "b\x7f\r", 0, 0, false, "ab\x7f", 0, 0},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        callerInfo.useFossil = c.useFossil;
        typeText(*line, c.typed);
        EXPECT_EQ(getInput(c.maxLength, 0, 15, 0, c.autoReturn, "", 15, 0, 0, 0, 1), c.expected);
        EXPECT_EQ(line->incoming.size(), c.leftOver);
        EXPECT_EQ(std::count(line->sent.begin(), line->sent.end(), '\a'), c.bells);
        EXPECT_TRUE(line->sent.ends_with("\r\n")) << "a completed input ends its line";
    }
}

TEST_F(InputTest, EchoShowsEachCharacterInTheEchoColoursAtTheTrackedPosition) {
    terminalState.cursorRow = 5;
    terminalState.cursorColumn = 10;
    typeText(*line, "ok\r");
    EXPECT_EQ(getInput(0, 0, 14, 1, 0, "", 15, 0, 0, 0, 1), "ok");
    EXPECT_EQ(line->sent, "\x1b[5;10f\x1b[1;37;40m\x1b[0m"  // the empty prompt
                          "\x1b[5;10f\x1b[1;33;44mo\x1b[0m\x1b[5;11f\x1b[1;33;44mk\x1b[0m\r\n");
    EXPECT_EQ(textAt(5, 10, 2), "ok");
    EXPECT_EQ(attributeAt(5, 10), 0x1E);
}

TEST_F(InputTest, WithoutEchoNothingIsShownAndTheFinalBreakCanBeSkipped) {
    terminalState.skipFinalNewLine = true;
    typeText(*line, "abc\r");
    EXPECT_EQ(ask(80, 0, 0), "abc");
    EXPECT_EQ(line->sent, "\x1b[1;1f\x1b[1;37;40m\x1b[0m") << "only the empty prompt";
    EXPECT_FALSE(terminalState.skipFinalNewLine);
}

TEST_F(InputTest, WithoutEchoBackspaceTakesBackATypedKeyAndSendsNothing) {
    terminalState.skipFinalNewLine = true;
    typeText(*line, "ab\b\b\bc\r");
    EXPECT_EQ(ask(80, 0, 0), "c");
    EXPECT_EQ(line->sent, "\x1b[1;1f\x1b[1;37;40m\x1b[0m") << "only the empty prompt";
    EXPECT_EQ(terminalState.cursorColumn, 1);
}

TEST_F(InputTest, PromptIsShownWithColourMarkersFirst) {
    typeText(*line, "\r");
    getInput(1, 0, 15, 0, 1, "({Q{)uit", 11, 0, 21, 1, 1);
    EXPECT_TRUE(line->sent.starts_with(
        "\x1b[21;1f\x1b[1;36;40m(\x1b[0m\x1b[1;33;40mQ\x1b[0m\x1b[1;36;40m)uit\x1b[0m"));
}

// 70 letters, a blank and 8 more typed from column 1: the ninth letter of the
// second word would pass column 79, so the word moves to row 2.
const std::string kFirstWord(70, 'a');
const std::string kSecondWord(8, 'b');

TEST_F(InputTest, WordWrapMovesTheUnfinishedWordAndKeepsTheWholeText) {
    typeText(*line, kFirstWord + " " + kSecondWord + "c\r");
    EXPECT_EQ(ask(), kFirstWord + " " + kSecondWord + "c");
    EXPECT_EQ(textAt(1, 1, 71), kFirstWord + " ");
    EXPECT_EQ(textAt(1, 72, 9), std::string(9, ' '));
    EXPECT_EQ(textAt(2, 1, 10), kSecondWord + "c ");
    EXPECT_EQ(terminalState.cursorRow, 3);
}

TEST_F(InputTest, BackspaceOverAWrapReturnsToTheEndOfThePreviousLine) {
    typeText(*line, kFirstWord + " " + kSecondWord);
    for (size_t n = 0; n < kSecondWord.size() + 1; ++n) typeText(*line, "\b");
    typeText(*line, "z\r");
    EXPECT_EQ(ask(), kFirstWord + "z");
    EXPECT_EQ(textAt(1, 70, 3), "az ");
    EXPECT_EQ(textAt(2, 1, 8), std::string(8, ' '));
}

// A prompt before the input: backspacing over a wrap returns to where the text
// began, after the prompt, not to where the cursor stood before it.
TEST_F(InputTest, BackspaceOverAWrapAfterAPromptReturnsToTheEndOfTheText) {
    const std::string first(60, 'a');
    typeText(*line, first + " " + kSecondWord);
    for (size_t n = 0; n < kSecondWord.size() + 1; ++n) typeText(*line, "\b");
    typeText(*line, "z\r");
    EXPECT_EQ(getInput(0, 0, 15, 0, 0, "Your words: ", 15, 0, 3, 1, 1), first + "z");
    EXPECT_EQ(textAt(3, 1, 12), "Your words: ");
    EXPECT_EQ(textAt(3, 13, 62), first + "z ");
}

TEST_F(InputTest, BackspaceErasesOnBothScreensAndDoesNothingOnAnEmptyInput) {
    terminalState.cursorColumn = 5;
    typeText(*line, "\bab\bc\r");
    EXPECT_EQ(ask(), "ac");
    const size_t erase = line->sent.find("\b \b");
    EXPECT_NE(erase, std::string::npos);
    EXPECT_EQ(line->sent.find("\b \b", erase + 1), std::string::npos) << "one erase sent";
    EXPECT_EQ(textAt(1, 5, 3), "ac ");
}

TEST_F(InputTest, LocalKeysTypeAsTheCallerDoesAndNeitherSideLosesAKey) {
    platform::keyboardInject("a");
    typeText(*line, "b\r");
    EXPECT_EQ(ask(), "ab");
}

// A watcher typing without pause: the two sides take turns, and a caller's key
// that waits while the watcher's answer is handled (the prompt redrawn, its input
// flushed) is kept for the prompt.
TEST_F(InputTest, AWatcherTypingWithoutPauseNeverHoldsOffTheCaller) {
    for (int k = 0; k < 3; ++k) platform::keyboardInject("x");
    typeText(*line, "ab\r");
    EXPECT_EQ(ask(), "xaxbx");

    // A one-key prompt asked again after each answer, as "Want Instructions?" is.
    SetUp();
    std::string answer;
    int prompts = 0;
    while (answer != "y" && prompts < 5) {
        for (int k = 0; k < 3; ++k) platform::keyboardInject("x");  // keys keep coming
        flushInput(0);
        for (int k = 0; k < 3; ++k) platform::keyboardInject("x");
        if (prompts == 0) typeText(*line, "y");
        answer = getInput(1, 0, 15, 0, 1, "", 0, 0, 0, 0, 1);
        ++prompts;
    }
    EXPECT_EQ(answer, "y");
    EXPECT_EQ(prompts, 2);

    // An answer of the caller's own still flushes the caller's type-ahead.
    SetUp();
    typeText(*line, "nz");
    EXPECT_EQ(getInput(1, 0, 15, 0, 1, "", 0, 0, 0, 0, 1), "n");
    flushInput(0);
    EXPECT_TRUE(line->incoming.empty());
}

TEST_F(InputTest, EscapeOutsideAChatIsIgnoredFromEitherSide) {
    platform::keyboardInject("\x1b");
    typeText(*line, "\x1bx\r");
    EXPECT_EQ(ask(), "x");
}

TEST_F(InputTest, OwnTimeoutReturnsMinusOneWithoutALineBreak) {
    EXPECT_EQ(getInput(1, -1, 15, 0, 1, "", 15, 0, 0, 0, 1), "-1");
    EXPECT_EQ(line->sent.find("\r\n"), std::string::npos);
}

TEST_F(InputTest, LostCarrierEndsTheDoorWithoutFarewell) {
    for (bool display : {true, false}) {
        SCOPED_TRACE(display ? "local display on" : "local display off");
        SetUp();
        callerInfo.screenDisplay = display;
        callerInfo.bbsName = "Night Owl";
        line->carrierLost = true;
        try {
            ask();
            ADD_FAILURE() << "getInput returned";
        } catch (const ExitRequest& request) {
            EXPECT_EQ(request.mode, "N");
        }
        if (display) {
            EXPECT_EQ(textAt(10, 20, 35), "Carrier lost ... Loading Night Owl ");
            EXPECT_EQ(attributeAt(10, 20), 0x0C);
            EXPECT_EQ(attributeAt(10, 37), 0x0B);
        } else {
            EXPECT_EQ(rowText(10), std::string(80, ' '));
        }
    }
}

TEST_F(InputTest, RaisedCarrierNotificationEndsAWaitEvenInLocalMode) {
    platform::lineEnableCarrierEvent(true);
    line->carrierLost = true;
    platform::lineSend("x");  // the send finds the carrier gone
    callerInfo.localMode = true;
    platform::keyboardInject("\r");
    try {
        ask();
        ADD_FAILURE() << "getInput returned";
    } catch (const ExitRequest& request) {
        EXPECT_EQ(request.mode, "N");
    }
}

TEST(KeyCode, ReadsTheFirstTwoBytesLittleEndian) {
    const struct {
        std::string key;
        int code;
    } cases[] = {
        {"", 0},
        {"A", 65},
        {"\x7f", 127},
        {"\xc8", 200},
        {std::string("\0;", 2), 59 * 256},
        {std::string("\0H", 2), 72 * 256},
        {"ab", 'a' + 'b' * 256},
        {std::string("\0\x85", 2), -31488},  // held as a signed 16-bit number
    };
    for (const auto& c : cases) EXPECT_EQ(keyCode(c.key), c.code) << "key size " << c.key.size();
}

TEST_F(InputTest, FlushInputDiscardsTheChosenSide) {
    const struct {
        int selector;
        bool callerKept, localKept;
    } cases[] = {{1, false, true}, {2, true, false}, {0, false, false}, {3, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selector);
        SetUp();
        typeText(*line, "x");
        platform::keyboardInject("y");
        flushInput(c.selector);
        EXPECT_EQ(!line->incoming.empty(), c.callerKept);
        EXPECT_EQ(platform::keyboardRead() == "y", c.localKept);
    }
}

}  // namespace
}  // namespace kestron::testing
