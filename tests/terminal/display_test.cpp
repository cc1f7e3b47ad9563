/*
 * Pins down the bytes that displayText, clearScreen and newLines send to the caller, together with
 * the copy on the local screen and the cursor position tracked in terminalState. The tracking
 * matters because a later call with row or column 0 starts from that position. Expected strings
 * write the escape byte as ESC, which bytes() turns into the real one. The flags in callerInfo
 * choose the form of the output, so they are set before the call; line->sent collects what went
 * out and is cleared between the cases of a loop.
 */
#include "terminal/display.h"

#include <gtest/gtest.h>

#include "output_fixture.h"
#include "platform/line.h"
#include "state/ending.h"
#include "state/terminal_state.h"

namespace kestron::testing {
namespace {

class DisplayOutput : public OutputTest {};

TEST_F(DisplayOutput, WorkedExampleBytesAndLocalCopy) {
    // After the text come foreground, background, blink, bell, row, column, new line, centring,
    // case mode and marker handling. The two { around Q take no column, so six characters from
    // column 1 leave the cursor at 7.
    displayText("({Q{)uit", 11, 0, 0, 0, 21, 1, 0, 0, 0, 1);
    EXPECT_EQ(line->sent, bytes("ESC[21;1fESC[1;36;40m(ESC[0mESC[1;33;40mQESC[0m"
                                "ESC[1;36;40m)uitESC[0m"));
    EXPECT_EQ(terminalState.cursorColumn, 7);
    EXPECT_EQ(terminalState.cursorRow, 21);
    EXPECT_EQ(rowText(21, 1, 7), "(Q)uit ");
    EXPECT_EQ(cellAttr(21, 1), 0x0B);  // light cyan on black
    EXPECT_EQ(cellAttr(21, 2), 0x0E);  // yellow
    EXPECT_EQ(cellAttr(21, 3), 0x0B);
}

// The coloured form between the positioning and the closing ESC[0m, and the
// length of the plain form (how far the tracked column moves).
struct MarkerCase {
    const char* name;
    std::string text;
    int foreground, background, blink, caseMode, colorCodes;
    std::string coloured;
    int plainLength;
};

class MarkerLanguage : public DisplayOutput, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(MarkerLanguage, ColouredFormAndPlainLength) {
    const MarkerCase& c = GetParam();
    // Row and column 0 in the call below keep this position, so each case starts with ESC[5;1f.
    terminalState.cursorRow = 5;
    terminalState.cursorColumn = 1;
    displayText(c.text, c.foreground, c.background, c.blink, 0, 0, 0, 0, 0, c.caseMode,
                c.colorCodes);
    EXPECT_EQ(line->sent, bytes("ESC[5;1f") + bytes(c.coloured) + bytes("ESC[0m"));
    EXPECT_EQ(terminalState.cursorColumn, 1 + c.plainLength);
}

// A marker opens a span and its twin closes it; without a twin it prints as text. Closing sends a
// reset and the call's own colours, not those of an outer span: in Nested the c after @b@ is plain
// 37 although { is still open. A % in front adds blinking and a * takes the brightness away, in
// either order. Blinking a whole bright text takes two codes, bold first and then 5; a dark one
// needs the 5 alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkerLanguage,
    ::testing::Values(
        MarkerCase{"NoMarkers", "plain", 7, 0, 0, 0, 1, "ESC[0;37;40mplain", 5},
        MarkerCase{"CodesOff", "({Q{)uit", 11, 0, 0, 0, 0, "ESC[1;36;40m({Q{)uit", 8},
        MarkerCase{"Unpartnered", "a@b", 7, 0, 0, 0, 1, "ESC[0;37;40ma@b", 3},
        MarkerCase{"UnpartneredPrefixed", "50%@ off", 7, 0, 0, 0, 1, "ESC[0;37;40m50%@ off", 6},
        MarkerCase{"Nested", "{a@b@c{d", 7, 0, 0, 0, 1,
                   "ESC[0;37;40mESC[0mESC[1;33;40maESC[0mESC[1;36;40mbESC[0mESC[0;37;40mc"
                   "ESC[0mESC[0;37;40md",
                   4},
        MarkerCase{"BlinkingBrightSpan", " Press (%}ENTER}) to Continue ", 12, 0, 0, 0, 1,
                   "ESC[1;31;40m Press (ESC[0mESC[1;37;40mESC[5;37;40mENTERESC[0m"
                   "ESC[1;31;40m) to Continue ",
                   27},
        MarkerCase{"Dim", "*@x@", 7, 0, 0, 0, 1,
                   "ESC[0;37;40mESC[0mESC[0;36;40mxESC[0mESC[0;37;40m", 1},
        MarkerCase{"DimBlink", "%*{x{", 7, 0, 0, 0, 1,
                   "ESC[0;37;40mESC[0mESC[5;33;40mxESC[0mESC[0;37;40m", 1},
        MarkerCase{"BlinkDim", "*%{x{", 7, 0, 0, 0, 1,
                   "ESC[0;37;40mESC[0mESC[5;33;40mxESC[0mESC[0;37;40m", 1},
        MarkerCase{"EveryMarker", "@a@^b^|c|{d{}e}~f~`g`", 7, 0, 0, 0, 1,
                   "ESC[0;37;40mESC[0mESC[1;36;40maESC[0mESC[0;37;40mESC[0mESC[1;31;40mbESC[0m"
                   "ESC[0;37;40mESC[0mESC[1;35;40mcESC[0mESC[0;37;40mESC[0mESC[1;33;40mdESC[0m"
                   "ESC[0;37;40mESC[0mESC[1;37;40meESC[0mESC[0;37;40mESC[0mESC[1;34;40mfESC[0m"
                   "ESC[0;37;40mESC[0mESC[1;32;40mgESC[0mESC[0;37;40m",
                   7},
        MarkerCase{"SpanOnBackground", "x}y}", 14, 1, 0, 0, 1,
                   "ESC[1;33;44mxESC[0mESC[1;37;44myESC[0mESC[1;33;44m", 2},
        MarkerCase{"WholeBlinkBright", "hi", 12, 0, 1, 0, 0, "ESC[1;31;40mESC[5;31;40mhi", 2},
        MarkerCase{"WholeBlinkNormal", "hi", 4, 0, 1, 0, 0, "ESC[5;31;40mhi", 2},
        MarkerCase{"WholeBlinkTailBlinksSpanNot", "a}b}c", 4, 0, 1, 0, 1,
                   "ESC[5;31;40maESC[0mESC[1;37;40mbESC[0mESC[5;31;40mc", 3},
        MarkerCase{"ColoursOutOfRange", "x", 20, 9, 0, 0, 0, "ESC[1;37;40mx", 1},
        MarkerCase{"UpperCase", "aBc", 7, 0, 0, 1, 0, "ESC[0;37;40mABC", 3},
        MarkerCase{"LowerCase", "aBc", 7, 0, 0, -1, 0, "ESC[0;37;40mabc", 3}),
    [](const auto& info) { return info.param.name; });

struct PositionCase {
    const char* name;
    int startRow, startColumn;
    std::string text;
    // A 0 for row or column keeps the start position; center acts when it is 1, not when it is 2.
    int row, column, center;
    std::string expectedPosition;
    int columnAfter;
};

class Positioning : public DisplayOutput, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(Positioning, ClampsCentresAndTracks) {
    const PositionCase& c = GetParam();
    terminalState.cursorRow = c.startRow;
    terminalState.cursorColumn = c.startColumn;
    displayText(c.text, 7, 0, 0, 0, c.row, c.column, 0, c.center, 0, 0);
    const std::string position = bytes("ESC" + c.expectedPosition);
    EXPECT_EQ(line->sent.substr(0, position.size()), position);
    EXPECT_EQ(terminalState.cursorColumn, c.columnAfter);
}

// Centring agrees with (80 - length) / 2 rounded down, but at least 1: three characters start at
// 38, 79 and 80 characters both at 1. With 81 the text starts where the cursor was. The tracked
// column stops at 80, even for 200 characters from column 70.
INSTANTIATE_TEST_SUITE_P(
    Cases, Positioning,
    ::testing::Values(
        PositionCase{"RowBelowTextArea", 1, 1, "x", 24, 3, 0, "[23;3f", 4},
        PositionCase{"ColumnBeyondEdge", 1, 1, "x", 2, 99, 0, "[2;80f", 80},
        PositionCase{"ZeroKeepsPosition", 7, 12, "abc", 0, 0, 0, "[7;12f", 15},
        PositionCase{"Centred", 7, 12, "abc", 0, 0, 1, "[7;38f", 41},
        PositionCase{"Centred79", 3, 40, std::string(79, 'x'), 0, 0, 1, "[3;1f", 80},
        PositionCase{"Centred80", 3, 40, std::string(80, 'x'), 0, 0, 1, "[3;1f", 80},
        PositionCase{"TooLongToCentre", 3, 40, std::string(81, 'x'), 0, 0, 1, "[3;40f", 80},
        PositionCase{"CentreOnlyWhenOne", 3, 40, "abc", 0, 0, 2, "[3;40f", 43},
        PositionCase{"ColumnNeverPast80", 3, 70, std::string(200, 'x'), 0, 0, 0, "[3;70f", 80}),
    [](const auto& info) { return info.param.name; });

TEST_F(DisplayOutput, CallerKindsGetTheirForms) {
    struct Kind {
        const char* name;
        bool ansi, color, local;
        std::string sent;
    };
    // Position codes need the ansi flag, colour codes need both flags, and the closing ESC[0m goes
    // out even without colour. The bell is the \a at the end, after the reset.
    const Kind kinds[] = {
        {"colour", true, true, false,
         "ESC[21;1fESC[1;36;40m(ESC[0mESC[1;33;40mQESC[0mESC[1;36;40m)uitESC[0m\a"},
        {"ansi without colour", true, false, false, "ESC[21;1f(Q)uitESC[0m\a"},
        {"plain", false, false, false, "(Q)uit\a"},
        {"plain with colour flag", false, true, false, "(Q)uit\a"},
        {"local", true, true, true, ""},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        line->sent.clear();
        callerInfo.ansiActive = k.ansi;
        callerInfo.colorAllowed = k.color;
        callerInfo.localMode = k.local;
        displayText("({Q{)uit", 11, 0, 0, 1, 21, 1, 0, 0, 0, 1);
        EXPECT_EQ(line->sent, bytes(k.sent));
        EXPECT_EQ(rowText(21, 1, 6), "(Q)uit");
        EXPECT_EQ(terminalState.cursorColumn, 7);
        // Wiped so that the next kind's rowText check cannot pass on this kind's text.
        platform::consoleClearRows(1, 23, 0x07);
    }
}

TEST_F(DisplayOutput, LocalDisplayOffLeavesConsoleAlone) {
    callerInfo.screenDisplay = false;
    displayText("hello", 7, 0, 0, 0, 4, 1, 1, 0, 0, 0);
    EXPECT_EQ(rowText(4, 1, 5), "     ");
    EXPECT_EQ(line->sent, bytes("ESC[4;1fESC[0;37;40mhelloESC[0m\r\n"));
}

TEST_F(DisplayOutput, NewLineAfterText) {
    displayText("hi", 7, 0, 0, 0, 4, 10, 1, 0, 0, 0);
    // The break comes after the reset, and the tracked position follows it to column 1 of row 5.
    EXPECT_EQ(line->sent, bytes("ESC[4;10fESC[0;37;40mhiESC[0m\r\n"));
    EXPECT_EQ(terminalState.cursorRow, 5);
    EXPECT_EQ(terminalState.cursorColumn, 1);
}

TEST(ColorCodes, TableAndColourlessCaller) {
    callerInfo.colorAllowed = true;
    // Blue and red trade places between the two numberings: 1 becomes 34, 6 becomes 33 and
    // background 3 becomes 46. From 8 on the foreground is bold plus the colour 8 lower, so 13 is
    // 1;35. Values out of range give 15 on 0.
    EXPECT_EQ(ansiColorCodes(1, 0), std::make_pair(bytes("ESC[0;34;"), std::string("40m")));
    EXPECT_EQ(ansiColorCodes(6, 6), std::make_pair(bytes("ESC[0;33;"), std::string("43m")));
    EXPECT_EQ(ansiColorCodes(8, 3), std::make_pair(bytes("ESC[1;30;"), std::string("46m")));
    EXPECT_EQ(ansiColorCodes(13, 5), std::make_pair(bytes("ESC[1;35;"), std::string("45m")));
    EXPECT_EQ(ansiColorCodes(-1, 8), std::make_pair(bytes("ESC[1;37;"), std::string("40m")));
    callerInfo.colorAllowed = false;
    EXPECT_EQ(ansiColorCodes(1, 4), std::make_pair(bytes("ESC[1;37;"), std::string("40m")));
}

// A UTF-8 caller's terminal may not brighten bold: the bright colours carry their
// aixterm code too. The dark ones, and every CP437 caller's bytes, stay as they were.
TEST_F(DisplayOutput, Utf8CallersGetBrightCodesBesideBold) {
    callerInfo.characterSet = CallerInfo::CharacterSet::Utf8;
    struct Case {
        int foreground, background, blink;
        const char* text;
        std::string sent;
    };
    // The extra code is the normal one plus 60: 33 goes with 93, 30 with 90. It is repeated in the
    // blinking code and inside spans, while dark blue stays 0;34.
    const Case cases[] = {
        {14, 0, 0, "Presents", bytes("ESC[1;1fESC[1;33;93;40mPresentsESC[0m")},
        {1, 4, 0, "dark", bytes("ESC[1;1fESC[0;34;41mdarkESC[0m")},
        {12, 0, 1, "hot", bytes("ESC[1;1fESC[1;31;91;40mESC[5;31;91;40mhotESC[0m")},
        {8, 0, 0, "{a{", bytes("ESC[1;1fESC[1;30;90;40mESC[0mESC[1;33;93;40maESC[0mESC[1;30;90;40mESC[0m")},
    };
    for (const Case& c : cases) {
        line->sent.clear();
        displayText(c.text, c.foreground, c.background, c.blink, 0, 1, 1, 0, 0, 0, 1);
        EXPECT_EQ(line->sent, c.sent) << c.text;
    }
    callerInfo.colorAllowed = false;
    EXPECT_EQ(ansiColorCodes(1, 4), std::make_pair(bytes("ESC[1;37;97;"), std::string("40m")));
    callerInfo.characterSet = CallerInfo::CharacterSet::Cp437;
    EXPECT_EQ(ansiColorCodes(1, 4), std::make_pair(bytes("ESC[1;37;"), std::string("40m")));
}

TEST(StripColorCodes, RemovesPrefixedCodesOnly) {
    // A code here is a marker with %, * or one of each in front. In %%@ and *%*@ the first
    // character is not part of it and stays. Bare markers stay too, so %}ENTER} keeps its closing
    // one.
    const std::pair<std::string, std::string> cases[] = {
        {"%*@a", "a"},     {"*%}b", "b"},   {"x*@y", "xy"},   {"%`z", "z"},
        {"@bare@", "@bare@"}, {"a*b%c", "a*b%c"}, {"%%@", "%"}, {"*%*@", "*"},
        {"%}ENTER}", "ENTER}"},
    };
    for (const auto& [text, stripped] : cases) EXPECT_EQ(stripColorCodes(text), stripped) << text;
}

class ClearScreenOutput : public OutputTest {};

TEST_F(ClearScreenOutput, NormalisesBackgroundInPlace) {
    struct Case {
        int asked, normalised;
        const char* part;
    };
    // 9, 17 and 25 all come down to 1, the remainder after dividing by 8. 99 gives 0 although its
    // remainder is 3, so values that large turn black instead.
    const Case cases[] = {{3, 3, "46m"},  {9, 1, "44m"},  {15, 7, "47m"}, {17, 1, "44m"},
                          {25, 1, "44m"}, {32, 0, "40m"}, {99, 0, "40m"}};
    for (const Case& c : cases) {
        line->sent.clear();
        // clearScreen takes this by reference and writes the background it used back into it, so
        // each case needs a fresh variable.
        int background = c.asked;
        clearScreen(background);
        EXPECT_EQ(background, c.normalised) << c.asked;
        EXPECT_EQ(line->sent, bytes(std::string("ESC[1;37;") + c.part + "ESC[2JESC[H")) << c.asked;
    }
}

TEST_F(ClearScreenOutput, BytesPerCallerAndHomedCursor) {
    struct Kind {
        const char* name;
        bool ansi, color, local;
        std::string sent;
    };
    // An ANSI caller without colour gets black in place of the blue asked for; a plain caller gets
    // a form feed, whatever the colour flag says.
    const Kind kinds[] = {
        {"colour", true, true, false, "ESC[1;37;44mESC[2JESC[H"},
        {"ansi without colour", true, false, false, "ESC[1;37;40mESC[2JESC[H"},
        {"plain", false, true, false, "\f"},
        {"local", true, true, true, ""},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        line->sent.clear();
        callerInfo.ansiActive = k.ansi;
        callerInfo.colorAllowed = k.color;
        callerInfo.localMode = k.local;
        platform::consoleSetCursor(5, 1);
        platform::consoleWrite("leftover");
        terminalState.cursorRow = 9;
        terminalState.cursorColumn = 30;
        int background = 1;
        clearScreen(background);
        EXPECT_EQ(line->sent, bytes(k.sent));
        EXPECT_EQ(terminalState.cursorRow, 1);
        EXPECT_EQ(terminalState.cursorColumn, 1);
        EXPECT_EQ(rowText(5, 1, 8), "        ");
    }
}

TEST(HomeAfterClears, EveryClearIsFollowedByOneHome) {
    // ESC[2J leaves the cursor where it is on a standard terminal, so text after it needs a home
    // first. ESC[5;1H is no home, so one goes in before it.
    const std::pair<std::string, std::string> cases[] = {
        {"text", "text"},
        {"ESC[2J", "ESC[2JESC[H"},
        {"ESC[1;37;40mESC[2Jtitle", "ESC[1;37;40mESC[2JESC[Htitle"},
        {"aESC[2JbESC[2Jc", "aESC[2JESC[HbESC[2JESC[Hc"},
        {"ESC[2JESC[2J", "ESC[2JESC[HESC[2JESC[H"},
        {"ESC[2JESC[HX", "ESC[2JESC[HX"},        // already homed: no second home
        {"ESC[2JESC[1;1HX", "ESC[2JESC[1;1HX"},
        {"ESC[2JESC[1;1fX", "ESC[2JESC[1;1fX"},
        {"ESC[2JESC[5;1HX", "ESC[2JESC[HESC[5;1HX"},
        {"ESC[0J ESC[2K", "ESC[0J ESC[2K"},         // other erases stay as they are
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(homeAfterClears(bytes(in)), bytes(out)) << in;
}

class NewLinesOutput : public OutputTest {};

TEST_F(NewLinesOutput, ExtraBreaksPastTheLastRow) {
    struct Case {
        int count, startRow;
        int pairs, rowAfter;
    };
    // Breaks that would pass row 23 are counted twice: 3 from row 22 would reach 25, two too far,
    // so 3 + 2 = 5 pairs go out and the row ends at 23. A count below 1 does nothing, not even to
    // the column.
    const Case cases[] = {
        {1, 5, 1, 6}, {3, 22, 5, 23}, {2, 23, 4, 23}, {0, 5, 0, 5}, {-2, 5, 0, 5},
    };
    for (const Case& c : cases) {
        line->sent.clear();
        terminalState.cursorRow = c.startRow;
        terminalState.cursorColumn = 40;
        newLines(c.count);
        std::string expected;
        for (int i = 0; i < c.pairs; ++i) expected += "\r\n";
        EXPECT_EQ(line->sent, expected) << c.count << " from " << c.startRow;
        EXPECT_EQ(terminalState.cursorRow, c.rowAfter);
        EXPECT_EQ(terminalState.cursorColumn, c.count >= 1 ? 1 : 40);
    }
}

TEST_F(NewLinesOutput, LocalModeSendsNothingButTracks) {
    callerInfo.localMode = true;
    terminalState.cursorRow = 22;
    newLines(3);
    // Bell and new line are both asked for, and still nothing goes out; the row is at 23 already
    // and stays there.
    displayText("x", 7, 0, 0, 1, 0, 0, 1, 0, 0, 0);
    EXPECT_EQ(line->sent, "");
    EXPECT_EQ(terminalState.cursorRow, 23);
}

TEST_F(NewLinesOutput, ScrollsTheLocalTextAreaOnly) {
    platform::consolePutCell(24, 1, 'S', 0x70);
    displayText("bottom", 7, 0, 0, 0, 23, 1, 0, 0, 0, 0);
    newLines(1);
    EXPECT_EQ(rowText(22, 1, 6), "bottom");
    EXPECT_EQ(rowText(23, 1, 6), "      ");
    EXPECT_EQ(cellChar(24, 1), 'S');
}

TEST_F(DisplayOutput, HangUpDuringOutputEndsTheDoor) {
    platform::lineEnableCarrierEvent(true);
    line->carrierLost = true;
    try {
        displayText("x", 7, 0, 0, 0, 1, 1, 0, 0, 0, 0);
        // The loss is reported by an ExitRequest thrown out of displayText, so getting here is the
        // failure.
        ADD_FAILURE() << "the door went on after the hang-up";
    } catch (const ExitRequest& ending) {
        EXPECT_EQ(ending.mode, "N");
    }
    // The event setting outlives this test, so it is switched off and cleared for the ones after
    // it. ADD_FAILURE does not leave the test, so this runs after a failure too.
    platform::lineEnableCarrierEvent(false);
    platform::lineClearCarrierEvent();
}

}  // namespace
}  // namespace kestron::testing
