#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "state/ending.h"
#include "state/terminal_state.h"
#include "terminal/display.h"
#include "terminal/sysop_console.h"
#include "terminal/terminal_fixture.h"

namespace kestron::testing {
namespace {

int clockMinuteNow() {
    const platform::ClockReading now = platform::clockNow();
    return now.hour * 60 + now.minute;
}

// An 80-column row of blanks with the given texts placed at their columns.
std::string rowWith(std::initializer_list<std::pair<int, std::string>> pieces) {
    std::string row(80, ' ');
    for (const auto& [column, text] : pieces) row.replace(column - 1, text.size(), text);
    return row.substr(0, 80);
}

std::string rightAligned(int value, size_t width) {
    std::string text = std::to_string(value);
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

size_t occurrences(const std::string& haystack, const std::string& needle) {
    size_t count = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1))
        ++count;
    return count;
}

class SysopConsoleTest : public TerminalTest {
protected:
    void SetUp() override {
        TerminalTest::SetUp();
        CallerInfo& c = callerInfo;
        c.nodeNumber = 3;
        c.errorCorrecting = true;
        c.userName = "JOHN DOE";
        c.doorName = "Kestron Dice";
        c.doorVersion = " 1.0";
        c.dropFileType = 2;
        c.sysopNextFlag = "X";
        c.logonTime = "14:05";
        c.lastCallDate = "12-20-26";
        c.securityLevel = 20;
        c.timesOn = 1234;
        c.uploads = 5;
        c.downloads = 17;
        // Five minutes on line, the door just started, 120 minutes left.
        c.doorStartMinute = clockMinuteNow();
        c.logonMinute = (c.doorStartMinute + 1440 - 5) % 1440;
        c.minutesLeft = 120;
    }

    static std::string typeLocally(std::initializer_list<std::string> keys) {
        pressKeys(keys);
        platform::keyboardInject("\r");
        return ask();
    }
};

TEST_F(SysopConsoleTest, CallerDataFaceShowsEachFieldAtItsColumn) {
    terminalState.cursorRow = 7;
    terminalState.cursorColumn = 12;
    drawStatusLine();
    const CallerInfo& c = callerInfo;

    EXPECT_EQ(rowText(24), rowWith({{1, "3 "},
                                    {3, "(38400E) JOHN DOE"},
                                    {31, "Kestron Dice 1.0"},
                                    {71, rightAligned(c.minutesUsed, 3)},
                                    {74, "X"},
                                    {75, "14:05"}}));
    EXPECT_EQ(rowText(25).substr(0, 74),
              rowWith({{1, "G"},
                       {3, "(12-20-26)  "},
                       {15, "Sec(0)=20"},
                       {27, "Times On=1,234  Up:Dn=5:17"},
                       {60, "HOME=Help"},
                       {71, rightAligned(c.minutesLeftNow, 3)}})
                  .substr(0, 74));
    const std::string clock = textAt(25, 75, 5);
    EXPECT_TRUE(isdigit(clock[0]) && isdigit(clock[1]) && clock[2] == ':' && isdigit(clock[3]) &&
                isdigit(clock[4]))
        << clock;
    EXPECT_TRUE(c.minutesUsed == 5 || c.minutesUsed == 6);

    EXPECT_EQ(attributeAt(24, 1), 0x4E);
    EXPECT_EQ(attributeAt(24, 2), 0x4E);
    EXPECT_EQ(attributeAt(24, 3), 0x70);
    EXPECT_EQ(attributeAt(24, 74), 0xF0);
    EXPECT_EQ(attributeAt(25, 80), 0x70);
    EXPECT_FALSE(terminalState.helpLineShown);
    EXPECT_EQ(line->sent, "") << "the status line is never sent to the caller";

    int row = 0, column = 0;
    platform::consoleCursor(row, column);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(column, 12);
    // Text scrolls within rows 1 to 23 again and leaves the status line alone.
    const std::string statusRow = rowText(24);
    platform::consoleSetCursor(23, 1);
    platform::consoleWrite("x\r\n");
    EXPECT_EQ(rowText(24), statusRow);
    EXPECT_EQ(textAt(22, 1, 1), "x");
}

TEST_F(SysopConsoleTest, NameSpeedAndDoorNameFollowTheFieldsBeforeThem) {
    const struct {
        const char* name;
        int node;
        bool localMode;
        std::string userName;
        std::string expected;  // columns 1 to 60 of row 24
    } cases[] = {
        {"node field two wide, local mode drops the E", 12, true, "SYSOP",
         rowWith({{1, "12(38400) SYSOP"}, {31, "Kestron Dice 1.0"}})},
        {"wide node number", 123, false, "JOHN DOE",
         rowWith({{1, "123(38400E) JOHN DOE"}, {31, "Kestron Dice 1.0"}})},
        {"long name pushes the door name right", 3, false, std::string(30, 'N'),
         rowWith({{1, "3 (38400E) " + std::string(30, 'N')}, {44, "Kestron Dice 1.0"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        callerInfo.nodeNumber = c.node;
        callerInfo.localMode = c.localMode;
        callerInfo.userName = c.userName;
        drawStatusLine();
        EXPECT_EQ(rowText(24).substr(0, 60), c.expected.substr(0, 60));
    }
}

TEST_F(SysopConsoleTest, TimesOnIsFormattedByItsSize) {
    const std::pair<int64_t, std::string> cases[] = {
        {5, " 5 "}, {42, "42"}, {123, "123"}, {1234, "1,234"}, {12345, "12,345"},
    };
    for (const auto& [timesOn, field] : cases) {
        callerInfo.timesOn = timesOn;
        drawStatusLine();
        const std::string expected = "Times On=" + field + "  Up:Dn=5:17";
        EXPECT_EQ(textAt(25, 27, expected.size()), expected) << timesOn;
    }
}

TEST_F(SysopConsoleTest, MinutesAbove999StartAtColumn70) {
    callerInfo.logonMinute = (callerInfo.doorStartMinute + 1440 - 1000) % 1440;
    callerInfo.minutesLeft = 5000;
    drawStatusLine();
    ASSERT_GT(callerInfo.minutesUsed, 999);
    ASSERT_GT(callerInfo.minutesLeftNow, 999);
    EXPECT_EQ(textAt(24, 69, 5), " " + std::to_string(callerInfo.minutesUsed));
    EXPECT_EQ(textAt(25, 69, 5), " " + std::to_string(callerInfo.minutesLeftNow));
}

TEST_F(SysopConsoleTest, KeyLegendFaceListsTheKeysAndTheSwitches) {
    callerInfo.printerOn = true;
    callerInfo.callerAlarm = true;
    const std::string switches =
        "  F3=Print[Y]  F4=Page[N]  F5=Shell  F7=Alarm[Y]  F8=Dump  F9=Display  F10=Chat";
    const struct {
        int dropFileType;
        std::string row24;
    } cases[] = {
        {2, "3 ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   \x1a = Level+   "
            "\x1b = Level-"},
        {5, "3  \x18 = Add Time     \x19 = Subtract Time     \x1a = Add Level     "
            "\x1b = Subtract Level "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dropFileType);
        callerInfo.dropFileType = c.dropFileType;
        terminalState.helpLineShown = false;
        toggleHelpLine();
        EXPECT_TRUE(terminalState.helpLineShown);
        EXPECT_EQ(rowText(24), rowWith({{1, c.row24}}));
        EXPECT_EQ(rowText(25), rowWith({{1, switches}}));
        EXPECT_EQ(attributeAt(24, 1), 0x4E);
        EXPECT_EQ(attributeAt(24, 5), 0x70);
    }
}

TEST_F(SysopConsoleTest, ArrowKeysGiveTimeAndChangeTheLevel) {
    const struct {
        const char* name;
        std::initializer_list<std::string> keys;
        int adjustment;
        int64_t level;
    } cases[] = {
        {"up twice, down once", {kUpKey, kUpKey, kDownKey}, -5, 20},
        {"down", {kDownKey}, 5, 20},
        {"left", {kLeftKey}, 0, 19},
        {"right twice", {kRightKey, kRightKey}, 0, 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        EXPECT_EQ(typeLocally(c.keys), "");
        EXPECT_EQ(callerInfo.timeAdjustment, c.adjustment);
        EXPECT_EQ(callerInfo.securityLevel, c.level);
        EXPECT_EQ(textAt(25, 15, 9), "Sec(0)=" + std::to_string(c.level));
        // 120 minutes left, give or take the adjustment (one less if the clock's minute turned).
        const std::string shown = textAt(25, 71, 3);
        EXPECT_TRUE(shown == rightAligned(120 - c.adjustment, 3) ||
                    shown == rightAligned(119 - c.adjustment, 3))
            << shown;
    }
}

// Held Up keys give at most a day in all, and never more minutes left than
// PCBOARD.SYS's 16-bit field holds; a refused Up changes nothing.
TEST_F(SysopConsoleTest, UpGivesAtMostADayAndWhatTheDropFileHolds) {
    const struct {
        const char* name;
        int dropFileType;
        int minutesLeft;
        int presses;
        int adjustment;
    } cases[] = {
        {"DOOR.SYS, 300 presses", 3, 120, 300, -1440},
        {"after a Down, as many more", 3, 120, 0, -1440},
        {"PCBOARD.SYS near its field's end", 1, 32760, 3, -5},
        {"USERS.SYS the same", 2, 32762, 3, -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        callerInfo.dropFileType = c.dropFileType;
        callerInfo.minutesLeft = c.minutesLeft;
        if (c.presses == 0) {
            handleSysopKey(80 * 256);  // Down: 5 minutes taken back first
            for (int k = 0; k < 300; ++k) handleSysopKey(72 * 256);
            EXPECT_EQ(callerInfo.timeAdjustment, c.adjustment);
            continue;
        }
        for (int k = 0; k < c.presses; ++k) handleSysopKey(72 * 256);
        EXPECT_EQ(callerInfo.timeAdjustment, c.adjustment);
    }
}

// Called directly: a waiting input's half-minute refresh would put the caller data back.
TEST_F(SysopConsoleTest, HomeTwiceShowsTheLegendThenTheCallerData) {
    handleSysopKey(71 * 256);
    EXPECT_TRUE(terminalState.helpLineShown);
    EXPECT_TRUE(rowText(25).starts_with("  F3=Print["));
    handleSysopKey(71 * 256);
    EXPECT_FALSE(terminalState.helpLineShown);
    EXPECT_TRUE(rowText(25).starts_with("G (12-20-26)"));
}

TEST_F(SysopConsoleTest, SwitchKeysFlipTheirFlagAndShowTheLegend) {
    const struct {
        std::string key;
        bool CallerInfo::*flag;
        int column;
    } cases[] = {
        {kF3Key, &CallerInfo::printerOn, 12},
        {kF4Key, &CallerInfo::pageBell, 24},
        {kF7Key, &CallerInfo::callerAlarm, 47},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        SetUp();
        typeLocally({c.key});
        EXPECT_TRUE(callerInfo.*c.flag);
        EXPECT_EQ(textAt(25, c.column, 1), "Y");
        typeLocally({c.key});
        EXPECT_FALSE(callerInfo.*c.flag);
        EXPECT_EQ(textAt(25, c.column, 1), "N");
        EXPECT_TRUE(terminalState.helpLineShown) << "the legend stays up with the new value";
    }
}

TEST_F(SysopConsoleTest, AltXAndAltNSetTheNextFlagOnlyForPcboardFormats) {
    const struct {
        const char* name;
        int dropFileType;
        std::initializer_list<std::string> keys;
        std::string flag;
    } cases[] = {
        {"USERS.SYS, Alt-X twice", 2, {kAltXKey, kAltXKey}, " "},
        {"PCBOARD.SYS, Alt-X then Alt-N", 1, {kAltXKey, kAltNKey}, "N"},
        {"other format keeps the flag", 5, {kAltXKey}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        callerInfo.dropFileType = c.dropFileType;
        callerInfo.sysopNextFlag = "";
        typeLocally(c.keys);
        EXPECT_EQ(callerInfo.sysopNextFlag, c.flag);
        EXPECT_TRUE(rowText(24).starts_with("3 (38400E) JOHN DOE")) << "redrawn in every case";
        if (c.dropFileType != 5) {
            EXPECT_EQ(textAt(24, 74, 1), c.flag);
            EXPECT_EQ(attributeAt(24, 74), 0xF0);
        }
    }
}

TEST_F(SysopConsoleTest, KeysStillActWithTheLocalDisplayOffButDrawNothing) {
    callerInfo.screenDisplay = false;
    typeLocally({kUpKey, kHomeKey, kAltXKey});
    EXPECT_EQ(callerInfo.timeAdjustment, -5);
    EXPECT_TRUE(terminalState.helpLineShown);
    EXPECT_EQ(callerInfo.sysopNextFlag, " ");
    EXPECT_EQ(rowText(24), std::string(80, ' '));
    EXPECT_EQ(rowText(25), std::string(80, ' '));
}

TEST_F(SysopConsoleTest, F9TurnsTheLocalDisplayOffAndOn) {
    drawStatusLine();
    displayText("hello", 15, 0, 0, 0, 1, 1, 0, 0, 0, 0);
    handleSysopKey(67 * 256);
    EXPECT_FALSE(callerInfo.screenDisplay);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(rowText(row), std::string(80, ' ')) << row;
    displayText("unseen", 15, 0, 0, 0, 2, 1, 0, 0, 0, 0);
    EXPECT_EQ(rowText(2), std::string(80, ' '));
    EXPECT_NE(line->sent.find("unseen"), std::string::npos) << "the caller still gets it";

    handleSysopKey(67 * 256);
    EXPECT_TRUE(callerInfo.screenDisplay);
    EXPECT_TRUE(rowText(24).starts_with("3 (38400E) JOHN DOE"));
    EXPECT_EQ(attributeAt(25, 80), 0x70);
}

TEST_F(SysopConsoleTest, F8EndsTheVisitWithTheFarewell) {
    platform::keyboardInject(kF8Key);
    try {
        ask();
        ADD_FAILURE() << "getInput returned";
    } catch (const ExitRequest& request) {
        EXPECT_EQ(request.mode, "Y");
    }
}

TEST_F(SysopConsoleTest, ShellIsRefusedQuietlyWithoutASysopTerminal) {
    ASSERT_FALSE(platform::consoleAttached());
    drawStatusLine();
    const std::string before = rowText(1) + rowText(24);
    EXPECT_EQ(typeLocally({kF5Key, "x"}), "x");
    EXPECT_EQ(line->sent.find("Sysop"), std::string::npos);
    EXPECT_EQ(rowText(24), before.substr(80));
}

// The caller's bytes come first; once they are read the sysop presses keys.
class CallerThenSysopLine : public MemoryLine {
public:
    CallerThenSysopLine(std::shared_ptr<MemoryLineData> data, std::vector<std::string> keys)
        : MemoryLine(data), data_(std::move(data)), keys_(std::move(keys)) {}
    bool dataWaiting() override {
        if (data_->incoming.empty()) {
            for (const std::string& key : keys_) platform::keyboardInject(key);
            keys_.clear();
        }
        return MemoryLine::dataWaiting();
    }

private:
    std::shared_ptr<MemoryLineData> data_;
    std::vector<std::string> keys_;
};

TEST_F(SysopConsoleTest, ChatLinesFromTheCallerAreEchoedAndOnlyTheSysopsEscEndsIt) {
    platform::lineInstall(std::make_unique<CallerThenSysopLine>(
        line, std::vector<std::string>{"\x1b", "\r"}));
    typeText(*line, "a\x1b" "b\r");
    sysopChat();
    const std::string& sent = line->sent;
    const size_t active = sent.find("Sysop CHAT active at ");
    const size_t echoed = sent.find("\x1b[1;32;40mb");
    const size_t ended = sent.find("Sysop CHAT ended at ");
    ASSERT_NE(active, std::string::npos);
    EXPECT_NE(sent.find("\x1b[3;1f\x1b[1;32;40ma"), std::string::npos) << "chat starts on row 3";
    ASSERT_NE(echoed, std::string::npos);
    ASSERT_NE(ended, std::string::npos);
    EXPECT_LT(active, echoed);
    EXPECT_LT(echoed, ended);
    EXPECT_FALSE(terminalState.chatActive);
    EXPECT_LE(callerInfo.timeAdjustment, 0);
}

TEST_F(SysopConsoleTest, ChatFromAWaitingInputIgnoresF10AndRestoresTheDisplayOff) {
    callerInfo.screenDisplay = false;
    pressKeys({kF10Key, "h", "i", kF10Key, "\r", "\x1b", "\r", "q"});
    EXPECT_EQ(getInput(1, 0, 15, 0, 1, "", 15, 0, 0, 0, 1), "q");
    EXPECT_EQ(occurrences(line->sent, "Sysop CHAT active at "), 1u);
    EXPECT_NE(line->sent.find("\x1b[1;32;40mi"), std::string::npos);
    EXPECT_FALSE(terminalState.chatActive);
    EXPECT_FALSE(callerInfo.screenDisplay);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(rowText(row), std::string(80, ' ')) << row;
}

}  // namespace
}  // namespace kestron::testing
