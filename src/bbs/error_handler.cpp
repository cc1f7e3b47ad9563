#include "bbs/error_handler.h"

#include <cstdio>

#include "bbs/local_text.h"
#include "bbs/number_text.h"
#include "bbs/startup.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/line.h"
#include "platform/run_time_error.h"

namespace kestron {

namespace {

const char* const kErrorLogPath = "QUORVN.ERR";

// A number as the log writes it: its STR form and one trailing blank.
std::string logNumber(int value) { return strText(value) + " "; }

}  // namespace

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
    platform::SharedFile log = platform::fileOpen(kErrorLogPath, platform::OpenMode::Append);
    try {
        platform::fileAppend(log, line + "\r\n");
    } catch (...) {
        platform::fileClose(log);
        throw;
    }
    platform::fileClose(log);
}

int handleFailure(int location, int errorNumber, const std::string& detail) {
    // Nothing of this goes to the caller: the banner is the sysop's.
    try {
        platform::lineEnableCarrierEvent(false);
        platform::consoleBeep();
        localErrorBanner();
        localTextAt(20, 20, errorText(errorNumber), 12, 0, true);
        platform::consoleWrite("\x1b[0;1;37;40m  Aborting.......\x1b[0m");
        // What failed where (a path, a system message), for the sysop only: the
        // log line keeps its fixed form.
        if (!detail.empty()) localTextAt(22, 20, detail.substr(0, 60), 7, 0);
        localWait(2, true);
    } catch (...) {
        // The log line and the release of the line matter more than the banner.
    }
    try {
        appendErrorLog(errorLogLine(errorNumber, location, false));
    } catch (...) {
        // A log that cannot be written ends the door all the same.
    }
    closeConfiguration();
    if (platform::lineIsOpen()) platform::lineClose();
    return 0;
}

}  // namespace kestron
