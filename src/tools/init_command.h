// kestron init DIR: a door directory with a node's configuration, the sample
// instructions and a launcher, and the door entry for the BBS printed.
#pragma once
#include <string>
#include <vector>

namespace kestron {

// The door entry for the BBS named bbs (synchronet, enigma, mystic, wwiv,
// talisman, doorsys), as init prints it; "" for a name it does not know. An empty
// drop is that BBS's usual place for node 1's drop file.
std::string doorEntryText(const std::string& bbs, const std::string& directory,
                          const std::string& binary, const std::string& drop);
// The sub-command. Exit status 0 done, 1 failed (nothing replaced without --force), 2 usage.
int runInitCommand(const std::vector<std::string>& arguments);

}  // namespace kestron
