// kestron --check-config FILE: the door configuration read as the door reads it.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace kestron {

// Exit status of the check: the door would start, would stop, or the file
// cannot be read at all.
enum CheckVerdict : int { kWouldStart = 0, kWouldStop = 1, kUnreadable = 2 };

// Prints every line with its meaning, the value the door uses and what was
// replaced by a default and why; names the drop file and its format; then whether
// the user running the check can write what the door writes (its directory,
// doorDirectory, where the door is started; the drop file's; the bulletins')
// and whether KESTRON.INS is there.
int checkConfiguration(const std::string& path, std::ostream& out,
                       const std::string& doorDirectory = ".");
// The sub-command: its one argument is the file.
int runCheckConfigCommand(const std::vector<std::string>& arguments);

}  // namespace kestron
