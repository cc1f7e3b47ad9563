#include "platform/checksum.h"

#include <libdeflate.h>

namespace kestron::platform {

uint32_t crc32Of(std::string_view bytes) {
    // libdeflate's CRC-32 is the zip one, several times zlib's speed on a hub's table.
    return libdeflate_crc32(0, bytes.data(), bytes.size());
}

}  // namespace kestron::platform
