// Number, line and port conversions shared by every drop-file reader.
#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

#include "bbs/getsys/getsys.h"

namespace kestron {
namespace {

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
    EXPECT_EQ(toInt(numberValue("99999999999")), INT_MAX);
    EXPECT_EQ(toInt(-numberValue("99999999999")), INT_MIN);
}

TEST(LeadingNumber, KeepsTheFraction) {
    const std::vector<std::pair<const char*, double>> cases = {
        {"  12abc", 12}, {"-3", -3}, {"4.5", 4.5}, {"abc", 0}, {"", 0}, {".", 0},
        {"1e3", 1},      {"+7", 7},  {".5", 0.5}, {"5,000", 5}};
    for (auto [text, value] : cases) EXPECT_DOUBLE_EQ(leadingNumber(text), value) << text;
}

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

TEST(PortNumber, AcceptsTheWaysBbsesWriteThePort) {
    struct Case {
        const char* text;
        int port;
    } cases[] = {{"COM1:", 1}, {"COM2", 2}, {"1", 1}, {" 3 ", 3}, {"COM0:", 0},
                 {"COM", 0},   {"", 0},     {"COM15", 15}, {"COM16", 16}};
    for (const Case& c : cases) EXPECT_EQ(portNumber(c.text), c.port) << c.text;
}

}  // namespace
}  // namespace kestron
