// Door directories and file writes shared by the benchmarks of the door's files.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "records/player_file.h"
#include "records/player_file_io.h"
#include "records/standings_file.h"
#include "state/caller_info.h"

namespace kestron::bench {

// A door directory of its own, made the current one: a player file of n players and
// a KESTRON.ISC holding n entries of another board and n of this one.
struct StandingsDirectory {
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::path dir;
    explicit StandingsDirectory(int64_t n) {
        char pattern[] = "/tmp/kestron-bench-XXXXXX";
        dir = mkdtemp(pattern);
        std::filesystem::current_path(dir);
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
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(dir);
    }
};

// A file written whole and replaced at once, as a bulletin must be: a temporary
// beside it, flushed to the disk, renamed over it.
inline void writeDurably(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".new";
    const int handle = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (size_t at = 0; at < bytes.size();) {
        const ssize_t wrote = ::write(handle, bytes.data() + at, bytes.size() - at);
        if (wrote <= 0) break;
        at += static_cast<size_t>(wrote);
    }
    ::fsync(handle);
    ::close(handle);
    std::rename(temporary.c_str(), path.c_str());
}

}  // namespace kestron::bench
