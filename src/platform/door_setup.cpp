#include "platform/door_setup.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestron::platform {

namespace {

std::string failure(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}

}  // namespace

UserIds userIdsOf(const std::string& name) {
    UserIds ids;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) return ids;
        const unsigned long number = std::stoul(name);
        if (getpwuid_r(static_cast<uid_t>(number), &entry, buffer.data(), buffer.size(), &found) != 0 ||
            !found)
            return ids;
    }
    ids.found = true;
    ids.uid = found->pw_uid;
    ids.gid = found->pw_gid;
    return ids;
}

std::string currentUserName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_name;
    return std::to_string(geteuid());
}

bool runningAsRoot() { return geteuid() == 0; }

std::string setOwnerAndMode(const std::string& path, const UserIds& owner, int mode) {
    if (owner.found && ::chown(path.c_str(), owner.uid, owner.gid) != 0)
        return failure("cannot give", path + " its owner", errno);
    if (mode >= 0 && ::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0)
        return failure("cannot set the mode of", path, errno);
    return "";
}

std::string executablePath() {
    char target[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target - 1);
    if (length <= 0) return "";
    return std::string(target, static_cast<size_t>(length));
}

}  // namespace kestron::platform
