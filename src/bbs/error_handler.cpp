#include "bbs/error_handler.h"

#include <cstdio>

#include "bbs/line_choice.h"
#include "bbs/local_text.h"
#include "bbs/startup.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/line.h"
#include "platform/run_time_error.h"
#include "platform/system_log.h"
#include "state/game_state.h"
#include "text/number_text.h"

namespace kestron {

namespace {

const char* const kErrorLogPath = "QUORVN.ERR";

// A number as the log writes it: its STR form and one trailing blank.
std::string logNumber(int value) { return strText(value) + " "; }

// A start-up failure comes before the caller's line is open: on a connection the
// BBS handed over, it is opened to say so. False when there is no line to tell.
bool callerLineForMessage() {
    if (platform::lineIsOpen()) return !platform::lineCarrierLost();
    if (!connectionGiven(lineChoice.kind) || lineChoice.sysopTerminal) return false;
    try {
        openCallerLine();
    } catch (...) {
        return false;
    }
    return platform::lineIsOpen() && !platform::lineCarrierLost();
}

// A caller on the line whose door cannot write its own files, or cannot start at
// all, would otherwise be dropped without a word: they learn it in a line,
// without the paths, which are the sysop's.
void tellCallerWhyTheDoorEnds(int errorNumber, const std::string& detail) {
    const bool cannotWrite = errorNumber == kPermissionDenied || errorNumber == kDiskFull ||
                             errorNumber == kPathFileAccessError || errorNumber == kPathNotFound;
    const bool locked = detail.find("locked by another node") != std::string::npos;
    if (!cannotWrite || locked) {
        if (!visitState.titleShown) tellCallerDoorCannotStart();
        return;
    }
    if (!callerLineForMessage()) return;
    const std::size_t colon = detail.rfind(": ");
    const std::string reason = colon == std::string::npos ? errorText(errorNumber)
                                                          : detail.substr(colon + 2);
    platform::lineSend("\r\n\r\nSorry, this door cannot write its files (" + reason.substr(0, 60) +
                       "). The sysop has been told.\r\n");
    localWait(2, false);
}

}  // namespace

void tellCallerDoorCannotStart() {
    if (!connectionGiven(lineChoice.kind) || !callerLineForMessage()) return;
    platform::lineSend("\r\nSorry, this door cannot start now. The sysop has been told.\r\n");
    localWait(2, false);
}

std::string errorText(int errorNumber) {
    switch (errorNumber) {
    case 5: return "Illegal Function Call";
    case 6: return "Overflow";
    case 7: return "Out of Memory";
    case 9: return "Subscript out of range";
    case 11: return "Division by Zero";
    case 13: return "Type Mismatch";
    case 14: return "Out of String Space";
    case 24: return "Device Timeout";
    case 50: return "FIELD overflow";
    case 52: return "Bad File Number";
    case 53: return "File not found";
    case 54: return "Bad File Mode";
    case 55: return "File already OPEN";
    case 57: return "Device I/O Error";
    case 58: return "File Already Exists";
    case 61: return "Disk Full";
    case 62: return "Input Past End";
    case 63: return "Bad record number";
    case 64: return "Bad file name";
    case 68: return "Device unavailable";
    case 70: return "Permission denied";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    default: return "Undefined error";
    }
}

// The line without its CR LF, which appendErrorLog adds.
std::string errorLogLine(int errorNumber, int location, bool exitForm) {
    platform::ClockReading now = platform::clockNow();
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, " ON %02d-%02d-%04d AT %02d:%02d:%02d", now.month % 100,
                  now.day % 100, now.year % 10000, now.hour % 100, now.minute % 100,
                  now.second % 100);
    return "Quorvane: ERROR # " + logNumber(errorNumber) + (exitForm ? " AT LINE " : " in Line") +
           logNumber(location) + stamp;
}

void appendErrorLog(const std::string& line) {
    const platform::FileHold log(platform::fileOpen(kErrorLogPath, platform::OpenMode::Append));
    platform::fileAppend(log, line + "\r\n");
}

int handleFailure(int location, int errorNumber, const std::string& detail) {
    // The system log has it whatever becomes of the screen and of QUORVN.ERR.
    platform::logEvent(platform::LogLevel::Error,
                       "ERROR # " + std::to_string(errorNumber) + " (" + errorText(errorNumber) +
                           ") in Line " + std::to_string(location) +
                           (detail.empty() ? std::string() : ": " + detail));
    tellCallerWhyTheDoorEnds(errorNumber, detail);
    // The banner is the sysop's.
    try {
        platform::lineEnableCarrierEvent(false);
        platform::consoleBeep();
        localErrorBanner();
        localTextAt(20, 20, errorText(errorNumber), 12, 0, true);
        platform::consoleWrite("\x1b[0;1;37;40m  Aborting.......\x1b[0m");
        // What failed where (a path, a system message), for the sysop only: the
        // log line keeps its fixed form.
        // Up to three rows of it: a path, an owner and a user take room.
        for (std::size_t row = 0; row < 3 && row * 60 < detail.size(); ++row)
            localTextAt(22 + static_cast<int>(row), 20, detail.substr(row * 60, 60), 7, 0);
        localWait(2, true);
    } catch (...) {
        // The log line and the release of the line matter more than the banner.
    }
    try {
        appendErrorLog(errorLogLine(errorNumber, location, false));
    } catch (const RunTimeError& failure) {
        // A log that cannot be written ends the door all the same, said where it can be.
        platform::logEvent(platform::LogLevel::Error,
                           std::string(kErrorLogPath) + " not written: " + failure.detail);
    } catch (...) {
        platform::logEvent(platform::LogLevel::Error, std::string(kErrorLogPath) + " not written");
    }
    closeConfiguration();
    if (platform::lineIsOpen()) platform::lineClose();
    return 0;
}

}  // namespace kestron
