// Numbers read from text lines (drop files, configuration): the leading numeric
// value, blanks skipped, an optional sign, digits and a decimal point; 0 when the
// text starts with none.
#pragma once
#include <cstdint>
#include <string_view>

namespace kestron {

double leadingNumber(std::string_view text);
// The same rounded to the nearest whole number (halves to even), saturating at the
// int64 limits instead of overflowing on absurd lengths.
int64_t numberValue(std::string_view text);
int toInt(int64_t value);  // saturating narrowing for the int fields

}  // namespace kestron
