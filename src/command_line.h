// The program's command line: --help, --version, the tools' sub-commands, else the door.
#pragma once
#include <string>
#include <vector>

namespace kestron {

// A tool beside the door, run as `kestron NAME ARGUMENTS...`.
struct SubCommand {
    const char* name;      // the first word, matched exactly
    const char* synopsis;  // its arguments, for --help ("" when it takes none)
    const char* summary;   // one line for --help
    int (*run)(const std::vector<std::string>& arguments);  // the words after the name
};

// The registered sub-commands, in the order --help lists them.
const std::vector<SubCommand>& subCommands();

// arguments: argv[1..]. Returns the exit code.
int runCommandLine(const std::vector<std::string>& arguments);

// The usage text of --help.
std::string usageText();

}  // namespace kestron
