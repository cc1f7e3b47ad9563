// Preloaded into a door under test: counts the file operations (writes to
// regular files and renames) and at the k-th one either kills the process
// (a crash at that exact point) or starts answering like a full disk.
//
//   KESTRON_FAULT_AT=k         the operation (1-based) at which the fault starts; 0 or unset: none
//   KESTRON_FAULT_MODE=kill    SIGKILL just before operation k is done
//   KESTRON_FAULT_MODE=enospc  from operation k on, a write that would grow a file keeps
//                              only the bytes that fit in its present length and fails
//                              with ENOSPC when none fit (a full disk); renames still work
//   KESTRON_FAULT_REPORT=path  one line per operation appended there: "<n> <op> <path>"
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

enum class Mode { None, Kill, Enospc };

struct Settings {
    Mode mode = Mode::None;
    long at = 0;
    int report = -1;
    bool ready = false;
};

Settings settings;
std::atomic<long> operations{0};

void setUp() {
    if (settings.ready) return;
    settings.ready = true;
    const char* at = getenv("KESTRON_FAULT_AT");
    const char* mode = getenv("KESTRON_FAULT_MODE");
    settings.at = at ? strtol(at, nullptr, 10) : 0;
    if (mode && strcmp(mode, "kill") == 0) settings.mode = Mode::Kill;
    if (mode && strcmp(mode, "enospc") == 0) settings.mode = Mode::Enospc;
    if (const char* report = getenv("KESTRON_FAULT_REPORT")) {
        settings.report = static_cast<int>(
            syscall(SYS_openat, AT_FDCWD, report, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    }
}

// Only the door's files count: regular files other than its standard streams.
bool isDataFile(int fd, struct stat* st) {
    if (fd <= 2) return false;
    return fstat(fd, st) == 0 && S_ISREG(st->st_mode);
}

void note(long n, const char* op, const char* path) {
    if (settings.report < 0) return;
    char line[PATH_MAX + 64];
    const int length = snprintf(line, sizeof line, "%ld %s %s\n", n, op, path);
    if (length > 0) syscall(SYS_write, settings.report, line, static_cast<size_t>(length));
}

void pathOf(int fd, char* out, size_t size) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, out, size - 1);
    out[n > 0 ? n : 0] = '\0';
}

// Counts one operation; true when it is to fail with a full disk.
bool countOperation(const char* op, const char* path) {
    setUp();
    const long n = ++operations;
    note(n, op, path);
    if (settings.at <= 0 || n < settings.at) return false;
    if (settings.mode == Mode::Kill && n == settings.at) kill(getpid(), SIGKILL);
    return settings.mode == Mode::Enospc;
}

// For a write of count bytes at offset (-1: the file's end): how many fit
// without growing the file, or -1 when the write goes on as asked.
ssize_t fullDiskLimit(int fd, const char* op, size_t count, off_t offset) {
    struct stat st {};
    if (!isDataFile(fd, &st)) return -1;
    char path[PATH_MAX];
    pathOf(fd, path, sizeof path);
    if (!countOperation(op, path)) return -1;
    if (offset < 0) {
        const int flags = fcntl(fd, F_GETFL);
        offset = (flags >= 0 && (flags & O_APPEND)) ? st.st_size : lseek(fd, 0, SEEK_CUR);
    }
    if (offset + static_cast<off_t>(count) <= st.st_size) return -1;
    return offset >= st.st_size ? 0 : static_cast<ssize_t>(st.st_size - offset);
}

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buffer, size_t count) {
    static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    const ssize_t fits = fullDiskLimit(fd, "write", count, -1);
    if (fits == 0) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd, buffer, fits > 0 ? static_cast<size_t>(fits) : count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    static auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    const ssize_t fits = fullDiskLimit(fd, "pwrite", count, offset);
    if (fits == 0) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd, buffer, fits > 0 ? static_cast<size_t>(fits) : count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
    return pwrite(fd, buffer, count, offset);
}

ssize_t writev(int fd, const struct iovec* pieces, int count) {
    static auto real = next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    size_t total = 0;
    for (int k = 0; k < count; ++k) total += pieces[k].iov_len;
    const ssize_t fits = fullDiskLimit(fd, "writev", total, -1);
    if (fits == 0) {
        errno = ENOSPC;
        return -1;
    }
    if (fits > 0) {
        // A short write: the pieces cut to what fits.
        struct iovec cut[IOV_MAX];
        int used = 0;
        size_t left = static_cast<size_t>(fits);
        for (int k = 0; k < count && k < IOV_MAX && left > 0; ++k, ++used) {
            cut[k] = pieces[k];
            cut[k].iov_len = std::min(cut[k].iov_len, left);
            left -= cut[k].iov_len;
        }
        return real(fd, cut, used);
    }
    return real(fd, pieces, count);
}

int rename(const char* from, const char* to) {
    static auto real = next<int (*)(const char*, const char*)>("rename");
    countOperation("rename", to);
    return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    static auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    countOperation("rename", to);
    return real(fromDir, from, toDir, to);
}

}  // extern "C"
