// Trimming blanks (spaces only: tabs and other bytes are text).
#pragma once
#include <string>
#include <string_view>

namespace kestron {

std::string trimBlanks(std::string_view text);  // both ends
std::string trimLeft(std::string_view text);
std::string trimRight(std::string_view text);
// The same as a view into text, for comparisons that copy nothing.
std::string_view trimRightView(std::string_view text);

}  // namespace kestron
