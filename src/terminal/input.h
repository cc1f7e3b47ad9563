// The door's one input routine, its heartbeat while it waits.
#pragma once
#include <cstdint>
#include <string>

namespace kestron {

std::string getInput(int maxLength, int32_t timeoutSeconds, int echoForeground, int echoBackground,
                     int autoReturn, const std::string& prompt, int promptForeground,
                     int promptBackground, int promptRow, int promptColumn, int echo);
int keyCode(const std::string& key);
void flushInput(int selector);  // 1 caller, 2 local keys, other both

}  // namespace kestron
