/*
 * Gets integers and texts out of a record image held in a string, and puts them back, at given
 * byte offsets. Integer reads go byte by byte through byteAt, which gives 0 past the end; writes,
 * whatever their kind, end in putBytes, which drops what falls outside and so keeps the image's
 * length.
 */
#include "text/record_bytes.h"

#include <algorithm>

#include "platform/run_time_error.h"
#include "text/text_trim.h"

namespace kestron {

namespace {

uint64_t unsignedAt(const std::string& image, std::size_t offset, int bytes) {
    uint64_t value = 0;
    // From the highest byte down, so that the first byte in the image ends lowest: 34 12 gives
    // 0x12, then 0x1234.
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | static_cast<uint64_t>(byteAt(image, offset + static_cast<std::size_t>(i)));
    return value;
}

void putUnsigned(std::string& image, std::size_t offset, uint64_t value, int bytes) {
    std::string little(static_cast<std::size_t>(bytes), '\0');
    for (int i = 0; i < bytes; ++i) little[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
    putBytes(image, offset, little);
}

}  // namespace

int byteAt(const std::string& image, std::size_t offset) {
    return offset < image.size() ? static_cast<unsigned char>(image[offset]) : 0;
}

int64_t int16At(const std::string& image, std::size_t offset) {
    // The narrowing brings the sign back: FF FF is 65535 unsigned and returns as -1.
    return static_cast<int16_t>(unsignedAt(image, offset, 2));
}

int64_t int32At(const std::string& image, std::size_t offset) {
    return static_cast<int32_t>(unsignedAt(image, offset, 4));
}

std::string bytesAt(const std::string& image, std::size_t offset, std::size_t width) {
    if (offset >= image.size()) return {};
    return image.substr(offset, width);
}

std::string cleanTextAt(const std::string& image, std::size_t offset, std::size_t width) {
    std::string text = bytesAt(image, offset, width);
    std::replace(text.begin(), text.end(), '\0', ' ');
    return trimBlanks(text);
}

void putBytes(std::string& image, std::size_t offset, std::string_view bytes) {
    // Without this test the subtraction below would wrap for an offset past the end, and replace
    // would throw.
    if (offset >= image.size()) return;
    image.replace(offset, std::min(bytes.size(), image.size() - offset),
                  bytes.substr(0, image.size() - offset));
}

void putText(std::string& image, std::size_t offset, std::size_t width, std::string_view text) {
    std::string field(text.substr(0, width));
    field.resize(width, ' ');
    putBytes(image, offset, field);
}

void putByte(std::string& image, std::size_t offset, int64_t value, int location) {
    if (value < 0 || value > 255)
        throw RunTimeError(kIllegalFunctionCall, location,
                           "value " + std::to_string(value) + " does not fit a byte");
    putBytes(image, offset, std::string(1, static_cast<char>(value)));
}

void putInt16(std::string& image, std::size_t offset, int64_t value) {
    // The clamp spans both ranges: -1 and 65535 both store FF FF, while 70000 is held at 65535 and
    // -40000 at -32768.
    putUnsigned(image, offset, static_cast<uint64_t>(std::clamp<int64_t>(value, INT16_MIN, UINT16_MAX)), 2);
}

void putInt32(std::string& image, std::size_t offset, int64_t value) {
    putUnsigned(image, offset, static_cast<uint64_t>(std::clamp<int64_t>(value, INT32_MIN, UINT32_MAX)), 4);
}

}  // namespace kestron
