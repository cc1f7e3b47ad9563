// Ranking a player file: the door's table rebuild against the bare work of
// reading the same file in one piece and sorting its records by score, at
// 1,000 to 1,000,000 records with many tied scores. Memory is the peak of the
// bytes allocated while one pass runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>

#include "bench_caller.h"
#include "game/board.h"
#include "game/rules.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "records/player_file.h"
#include "records/player_file_io.h"
#include "records/top_players.h"
#include "state/caller_info.h"
#include "state/game_state.h"
#include "state/terminal_state.h"
#include "support/memory_line.h"
#include "terminal/timekeeping.h"
#include "text/record_bytes.h"

namespace {

std::atomic<size_t> liveBytes{0};
std::atomic<size_t> peakBytes{0};

}  // namespace

// Every allocation of the process is counted, with its size kept in front of it.
// Both kept out of line: inlined, the compiler pairs the malloc() and free() inside
// with the caller's new and delete and warns of a mismatch that is not one.
[[gnu::noinline]] void* operator new(size_t size) {
    void* block = std::malloc(size + 16);
    if (!block) throw std::bad_alloc();
    *static_cast<size_t*>(block) = size;
    const size_t now = liveBytes.fetch_add(size) + size;
    size_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(block) + 16;
}
[[gnu::noinline]] void operator delete(void* pointer) noexcept {
    if (!pointer) return;
    void* block = static_cast<char*>(pointer) - 16;
    liveBytes.fetch_sub(*static_cast<size_t*>(block));
    std::free(block);
}
void operator delete(void* pointer, size_t) noexcept { operator delete(pointer); }

namespace {

namespace fs = std::filesystem;
using namespace kestron;

// A fresh directory holding KESTRON.USR with n records, removed at the end.
struct PlayerFileDirectory {
    fs::path previous = fs::current_path();
    fs::path dir;
    explicit PlayerFileDirectory(int64_t n) {
        char pattern[] = "/tmp/kestron-bench-XXXXXX";
        dir = mkdtemp(pattern);
        fs::current_path(dir);
        std::mt19937 random(1993);
        std::uniform_int_distribution<int> points(0, 5000);
        std::ofstream out("KESTRON.USR", std::ios::binary);
        for (int64_t i = 0; i < n; ++i) {
            std::string name = "PLAYER " + std::to_string(i);
            name.resize(30, ' ');
            out << encodePlayerRecord({currentMonthTag(), name,
                                       static_cast<double>(points(random) * 10), 5, "12-21-26", 1});
        }
    }
    ~PlayerFileDirectory() {
        fs::current_path(previous);
        fs::remove_all(dir);
    }
};

// Runs one pass outside the timing to measure its peak allocation.
template <typename Pass>
void reportPeak(benchmark::State& state, Pass pass) {
    const size_t before = liveBytes.load();
    peakBytes.store(before);
    pass();
    state.counters["peak_MB"] = static_cast<double>(peakBytes.load() - before) / 1e6;
}

void rank(benchmark::State& state) {
    callerInfo.recordLocking = false;
    PlayerFileDirectory files(state.range(0));
    for (auto _ : state) {
        // A new build each pass: a wait in between, as between two visits' screens.
        platform::sleepSeconds(0);
        rebuildScoreTable(RebuildMode::TableOnly);
        benchmark::DoNotOptimize(scoreTable.ranked.data());
    }
    scoreTable = ScoreTable{};
    reportPeak(state, [] {
        platform::sleepSeconds(0);
        rebuildScoreTable(RebuildMode::TableOnly);
    });
    scoreTable = ScoreTable{};
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The bare work: the file in one read, each record's score next to its number,
// sorted by score.
void bareReadAndSort() {
    std::ifstream in("KESTRON.USR", std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const size_t n = bytes.size() / kPlayerRecordLength;
    std::vector<std::pair<double, uint32_t>> entries(n);
    for (size_t i = 0; i < n; ++i)
        entries[i] = {readDouble(bytes, i * kPlayerRecordLength + 32), static_cast<uint32_t>(i)};
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    benchmark::DoNotOptimize(entries.data());
}

void bare(benchmark::State& state) {
    PlayerFileDirectory files(state.range(0));
    for (auto _ : state) bareReadAndSort();
    reportPeak(state, bareReadAndSort);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

std::shared_ptr<testing::MemoryLineData> callerOnMemoryLine() {
    callerInfo = CallerInfo{};
    return bench::callerOnMemoryLine("TOP.ASC", "TOP.ANS");
}

// "S" with 100,000 players: the table and the screen (left at its first page);
// with range(1) also both bulletins, as at the end of a visit.
void topPlayers(benchmark::State& state) {
    PlayerFileDirectory files(state.range(0));
    auto line = callerOnMemoryLine();
    for (auto _ : state) {
        platform::sleepSeconds(0);
        rebuildScoreTable(RebuildMode::TableOnly);
        testing::typeText(*line, "e");
        showTopPlayers();
        if (state.range(1)) writeTopPlayersBulletins();
        line->sent.clear();
        line->writes.clear();
    }
    platform::lineClose();
    scoreTable = ScoreTable{};
}

// A new player's first game with 100,000 players: the lookup that adds the
// record, then the board.
void newPlayerFirstBoard(benchmark::State& state) {
    PlayerFileDirectory files(state.range(0));
    const auto length = fs::file_size("KESTRON.USR");
    auto line = callerOnMemoryLine();
    visitState.playerKey = std::string("NEW PLAYER").append(20, ' ');
    for (auto _ : state) {
        lookUpPlayer();
        newGame();
        drawFrame();
        drawLabels();
        drawColumns(DrawMode::Fresh);
        state.PauseTiming();
        closePlayerFile();
        fs::resize_file("KESTRON.USR", length);
        line->sent.clear();
        line->writes.clear();
        state.ResumeTiming();
    }
    platform::lineClose();
}

BENCHMARK(topPlayers)->Args({100000, 0})->Args({100000, 1})->ArgNames({"", "bulletins"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(newPlayerFirstBoard)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(rank)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(bare)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
