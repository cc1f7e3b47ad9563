// The CRC-32 of a run of bytes (the one of zip, gzip and PNG).
#pragma once
#include <cstdint>
#include <string_view>

namespace kestron::platform {

uint32_t crc32Of(std::string_view bytes);

}  // namespace kestron::platform
