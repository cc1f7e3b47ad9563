#include "text/text_trim.h"

namespace kestron {

std::string trimBlanks(std::string_view text) { return trimRight(trimLeft(text)); }

std::string trimLeft(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string trimRight(std::string_view text) { return std::string(trimRightView(text)); }

std::string_view trimRightView(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') --end;
    return text.substr(0, end);
}

}  // namespace kestron
