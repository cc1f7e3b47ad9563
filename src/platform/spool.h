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

}  // namespace kestron::platform
