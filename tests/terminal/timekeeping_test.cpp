#include <gtest/gtest.h>

#include <string>

#include "state/ending.h"
#include "state/terminal_state.h"
#include "terminal/terminal_fixture.h"
#include "terminal/timekeeping.h"

namespace kestron::testing {
namespace {

class TimekeepingTest : public TerminalTest {
protected:
    // The mode of the ending checkTimeouts asked for, or "" when it returned.
    static std::string endingOfCheck() {
        try {
            checkTimeouts();
        } catch (const ExitRequest& request) {
            return request.mode;
        }
        return "";
    }
    // A last key the given number of seconds ago, across midnight when need be.
    static void idleFor(int32_t seconds) {
        int32_t last = secondsOfDay() - seconds;
        if (last < 0) last += 86400;
        terminalState.lastKeySecond = last;
    }
};

TEST_F(TimekeepingTest, TimeUpdateCountsWholeClockMinutesAcrossMidnight) {
    const struct {
        const char* name;
        int doorStart, logon, minutesLeft, adjustment, hour, minute;
        int clockMinute, inDoor, used, leftNow;
    } cases[] = {
        {"plain", 600, 590, 30, 0, 10, 15, 615, 15, 25, 15},
        {"started 23:58 with 10 left, at 00:00", 1438, 1430, 10, 0, 0, 0, 1440, 2, 10, 8},
        {"logged on before midnight, door after", 5, 1430, 60, 0, 0, 20, 20, 15, 30, 45},
        {"sysop gave 5 minutes: still in at 5 past", 600, 600, 2, -5, 10, 5, 605, 5, 5, 2},
        {"sysop gave 5 minutes: out at 6 past", 600, 600, 2, -5, 10, 6, 606, 6, 6, 1},
        {"sysop took 5 minutes", 600, 600, 30, 5, 10, 10, 610, 10, 10, 15},
        {"nothing left shows 0", 600, 600, 5, 0, 10, 10, 610, 10, 10, 0},
        {"clock set back a minute after the start", 600, 590, 30, 0, 9, 59, 600, 0, 9, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        callerInfo.doorStartMinute = c.doorStart;
        callerInfo.logonMinute = c.logon;
        callerInfo.minutesLeft = c.minutesLeft;
        callerInfo.timeAdjustment = c.adjustment;
        updateTimeAt(c.hour, c.minute);
        EXPECT_EQ(callerInfo.clockMinute, c.clockMinute);
        EXPECT_EQ(callerInfo.minutesInDoor, c.inDoor);
        EXPECT_EQ(callerInfo.minutesUsed, c.used);
        EXPECT_EQ(callerInfo.minutesLeftNow, c.leftNow);
    }
}

TEST(TimeOfDayArithmetic, DifferencesWrapAtMidnight) {
    EXPECT_EQ(secondsBetween(100, 221), 121);
    EXPECT_EQ(secondsBetween(86390, 10), 20);
    EXPECT_EQ(secondsBetween(500, 500), 0);
    EXPECT_EQ(minutesBetween(600, 612), 12);
    EXPECT_EQ(minutesBetween(1435, 7), 12);
    // A clock set back a little (a time correction) is no time passed, not a day.
    EXPECT_EQ(secondsBetween(500, 499), 0);
    EXPECT_EQ(secondsBetween(36000, 32401), 0);
    EXPECT_EQ(minutesBetween(612, 611), 0);
}

TEST_F(TimekeepingTest, CallerOutOfTimeIsSentBackWithTheFarewell) {
    callerInfo.minutesLeftNow = 1;
    EXPECT_EQ(endingOfCheck(), "Y");
    EXPECT_NE(line->sent.find("Sorry, but your time has expired!\x1b[0m\a"), std::string::npos);

    SetUp();
    callerInfo.minutesLeftNow = 2;
    EXPECT_EQ(endingOfCheck(), "");
}

TEST_F(TimekeepingTest, IdleCallerGetsTheKeyboardTimeout) {
    idleFor(301);
    EXPECT_EQ(endingOfCheck(), "Y");
    EXPECT_NE(line->sent.find("Keyboard timeout after 5.0 minutes . . .\x1b[0m\a"),
              std::string::npos);
}

TEST_F(TimekeepingTest, IdleWindowsReopenTheLineAndALostCarrierEndsTheDoor) {
    const struct {
        bool localMode;
        int32_t idle;
        bool carrierLost;
        const char* ending;
    } cases[] = {
        {false, 52, true, "N"},  {false, 112, true, "N"}, {false, 52, false, ""},
        {false, 80, true, ""},   {true, 52, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "local " << c.localMode << " idle " << c.idle
                                        << " lost " << c.carrierLost);
        SetUp();
        callerInfo.localMode = c.localMode;
        line->carrierLost = c.carrierLost;
        idleFor(c.idle);
        EXPECT_EQ(endingOfCheck(), c.ending);
    }
}

// The input loop sleeps until the second named here: the first second at which
// checkTimeouts acts (a re-open window opens, the keyboard time-out passes).
TEST_F(TimekeepingTest, NextTimeoutIsTheFirstSecondACheckActsIn) {
    const struct {
        int32_t idle;
        bool local;
        int minutesLeftNow;
        int32_t expected;
    } cases[] = {
        {0, false, 60, 50},   {49, false, 60, 1},  {50, false, 60, 60}, {55, false, 60, 55},
        {110, false, 60, 191}, {300, false, 60, 1}, {0, true, 60, 301}, {120, true, 60, 181},
        {0, false, 1, 1},     // out of time: the next pass ends the visit
        {86399, false, 60, 50},  // a last key "after" now (the clock went back): not idle yet
    };
    for (const auto& c : cases) {
        callerInfo.localMode = c.local;
        callerInfo.minutesLeftNow = c.minutesLeftNow;
        const int32_t now = 43200;
        terminalState.lastKeySecond = now - c.idle < 0 ? now - c.idle + 86400 : now - c.idle;
        EXPECT_EQ(secondsToNextTimeout(now), c.expected) << c.idle << (c.local ? " local" : "");
    }
}

TEST_F(TimekeepingTest, LineIsReopenedOncePerIdleWindow) {
    const int32_t lastKey = secondsOfDay() - 51 < 0 ? secondsOfDay() - 51 + 86400 : secondsOfDay() - 51;
    terminalState.lastKeySecond = lastKey;
    EXPECT_EQ(endingOfCheck(), "");
    EXPECT_EQ(endingOfCheck(), "");  // the next pass, still in the window
    EXPECT_EQ(line->reopens, 1);
    terminalState.lastKeySecond = lastKey - 60 < 0 ? lastKey - 60 + 86400 : lastKey - 60;
    EXPECT_EQ(endingOfCheck(), "");  // the second window (idle 111)
    EXPECT_EQ(endingOfCheck(), "");
    EXPECT_EQ(line->reopens, 2);
    idleFor(53);  // a key in between: a new first window
    EXPECT_EQ(endingOfCheck(), "");
    EXPECT_EQ(line->reopens, 3);
}

TEST_F(TimekeepingTest, HangUpDuringAWaitEndsTheDoor) {
    line->carrierLost = true;
    try {
        pauseSeconds(0.2);
        ADD_FAILURE() << "the wait returned";
    } catch (const ExitRequest& request) {
        EXPECT_EQ(request.mode, "N");
    }
}

}  // namespace
}  // namespace kestron::testing
