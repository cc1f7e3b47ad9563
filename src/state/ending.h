// The ways the door ends, as exceptions caught by the one trap at the top of
// runDoor: code anywhere that must end the visit throws, so no ending calls upward.
#pragma once
#include <string>
#include "platform/run_time_error.h"

namespace kestron {

// Leave through the exit: "Y" with the farewell, "N" without.
// why: how the visit ended, in a few words for the door's log.
struct ExitRequest {
    std::string mode;
    std::string why = {};
};

// End the visit in order (score table, top players, bulletins), then the exit "Y".
struct EndVisitRequest {
    std::string why = {};
};

// End the program at once with exit code 0 and no write-back (configuration errors).
struct ProgramEnd {};

}  // namespace kestron
