// kestron watch [--dir DIR] [NODE]
#pragma once
#include <string>
#include <vector>

namespace kestron {

// arguments: those after "watch". Returns the exit status.
int watchCommand(const std::vector<std::string>& arguments);

}  // namespace kestron
