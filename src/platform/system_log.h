// The system log (ident "kestron"), standard error and the door's own log file:
// where the sysop finds what went wrong when the screen in front of the door is
// not theirs.
#pragma once
#include <cstdint>
#include <string>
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

// One line to the system log, always, to the door's log file when one is set, and
// to standard error unless that is the caller's line or the terminal the sysop's
// console is drawn on (which shows the message itself). No line end needed.
void logEvent(LogLevel level, std::string_view message);

// The door's log file (KESTRON.LOG in the door's directory; "" for none, as for
// the tools that print their findings). Each line is appended with one write to a
// file opened and closed for it, so nodes never tear each other's lines; past
// limitBytes the file is renamed to PATH.1 by whichever writer gets PATH.LCK
// without waiting. A line that cannot be written is lost, nothing more.
constexpr int64_t kDoorLogLimit = 1024 * 1024;
void logSetDoorFile(std::string path, int64_t limitBytes = kDoorLogLimit);
// Who the lines are about: the node and the caller's name, once start-up knows
// them (node 0: not known yet).
void logSetContext(int node, std::string_view caller);
// A text as the log file writes it: control bytes, stray bytes above 127 and
// the backslash as \xNN, so no line can be broken, forged or carry terminal codes.
std::string logPrintable(std::string_view text);
// The line for the log file, with its line end.
std::string doorLogLine(LogLevel level, std::string_view message);

// The system log and the door's log file, not standard error: for the visit's
// ordinary events.
void logToSystem(LogLevel level, std::string_view message);

}  // namespace kestron::platform
