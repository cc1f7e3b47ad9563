#include "text/number_text.h"

#include <charconv>
#include <cstdio>

namespace kestron {

std::string wholeNumberText(double value) {
    // Room for the largest double written out in full.
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.0f", value);
    return digits;
}

std::string wholeNumberField(double value, int width) {
    std::string text = wholeNumberText(value);
    if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
    return text;
}

std::string strText(double value) {
    if (value < 0) return wholeNumberText(value);
    std::string text(1, ' ');
    text += wholeNumberText(value);
    return text;
}

std::string numberText(int64_t value) { return std::to_string(value); }

std::string shortestDecimalText(double value) {
    char digits[400];
    auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    return result.ec == std::errc{} ? std::string(digits, result.ptr) : std::string("0");
}

}  // namespace kestron
