#include "game/random.h"
#include <cmath>

namespace kestron {

namespace {
std::mt19937 generator;  // default-seeded until seedRandom runs

double fractionOf(std::mt19937& g) { return static_cast<double>(g()) / 4294967296.0; }
}  // namespace

double unseededFraction() {
    std::mt19937 fresh;
    return fractionOf(fresh);
}

uint32_t seedFromClock(int seconds, double fraction) {
    return static_cast<uint32_t>(std::floor(seconds * fraction * 546.0)) + 1u;
}

void seedRandom(int seconds) { generator.seed(seedFromClock(seconds, unseededFraction())); }

void seedRandomWith(uint32_t seed) { generator.seed(seed); }

double randomFraction() { return fractionOf(generator); }

}  // namespace kestron
