// Fields of fixed-layout records: the door's own record files (little-endian
// IEEE-754 doubles and blank-padded texts) and the PCBoard images (little-endian
// integers and blank-padded texts). An image holds exactly the bytes a file gave,
// so a short file reads as zeros past its end, and a write never goes past the
// end: the file goes back with the length it had.
#pragma once
#include <algorithm>
#include <bit>
#include <cstddef>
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

int byteAt(const std::string& image, std::size_t offset);      // 0..255
int64_t int16At(const std::string& image, std::size_t offset);  // signed
int64_t int32At(const std::string& image, std::size_t offset);  // signed
// The bytes of a text field the image has (fewer than width at its end).
std::string bytesAt(const std::string& image, std::size_t offset, std::size_t width);
// A text field trimmed, NULs counting as blanks (BBSes pad with either).
std::string cleanTextAt(const std::string& image, std::size_t offset, std::size_t width);

// Only the part of a field inside the image is written.
void putBytes(std::string& image, std::size_t offset, std::string_view bytes);
// Blank-padded on the right and cut at the width.
void putText(std::string& image, std::size_t offset, std::size_t width, std::string_view text);
// A value that does not fit a byte is a run-time failure at location.
void putByte(std::string& image, std::size_t offset, int64_t value, int location);
// 16 and 32 bits: a value is stored as a signed or an unsigned one (BBSes write
// both, and a value read is written back with the same bits); beyond both ranges
// it is held at the nearest limit.
void putInt16(std::string& image, std::size_t offset, int64_t value);
void putInt32(std::string& image, std::size_t offset, int64_t value);

}  // namespace kestron
