// Whole-file replace: a new file written beside the target and renamed over it, so
// that a reader sees the old file or the new one; where the BBS's set-up forbids
// that (a node directory the door may not write, an owner the door may not give),
// the file is rewritten in place under a lock, with the old contents put back when
// the write fails.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/platform_internal.h"
#include "platform/run_time_error.h"

namespace kestron::platform {

namespace {

constexpr int kMostLinks = 40;  // as the kernel's own limit on a chain of links
const char* const kTemporaryTag = ".kestron.";

mode_t currentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// The file a path names after following its links (a chain of them), so that the
// link stays a link and the file it points to is the one replaced. A link to a
// missing file names the file to create.
std::string linkTarget(const std::string& path, int location) {
    std::string current = path;
    for (int hops = 0; hops <= kMostLinks; ++hops) {
        struct stat st {};
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = readlink(current.c_str(), target.data(), target.size());
        if (n < 0) fail(errno, path, location);
        target.resize(static_cast<std::size_t>(n));
        current = target.front() == '/' ? target : directoryPart(current) + target;
    }
    fail(ELOOP, path, location);
}

// This machine's name as a temporary's name carries it: nodes on other machines
// may share the directory, and their pids mean nothing here.
std::string hostTag() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
    std::string tag;
    for (const char* c = name; *c && tag.size() < 64; ++c) {
        const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                           (*c >= '0' && *c <= '9') || *c == '-' || *c == '.';
        tag += plain ? *c : '_';
    }
    return tag;
}

// ".NAME.kestron.<host>." for the temporaries of this machine's processes.
std::string temporaryName(const std::string& target) {
    std::string name(1, '.');
    name += namePart(target);
    name += kTemporaryTag;
    name += hostTag();
    name += '.';
    return name;
}

// Temporaries are named .NAME.kestron.<host>.<pid>.XXXXXX: a crash between the
// write and the rename leaves one behind, and the next replace on the same machine
// removes those whose process is gone. A live process (one of another node, or a
// pid used again) keeps its own, and so does every process of another machine.
void removeStaleTemporaries(const std::string& target) {
    const std::string dir = directoryPart(target);
    const std::string prefix = temporaryName(target);
    DIR* directory = opendir(dir.empty() ? "." : dir.c_str());
    if (!directory) return;
    while (dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (pid <= 0 || *end != '.' || std::string(end + 1).size() != 6) continue;
        if (pid == getpid() || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        unlink((dir + name).c_str());
    }
    closedir(directory);
}

bool mayNotCreate(int error) { return error == EACCES || error == EPERM; }

using Pieces = std::initializer_list<std::string_view>;

size_t sizeOf(Pieces pieces) {
    size_t size = 0;
    for (const std::string_view piece : pieces) size += piece.size();
    return size;
}

// The pieces one after another from the file's start; an errno, or 0.
int writePieces(int handle, Pieces pieces) {
    off_t at = 0;
    for (const std::string_view piece : pieces) {
        if (const int error = writeFully(handle, piece, at, true)) return error;
        at += static_cast<off_t>(piece.size());
    }
    return 0;
}

// Rewrites the target in place under a lock over the whole file: the old contents
// are read first and written back when the new ones cannot be written in full.
void rewriteInPlace(const std::string& target, Pieces bytes, int location) {
    int handle = -1;
    do {
        handle = open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0) fail(errno, target, location);
    struct Closer {
        int handle;
        ~Closer() { close(handle); }
    } closer{handle};
    if (const int error = lockRange(handle, 0, 0, true)) {
        fail(error == EINTR ? EAGAIN : error, target, location);
    }

    std::string old;
    char chunk[65536];
    for (off_t at = 0;;) {
        const ssize_t n = pread(handle, chunk, sizeof chunk, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(errno, target, location);
        if (n == 0) break;
        old.append(chunk, static_cast<std::size_t>(n));
        at += n;
    }

    int error = writePieces(handle, bytes);
    if (!error && ftruncate(handle, static_cast<off_t>(sizeOf(bytes))) != 0) error = errno;
    if (!error && fsync(handle) != 0) error = errno;
    if (error) {
        // Either the BBS's old file or the new one: never a mix of the two.
        const bool restored = writeFully(handle, old, 0, true) == 0 &&
                              ftruncate(handle, static_cast<off_t>(old.size())) == 0 &&
                              fsync(handle) == 0;
        throw RunTimeError(errorNumberForSystemError(error), location,
                           target + ": rewriting in place failed (" + std::strerror(error) +
                               (restored ? "); the old contents are back" : "); the old contents could not be put back"));
    }
}

// Gives the new file the old one's owner, group and permission bits. False when the
// owner or group cannot be given: the file then keeps them only if rewritten in place.
bool takeOver(int handle, const struct stat* old) {
    if (!old) return fchmod(handle, 0666 & ~currentUmask()) == 0;
    struct stat now {};
    if (fstat(handle, &now) != 0) return false;
    if ((now.st_uid != old->st_uid || now.st_gid != old->st_gid) &&
        fchown(handle, old->st_uid, old->st_gid) != 0)
        return false;
    // After the owner: a change of owner clears the set-id bits.
    return fchmod(handle, old->st_mode & 07777) == 0;
}

void syncDirectory(const std::string& dir) {
    const int directory = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        fsync(directory);
        close(directory);
    }
}

}  // namespace

void fileWriteAtomically(const std::string& path, std::string_view bytes, int location) {
    fileWriteAtomically(path, {bytes}, location);
}

void fileWriteAtomically(const std::string& path, Pieces bytes, int location) {
    const std::string target = linkTarget(path, location);
    struct stat old {};
    const bool existed = stat(target.c_str(), &old) == 0;
    if (existed && S_ISDIR(old.st_mode)) fail(EISDIR, path, location);
    // A file with other names (hard links the sysop made) keeps them only when
    // rewritten in place: a rename would leave the other names on the old file.
    // One the door may not write is still replaced whole, as before.
    if (existed && old.st_nlink > 1 && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0)
        return rewriteInPlace(target, bytes, location);
    removeStaleTemporaries(target);

    std::string temporary =
        directoryPart(target) + temporaryName(target) + std::to_string(getpid()) + ".XXXXXX";
    const int handle = mkostemp(temporary.data(), O_CLOEXEC);
    if (handle < 0) {
        const int error = errno;
        if (existed && mayNotCreate(error)) return rewriteInPlace(target, bytes, location);
        fail(error, path, location);
    }
    if (!takeOver(handle, existed ? &old : nullptr)) {
        close(handle);
        unlink(temporary.c_str());
        if (existed) return rewriteInPlace(target, bytes, location);
        fail(EPERM, path, location);
    }
    int error = writePieces(handle, bytes);
    if (!error && fsync(handle) != 0) error = errno;
    if (close(handle) != 0 && !error) error = errno;
    if (!error && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error) {
        unlink(temporary.c_str());
        // A sticky directory lets the door write the file but not rename over it.
        if (existed && mayNotCreate(error)) return rewriteInPlace(target, bytes, location);
        fail(error, path, location);
    }
    syncDirectory(directoryPart(target));
}

bool fileLinkOrCopy(const std::string& from, const std::string& to, std::string_view bytes, int location) {
    // Linked beside the target first and renamed over it: whatever was there goes
    // at once, as with a replace.
    const std::string temporary = directoryPart(to) + temporaryName(to) + std::to_string(getpid()) + ".linked";
    unlink(temporary.c_str());
    if (link(from.c_str(), temporary.c_str()) != 0) {
        const int error = errno;
        // Another file system, or one without hard links: a copy of its own.
        if (error == EXDEV || error == EPERM || error == EMLINK || error == ENOTSUP || error == EOPNOTSUPP ||
            error == ENOSYS) {
            fileWriteAtomically(to, bytes, location);
            return false;
        }
        fail(error, to, location);
    }
    if (rename(temporary.c_str(), to.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        fail(error, to, location);
    }
    syncDirectory(directoryPart(to));
    return true;
}

}  // namespace kestron::platform
