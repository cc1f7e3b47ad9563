// Time limit, keyboard time-out and carrier loss.
#pragma once
#include <cstdint>

namespace kestron {

int32_t secondsOfDay();
// The time update: clockMinute, minutesInDoor, minutesUsed, minutesLeftNow from the clock.
void updateTime();
// The same from a given hour and minute of the clock (testable arithmetic).
void updateTimeAt(int hour, int minute);
void checkTimeouts();
[[noreturn]] void handleCarrierLoss();
// Acts on a raised carrier-loss notification (ends the door); no-op otherwise.
void checkCarrierEvent();
// A wait in place that sleeps; with localKeyEnds a local key press ends it early.
void pauseSeconds(double seconds, bool localKeyEnds = false);

}  // namespace kestron
