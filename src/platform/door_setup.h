// Setting up a door directory for the sysop (kestron init): owners and modes
// given, users looked up, the program's own path.
#pragma once
#include <string>

namespace kestron::platform {

struct UserIds {
    bool found = false;
    unsigned uid = 0;
    unsigned gid = 0;   // the user's primary group
};

// A user by name or number.
UserIds userIdsOf(const std::string& name);
// The user this process runs as, by name (the number when it has none).
std::string currentUserName();
bool runningAsRoot();

// Sets the owner when owner.found, and the mode unless it is -1. Returns "" or what failed.
std::string setOwnerAndMode(const std::string& path, const UserIds& owner, int mode);
// The path this program was started from, resolved ("" when it cannot be read).
std::string executablePath();

}  // namespace kestron::platform
