#include "text/clock_text.h"

#include <cstdio>

#include "platform/clock.h"

namespace kestron {

int minuteOfDay(int hour, int minute) { return hour * 60 + minute; }

int clockMinuteOfDay() {
    const platform::ClockReading now = platform::clockNow();
    return minuteOfDay(now.hour, now.minute);
}

std::string clockTimeHHMM() {
    const platform::ClockReading now = platform::clockNow();
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", now.hour % 100, now.minute % 100);
    return text;
}

std::string clockDateMMDDYY(const char* separator) {
    const platform::ClockReading now = platform::clockNow();
    char text[32];
    std::snprintf(text, sizeof text, "%02d%s%02d%s%02d", now.month % 100, separator,
                  now.day % 100, separator, now.year % 100);
    return text;
}

}  // namespace kestron
