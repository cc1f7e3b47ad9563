// Ranking a player file: the door's table rebuild against the bare work of
// reading the same file in one piece and sorting its records by score, at
// 1,000 to 1,000,000 records with many tied scores, and against a read and an
// in-place sort of the records for memory; `kestron players` against the same
// read and sort printing one line a player. Memory is the peak of the bytes
// allocated while one pass runs (peak_3_MB: three rebuilds in a row).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <sstream>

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
#include "tools/players.h"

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

// The table and its memory gone (an assignment of an empty table would leave the
// texts' buffer in place).
void releaseScoreTable() {
    ScoreTable empty;
    std::swap(scoreTable, empty);
}

// Runs one pass outside the timing to measure its peak allocation.
template <typename Pass>
void reportPeak(benchmark::State& state, Pass pass) {
    const size_t before = liveBytes.load();
    peakBytes.store(before);
    pass();
    state.counters["peak_MB"] = static_cast<double>(peakBytes.load() - before) / 1e6;
}

// The bare work: the file in one read, each record's score next to its number,
// sorted by score.
struct BareRanking {
    std::string bytes;
    std::vector<std::pair<double, uint32_t>> entries;
};

BareRanking bareRanking() {
    BareRanking ranking;
    std::ifstream in("KESTRON.USR", std::ios::binary | std::ios::ate);
    ranking.bytes.assign(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(ranking.bytes.data(), static_cast<std::streamsize>(ranking.bytes.size()));
    const size_t n = ranking.bytes.size() / kPlayerRecordLength;
    ranking.entries.resize(n);
    for (size_t i = 0; i < n; ++i)
        ranking.entries[i] = {readDouble(ranking.bytes, i * kPlayerRecordLength + 32), static_cast<uint32_t>(i)};
    std::sort(ranking.entries.begin(), ranking.entries.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    return ranking;
}

void bareReadAndSort() { benchmark::DoNotOptimize(bareRanking().entries.data()); }

void rank(benchmark::State& state) {
    callerInfo.recordLocking = false;
    PlayerFileDirectory files(state.range(0));
    for (auto _ : state) {
        // A new build each pass: a wait in between, as between two visits' screens.
        platform::sleepSeconds(0);
        rebuildScoreTable(RebuildMode::TableOnly);
        benchmark::DoNotOptimize(scoreTable.ranked.data());
    }
    releaseScoreTable();
    reportPeak(state, [] {
        platform::sleepSeconds(0);
        rebuildScoreTable(RebuildMode::TableOnly);
    });
    // Three rebuilds in a row in one process, each table built while the last is held.
    releaseScoreTable();
    const size_t before = liveBytes.load();
    peakBytes.store(before);
    for (int pass = 0; pass < 3; ++pass) {
        platform::sleepSeconds(0);
        rebuildScoreTable(RebuildMode::TableOnly);
    }
    state.counters["peak_3_MB"] = static_cast<double>(peakBytes.load() - before) / 1e6;
    releaseScoreTable();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The least memory a ranking takes: the file in one read and its records sorted in
// place by score.
void bareInPlace(benchmark::State& state) {
    struct Record {
        char bytes[kPlayerRecordLength];
        double score() const { return readDouble(std::string_view(bytes, sizeof bytes), 32); }
    };
    PlayerFileDirectory files(state.range(0));
    const auto pass = [] {
        std::ifstream in("KESTRON.USR", std::ios::binary | std::ios::ate);
        std::vector<Record> records(static_cast<size_t>(in.tellg()) / kPlayerRecordLength);
        in.seekg(0);
        in.read(reinterpret_cast<char*>(records.data()), static_cast<std::streamsize>(records.size() * sizeof(Record)));
        std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.score() > b.score(); });
        benchmark::DoNotOptimize(records.data());
    };
    for (auto _ : state) pass();
    reportPeak(state, pass);
}

// `kestron players` to a file: the door's ranking, one line a player.
void players(benchmark::State& state) {
    PlayerFileDirectory files(state.range(0));
    std::ostringstream errors;
    const auto pass = [&] {
        std::ofstream out("LIST.TXT", std::ios::binary);
        listPlayers(".", false, out, errors);
    };
    for (auto _ : state) pass();
    reportPeak(state, pass);
    state.counters["file_MB"] = static_cast<double>(fs::file_size("KESTRON.USR")) / 1e6;
}

// The bare work of a player list: the file in one read, sorted by score as pairs,
// one line a player (rank, name, score, the month's and the day's games, date).
void playersBare(benchmark::State& state) {
    PlayerFileDirectory files(state.range(0));
    const auto pass = [] {
        const auto [bytes, entries] = bareRanking();
        const size_t n = entries.size();
        std::ofstream out("LIST.TXT", std::ios::binary);
        std::string text;
        char line[128];
        for (size_t r = 0; r < n; ++r) {
            const char* raw = bytes.data() + size_t{entries[r].second} * kPlayerRecordLength;
            const int length = std::snprintf(line, sizeof line, "%4zu  %.30s %7g  %5d  %5d  %.8s\n", r + 1, raw + 2,
                                             entries[r].first, raw[40], raw[50], raw + 42);
            text.append(line, static_cast<size_t>(length));
            if (text.size() >= (1 << 16)) {
                out.write(text.data(), static_cast<std::streamsize>(text.size()));
                text.clear();
            }
        }
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    };
    for (auto _ : state) pass();
    reportPeak(state, pass);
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
    releaseScoreTable();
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
BENCHMARK(bareInPlace)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(players)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(playersBare)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
