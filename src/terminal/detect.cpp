// Terminal detection: asks the caller's terminal for its cursor position.
#include <algorithm>
#include <chrono>
#include <string>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/line.h"
#include "platform/system_log.h"
#include "state/caller_info.h"
#include "terminal/display.h"
#include "terminal/input.h"
#include "terminal/prompts.h"
#include "terminal/timekeeping.h"

namespace kestron {

namespace {

constexpr auto kAttemptWait = std::chrono::seconds(2);
// A cursor report is a dozen bytes; past this much the reply is noise, and a
// caller who floods the line must not hold the door here.
constexpr size_t kReplyLimit = 256;

// The first ESC [ row ; column R in what has arrived, if any.
bool cursorReport(const std::string& bytes, int& row, int& column) {
    for (size_t start = bytes.find("\x1b["); start != std::string::npos;
         start = bytes.find("\x1b[", start + 1)) {
        size_t at = start + 2;
        size_t digits = 0, separators = 0;
        int numbers[2] = {0, 0};
        while (at < bytes.size()) {
            char c = bytes[at];
            if (c >= '0' && c <= '9') {
                ++digits;
                int& n = numbers[separators > 0 ? 1 : 0];
                if (n < 10000) n = n * 10 + (c - '0');
            } else if (c == ';') {
                ++separators;
            } else {
                break;
            }
            ++at;
        }
        if (at < bytes.size() && bytes[at] == 'R' && separators == 1 && digits >= 2) {
            row = numbers[0];
            column = numbers[1];
            return true;
        }
    }
    return false;
}

bool holdsCursorReport(const std::string& bytes) {
    int row = 0, column = 0;
    return cursorReport(bytes, row, column);
}

void takeWaitingBytes(std::string& into) {
    while (into.size() < kReplyLimit && platform::lineDataWaiting())
        into.push_back(static_cast<char>(platform::lineReadByte()));
    checkCarrierEvent();
}

// Collects what the caller sends for up to the attempt's wait, ending early once
// a complete cursor report is in.
std::string collectReply() {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + kAttemptWait;
    std::string received;
    for (;;) {
        takeWaitingBytes(received);
        if (holdsCursorReport(received) || received.size() >= kReplyLimit) break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        if (platform::lineCarrierLost()) break;  // no reply can come; the door's watch acts on it
        if (platform::keyboardPending()) {
            // The wait below would return at once while the sysop's key is pending.
            platform::sleepSeconds(std::min<double>(static_cast<double>(left) / 1000.0, 0.1));
        } else {
            platform::waitForInput(static_cast<int>(left));
        }
    }
    return received;
}

// A UTF-8 terminal shows the two bytes of one character in one column, a CP437
// terminal in two: print one and ask where the cursor went. The two cells are
// blanked again and the cursor put back where it was.
bool answersInUtf8(const std::string& ansiReply) {
    int row = 0, column = 0;
    if (!cursorReport(ansiReply, row, column) || row < 1 || column < 1) return false;
    // Near the right edge the character could wrap: it is printed at column 1 instead.
    const int base = column > 78 ? 1 : column;
    std::string probe = base == column ? "" : "\r";
    probe += "\xc3\xa9\x1b[6n";  // U+00E9 in UTF-8
    flushInput(1);
    sendToCaller(probe);
    int afterRow = 0, afterColumn = 0;
    const bool answered = cursorReport(collectReply(), afterRow, afterColumn);
    const std::string at = "\x1b[" + std::to_string(row) + ";";
    sendToCaller(at + std::to_string(base) + "H  " + at + std::to_string(column) + "H");
    flushInput(1);
    return answered && afterRow == row && afterColumn == base + 1;
}

void chooseCharacterSet(bool ansi, const std::string& ansiReply) {
    using CharacterSet = CallerInfo::CharacterSet;
    CharacterSet& set = callerInfo.characterSet;
    const bool chosen = set != CharacterSet::Unknown;
    if (!chosen) set = ansi && answersInUtf8(ansiReply) ? CharacterSet::Utf8 : CharacterSet::Cp437;
    platform::lineSetUtf8(set == CharacterSet::Utf8);
    platform::logToSystem(platform::LogLevel::Info,
                          std::string("caller's character set: ") +
                              (set == CharacterSet::Utf8 ? "UTF-8" : "CP437") +
                              (chosen ? " (chosen)" : " (detected)"));
}

}  // namespace

void detectTerminal() {
    if (callerInfo.localMode) {
        callerInfo.ansiActive = true;
        return;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        flushInput(1);
        sendToCaller("\x1b[6n");
        const std::string reply = collectReply();
        if (reply.find('[') != std::string::npos) {
            callerInfo.ansiActive = true;
            flushInput(1);
            chooseCharacterSet(true, reply);
            return;
        }
    }
    chooseCharacterSet(false, "");
}

}  // namespace kestron
