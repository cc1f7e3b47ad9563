#include "terminal/timekeeping.h"

#include <algorithm>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/line.h"
#include "state/caller_info.h"
#include "state/ending.h"
#include "state/exit_running.h"
#include "state/terminal_state.h"
#include "terminal/display.h"
#include "text/clock_text.h"

namespace kestron {

namespace {

constexpr int32_t kSecondsPerDay = 86400;
constexpr int kMinutesPerDay = 1440;
constexpr int32_t kKeyboardTimeoutSeconds = 300;
constexpr int kOutOfTimeMinutes = 2;
// A clock set back by less than this (a time correction) means no time passed;
// only a larger step back is the clock passing midnight.
constexpr int32_t kClockStepBackSeconds = 3600;
constexpr int kClockStepBackMinutes = 60;

int32_t forwardDifference(int32_t difference, int32_t stepBack, int32_t day) {
    if (difference >= 0) return difference;
    return difference > -stepBack ? 0 : difference + day;
}

// Set while handleCarrierLoss runs: its own output to the dead line raises the
// notification again, and that must not start a second ending.
bool carrierLossInProgress = false;

// The idle window idle lies in: 1 (50..55 seconds), 2 (110..115), else 0.
int reopenWindow(int32_t idle) {
    if (idle >= 50 && idle <= 55) return 1;
    if (idle >= 110 && idle <= 115) return 2;
    return 0;
}

// The window the line was last re-opened in, with the key second it counted from:
// a re-open happens once per window, not on every pass of the input loop.
int32_t reopenedForKeySecond = -1;
int reopenedWindow = 0;

std::string keyboardTimeoutText() {
    const int32_t minutes = kKeyboardTimeoutSeconds / 60;
    const int32_t hundredths = kKeyboardTimeoutSeconds % 60 * 100 / 60;
    return "Keyboard timeout after " + std::to_string(minutes) + "." + std::to_string(hundredths) +
           " minutes . . .";
}

// Re-opens an idle caller's line. The standard input/output connection keeps
// its connection and the platform does nothing for it; a device is closed and
// opened again by the platform.
void reopenLine() {
    platform::lineEnableCarrierEvent(false);
    const bool alive = platform::lineReopen();
    if (!alive || platform::lineCarrierLost()) {
        handleCarrierLoss();
        return;
    }
    platform::lineEnableCarrierEvent(true);
}

}  // namespace

int32_t secondsOfDay() {
    const platform::ClockReading now = platform::clockNow();
    return now.hour * 3600 + now.minute * 60 + now.second;
}

int32_t secondsBetween(int32_t earlierSecond, int32_t laterSecond) {
    return forwardDifference(laterSecond - earlierSecond, kClockStepBackSeconds, kSecondsPerDay);
}

int minutesBetween(int earlierMinute, int laterMinute) {
    return forwardDifference(laterMinute - earlierMinute, kClockStepBackMinutes, kMinutesPerDay);
}

void updateTime() {
    const platform::ClockReading now = platform::clockNow();
    updateTimeAt(now.hour, now.minute);
}

void updateTimeAt(int hour, int minute) {
    CallerInfo& caller = callerInfo;
    const int now = minuteOfDay(hour, minute);
    caller.minutesInDoor = minutesBetween(caller.doorStartMinute, now);
    caller.clockMinute = caller.doorStartMinute + caller.minutesInDoor;
    caller.minutesUsed = minutesBetween(caller.logonMinute, now);
    caller.minutesLeftNow = caller.minutesLeft - caller.timeAdjustment - caller.minutesInDoor;
    if (caller.minutesLeftNow < 1) caller.minutesLeftNow = 0;
}

void checkTimeouts() {
    if (terminalState.lastKeySecond < 1) terminalState.lastKeySecond = secondsOfDay();
    const int32_t idle = secondsBetween(terminalState.lastKeySecond, secondsOfDay());

    if (idle > kKeyboardTimeoutSeconds) {
        newLines(2);
        displayText(keyboardTimeoutText(), 12, 0, 0, 1, 0, 0, 1, 1, 0, 0);
        pauseSeconds(3);
        throw ExitRequest{"Y", "keyboard time-out"};
    }
    if (callerInfo.minutesLeftNow < kOutOfTimeMinutes) {
        newLines(1);
        displayText("Sorry, but your time has expired!", 12, 0, 0, 1, 0, 0, 1, 1, 0, 0);
        throw ExitRequest{"Y", "the caller's time ran out"};
    }

    if (callerInfo.screenDisplay)
        platform::consoleSetCursor(terminalState.cursorRow, terminalState.cursorColumn);
    const int window = reopenWindow(idle);
    if (!callerInfo.localMode && window != 0 &&
        !(reopenedWindow == window && reopenedForKeySecond == terminalState.lastKeySecond)) {
        reopenedWindow = window;
        reopenedForKeySecond = terminalState.lastKeySecond;
        reopenLine();
    }
}

int32_t secondsToNextTimeout(int32_t secondOfDay) {
    // Out of time since the last time update: the next pass says so.
    if (callerInfo.minutesLeftNow < kOutOfTimeMinutes) return 1;
    const int32_t idle = terminalState.lastKeySecond < 1
                             ? 0
                             : secondsBetween(terminalState.lastKeySecond, secondOfDay);
    int32_t next = kKeyboardTimeoutSeconds + 1 - idle;  // the check is "more than"
    if (!callerInfo.localMode) {
        for (int32_t windowStart : {50, 110})
            if (idle < windowStart) next = std::min(next, windowStart - idle);
    }
    return std::max<int32_t>(next, 1);
}

void handleCarrierLoss() {
    if (exitRunning() || carrierLossInProgress) return;
    carrierLossInProgress = true;
    struct Reset {
        ~Reset() { carrierLossInProgress = false; }
    } reset;

    platform::lineEnableCarrierEvent(false);
    platform::lineClearCarrierEvent();
    if (callerInfo.screenDisplay) {
        clearScreen();
        // The local console only: the caller is gone.
        platform::consoleSetCursor(10, 20);
        platform::consoleSetColors(12, 0);
        platform::consoleWrite("Carrier lost ...");
        platform::consoleSetColors(11, 0);
        platform::consoleWrite(" Loading " + callerInfo.bbsName);
        platform::consoleSetColors(15, 0);
    }
    throw ExitRequest{"N", "carrier lost"};
}

void checkCarrierEvent() {
    if (exitRunning()) return;
    if (platform::lineCarrierEventRaised()) handleCarrierLoss();
}

void pauseSeconds(double seconds, bool localKeyEnds) {
    flushOutputPiece();
    // Slept in short steps so that a hang-up during a wait ends the door promptly.
    constexpr double kStep = 0.5;
    double left = seconds;
    while (left > 0) {
        const double step = std::min(left, kStep);
        if (localKeyEnds) {
            if (platform::sleepUnlessLocalKey(step)) left = 0;
        } else {
            platform::sleepSeconds(step);
        }
        left -= step;
        checkCarrierEvent();
        if (!callerInfo.localMode && platform::lineIsOpen() && platform::lineCarrierLost())
            handleCarrierLoss();
    }
}

}  // namespace kestron
