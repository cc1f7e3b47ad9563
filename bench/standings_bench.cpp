// The inter-BBS standings at size: this board's update from a player file of n
// players into a KESTRON.ISC already holding n entries of another board and n of
// this one (the update that runs at every visit's end), and loading and ranking
// that file for the screen; beside them, the bare read-and-sort of that file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/line.h"
#include "records/player_file.h"
#include "records/player_file_io.h"
#include "records/standings.h"
#include "records/standings_file.h"
#include "state/caller_info.h"
#include "state/game_state.h"

namespace {

namespace fs = std::filesystem;
using namespace kestron;

std::string readAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(fs::file_size(path), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

struct StandingsDirectory {
    fs::path previous = fs::current_path();
    fs::path dir;
    explicit StandingsDirectory(int64_t n) {
        char pattern[] = "/tmp/kestron-bench-XXXXXX";
        dir = mkdtemp(pattern);
        fs::current_path(dir);
        callerInfo.bbsName = "THIS BOARD";
        std::ofstream players("KESTRON.USR", std::ios::binary);
        std::ofstream standings("KESTRON.ISC", std::ios::binary);
        standings << encodeStandingsHeader(newStandingsHeader());
        const std::string today = recordDateToday();
        for (int64_t i = 0; i < n; ++i) {
            std::string name = "PLAYER " + std::to_string(i);
            name.resize(30, ' ');
            players << encodePlayerRecord({today.substr(0, 2), name, static_cast<double>(i % 5000), 5, today, 1});
            for (const char* bbs : {"ANOTHER BOARD", "THIS BOARD"}) {
                StandingsEntry entry = newStandingsEntry();
                entry.entryBbs = bbs;
                entry.entryName = name.substr(0, 25);
                entry.entryScore = static_cast<double>(i % 7000);
                entry.entryDate = today.substr(0, 5);
                entry.entryPlays = "    5";
                standings << encodeStandingsEntry(entry);
            }
        }
    }
    ~StandingsDirectory() {
        fs::current_path(previous);
        fs::remove_all(dir);
    }
};

// A visit's end: this board's entries already up to date but for one player.
void update(benchmark::State& state) {
    callerInfo.recordLocking = true;
    StandingsDirectory files(state.range(0));
    updateStandings();
    for (auto _ : state) {
        state.PauseTiming();
        openPlayerFile();
        playerBuffer = readPlayerRecords(1, 1).front();
        playerBuffer.score += 1;
        writePlayerRecord(1);
        closePlayerFile();
        state.ResumeTiming();
        updateStandings();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The first update after the entries of most players went stale (the month's new
// scores): nearly every entry of this board is written.
void updateStale(benchmark::State& state) {
    callerInfo.recordLocking = true;
    StandingsDirectory files(state.range(0));
    const std::string stale = readAll("KESTRON.ISC");
    for (auto _ : state) {
        state.PauseTiming();
        { std::ofstream("KESTRON.ISC", std::ios::binary) << stale; }
        state.ResumeTiming();
        updateStandings();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void loadAndRank(benchmark::State& state) {
    StandingsDirectory files(state.range(0));
    for (auto _ : state) {
        loadStandingsTable();
        benchmark::DoNotOptimize(standingsTable.standScore.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}

// The baseline: the same KESTRON.ISC read in one piece and its entries ranked by
// score, with nothing decoded.
void bare(benchmark::State& state) {
    StandingsDirectory files(state.range(0));
    for (auto _ : state) {
        const std::string bytes = readAll("KESTRON.ISC");
        std::vector<std::pair<double, size_t>> order;
        order.reserve(bytes.size() / kStandingsRecordLength);
        for (size_t at = kStandingsRecordLength; at + kStandingsRecordLength <= bytes.size();
             at += kStandingsRecordLength) {
            double score = 0;
            std::memcpy(&score, bytes.data() + at + 60, sizeof score);
            order.emplace_back(score, at);
        }
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
            return a.first > b.first || (a.first == b.first && a.second < b.second);
        });
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}

BENCHMARK(update)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(updateStale)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(loadAndRank)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(bare)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
