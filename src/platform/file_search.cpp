// The directory search: names matched with wildcards, and names found again
// whatever their case, as files brought from DOS are spelt.
#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/files.h"
#include "platform/platform_internal.h"

namespace kestron::platform {

std::vector<std::string> fileFind(const std::string& pattern) {
    const std::string dir = directoryPart(pattern);
    const std::string name = namePart(pattern);
    std::vector<std::string> found;
    if (name.empty()) return found;
    DIR* directory = opendir(dir.empty() ? "." : dir.c_str());
    if (!directory) return found;
    const bool dosAnyExtension = name.size() >= 2 && name.compare(name.size() - 2, 2, ".*") == 0;
    while (dirent* entry = readdir(directory)) {
        const std::string candidate = entry->d_name;
        // Dot files (our own temporaries among them) only for a pattern that asks for them.
        if (candidate[0] == '.' && name[0] != '.') continue;
        bool match = fnmatch(name.c_str(), candidate.c_str(), FNM_CASEFOLD) == 0;
        // As on DOS, NAME.* also finds a NAME without an extension.
        if (!match && dosAnyExtension && candidate.find('.') == std::string::npos) {
            match = fnmatch(name.c_str(), (candidate + ".").c_str(), FNM_CASEFOLD) == 0;
        }
        if (!match) continue;
        struct stat st {};
        if (stat((dir + candidate).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        found.push_back(dir + candidate);
    }
    closedir(directory);
    std::sort(found.begin(), found.end());
    return found;
}

std::string fileResolveCase(const std::string& path) {
    struct stat st {};
    if (path.empty() || lstat(path.c_str(), &st) == 0) return path;
    std::string dir = directoryPart(path);
    const std::string name = namePart(path);
    if (name.empty()) return path;
    // The directory may be spelt in another case as well.
    if (dir.size() > 1) {
        const std::string resolved = fileResolveCase(dir.substr(0, dir.size() - 1));
        dir = resolved + "/";
    }
    DIR* directory = opendir(dir.empty() ? "." : dir.c_str());
    if (!directory) return path;
    std::vector<std::string> matches;
    while (dirent* entry = readdir(directory)) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0) matches.emplace_back(entry->d_name);
    }
    closedir(directory);
    if (matches.empty()) return path;
    std::sort(matches.begin(), matches.end());
    return dir + matches.front();
}

}  // namespace kestron::platform
