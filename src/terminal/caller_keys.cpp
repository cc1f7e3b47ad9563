#include "terminal/caller_keys.h"

namespace kestron {

namespace {

constexpr unsigned char kEscape = 27;
// Longer than any key's or report's sequence: what comes past it is not kept.
constexpr size_t kSequenceLimit = 32;

bool isParameter(unsigned char c) { return c >= 0x20 && c <= 0x3f; }  // and intermediates
bool isFinal(unsigned char c) { return c >= 0x40 && c <= 0x7e; }

void takeAsKey(CallerKeys& keys, unsigned char byte, double now) {
    if (byte == kEscape) {
        keys.pending.assign(1, static_cast<char>(kEscape));
        keys.lastByteAt = now;
        return;
    }
    keys.ready.push_back(static_cast<char>(byte));
}

// Pending bytes whose gap has passed: a lone ESC is the key ESC, an unfinished
// sequence is dropped.
void decideAfterGap(CallerKeys& keys, double now) {
    if (keys.pending.empty() || now - keys.lastByteAt <= kEscapeGapSeconds) return;
    if (keys.pending.size() == 1) keys.ready.push_back(static_cast<char>(kEscape));
    keys.pending.clear();
}

}  // namespace

void callerKeyFeed(CallerKeys& keys, unsigned char byte, double now) {
    std::string& p = keys.pending;
    decideAfterGap(keys, now);
    if (p.empty()) {
        takeAsKey(keys, byte, now);
        return;
    }
    keys.lastByteAt = now;
    if (p.size() == 1) {
        if (byte == '[' || byte == 'O') {
            p.push_back(static_cast<char>(byte));
            return;
        }
        // ESC and another key: the ESC stands alone.
        p.clear();
        keys.ready.push_back(static_cast<char>(kEscape));
        takeAsKey(keys, byte, now);
        return;
    }
    // The Linux console's F1-F5 are ESC [ [ and a letter.
    if (p == "\x1b[" && byte == '[') {
        p.push_back(static_cast<char>(byte));
        return;
    }
    if (isParameter(byte)) {
        if (p.size() < kSequenceLimit) p.push_back(static_cast<char>(byte));
        return;
    }
    const bool whole = isFinal(byte);
    p.clear();
    // A byte that cannot be part of a sequence breaks it off and is a key itself.
    if (!whole) takeAsKey(keys, byte, now);
}

std::string callerKeyTake(CallerKeys& keys, double now) {
    if (keys.ready.empty()) decideAfterGap(keys, now);
    if (keys.ready.empty()) return {};
    std::string key(1, keys.ready.front());
    keys.ready.erase(0, 1);
    return key;
}

double callerKeyWait(const CallerKeys& keys, double now) {
    if (keys.pending.empty()) return 0;
    const double left = keys.lastByteAt + kEscapeGapSeconds - now;
    return left > 0 ? left : 0;
}

void callerKeyClear(CallerKeys& keys) { keys = CallerKeys{}; }

}  // namespace kestron
