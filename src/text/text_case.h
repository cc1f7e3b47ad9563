// Upper-casing as the door compares names, answers and file names.
#pragma once
#include <string>
#include <string_view>

namespace kestron {

// a-z only; code page 437 letters stay as they are.
std::string upperCase(std::string_view text);
inline char upperCaseChar(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
// A-Z only, the lower-case form of the output routine.
std::string lowerCase(std::string_view text);

}  // namespace kestron
