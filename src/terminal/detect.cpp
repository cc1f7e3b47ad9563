// Terminal detection: asks the caller's terminal for its cursor position and, in
// the same write, whether it takes UTF-8.
#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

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

const std::string kAsk = "\x1b[6n";
// The ANSI question, then the UTF-8 one, in one write so that both answers come
// back in one round trip: the cursor goes to column 1 of its row (a place the
// door sets itself, whatever the column was), a two-byte UTF-8 character is
// printed there and the position asked again. A UTF-8 terminal shows the
// character in one cell (column 2 after it), a CP437 terminal in two (column 3).
// The cells are blanked at once, so that a terminal without ANSI keeps no more
// of the questions on its screen than the question's own text.
std::string bothQuestions() { return kAsk + "\r\xc3\xa9" + kAsk + "\r" + std::string(14, ' ') + "\r"; }

using Position = std::pair<int, int>;  // row, column

// Every ESC [ row ; column R in what has arrived, in order.
std::vector<Position> cursorReports(const std::string& bytes) {
    std::vector<Position> reports;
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
        if (at < bytes.size() && bytes[at] == 'R' && separators == 1 && digits >= 2)
            reports.emplace_back(numbers[0], numbers[1]);
    }
    return reports;
}

void takeWaitingBytes(std::string& into) {
    while (into.size() < kReplyLimit && platform::lineDataWaiting())
        into.push_back(static_cast<char>(platform::lineReadByte()));
    checkCarrierEvent();
}

// Adds what the caller sends for up to one attempt's wait to received, ending
// early once the answers wanted are all in.
void collectReplies(std::string& received, size_t wanted) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + kAttemptWait;
    for (;;) {
        takeWaitingBytes(received);
        if (cursorReports(received).size() >= wanted || received.size() >= kReplyLimit) break;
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
}

void noteCharacterSet(bool chosen) {
    using CharacterSet = CallerInfo::CharacterSet;
    const CharacterSet set = callerInfo.characterSet;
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
    using CharacterSet = CallerInfo::CharacterSet;
    const bool chosen = callerInfo.characterSet != CharacterSet::Unknown;
    const std::string question = chosen ? kAsk : bothQuestions();
    const size_t wanted = chosen ? 1 : 2;
    // Up to two attempts. The answers are read in the order the questions went:
    // a terminal's answers to the first attempt that arrive only during the
    // second wait are the answers (and the later ones are dropped at the prompts).
    flushInput(1);
    std::string received;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (received.find('[') == std::string::npos) sendToCaller(question);
        collectReplies(received, wanted);
        if (received.find('[') != std::string::npos && cursorReports(received).size() >= wanted) break;
    }
    flushInput(1);
    const bool ansi = received.find('[') != std::string::npos;
    if (ansi) callerInfo.ansiActive = true;
    if (!chosen) {
        const std::vector<Position> reports = cursorReports(received);
        const bool utf8 = ansi && reports.size() >= 2 && reports[1].second == 2;
        callerInfo.characterSet = utf8 ? CharacterSet::Utf8 : CharacterSet::Cp437;
        // The cursor back where the BBS left it, with the screen that follows.
        if (!reports.empty() && reports[0].first >= 1 && reports[0].second >= 1)
            sendWithNextOutput("\x1b[" + std::to_string(reports[0].first) + ";" +
                               std::to_string(reports[0].second) + "H");
    }
    noteCharacterSet(chosen);
}

}  // namespace kestron
