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

}  // namespace kestron
