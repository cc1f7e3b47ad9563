/*
 * Cuts the bytes at each LF in one pass, noting on the way whether a CR LF was seen, which decides
 * the line end reported.
 */
#include "text/text_lines.h"

namespace kestron {

std::vector<std::string> splitLines(std::string_view bytes, std::string* lineEnd) {
    std::vector<std::string> lines;
    bool anyCrLf = false;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t newline = bytes.find('\n', start);
        if (newline == std::string_view::npos) {
            lines.emplace_back(bytes.substr(start));
            break;
        }
        std::size_t end = newline;
        // With end at start, the byte before is the previous line's LF or lies before the text.
        if (end > start && bytes[end - 1] == '\r') {
            --end;
            anyCrLf = true;
        }
        lines.emplace_back(bytes.substr(start, end - start));
        start = newline + 1;
    }
    if (lineEnd) {
        const bool anyLf = bytes.find('\n') != std::string_view::npos;
        *lineEnd = (anyCrLf || !anyLf) ? "\r\n" : "\n";
    }
    return lines;
}

}  // namespace kestron
