// Locks held on lock files of their own, for data files that are renamed over or
// deleted.
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "platform/files.h"
#include "platform/platform_internal.h"
#include "platform/run_time_error.h"

namespace kestron::platform {

LockFileHold::LockFileHold(LockFileHold&& other) noexcept
    : handle(other.handle), path(std::move(other.path)) {
    other.handle = -1;
}

LockFileHold& LockFileHold::operator=(LockFileHold&& other) noexcept {
    if (this != &other) {
        lockFileRelease(*this);
        handle = other.handle;
        path = std::move(other.path);
        other.handle = -1;
    }
    return *this;
}

LockFileHold::~LockFileHold() { lockFileRelease(*this); }

LockFileHold lockFileTake(const std::string& path, int location) {
    int handle = -1;
    do {
        handle = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0) fail(errno, path, location);
    const int error = lockRange(handle, 0, 0, true);
    if (error) {
        close(handle);
        if (error == EAGAIN || error == EACCES || error == EINTR) {
            lockWaitGaveUp(path, location);
        }
        fail(error, path, location);
    }
    LockFileHold hold;
    hold.handle = handle;
    hold.path = path;
    return hold;
}

void lockFileRelease(LockFileHold& hold) {
    if (hold.handle < 0) return;
    // Closing the only descriptor of the open file description drops its lock.
    close(hold.handle);
    hold.handle = -1;
}

}  // namespace kestron::platform
