#include "bbs/exit.h"
#include "state/exit_running.h"

#include <cmath>

#include "bbs/error_handler.h"
#include "bbs/getsys/getsys.h"
#include "bbs/local_text.h"
#include "bbs/putsys/putsys.h"
#include "bbs/startup.h"
#include "platform/console.h"
#include "platform/line.h"
#include "platform/run_time_error.h"
#include "platform/system_log.h"
#include "state/caller_info.h"
#include "state/ending.h"
#include "terminal/display.h"

namespace kestron {

namespace {


// Blanks that centre a line for a caller without ANSI: half of what is left of
// 80 columns, halves to the even neighbour.
std::string centringBlanks(std::size_t visibleLength) {
    if (visibleLength > 78) visibleLength = 78;
    double blanks = std::nearbyint((80.0 - static_cast<double>(visibleLength)) / 2.0);
    return std::string(static_cast<std::size_t>(blanks), ' ');
}

void farewell() {
    const CallerInfo& c = callerInfo;
    int center = c.ansiActive ? 1 : 0;
    std::string bbs = trimBlanks(c.bbsName);
    std::string thanks = "Thank you for using ^" + c.doorName + "^";
    std::string wait = "Please wait while |" + bbs + "| reloads.";
    if (!c.ansiActive) {
        thanks = centringBlanks(plainText(thanks).size()) + thanks;
        wait = centringBlanks(plainText(wait).size()) + wait;
    }
    newLines(1);
    displayText(thanks, 14, 0, 0, 0, 0, 0, 1, center, 0, 1);
    newLines(1);
    displayText(wait, 11, 0, 0, 0, 0, 0, 0, center, 0, 1);
    putLine(" ", 15, 0);
}

void writeBack() {
    if (writeDropFile()) return;
    platform::logEvent(platform::LogLevel::Error,
                       "Error writing System File!! No drop file was read to write back");
    platform::consoleBeep();
    localErrorBanner();
    localTextAt(20, 20, "Error writing System File!!", 7, 0);
    localWait(4, false);
}

void exitSequence(const std::string& mode) {
    closeConfiguration();
    if (startedLocal()) {
        localText("\r\nReturning you to DOS\r\n");
    } else {
        if (upperCase(mode) == "Y") {
            try {
                farewell();
            } catch (const ExitRequest&) {
                // A hang-up during the goodbye: the write-back still follows.
            } catch (const EndVisitRequest&) {
            }
        }
        writeBack();
    }
    if (!callerInfo.localMode && platform::lineIsOpen()) platform::lineClose();
}

}  // namespace

int exitDoor(const std::string& mode) {
    if (exitRunning()) return 0;
    setExitRunning(true);
    struct Done {
        ~Done() { setExitRunning(false); }
    } done;
    // The exit runs to its end: a carrier loss noticed from here on changes nothing.
    platform::lineEnableCarrierEvent(false);
    try {
        exitSequence(mode);
    } catch (const RunTimeError& failure) {
        // A write-back that failed (disk full) leaves the old drop file; the
        // failure is logged like any other.
        handleFailure(failure.location, failure.errorNumber, failure.detail);
    }
    return 0;
}

}  // namespace kestron
