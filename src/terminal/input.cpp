// The door's one input routine. Every prompt waits here; while it waits it also
// keeps the time limits, the carrier watch and the sysop's keys going.
#include "terminal/input.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/line.h"
#include "state/caller_info.h"
#include "state/terminal_state.h"
#include "terminal/caller_keys.h"
#include "terminal/display.h"
#include "terminal/local_screen.h"
#include "terminal/sysop_console.h"
#include "terminal/timekeeping.h"

namespace kestron {

namespace {

constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kShellKey = 63 * 256;
constexpr int kChatKey = 68 * 256;

// A caller byte that arrived in the same pass as a local key. The key is handled
// first and the byte in a later pass, so neither side's keystroke is lost.
std::string heldCallerByte;

// One call's input: the current screen line and the parts moved off by word wrap.
struct InputLine {
    std::string current;
    std::vector<std::string> wrapped;
    int wrappedLength = 0;
    int startColumn = 1;

    int length() const { return static_cast<int>(current.size()) + wrappedLength; }
    std::string joined() const {
        std::string all;
        for (const std::string& part : wrapped) all += part;
        return all + current;
    }
    void recountWrapped() {
        wrappedLength = 0;
        for (const std::string& part : wrapped) wrappedLength += static_cast<int>(part.size());
    }
};

bool isByte(const std::string& key, int value) {
    return key.size() == 1 && static_cast<unsigned char>(key[0]) == value;
}

// Printable for the input: a single byte from 32 to 127 (127 included).
bool isTypedCharacter(const std::string& key) {
    if (key.size() != 1) return false;
    const unsigned char c = static_cast<unsigned char>(key[0]);
    return c > 31 && c <= 127;
}

CallerKeys callerKeys;

// The caller's next key: one byte, with the escape sequences of the caller's
// terminal taken out whole.
std::string readCallerByte() {
    if (!heldCallerByte.empty()) {
        std::string held;
        held.swap(heldCallerByte);
        return held;
    }
    // Bounded, so that a caller who floods the line cannot hold the pass here.
    for (int bytes = 0;; ++bytes) {
        const double now = platform::kernelMonotonicSeconds();
        std::string key = callerKeyTake(callerKeys, now);
        if (!key.empty() || bytes == 64 || !platform::lineDataWaiting()) return key;
        const int byte = platform::lineReadByte();
        if (callerInfo.useFossil && byte == '*') return {};
        callerKeyFeed(callerKeys, static_cast<unsigned char>(byte), now);
    }
}

void placeLocalCursor() {
    if (callerInfo.screenDisplay)
        platform::consoleSetCursor(terminalState.cursorRow, terminalState.cursorColumn);
}

void backspace(InputLine& input, int echo) {
    TerminalState& ts = terminalState;
    // Nothing was shown, so nothing is erased: the screen is not the caller's text.
    if (echo != 1) {
        if (!input.current.empty()) input.current.pop_back();
        return;
    }
    if (!input.current.empty()) {
        if (ts.cursorColumn > 1) {
            --ts.cursorColumn;
        } else if (ts.cursorRow > 1) {
            --ts.cursorRow;
            ts.cursorColumn = 80;
        }
        if (callerInfo.screenDisplay) localBackspace();
        if (!callerInfo.localMode) sendToCaller("\b \b");
        input.current.pop_back();
        placeLocalCursor();
    }
    if (input.current.empty() && !input.wrapped.empty()) {
        input.current = input.wrapped.back();
        input.wrapped.pop_back();
        const int length = static_cast<int>(input.current.size());
        ts.cursorColumn = input.wrapped.empty() ? length + input.startColumn : length + 1;
        --ts.cursorRow;
        putAt("", 15, 0, ts.cursorRow, ts.cursorColumn);
        input.recountWrapped();
    }
}

// Moves the unfinished word to the next row once the line reaches the edge.
void wrapWord(InputLine& input, int echoForeground, int echoBackground) {
    const size_t blank = input.current.rfind(' ');
    if (blank == std::string::npos) return;
    const std::string tail = input.current.substr(blank + 1);
    input.wrapped.push_back(input.current.substr(0, blank + 1));
    input.wrappedLength += static_cast<int>(blank + 1);
    terminalState.cursorColumn -= static_cast<int>(tail.size());
    putLine(std::string(tail.size(), ' '), echoForeground, echoBackground);
    displayText(tail, echoForeground, echoBackground, 0, 0, 0, 0, 0, 0, 0, 0);
    input.current = tail;
}

constexpr int32_t kStatusRefreshSeconds = 30;

// Blocks until a caller byte or a local key arrives, or until the start of the next
// second at which a pass has something to do: the status line's refresh (every
// half minute, so also each whole minute the clocks on the screen show), the
// keyboard time-out or an idle re-open, or this input's own time-out. Each check
// of a pass runs in the same second as when the loop woke every second. An ESC
// from the caller waits no longer than the gap that tells it from a sequence.
void waitForNextEvent(int32_t startSecond, int32_t timeoutSeconds) {
    const platform::ClockReading clock = platform::clockNow();
    const int32_t now = clock.hour * 3600 + clock.minute * 60 + clock.second;
    int32_t wait = kStatusRefreshSeconds - now % kStatusRefreshSeconds;
    wait = std::min(wait, secondsToNextTimeout(now));
    if (timeoutSeconds != 0) {
        const int32_t due = std::abs(timeoutSeconds) + 1 - secondsBetween(startSecond, now);
        wait = std::min(wait, std::max<int32_t>(due, 1));
    }
    int milliseconds = (wait - 1) * 1000 + 1001 - clock.millisecond;
    const double escape = callerKeyWait(callerKeys, platform::kernelMonotonicSeconds());
    if (escape > 0) milliseconds = std::min(milliseconds, static_cast<int>(escape * 1000) + 1);
    platform::waitForInput(milliseconds);
}

}  // namespace

std::string getInput(int maxLength, int32_t timeoutSeconds, int echoForeground, int echoBackground,
                     int autoReturn, const std::string& prompt, int promptForeground,
                     int promptBackground, int promptRow, int promptColumn, int echo) {
    TerminalState& ts = terminalState;
    if (callerInfo.screenDisplay) platform::consoleSetCursorVisible(true);
    InputLine input;
    int32_t startSecond = secondsOfDay();
    ts.lastKeySecond = startSecond;
    bool refreshed = false;

    putAt(prompt, promptForeground, promptBackground, promptRow, promptColumn, 0, 1);
    flushOutputPiece();  // a screen being drawn around this input goes out before the wait
    // The text begins where the prompt left the cursor.
    input.startColumn = ts.cursorColumn;

    for (;;) {
        checkTimeouts();

        const int32_t now = secondsOfDay();
        if (now % 30 == 0) {
            if (!refreshed) {
                drawStatusLine();
                refreshed = true;
            }
        } else {
            refreshed = false;
        }

        checkCarrierEvent();
        std::string callerByte;
        if (!callerInfo.localMode) {
            if (platform::lineCarrierLost()) handleCarrierLoss();
            callerByte = readCallerByte();
        }
        // The two sides take turns: a key left waiting is taken in a later pass, so
        // neither side loses a keystroke and neither can hold the other off.
        std::string localKey;
        if (callerByte.empty() || !ts.callerKeyFirst) localKey = platform::keyboardRead();
        if (!callerByte.empty() && !localKey.empty()) {
            heldCallerByte = callerByte;
            callerByte.clear();
        }
        if (!callerByte.empty()) ts.callerKeyFirst = false;
        else if (!localKey.empty()) ts.callerKeyFirst = true;
        ts.keepCallerBytes = !localKey.empty();
        const std::string& key = localKey.empty() ? callerByte : localKey;

        if (isByte(key, kBackspace)) {
            backspace(input, echo);
        } else if (isByte(key, kEnter)) {
            break;
        } else if (isTypedCharacter(key)) {
            ts.lastKeySecond = secondsOfDay();
            if (maxLength > 0 && input.length() >= maxLength && autoReturn == 0) {
                displayText("", echoForeground, echoBackground, 0, 1, 0, 0, 0, 0, 0, 0);
            } else {
                if (echo == 1)
                    displayText(key, echoForeground, echoBackground, 0, 0, 0, 0, 0, 0, 0, 0);
                input.current += key;
                if (ts.cursorColumn > 79) wrapWord(input, echoForeground, echoBackground);
                if (maxLength > 0 && input.length() >= maxLength && autoReturn == 1) break;
            }
        }

        if (!localKey.empty()) {
            ts.lastKeySecond = secondsOfDay();
            const int code = keyCode(localKey);
            if (code == kEscape && ts.chatActive) return std::string(1, '\x1b');
            handleSysopKey(code);
            // The shell and the chat are not the caller's waiting time.
            if (code == kShellKey || code == kChatKey) startSecond = secondsOfDay();
        }

        if (timeoutSeconds != 0 &&
            secondsBetween(startSecond, secondsOfDay()) > std::abs(timeoutSeconds)) {
            ts.keepCallerBytes = false;
            return "-1";
        }

        if (callerByte.empty() && localKey.empty() && heldCallerByte.empty())
            waitForNextEvent(startSecond, timeoutSeconds);
    }

    if (ts.skipFinalNewLine) ts.skipFinalNewLine = false;
    else newLines(1);
    return input.joined();
}

int keyCode(const std::string& key) {
    const unsigned low = key.size() > 0 ? static_cast<unsigned char>(key[0]) : 0;
    const unsigned high = key.size() > 1 ? static_cast<unsigned char>(key[1]) : 0;
    return static_cast<int16_t>(static_cast<uint16_t>(low | high << 8));
}

void flushInput(int selector) {
    // After an answer from the sysop's side the caller's bytes are no type-ahead of
    // that answer: they stay for the prompt that follows.
    if (selector != 2) {
        if (!terminalState.keepCallerBytes) {
            heldCallerByte.clear();
            callerKeyClear(callerKeys);
            if (!callerInfo.localMode) platform::lineFlushInput();
        }
        terminalState.keepCallerBytes = false;
    }
    if (selector != 1) platform::keyboardFlush();
}

}  // namespace kestron
