// Caller and player names as the door stores and shows them.
#pragma once
#include <string>

namespace kestron {

// Control bytes (0-31 and 127) replaced by '?': a name from the drop file, or one
// already in the shared player file, never reaches a caller's screen, a bulletin
// or the hall of fame as a terminal sequence. Every other byte is kept.
inline std::string printableName(std::string text) {
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) c = '?';
    }
    return text;
}

}  // namespace kestron
