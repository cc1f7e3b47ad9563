#include "platform/system_log.h"

#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform_internal.h"

namespace kestron::platform {

namespace {

bool stdioIsCallers = false;
bool opened = false;

int priorityOf(LogLevel level) {
    switch (level) {
    case LogLevel::Error: return LOG_ERR;
    case LogLevel::Warning: return LOG_WARNING;
    case LogLevel::Notice: return LOG_NOTICE;
    case LogLevel::Info: return LOG_INFO;
    }
    return LOG_INFO;
}

bool sameOpenFile(const struct stat& a, int fd) {
    struct stat b {};
    return fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A message is one line: control characters (a CR LF from a screen text, bytes of
// a drop file) would break the log's line or reach the sysop's terminal raw.
std::string oneLine(std::string_view message) {
    std::string line;
    line.reserve(message.size());
    for (const char ch : message) {
        const auto b = static_cast<unsigned char>(ch);
        line += (b < 32 || b == 127) ? ' ' : ch;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

}  // namespace

void logSetStdioIsCallers(bool callers) { stdioIsCallers = callers; }

bool standardErrorIsCallersLine() {
    if (!stdioIsCallers) return false;
    struct stat err {};
    if (fstat(STDERR_FILENO, &err) != 0) return false;
    return S_ISSOCK(err.st_mode) || sameOpenFile(err, STDIN_FILENO) ||
           sameOpenFile(err, STDOUT_FILENO);
}

void logToSystem(LogLevel level, std::string_view message) {
    if (!opened) {
        openlog("kestron", LOG_PID, LOG_USER);
        opened = true;
    }
    syslog(priorityOf(level), "%s", oneLine(message).c_str());
}

void logEvent(LogLevel level, std::string_view message) {
    logToSystem(level, message);
    struct stat err {};
    if (fstat(STDERR_FILENO, &err) != 0 || standardErrorIsCallersLine()) return;
    if (consoleOnSysopTerminal() && sameOpenFile(err, STDOUT_FILENO)) return;
    const std::string line = "kestron: " + oneLine(message) + "\n";
    [[maybe_unused]] ssize_t n = write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace kestron::platform
