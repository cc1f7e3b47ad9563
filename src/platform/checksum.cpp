#include "platform/checksum.h"

#include <zlib.h>

#include <algorithm>

namespace kestron::platform {

uint32_t crc32Of(std::string_view bytes) {
    // zlib takes at most a 32-bit length at a time.
    uLong crc = crc32(0L, Z_NULL, 0);
    for (size_t at = 0; at < bytes.size();) {
        const size_t piece = std::min<size_t>(bytes.size() - at, 1u << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), static_cast<uInt>(piece));
        at += piece;
    }
    return static_cast<uint32_t>(crc);
}

}  // namespace kestron::platform
