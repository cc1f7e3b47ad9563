// The sysop's keys on the local keyboard. The caller can reach none of them.
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "state/caller_info.h"
#include "state/ending.h"
#include "state/terminal_state.h"
#include "terminal/sysop_console.h"

namespace kestron {

namespace {

enum SysopKey : int {
    kUpKey = 72 * 256,
    kDownKey = 80 * 256,
    kLeftKey = 75 * 256,
    kRightKey = 77 * 256,
    kHomeKey = 71 * 256,
    kF3 = 61 * 256,
    kF4 = 62 * 256,
    kF5 = 63 * 256,
    kF7 = 65 * 256,
    kF8 = 66 * 256,
    kF9 = 67 * 256,
    kF10 = 68 * 256,
    kAltX = 45 * 256,
    kAltN = 49 * 256,
};

// Flips a BBS switch and shows the legend with its new value.
void flipSwitch(bool& value) {
    value = !value;
    terminalState.helpLineShown = false;
    toggleHelpLine();
}

// The BBS's next-action flag (PCBoard formats only): set, or cleared when already set.
void toggleNextFlag(const std::string& flag) {
    if (callerInfo.dropFileType == 1 || callerInfo.dropFileType == 2)
        callerInfo.sysopNextFlag = callerInfo.sysopNextFlag == flag ? " " : flag;
    if (callerInfo.screenDisplay) drawStatusLine();
}

// The most the sysop's side may give a caller in all (a day), and the most minutes
// left that PCBOARD.SYS's 16-bit field holds.
constexpr int kMostMinutesGiven = 1440;
constexpr int kMostMinutesInPcboardSys = 32767;

// Up gives 5 minutes unless that would pass either bound; then the bell, and nothing.
void giveFiveMinutes() {
    CallerInfo& c = callerInfo;
    const int adjustment = c.timeAdjustment - 5;
    const int64_t left = int64_t{c.minutesLeft} - adjustment - c.minutesInDoor;
    const bool pcboard = c.dropFileType == 1 || c.dropFileType == 2;
    if (-adjustment > kMostMinutesGiven || (pcboard && left > kMostMinutesInPcboardSys)) {
        platform::consoleBeep();
        return;
    }
    c.timeAdjustment = adjustment;
    drawStatusLine();
}

void toggleLocalDisplay() {
    if (callerInfo.screenDisplay) {
        callerInfo.screenDisplay = false;
        platform::consoleSetScrollRegion(1, 25);
        platform::consoleSetColors(7, 0);
        platform::consoleSetCursor(1, 1);
        platform::consoleSetCursorVisible(false);
        platform::consoleClearRows(1, 25, 0x07);
    } else {
        callerInfo.screenDisplay = true;
        platform::consoleClearRows(24, 25, 0x70);
        platform::consoleSetScrollRegion(1, 23);
        platform::consoleSetColors(7, 0);
        platform::consoleSetCursor(1, 1);
        platform::consoleSetCursorVisible(true);
        drawStatusLine();
    }
}

}  // namespace

void handleSysopKey(int code) {
    switch (code) {
        case kUpKey: giveFiveMinutes(); break;
        case kDownKey: callerInfo.timeAdjustment += 5; drawStatusLine(); break;
        case kLeftKey: callerInfo.securityLevel -= 1; drawStatusLine(); break;
        case kRightKey: callerInfo.securityLevel += 1; drawStatusLine(); break;
        case kHomeKey: toggleHelpLine(); break;
        case kF3: flipSwitch(callerInfo.printerOn); break;
        case kF4: flipSwitch(callerInfo.pageBell); break;
        case kF5: sysopShell(); break;
        case kF7: flipSwitch(callerInfo.callerAlarm); break;
        case kF8: throw ExitRequest{"Y", "the sysop pressed F8"};
        case kF9: toggleLocalDisplay(); break;
        case kF10:
            if (!terminalState.chatActive) sysopChat();
            break;
        case kAltX: toggleNextFlag("X"); break;
        case kAltN: toggleNextFlag("N"); break;
        default: break;
    }
}

}  // namespace kestron
