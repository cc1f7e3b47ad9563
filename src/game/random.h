// The door's one random generator: the dice and the save-file numbers.
#pragma once
#include <cstdint>
#include <optional>
#include <random>
#include <string>

namespace kestron {

// Seeds the generator once for the process: from KESTRON_SEED when it holds a
// seed, else from the system's entropy, so no caller can time a start to get
// known dice.
void seedRandomForProcess();
// A seed as KESTRON_SEED gives it: decimal 0..4294967295, blanks around allowed.
std::optional<uint32_t> parseSeed(const std::string& text);
// A fraction in [0, 1): one 32-bit draw divided by 2^32, so it can never be 1.
double randomFraction();
// Replaces the generator's state (tests and repeatable runs).
void seedRandomWith(uint32_t seed);

}  // namespace kestron
