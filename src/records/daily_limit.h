// The carry-over rule and the refusal of a game by the daily limit. Internal to
// the records layer; lookUpPlayer is their one user.
#pragma once

namespace kestron {

// Raises or lowers visitState.gamesAllowed from the counters of the record in
// playerBuffer; runs once per run of the door, later calls return at once.
void applyCarryOver();

bool limitRetestDone();
void markLimitRetestDone();

// Closes the player file, lets a pending loaded game be kept, shows the limit screen.
[[noreturn]] void refuseGame();

}  // namespace kestron
