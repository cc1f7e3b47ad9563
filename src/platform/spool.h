// Directory work for a mailer's spool (the league tool's inbound and outbound):
// creating directories, claiming a busy flag, moving a file aside.
#pragma once
#include <string>

namespace kestron::platform {

// Creates the directory and any missing parents; an existing one is fine.
// Failures throw RunTimeError.
void makeDirectories(const std::string& path, int location = 0);
// Creates an empty file only when nothing is at the path; false when something is.
bool createExclusively(const std::string& path, int location = 0);
// Renames within one file system; failures throw RunTimeError.
void renameFile(const std::string& from, const std::string& to, int location = 0);
// The path from the working directory on, without "." and ".." steps or a
// trailing slash.
std::string absolutePath(const std::string& path);
// A path relative to directory (an absolute one stays as it is), without "." and ".."
// or a trailing slash.
std::string pathFrom(const std::string& directory, const std::string& path);
// The directory a path names, or "" when it names none.
std::string parentDirectory(const std::string& path);
// Makes directory the working directory; false with the system's reason when it cannot.
bool changeDirectory(const std::string& directory, std::string& reason);

}  // namespace kestron::platform
