// The carry-over rule and the refusal of a game by the daily limit. Internal to
// the records layer; lookUpPlayer is their one user.
#pragma once

namespace kestron {

// Raises or lowers visitState.gamesAllowed from the counters of the record in
// playerBuffer; runs once per run of the door, later calls return at once.
void applyCarryOver();

// The carry-over arithmetic: games allowed today for perDay games a day, carryDays
// (1..27) days of carry-over, the day of the month and the record's counters after
// today's counting.
long long carryOverGames(long long perDay, long long carryDays, long long dayOfMonth,
                         long long gamesThisMonth, long long gamesToday);

bool limitRetestDone();
void markLimitRetestDone();

// Closes the player file, lets a pending loaded game be kept, shows the limit screen.
[[noreturn]] void refuseGame();

}  // namespace kestron
