// Links between the sysop console's files (status line, keys, shell and chat).
#pragma once
#include <string>

namespace kestron {


}  // namespace kestron
