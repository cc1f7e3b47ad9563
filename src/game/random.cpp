#include "game/random.h"

#include "platform/system.h"
#include "platform/system_log.h"

namespace kestron {

namespace {
std::mt19937 generator;

double fractionOf(std::mt19937& g) { return static_cast<double>(g()) / 4294967296.0; }
}  // namespace

std::optional<uint32_t> parseSeed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    const std::size_t last = text.find_last_not_of(" \t");
    uint64_t value = 0;
    for (std::size_t i = first; i <= last; ++i) {
        const char ch = text[i];
        if (ch < '0' || ch > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(ch - '0');
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

void seedRandomForProcess() {
    const std::string fixed = platform::environmentValue("KESTRON_SEED");
    if (!fixed.empty()) {
        if (std::optional<uint32_t> seed = parseSeed(fixed)) {
            seedRandomWith(*seed);
            return;
        }
        platform::logEvent(platform::LogLevel::Warning,
                           "KESTRON_SEED='" + fixed.substr(0, 40) +
                               "' is no number from 0 to 4294967295; the dice are seeded at random");
    }
    seedRandomWith(platform::systemRandomSeed());
}

void seedRandomWith(uint32_t seed) { generator.seed(seed); }

double randomFraction() { return fractionOf(generator); }

}  // namespace kestron
