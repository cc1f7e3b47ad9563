#include "league/league_state.h"


#include "league/exact_number.h"
#include "platform/files.h"

namespace kestron {

namespace {

bool readCount(const std::string& text, int64_t& value) {
    return exactNumber(text, value) && value >= 0;
}

}  // namespace

LeagueState parseLeagueState(const std::string& text) {
    LeagueState state;
    std::size_t at = 0;
    while (at < text.size()) {
        auto end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto gap = line.find(' ');
        if (gap == std::string::npos) continue;
        const std::string key = line.substr(0, gap), value = line.substr(gap + 1);
        int64_t number = 0;
        if (key == "sequence" && readCount(value, number)) {
            state.sequence = number;
        } else if (key == "month" && leagueMonthText(value)) {  // a garbled one: a first run's month
            state.month = value;
        } else if (key == "seen") {
            const auto split = value.find(' ');
            if (split != std::string::npos && readCount(value.substr(split + 1), number))
                state.seen[value.substr(0, split)] = number;
        }
    }
    return state;
}

std::string formatLeagueState(const LeagueState& state) {
    std::string text = "sequence " + std::to_string(state.sequence) + "\n";
    if (!state.month.empty()) text += "month " + state.month + "\n";
    for (const auto& [address, sequence] : state.seen) text += "seen " + address + " " + std::to_string(sequence) + "\n";
    return text;
}

LeagueState readLeagueState() {
    if (!platform::fileExists(kLeagueStateFileName)) return {};
    return parseLeagueState(platform::fileReadAll(kLeagueStateFileName));
}

void writeLeagueState(const LeagueState& state) {
    platform::fileWriteAtomically(kLeagueStateFileName, formatLeagueState(state));
}

}  // namespace kestron
