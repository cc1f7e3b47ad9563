/*
 * Cuts a text at its first or last byte that is not a space; the view trimRightView returns points
 * into the caller's text and must not outlive it.
 */
#include "text/text_trim.h"

namespace kestron {

std::string trimBlanks(std::string_view text) { return trimRight(trimLeft(text)); }

std::string trimLeft(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string trimRight(std::string_view text) { return std::string(trimRightView(text)); }

std::string_view trimRightView(std::string_view text) {
    // Record fields end in long runs of blanks: eight at a time first.
    constexpr std::string_view kEight = "        ";
    // Nineteen trailing blanks take two steps of eight, then three single ones.
    std::size_t end = text.size();
    while (end >= kEight.size() && text.substr(end - kEight.size(), kEight.size()) == kEight) end -= kEight.size();
    while (end > 0 && text[end - 1] == ' ') --end;
    return text.substr(0, end);
}

}  // namespace kestron
