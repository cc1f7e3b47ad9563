// Caller and player names as the door stores and shows them.
#pragma once
#include <cstddef>
#include <string>

namespace kestron {

// Control bytes (0-31 and 127) replaced by '?': a name from the drop file, or one
// already in the shared player file, never reaches a caller's screen, a bulletin
// or the hall of fame as a terminal sequence. Every other byte is kept.
inline void makePrintable(char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 32 || byte == 127) text[i] = '?';
    }
}

inline std::string printableName(std::string text) {
    makePrintable(text.data(), text.size());
    return text;
}

}  // namespace kestron
