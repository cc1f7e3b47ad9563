// Terminal detection: asks the caller's terminal for its cursor position.
#include <algorithm>
#include <chrono>
#include <string>

#include "bbs/caller_info.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/line.h"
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

// ESC [ row ; column R somewhere in what has arrived.
bool holdsCursorReport(const std::string& bytes) {
    for (size_t start = bytes.find("\x1b["); start != std::string::npos;
         start = bytes.find("\x1b[", start + 1)) {
        size_t at = start + 2;
        size_t digits = 0, separators = 0;
        while (at < bytes.size()) {
            char c = bytes[at];
            if (c >= '0' && c <= '9') ++digits;
            else if (c == ';') ++separators;
            else break;
            ++at;
        }
        if (at < bytes.size() && bytes[at] == 'R' && separators == 1 && digits >= 2) return true;
    }
    return false;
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
            return;
        }
    }
}

}  // namespace kestron
