#include "tools/watch_command.h"

#include <iostream>

#include "platform/watch_client.h"
#include "text/text_number.h"

namespace kestron {

int watchCommand(const std::vector<std::string>& arguments) {
    std::string directory = ".";
    std::string node;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if ((a == "--dir" || a == "-d") && i + 1 < arguments.size()) {
            directory = arguments[++i];
        } else if (node.empty() && !a.empty() && a.find_first_not_of("0123456789") == std::string::npos) {
            node = a;
        } else {
            std::cerr << "kestron watch: unexpected \"" << a << "\"\n"
                      << "usage: kestron watch [--dir DOOR-DIRECTORY] [NODE]\n";
            return 2;
        }
    }
    if (node.empty()) return platform::watchListNodes(directory, std::cout, std::cerr);
    return platform::watchNode(directory, toInt(numberValue(node)), std::cerr);
}

}  // namespace kestron
