// Descriptor helpers shared by the line drivers.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace kestron::platform {

enum class IoResult { Ok, Gone };

// Writes all bytes to a descriptor (blocking or not), waiting for room with a
// bounded poll. Gives up (Gone) on a write error, on a hang-up signal, when
// stillThere() says the carrier left, or after a long stretch without progress.
IoResult writeAllBounded(int fd, std::string_view bytes, bool (*stillThere)(void*), void* context);

// Reads what is waiting without blocking: appends to buffer. Gone on end of
// file (when endOfFileIsGone), a hang-up or a read error other than "try again".
IoResult readAvailable(int fd, std::string& buffer, bool endOfFileIsGone);

}  // namespace kestron::platform
