// Numbers written as text, in the forms the door's screens and files use.
// (Reading numbers from text is bbs/text_number.h.)
#pragma once
#include <cstdint>
#include <string>

namespace kestron {

// Whole number, rounded (halves to even), minus sign when negative: the board's numbers.
std::string wholeNumberText(double value);
// The same right-aligned in width characters; a wider number is written in full.
std::string wholeNumberField(double value, int width);
// BASIC's STR form: a leading blank when not negative (drop files, log, board messages).
std::string strText(double value);
// Plain decimal digits, minus sign when negative: the drop files' "number" form.
std::string numberText(int64_t value);
// The shortest decimal form that reads back as the same double, never in exponent
// form and without blanks: the standings' and bulletins' scores.
std::string shortestDecimalText(double value);

}  // namespace kestron
