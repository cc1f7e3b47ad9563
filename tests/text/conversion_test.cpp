// Number, text and line conversions shared by the readers, the writers and the screens.
#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

#include "text/number_text.h"
#include "text/text_case.h"
#include "text/text_lines.h"
#include "text/text_number.h"
#include "text/text_trim.h"

namespace kestron {
namespace {

// Leading blanks and a sign are accepted, and reading stops at the first character that cannot
// continue the number, so "1E3" gives 1. Exact halves go to the even neighbour: 2.5 becomes 2 and
// 3.5 becomes 4, while 2.51 becomes 3.
TEST(NumberValue, TakesTheLeadingNumberRounded) {
    struct Case {
        const char* text;
        int64_t value;
    } cases[] = {
        {"2400 BAUD", 2400}, {"  -17", -17},   {"+5", 5},        {"12.4", 12},
        {"12.6", 13},        {"2.5", 2},       {"3.5", 4},       {"2.51", 3},
        {"-2.5", -2},        {".7", 1},        {"", 0},          {"BAUD 2400", 0},
        {"-", 0},            {"1E3", 1},       {"COM1", 0},      {"007", 7},
        // Absurd lengths saturate instead of overflowing.
        {"99999999999999999999999", INT64_MAX}, {"-99999999999999999999999", -INT64_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(numberValue(c.text), c.value) << '"' << c.text << '"';
    // Eleven nines fit 64 bits but not an int, so toInt has to clamp at both ends.
    EXPECT_EQ(toInt(numberValue("99999999999")), INT_MAX);
    EXPECT_EQ(toInt(-numberValue("99999999999")), INT_MIN);
}

// The same leading part is read, but without rounding. A comma ends it, so "5,000" is 5, and a
// lone point counts as no number.
TEST(LeadingNumber, KeepsTheFraction) {
    const std::vector<std::pair<const char*, double>> cases = {
        {"  12abc", 12}, {"-3", -3}, {"4.5", 4.5}, {"abc", 0}, {"", 0}, {".", 0},
        {"1e3", 1},      {"+7", 7},  {".5", 0.5}, {"5,000", 5}};
    for (auto [text, value] : cases) EXPECT_DOUBLE_EQ(leadingNumber(text), value) << text;
}

// A line end at the end of the file adds no empty line, while an empty line in the middle is kept.
// CR LF is reported when there is no line end to go by. In the last case one CR goes with the LF
// and the other stays as text; the explicit lengths are needed because of the NUL inside.
TEST(SplitLines, ReadsEveryLineEndAndKeepsTheFileStyle) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
        std::string lineEnd;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}, "\r\n"},
        {"a\nb\n", {"a", "b"}, "\n"},
        {"a\nb\r\nc", {"a", "b", "c"}, "\r\n"},  // mixed, last line without its end
        {"a\n\nb\n", {"a", "", "b"}, "\n"},
        {"one", {"one"}, "\r\n"},
        {"", {}, "\r\n"},
        {std::string("x\0y\r\r\n", 6), {std::string("x\0y\r", 4)}, "\r\n"},
    };
    for (const Case& c : cases) {
        std::string lineEnd;
        EXPECT_EQ(splitLines(c.bytes, &lineEnd), c.lines);
        EXPECT_EQ(lineEnd, c.lineEnd);
    }
}

// The str form puts a blank where a minus would stand. It and the whole form round halves to even,
// so 12345.5 gives 12346 but 2.5 gives 2. 1e20 lies beyond 64-bit integers and must still come out
// in full digits.
TEST(NumberText, EachPlaceKeepsItsForm) {
    struct Case {
        double value;
        const char* whole;     // the board
        const char* str;       // drop files, log, board messages
        const char* shortest;  // standings and bulletins
    } cases[] = {
        {1300, "1300", " 1300", "1300"},
        {0, "0", " 0", "0"},
        {-25, "-25", "-25", "-25"},
        {12345.5, "12346", " 12346", "12345.5"},
        {2.5, "2", " 2", "2.5"},
        {1e20, "100000000000000000000", " 100000000000000000000", "100000000000000000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wholeNumberText(c.value), c.whole) << c.value;
        EXPECT_EQ(strText(c.value), c.str) << c.value;
        EXPECT_EQ(shortestDecimalText(c.value), c.shortest) << c.value;
    }
    EXPECT_EQ(wholeNumberField(1234, 7), "   1234");
    EXPECT_EQ(wholeNumberField(123456789, 7), "123456789");  // never cut
    EXPECT_EQ(numberText(-7), "-7");
    EXPECT_EQ(numberText(INT64_MAX), "9223372036854775807");
}

// A tab is not a blank here, and bytes above 127 pass through both case conversions unchanged.
TEST(TextTrimAndCase, BlanksOnlyAndAsciiLettersOnly) {
    EXPECT_EQ(trimBlanks("  a b  "), "a b");
    EXPECT_EQ(trimLeft("  a b  "), "a b  ");
    EXPECT_EQ(trimRight("  a b  "), "  a b");
    EXPECT_EQ(trimBlanks("\ta\t"), "\ta\t");
    for (auto trim : {trimBlanks, trimLeft, trimRight}) EXPECT_EQ(trim("   "), "");
    EXPECT_EQ(upperCase("jack\x84pot 1"), "JACK\x84POT 1");
    EXPECT_EQ(lowerCase("JACK\x8EPOT"), "jack\x8Epot");
}

}  // namespace
}  // namespace kestron
