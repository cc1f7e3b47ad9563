#include <string>
#include <vector>
#include "command_line.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return kestron::runCommandLine(arguments);
}
