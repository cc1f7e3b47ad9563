// The caller's bytes as keys. The escape sequences a terminal sends (cursor and
// function keys in their CSI and SS3 forms, with parameters, and the answers to
// the door's cursor-position questions) are taken whole and dropped: no prompt
// gives them a meaning. A lone ESC is told from the start of a sequence by the
// gap after it and stays a key of its own.
#pragma once
#include <string>

namespace kestron {

// A byte after ESC within this gap continues a sequence.
constexpr double kEscapeGapSeconds = 0.5;

struct CallerKeys {
    std::string pending;   // an escape sequence not complete yet
    double lastByteAt = 0;  // when its last byte came
    std::string ready;     // keys to be taken, in order
};

// Takes one byte from the caller at time now (seconds on a monotonic clock).
void callerKeyFeed(CallerKeys& keys, unsigned char byte, double now);
// The next key, or empty. A pending ESC alone whose gap has passed becomes the
// key ESC; an unfinished sequence whose gap has passed is dropped.
std::string callerKeyTake(CallerKeys& keys, double now);
// Seconds until the pending bytes are decided (0 when nothing is pending).
double callerKeyWait(const CallerKeys& keys, double now);
void callerKeyClear(CallerKeys& keys);

}  // namespace kestron
