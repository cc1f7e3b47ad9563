// Fewer bytes for callers on slow lines: colour codes and cursor moves that would
// change nothing on the caller's screen are left out of the output.
#pragma once
#include <string>
#include <string_view>

namespace kestron {

// True for an ANSI caller whose drop file gives a numeric rate from 300 to 19,200 bps.
bool slowLineCaller();

// One piece of output as it is to reach the caller: the same screen, cell for cell
// and with the cursor in the same place once the piece is shown, in fewer bytes.
// What the caller's terminal shows is followed from piece to piece; whatever the
// model does not know (a sequence it does not follow) is sent as it is and makes
// the model forget what it cannot be sure of.
std::string thinOutput(std::string_view piece);

// Forgets what the caller's screen is known to show (a new visit, tests).
void forgetCallerScreen();

}  // namespace kestron
