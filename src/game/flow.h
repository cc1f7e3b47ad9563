// The visit from start to exit.
#pragma once
#include <string>
#include <vector>

namespace kestron {

// The program: returns the exit code (always 0).
int runDoor(const std::vector<std::string>& arguments);
int checkGameTime();
std::string readKey();
void startNextGame();
[[noreturn]] void endVisit();

}  // namespace kestron
