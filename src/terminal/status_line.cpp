// The sysop's two-row status line on rows 24 and 25 of the local console, in its
// two faces: the caller's data and the key legend. Never sent to the caller.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/console_share.h"
#include "state/caller_info.h"
#include "state/game_state.h"
#include "state/terminal_state.h"
#include "terminal/sysop_console.h"
#include "terminal/sysop_internal.h"
#include "terminal/timekeeping.h"
#include "text/clock_text.h"
#include "text/printable_name.h"

namespace kestron {

namespace {

constexpr uint8_t kBarAttribute = 0x70;        // black on light grey
constexpr uint8_t kNodeAttribute = 0x4E;       // yellow on red
constexpr uint8_t kBlinkBlackAttribute = 0xF0;  // black, blinking, on light grey
constexpr int kColumns = 80;

constexpr char kUpArrow = '\x18';
constexpr char kDownArrow = '\x19';
constexpr char kRightArrow = '\x1a';
constexpr char kLeftArrow = '\x1b';

// Writes text from column on; what would pass column 80 is cut off. Returns the
// column after the text.
int putText(int row, int column, const std::string& text, uint8_t attribute = kBarAttribute) {
    for (char c : text) {
        if (column >= 1 && column <= kColumns)
            platform::consolePutCell(row, column, static_cast<uint8_t>(c), attribute);
        ++column;
    }
    return column;
}

std::string rightAligned(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string withThousands(int64_t value) {
    const std::string digits = std::to_string(value < 0 ? -value : value);
    std::string grouped = value < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string timesOnField(int64_t timesOn) {
    if (timesOn >= 10000) return rightAligned(withThousands(timesOn), 6);
    if (timesOn >= 1000) return rightAligned(withThousands(timesOn), 5);
    if (timesOn >= 100) return rightAligned(std::to_string(timesOn), 3);
    if (timesOn >= 10) return rightAligned(std::to_string(timesOn), 2);
    std::string field(1, ' ');
    field += std::to_string(timesOn);
    field += ' ';
    return field;
}

// Minutes at column 71 in three positions, or from column 70 in four.
void putMinutes(int row, int minutes) {
    if (minutes > 999) putText(row, 70, rightAligned(std::to_string(minutes), 4));
    else putText(row, 71, rightAligned(std::to_string(minutes), 3));
}

bool pcboardDropFile() { return callerInfo.dropFileType == 1 || callerInfo.dropFileType == 2; }

// The node number, two wide, in yellow on red; returns the column after it.
int putNodeField() {
    std::string node = std::to_string(callerInfo.nodeNumber);
    if (callerInfo.nodeNumber < 10) node += ' ';
    return putText(24, 1, node, kNodeAttribute);
}

void beginDrawing() {
    platform::consoleSetCursorVisible(false);
    platform::consoleSetScrollRegion(1, 25);
    platform::consoleClearRows(24, 25, kBarAttribute);
}

void endDrawing() {
    platform::consoleSetScrollRegion(1, 23);
    platform::consoleSetColors(15, 0);
    platform::consoleSetCursor(std::clamp(terminalState.cursorRow, 1, 23),
                               std::clamp(terminalState.cursorColumn, 1, kColumns));
    platform::consoleSetCursorVisible(true);
}

void drawCallerFace() {
    const CallerInfo& caller = callerInfo;
    beginDrawing();

    int column = putNodeField();
    const bool errorCorrecting = !caller.localMode && caller.errorCorrecting;
    std::string who = "(" + caller.baudRate;
    if (errorCorrecting) who += 'E';
    who += ") ";
    who += printableName(caller.userName);
    column = putText(24, column, who);
    const std::string door = caller.doorName + caller.doorVersion;
    const int room = 79 - static_cast<int>(door.size());
    int doorColumn = room >= 0 ? room / 2 : (room - 1) / 2;  // rounded down
    if (column > doorColumn) doorColumn = column + 2;
    putText(24, std::max(doorColumn, 1), door);
    putMinutes(24, caller.minutesUsed);
    if (pcboardDropFile()) putText(24, 74, caller.sysopNextFlag, kBlinkBlackAttribute);
    putText(24, 75, caller.logonTime);

    putText(25, 1, caller.ansiActive ? "G" : "A");
    putText(25, 3, "(" + caller.lastCallDate + ")  ");
    putText(25, 15, "Sec(0)=" + std::to_string(caller.securityLevel));
    column = putText(25, 27, "Times On=" + timesOnField(caller.timesOn));
    putText(25, column,
            "  Up:Dn=" + std::to_string(caller.uploads) + ":" + std::to_string(caller.downloads));
    putText(25, 60, "HOME=Help");
    putMinutes(25, caller.minutesLeftNow);
    putText(25, 75, clockTimeHHMM());

    endDrawing();
}

void drawLegendFace() {
    const CallerInfo& caller = callerInfo;
    beginDrawing();

    const int column = putNodeField();
    if (pcboardDropFile()) {
        putText(24, column,
                std::string("ALT-N = NEXT   ALT-X = DOS    ") + kUpArrow + " = Time+   " +
                    kDownArrow + " = Time-   " + kRightArrow + " = Level+   " + kLeftArrow +
                    " = Level-");
    } else {
        putText(24, column,
                std::string(" ") + kUpArrow + " = Add Time     " + kDownArrow +
                    " = Subtract Time     " + kRightArrow + " = Add Level     " + kLeftArrow +
                    " = Subtract Level ");
    }
    putText(25, 1,
            "  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat");
    auto yesNo = [](bool on) { return std::string(on ? "Y" : "N"); };
    putText(25, 12, yesNo(caller.printerOn));
    putText(25, 24, yesNo(caller.pageBell));
    putText(25, 47, yesNo(caller.callerAlarm));

    endDrawing();
}

// What `kestron watch` lists for this node; refreshed with the status line.
void describeForWatchers() {
    if (!platform::consoleShareOpened()) return;
    const CallerInfo& c = callerInfo;
    std::string game = "none yet";
    if (visitState.gameNumber > 0)
        game = std::to_string(visitState.gameNumber) + " of " + std::to_string(visitState.gamesAllowed);
    platform::consoleShareDescribe("caller=" + printableName(c.userName) + "\ngame=" + game +
                                   "\nleft=" + std::to_string(c.minutesLeftNow) + "\n");
}

}  // namespace

void drawStatusLine() {
    updateTime();
    describeForWatchers();
    if (!callerInfo.screenDisplay) return;
    drawCallerFace();
    terminalState.helpLineShown = false;
}

void toggleHelpLine() {
    if (!terminalState.helpLineShown) {
        terminalState.helpLineShown = true;
        if (callerInfo.screenDisplay) drawLegendFace();
    } else {
        terminalState.helpLineShown = false;
        if (callerInfo.screenDisplay) drawStatusLine();
    }
}

}  // namespace kestron
