// Shared files: opens every node can share, OFD record locks with a bounded
// wait for another node, and appends that land whole.
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform_internal.h"
#include "platform/run_time_error.h"
#include "platform/system_log.h"

namespace kestron::platform {

namespace {

// How often a lock another node holds is retried.
constexpr long kLockRetryNanoseconds = 50L * 1000 * 1000;
constexpr double kLengthWaitSeconds = 1.0;
// The byte range that serialises appends between nodes; far beyond any record.
constexpr off_t kAppendMutexOffset = static_cast<off_t>(1) << 62;

}  // namespace

std::string directoryPart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string namePart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

bool isDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A missing file in a missing directory is "path not found", not "file not found".
int errorForPath(int systemError, const std::string& path) {
    if (systemError == ENOENT) {
        const std::string dir = directoryPart(path);
        if (!dir.empty() && !isDirectory(dir)) return kPathNotFound;
    }
    return errorNumberForSystemError(systemError);
}

}  // namespace

[[noreturn]] void fail(int systemError, const std::string& path, int location) {
    throw RunTimeError(errorForPath(systemError, path), location, path + ": " + std::strerror(systemError));
}

namespace {

void requireOpen(const SharedFile& file, int location) {
    if (!file.isOpen()) throw RunTimeError(kBadFileNumber, location, file.path + ": not open");
}

bool readable(int handle) {
    const int flags = fcntl(handle, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_WRONLY;
}

bool writable(int handle) {
    const int flags = fcntl(handle, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

}  // namespace

int lockRange(int handle, off_t start, off_t length, bool exclusive, double waitSeconds) {
    struct flock range {};
    range.l_type = static_cast<short>(exclusive ? F_WRLCK : F_RDLCK);
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    range.l_pid = 0;
    const double deadline = monotonicSeconds() + waitSeconds;
    long pauseNanoseconds = 1000L * 1000;  // short at first: most holders are done at once
    for (;;) {
        if (fcntl(handle, F_OFD_SETLK, &range) == 0) return 0;
        const int error = errno;
        if (error != EAGAIN && error != EACCES && error != EINTR) return error;
        if (monotonicSeconds() >= deadline) return error;
        timespec pause{0, pauseNanoseconds};
        nanosleep(&pause, nullptr);
        pauseNanoseconds = std::min(pauseNanoseconds * 2, kLockRetryNanoseconds);
    }
}

namespace {

std::string userName(uid_t uid) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return found->pw_name;
    return std::to_string(uid);
}

// "/bbs/door (owner root, mode 0755) cannot be written by bbs (uid 1000): Permission denied"
std::string accessProblemText(const std::string& path, int error, const char* verb = "written") {
    struct stat st {};
    std::string owner;
    if (stat(path.c_str(), &st) == 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        owner = " (owner " + userName(st.st_uid) + ", mode " + mode + ")";
    }
    return path + owner + " cannot be " + verb + " by " + processUserText() + ": " +
           std::strerror(error);
}

}  // namespace

std::string processUserText() {
    const uid_t uid = geteuid();
    return userName(uid) + " (uid " + std::to_string(uid) + ")";
}

std::string directoryWriteProblem(const std::string& directory) {
    const std::string path = directory.empty() ? std::string(".") : directory;
    if (faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return {};
    const int error = errno;
    return accessProblemText(path, error);
}

std::string directoryReadProblem(const std::string& directory) {
    if (faccessat(AT_FDCWD, directory.c_str(), R_OK | X_OK, AT_EACCESS) == 0) return {};
    const int error = errno;
    return accessProblemText(directory, error, "read");
}

std::string fileWriteProblem(const std::string& path) {
    int handle = -1;
    do {
        handle = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (handle < 0 && errno == EINTR);
    if (handle >= 0) {
        close(handle);
        return {};
    }
    const int error = errno;
    return accessProblemText(path, error);
}

void lockWaitGaveUp(const std::string& path, int location) {
    logEvent(LogLevel::Warning, "gave up waiting " + std::to_string(static_cast<int>(kLockWaitSeconds)) +
                                    " seconds for the lock on " + path + ": another process holds it");
    throw RunTimeError(kPermissionDenied, location, path + ": locked by another node");
}

void unlockRange(int handle, off_t start, off_t length) {
    struct flock range {};
    range.l_type = F_UNLCK;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    range.l_pid = 0;
    fcntl(handle, F_OFD_SETLK, &range);
}

namespace {

// Handles whose own record lock already covers the append mutex (a lock to the end
// of the file): taking and dropping the mutex there would cut a hole in that lock.
std::vector<int> handlesHoldingTail;

bool coversMutex(off_t start, off_t length) {
    return start <= kAppendMutexOffset && (length == 0 || start + length > kAppendMutexOffset);
}

bool holdsTail(int handle) {
    return std::find(handlesHoldingTail.begin(), handlesHoldingTail.end(), handle) != handlesHoldingTail.end();
}

void forgetTail(int handle) {
    handlesHoldingTail.erase(std::remove(handlesHoldingTail.begin(), handlesHoldingTail.end(), handle),
                             handlesHoldingTail.end());
}

// Takes the append mutex unless this handle's own lock already covers it.
// Returns 0 when held (or not needed: then *taken stays false), else the errno.
int takeMutex(int handle, bool exclusive, double waitSeconds, bool& taken) {
    taken = false;
    if (holdsTail(handle)) return 0;
    const int error = lockRange(handle, kAppendMutexOffset, 1, exclusive, waitSeconds);
    taken = error == 0;
    return error;
}

}  // namespace

int writeFully(int handle, std::string_view bytes, off_t offset, bool positioned) {
    while (!bytes.empty()) {
        const ssize_t n = positioned ? pwrite(handle, bytes.data(), bytes.size(), offset)
                                     : write(handle, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        bytes.remove_prefix(static_cast<size_t>(n));
        offset += n;
    }
    return 0;
}

int errorNumberForSystemError(int systemError) {
    switch (systemError) {
        case ENOENT: return kFileNotFound;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return kDiskFull;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
        case EAGAIN: return kPermissionDenied;  // also a lock another node holds
        case ENOTDIR:
        case ELOOP: return kPathNotFound;
        case EISDIR: return kPathFileAccessError;
        case EEXIST: return kFileAlreadyExists;
        case ENAMETOOLONG: return kBadFileName;
        case EIO: return kDeviceIoError;
        case EBADF: return kBadFileMode;  // an open handle used against its mode
        default: return kPathFileAccessError;
    }
}

SharedFile fileOpen(const std::string& path, OpenMode mode, int location) {
    int flags = O_CLOEXEC;
    switch (mode) {
        case OpenMode::Read: flags |= O_RDONLY; break;
        case OpenMode::ReadWrite: flags |= O_RDWR | O_CREAT; break;
        case OpenMode::Update: flags |= O_RDWR; break;
        case OpenMode::WriteTruncate: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
        case OpenMode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
    }
    int handle = -1;
    do {
        handle = open(path.c_str(), flags, 0666);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0) fail(errno, path, location);
    struct stat st {};
    if (fstat(handle, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(handle);
        fail(EISDIR, path, location);
    }
    return SharedFile{handle, path};
}

void fileClose(SharedFile& file) {
    if (file.handle >= 0) {
        forgetTail(file.handle);
        close(file.handle);
    }
    file.handle = -1;
}

int64_t fileLength(const SharedFile& file) {
    if (!file.isOpen()) return 0;
    // An append of another node grows the file a page at a time; holding the append
    // mutex means the length never shows half a record. A node that holds it too
    // long is not waited for.
    bool locked = false;
    takeMutex(file.handle, !readable(file.handle), kLengthWaitSeconds, locked);
    struct stat st {};
    const int result = fstat(file.handle, &st);
    if (locked) unlockRange(file.handle, kAppendMutexOffset, 1);
    return result == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

FileStamp fileStamp(const SharedFile& file) {
    FileStamp stamp;
    struct stat st {};
    if (!file.isOpen() || fstat(file.handle, &st) != 0) return stamp;
    stamp.device = static_cast<uint64_t>(st.st_dev);
    stamp.inode = static_cast<uint64_t>(st.st_ino);
    stamp.size = static_cast<int64_t>(st.st_size);
    stamp.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changedNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

std::string fileReadAt(const SharedFile& file, int64_t offset, int64_t length, int location) {
    requireOpen(file, location);
    if (offset < 0 || length < 0) throw RunTimeError(kBadRecordNumber, location, file.path);
    if (length > (int64_t{1} << 30)) throw RunTimeError(kOutOfMemory, location, file.path);
    std::string data(static_cast<size_t>(length), '\0');
    size_t got = 0;
    while (got < data.size()) {
        const ssize_t n = pread(file.handle, data.data() + got, data.size() - got,
                                static_cast<off_t>(offset) + static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno, file.path, location);
        }
        if (n == 0) break;  // past the end: the rest stays zero
        got += static_cast<size_t>(n);
    }
    return data;
}

void fileWriteAt(const SharedFile& file, int64_t offset, std::string_view bytes, int location) {
    requireOpen(file, location);
    if (offset < 0) throw RunTimeError(kBadRecordNumber, location, file.path);
    if (const int error = writeFully(file.handle, bytes, static_cast<off_t>(offset), true)) {
        fail(error, file.path, location);
    }
}

int64_t fileAppend(const SharedFile& file, std::string_view bytes, int location) {
    requireOpen(file, location);
    const int flags = fcntl(file.handle, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY) fail(EBADF, file.path, location);
    // Every appender of every node takes the same byte as a mutex, whatever its open mode.
    bool locked = false;
    const int lockError = takeMutex(file.handle, true, kLockWaitSeconds, locked);
    if (lockError == EAGAIN || lockError == EACCES) fail(lockError, file.path, location);
    const bool serialised = lockError == 0;

    struct stat before {};
    const bool sized = fstat(file.handle, &before) == 0;
    off_t landed = sized ? before.st_size : 0;
    int error = 0;
    // A private append-only description: the write lands whole at the end and its own
    // offset tells where, even when the handle's description is shared (a fork).
    const int own = open(("/proc/self/fd/" + std::to_string(file.handle)).c_str(),
                         O_WRONLY | O_APPEND | O_CLOEXEC);
    if (own >= 0) {
        error = writeFully(own, bytes, 0, false);
        const off_t after = lseek(own, 0, SEEK_CUR);
        if (!error && after >= static_cast<off_t>(bytes.size())) landed = after - static_cast<off_t>(bytes.size());
        close(own);
    } else if (!sized) {
        error = errno;
    } else if (flags >= 0 && (flags & O_APPEND)) {
        error = writeFully(file.handle, bytes, 0, false);
        const off_t after = lseek(file.handle, 0, SEEK_CUR);
        if (!error && after >= static_cast<off_t>(bytes.size())) landed = after - static_cast<off_t>(bytes.size());
    } else {
        error = writeFully(file.handle, bytes, landed, true);
    }
    // A failed append (disk full) leaves no torn piece behind for the next reader.
    if (error && serialised && sized) {
        struct stat now {};
        if (fstat(file.handle, &now) == 0 && now.st_size > before.st_size) {
            [[maybe_unused]] int ignored = ftruncate(file.handle, before.st_size);
        }
    }
    if (locked) unlockRange(file.handle, kAppendMutexOffset, 1);
    if (error) fail(error, file.path, location);
    return static_cast<int64_t>(landed);
}

int64_t fileAppendRecord(const SharedFile& file, std::string_view record, int location) {
    requireOpen(file, location);
    const int flags = fcntl(file.handle, F_GETFL);
    // pwrite on an append description would land at the end, torn tail or not.
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY || (flags & O_APPEND) || record.empty())
        fail(EBADF, file.path, location);
    bool locked = false;
    const int lockError = takeMutex(file.handle, true, kLockWaitSeconds, locked);
    if (lockError == EAGAIN || lockError == EACCES) fail(lockError, file.path, location);
    struct stat before {};
    int error = fstat(file.handle, &before) == 0 ? 0 : errno;
    const off_t size = static_cast<off_t>(record.size());
    const off_t at = error ? 0 : before.st_size - before.st_size % size;
    if (!error) error = writeFully(file.handle, record, at, true);
    // A failed write (disk full) leaves whole records only.
    if (error && lockError == 0 && before.st_size >= 0) {
        struct stat now {};
        if (fstat(file.handle, &now) == 0 && now.st_size > at) {
            [[maybe_unused]] int ignored = ftruncate(file.handle, at);
        }
    }
    if (locked) unlockRange(file.handle, kAppendMutexOffset, 1);
    if (error) fail(error, file.path, location);
    return static_cast<int64_t>(at);
}

void fileLock(const SharedFile& file, int64_t offset, int64_t length, int location) {
    requireOpen(file, location);
    if (offset < 0 || length < 0) throw RunTimeError(kBadRecordNumber, location, file.path);
    const int error = lockRange(file.handle, static_cast<off_t>(offset), static_cast<off_t>(length),
                                writable(file.handle));
    if (error == EAGAIN || error == EACCES || error == EINTR) {
        lockWaitGaveUp(file.path, location);
    }
    if (error) fail(error, file.path, location);
    if (coversMutex(static_cast<off_t>(offset), static_cast<off_t>(length)) && !holdsTail(file.handle)) {
        handlesHoldingTail.push_back(file.handle);
    }
}

void fileUnlock(const SharedFile& file, int64_t offset, int64_t length) {
    if (!file.isOpen() || offset < 0 || length < 0) return;
    unlockRange(file.handle, static_cast<off_t>(offset), static_cast<off_t>(length));
    if (coversMutex(static_cast<off_t>(offset), static_cast<off_t>(length))) forgetTail(file.handle);
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string fileReadShared(const std::string& path, int64_t offset, int64_t length, int location) {
    if (!fileExists(path)) return {};
    const FileHold file(fileOpen(path, OpenMode::Read, location));
    std::string bytes;
    if (length < 0) length = fileLength(file) - offset;
    if (length > 0) {
        fileLock(file, offset, length, location);
        try {
            bytes = fileReadAt(file, offset, length, location);
        } catch (...) {
            fileUnlock(file, offset, length);
            throw;
        }
        fileUnlock(file, offset, length);
    }
    return bytes;
}

bool directoryExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void fileDelete(const std::string& path, int location) {
    if (unlink(path.c_str()) != 0 && errno != ENOENT) fail(errno, path, location);
}

std::string fileReadAll(const std::string& path, int location) {
    SharedFile file = fileOpen(path, OpenMode::Read, location);
    // Read in place into room for the whole file (and a byte more, to see its end
    // without growing): a large file is copied once, not once per doubling.
    struct stat st {};
    size_t room = 65536;
    if (fstat(file.handle, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        room = static_cast<size_t>(st.st_size) + 1;
    std::string data(room, '\0');
    size_t length = 0;
    for (;;) {
        if (length == data.size()) data.resize(data.size() * 2);
        const ssize_t n = read(file.handle, data.data() + length, data.size() - length);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            fileClose(file);
            fail(error, path, location);
        }
        if (n == 0) break;
        length += static_cast<size_t>(n);
    }
    fileClose(file);
    data.resize(length);
    return data;
}

}  // namespace kestron::platform
