#include "platform/system_log.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform_internal.h"

namespace kestron::platform {

namespace {

bool stdioIsCallers = false;
bool opened = false;

std::string doorLogPath;
int64_t doorLogLimit = kDoorLogLimit;
int contextNode = 0;
std::string contextCaller;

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

const char* levelName(LogLevel level) {
    switch (level) {
    case LogLevel::Error: return "error";
    case LogLevel::Warning: return "warning";
    case LogLevel::Notice: return "notice";
    case LogLevel::Info: return "info";
    }
    return "info";
}

// The length of a well-formed UTF-8 sequence at text[at] for a code point of
// U+00A0 or above (C1 controls count as controls), else 0.
size_t printableSequence(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead == 0xC2) { length = 2; low = 0xA0; }
    else if (lead >= 0xC3 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) { length = 3; low = 0xA0; }
    else if (lead == 0xED) { length = 3; high = 0x9F; }
    else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
    else if (lead == 0xF0) { length = 4; low = 0x90; }
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    else if (lead == 0xF4) { length = 4; high = 0x8F; }
    if (length == 0 || at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    return length;
}

// The local time as ISO 8601 with its offset: 2026-12-21T10:00:00+01:00.
std::string isoLocalTime() {
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char stamp[40];
    const size_t n = strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string text(stamp, n);
    if (text.size() >= 5) text.insert(text.size() - 2, ":");
    return text;
}

// The file grew past its limit: the writer that gets the lock file at once
// renames it; the others leave it to that one. Lines still being written to the
// old file land in PATH.1, whole.
void rotateDoorLog(int written) {
    struct stat now {};
    if (fstat(written, &now) != 0 || !S_ISREG(now.st_mode) || now.st_size <= doorLogLimit) return;
    const std::string lockPath = doorLogPath + ".LCK";
    const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (lock < 0) return;
    if (lockRange(lock, 0, 0, true, 0.0) == 0) {
        struct stat named {};
        // Another writer may have renamed it between our write and our lock.
        if (stat(doorLogPath.c_str(), &named) == 0 && named.st_dev == now.st_dev &&
            named.st_ino == now.st_ino && named.st_size > doorLogLimit)
            rename(doorLogPath.c_str(), (doorLogPath + ".1").c_str());
    }
    close(lock);
}

void appendDoorLog(LogLevel level, std::string_view message) {
    if (doorLogPath.empty()) return;
    const std::string line = doorLogLine(level, message);
    // O_NONBLOCK: a FIFO nobody reads must not hold the visit.
    int handle = -1;
    do {
        handle = open(doorLogPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0) return;
    ssize_t n = 0;
    do {
        n = write(handle, line.data(), line.size());
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(line.size())) rotateDoorLog(handle);
    close(handle);
}

}  // namespace

void logSetDoorFile(std::string path, int64_t limitBytes) {
    doorLogPath = std::move(path);
    doorLogLimit = limitBytes;
}

void logSetContext(int node, std::string_view caller) {
    contextNode = node;
    contextCaller = caller;
}

std::string logPrintable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        if (b >= 0x80) {
            if (const size_t length = printableSequence(text, i)) {
                out.append(text.substr(i, length));
                i += length;
                continue;
            }
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
        out += escaped;
        ++i;
    }
    return out;
}

std::string doorLogLine(LogLevel level, std::string_view message) {
    // Long enough for any path and reason; a line is never a flood.
    constexpr size_t kMostText = 2000;
    std::string line = isoLocalTime() + " node ";
    line += contextNode > 0 ? std::to_string(contextNode) : std::string("-");
    line += contextCaller.empty() ? std::string(" -") : " \"" + logPrintable(contextCaller) + "\"";
    line += std::string(" ") + levelName(level) + ": ";
    line += logPrintable(message.substr(0, kMostText));
    return line + "\n";
}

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
    appendDoorLog(level, message);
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
