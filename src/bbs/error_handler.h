// The error handler and the error log QUORVN.ERR.
#pragma once
#include <string>

namespace kestron {

std::string errorText(int errorNumber);
// "Quorvane: ERROR # ..." with the separator " in Line" (handler) or " AT LINE " (exit).
std::string errorLogLine(int errorNumber, int location, bool exitForm);
void appendErrorLog(const std::string& line);
// Shows the failure locally, logs it, releases the line; returns the exit code (0).
int handleFailure(int location, int errorNumber, const std::string& detail = {});
// On a connection the BBS handed over, before the title: "Sorry, this door cannot
// start now. The sysop has been told." and a 2-second pause. The sysop's own
// terminal shows the start-up message itself.
void tellCallerDoorCannotStart();

}  // namespace kestron
