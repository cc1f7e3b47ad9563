// Ranking a large player file: the whole table rebuild (read, decode, sort) and
// the sort alone, for 100,000 records with many tied scores.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "bbs/caller_info.h"
#include "records/player_file.h"
#include "records/score_listing.h"
#include "records/top_players.h"

namespace {

namespace fs = std::filesystem;
using namespace kestron;

constexpr int kRecords = 100000;

std::vector<PlayerRecord> sampleRecords() {
    std::mt19937 random(1993);
    std::uniform_int_distribution<int> points(0, 5000);
    std::vector<PlayerRecord> records;
    records.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        std::string name = "PLAYER " + std::to_string(i);
        name.resize(30, ' ');
        records.push_back({"12", name, static_cast<double>(points(random) * 10), 5, "12-21-26", 1});
    }
    return records;
}

// A fresh directory holding KESTRON.USR, removed at the end.
struct PlayerFileDirectory {
    fs::path previous = fs::current_path();
    fs::path dir;
    PlayerFileDirectory() {
        char pattern[] = "/tmp/kestron-bench-XXXXXX";
        dir = mkdtemp(pattern);
        fs::current_path(dir);
        std::ofstream out("KESTRON.USR", std::ios::binary);
        for (const auto& record : sampleRecords()) out << encodePlayerRecord(record);
    }
    ~PlayerFileDirectory() {
        fs::current_path(previous);
        fs::remove_all(dir);
    }
};

void rebuildFromFile(benchmark::State& state) {
    callerInfo.recordLocking = state.range(0) != 0;
    PlayerFileDirectory files;
    for (auto _ : state) {
        rebuildScoreTable(RebuildMode::TableOnly);
        benchmark::DoNotOptimize(scoreTable.tableScore.data());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(rebuildFromFile)->Arg(0)->Arg(1)->ArgName("locking")->Unit(benchmark::kMillisecond);

void sortOnly(benchmark::State& state) {
    ScoreTable unsorted;
    for (const auto& record : sampleRecords()) {
        unsorted.tableName.push_back(record.playerName);
        unsorted.tableScore.push_back(record.score);
        unsorted.tableDate.push_back(record.lastPlayDate);
    }
    std::vector<ScoreTable> copies;
    for (auto _ : state) {
        state.PauseTiming();
        copies.push_back(unsorted);  // freed outside the timed region
        state.ResumeTiming();
        sortScoreTable(copies.back());
        benchmark::DoNotOptimize(copies.back().tableScore.data());
        state.PauseTiming();
        copies.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(sortOnly)->Unit(benchmark::kMillisecond);

}  // namespace
