#include "platform/spool.h"

#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/run_time_error.h"

namespace kestron::platform {

namespace {

[[noreturn]] void fail(int systemError, const std::string& path, int location) {
    throw RunTimeError(errorNumberForSystemError(systemError), location, path);
}

}  // namespace

void makeDirectories(const std::string& path, int location) {
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0777) == 0 || errno == EEXIST) continue;
        fail(errno, part, location);
    }
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) fail(errno, path, location);
    if (!S_ISDIR(st.st_mode)) fail(ENOTDIR, path, location);
}

bool createExclusively(const std::string& path, int location) {
    const int handle = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle < 0) {
        if (errno == EEXIST) return false;
        fail(errno, path, location);
    }
    close(handle);
    return true;
}

void renameFile(const std::string& from, const std::string& to, int location) {
    if (rename(from.c_str(), to.c_str()) != 0) fail(errno, from, location);
}

std::string absolutePath(const std::string& path) {
    std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
    // "." comes back as "/dir/": a directory is named without the slash.
    if (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
    return absolute;
}

std::string pathFrom(const std::string& directory, const std::string& path) {
    std::string joined = (std::filesystem::path(directory) / path).lexically_normal().string();
    if (joined.size() > 1 && joined.back() == '/') joined.pop_back();
    return joined;
}

std::string parentDirectory(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

bool changeDirectory(const std::string& directory, std::string& reason) {
    std::error_code error;
    std::filesystem::current_path(directory, error);
    if (error) reason = error.message();
    return !error;
}

}  // namespace kestron::platform
