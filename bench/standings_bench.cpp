// The inter-BBS standings at size: this board's update from a player file of n
// players into a KESTRON.ISC already holding n entries of another board and n of
// this one (the update that runs at every visit's end), and loading and ranking
// that file for the screen.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "bbs/caller_info.h"
#include "game/game_state.h"
#include "platform/line.h"
#include "records/player_file.h"
#include "records/player_file_io.h"
#include "records/standings.h"
#include "records/standings_file.h"

namespace {

namespace fs = std::filesystem;
using namespace kestron;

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

void update(benchmark::State& state) {
    callerInfo.recordLocking = true;
    StandingsDirectory files(state.range(0));
    for (auto _ : state) updateStandings();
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

BENCHMARK(update)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(loadAndRank)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
