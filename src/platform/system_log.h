// The system log (ident "kestron") and standard error: where the sysop finds what
// went wrong when the screen in front of the door is not theirs.
#pragma once
#include <string_view>

namespace kestron::platform {

enum class LogLevel { Error, Warning, Notice, Info };

// Tells the log whether standard input/output is the caller's line ("/FD", an
// inherited socket); until then it is taken to be the sysop's.
void logSetStdioIsCallers(bool callers);

// True when standard error is the caller's line: standard input/output is the
// caller's and standard error is a socket or the same open file (device and
// inode) as one of them. Such a standard error is never written.
bool standardErrorIsCallersLine();

// One line to the system log, always, and to standard error unless that is the
// caller's line or the terminal the sysop's console is drawn on (which shows
// the message itself). No line end needed.
void logEvent(LogLevel level, std::string_view message);

// The system log only.
void logToSystem(LogLevel level, std::string_view message);

}  // namespace kestron::platform
