// The pause prompts, text-file display and terminal detection.
#pragma once
#include <string>

namespace kestron {

void detectTerminal();
void pressEnter();
std::string pressEnterOrExit();
void showTextFile(const std::string& name, int pauseAtEnd, int clearFirst);

}  // namespace kestron
