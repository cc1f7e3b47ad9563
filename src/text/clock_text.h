// The clock's date and time of day in the forms the door writes and counts.
#pragma once
#include <string>

namespace kestron {

int minuteOfDay(int hour, int minute);               // hours x 60 + minutes
int clockMinuteOfDay();                              // the same of the clock
std::string clockTimeHHMM();                         // the time of day, "HH:MM"
std::string clockDateMMDDYY(const char* separator);  // today, two-digit year

}  // namespace kestron
