// Numbers in the league's own files (configuration, packet headers, state), which
// are written by programs: the whole text must be the number, nothing around it.
#pragma once
#include <charconv>
#include <string_view>

namespace kestron {

template <typename Number>
bool exactNumber(std::string_view text, Number& value, int base = 10) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size();
}

// A month as the league's files write it: "YYYY-MM", MM from 01 to 12.
inline bool leagueMonthText(std::string_view month) {
    int year = 0, number = 0;
    return month.size() == 7 && month[4] == '-' && exactNumber(month.substr(0, 4), year) &&
           exactNumber(month.substr(5, 2), number) && number >= 1 && number <= 12;
}

}  // namespace kestron
