// Fields of the fixed-length record files: little-endian IEEE-754 doubles and
// blank-padded texts.
#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestron {

inline double readDouble(std::string_view bytes, size_t at) {
    uint64_t bits = 0;
    for (int k = 7; k >= 0; --k) bits = (bits << 8) | static_cast<unsigned char>(bytes[at + k]);
    return std::bit_cast<double>(bits);
}

inline void putDouble(std::string& bytes, size_t at, double value) {
    auto bits = std::bit_cast<uint64_t>(value);
    for (int k = 0; k < 8; ++k) bytes[at + k] = static_cast<char>((bits >> (8 * k)) & 0xFF);
}

// The text cut to width, or blank-padded to it.
inline std::string fixedText(const std::string& text, size_t width) {
    std::string out = text.substr(0, std::min(text.size(), width));
    out.resize(width, ' ');
    return out;
}

}  // namespace kestron
