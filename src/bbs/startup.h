// Start-up: the command line, the first configuration lines, the drop file, the line.
#pragma once
#include <string>
#include <vector>

namespace kestron {

// The command line after the program name, leading blanks removed, as given.
extern std::string commandLine;

// arguments: argv[1..] of the program.
void startUp(const std::vector<std::string>& arguments);
// True when the command line asked for local mode ("LOCAL"): no drop file, no write-back.
bool startedLocal();

// Configuration line 1 as the door opens it: trimmed, environment references
// expanded, backslashes turned into slashes, the case as written.
std::string dropFilePathOf(const std::string& line);

// The door configuration file, left open by start-up after the lines it read.
bool configurationOpen();
// The next line; past the end a run-time failure (input past end) at location.
std::string readConfigurationLine(int location);
void closeConfiguration();
// Test hook and local mode: serve these lines as the rest of the configuration.
// path and firstLine: the file they come from and the file's line number of the
// first of them, for messages that tell the sysop where to look.
void openConfigurationLines(std::vector<std::string> lines, std::string path = {},
                            int firstLine = 5);
// The configuration file that was read ("" when none), and where a game line is
// in it: "KESTRON.CFG line 6" for game line 2 after four BBS lines.
const std::string& configurationFilePath();
void setConfigurationFilePath(const std::string& path);
std::string gameLinePlace(int gameLine);

}  // namespace kestron
