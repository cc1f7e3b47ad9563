/*
 * Both functions copy the text and change ASCII letters in the copy byte by byte, whatever the
 * locale.
 */
#include "text/text_case.h"

namespace kestron {

std::string upperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = upperCaseChar(c);
    return out;
}

std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace kestron
