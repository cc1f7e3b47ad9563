// The periods of the day in which the door is closed.
#pragma once
#include <array>
#include <string>

namespace kestron {

extern const char* const kNoBlackout;  // "XXXX/YYYY"

enum class BlackoutVerdict { Open, Closed, SettingError };

// The five settings (index 1..5) against the time of day as hhmm.
BlackoutVerdict judgeBlackout(const std::array<std::string, 6>& settings, int hhmm);
// One listed period: "02:00 and 04:30" from "0200/0430".
std::string blackoutPeriodText(const std::string& setting);

// Returns when play is allowed; otherwise shows why and leaves through the exit.
void checkBlackout();

}  // namespace kestron
