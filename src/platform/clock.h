// Local date and time of day, and sleeping waits. Works under faketime.
#pragma once
#include <cstdint>

namespace kestron::platform {

struct ClockReading {
    int year = 0;    // four digits
    int month = 0;   // 1..12
    int day = 0;     // 1..31
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59
    int second = 0;  // 0..59
    int millisecond = 0;
};

ClockReading clockNow();

// Seconds on a clock that never jumps (for intervals, not times of day).
double monotonicSeconds();
// The kernel's monotonic clock asked directly, so that no preloaded clock library
// (faketime) moves it: for the short gaps that tell keys apart.
double kernelMonotonicSeconds();

// How many times the door has waited so far (for input, or a delay in place):
// what was read before the last wait may have been changed by another node since.
uint64_t waitCount();

// Sleeps (never spins) for the given time.
void sleepSeconds(double seconds);

// Sleeps for up to the given time; returns early, true, when a local key is pending.
// The key is left pending for the next read.
bool sleepUnlessLocalKey(double seconds);

}  // namespace kestron::platform
