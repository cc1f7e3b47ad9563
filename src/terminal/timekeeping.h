// Time limit, keyboard time-out and carrier loss.
#pragma once
#include <cstdint>

namespace kestron {

int32_t secondsOfDay();
// Seconds and minutes from one time of day to a later one, across midnight.
int32_t secondsBetween(int32_t earlierSecond, int32_t laterSecond);
int minutesBetween(int earlierMinute, int laterMinute);
// The time update: clockMinute, minutesInDoor, minutesUsed, minutesLeftNow from the clock.
void updateTime();
// The same from a given hour and minute of the clock (testable arithmetic).
void updateTimeAt(int hour, int minute);
void checkTimeouts();
// Seconds from now (secondOfDay) to the next second at which checkTimeouts has
// something to do (the keyboard time-out, an idle re-open of the line); at least 1.
int32_t secondsToNextTimeout(int32_t secondOfDay);
// Ends the door (mode "N"); returns only while the exit already runs or while a
// carrier loss is already being handled.
void handleCarrierLoss();
// Acts on a raised carrier-loss notification (ends the door); no-op otherwise.
void checkCarrierEvent();
// A wait in place that sleeps; with localKeyEnds a local key press ends it early.
void pauseSeconds(double seconds, bool localKeyEnds = false);

}  // namespace kestron
