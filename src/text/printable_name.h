// Caller and player names as the door stores and shows them.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "text/text_trim.h"

namespace kestron {

// Control bytes (0-31 and 127) replaced by '?': a name from the drop file, or one
// already in the shared player file, never reaches a caller's screen, a bulletin
// or the hall of fame as a terminal sequence. Every other byte is kept.
inline void makePrintable(char* text, size_t length) {
    // Every byte stored again, changed or not: a loop without a branch per byte.
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        text[i] = byte < 32 || byte == 127 ? '?' : text[i];
    }
}

inline std::string printableName(std::string text) {
    makePrintable(text.data(), text.size());
    return text;
}

// A stored text for the sysop's terminal and the web (UTF-8): printable, without
// trailing blanks, code page 437's characters as their Unicode forms.
inline std::string printableUtf8(std::string_view cp437) {
    cp437 = trimRightView(cp437);
    std::string out;
    out.reserve(cp437.size());
    for (const char c : cp437) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) out += '?';
        else if (byte < 128) out += c;
        else platform::appendUtf8(out, platform::cp437ToUnicode(byte));
    }
    return out;
}

}  // namespace kestron
