// Links between the sysop console's files (status line, keys, shell and chat).
#pragma once
#include <string>

namespace kestron {

std::string clockTimeText();  // the clock's time of day as HH:MM

}  // namespace kestron
