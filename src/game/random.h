// The door's one random generator: the dice and the save-file numbers.
#pragma once
#include <cstdint>
#include <random>

namespace kestron {

// Seeds the generator once from the clock's seconds (0..59).
void seedRandom(int seconds);
// The seed that the seconds s and the first fraction r of an unseeded
// generator give: floor(s * r * 546) + 1.
uint32_t seedFromClock(int seconds, double fraction);
// The first fraction an unseeded (default-seeded) generator draws.
double unseededFraction();
// A fraction in [0, 1): one 32-bit draw divided by 2^32, so it can never be 1.
double randomFraction();
// Replaces the generator's state (tests and repeatable runs).
void seedRandomWith(uint32_t seed);

}  // namespace kestron
