// A fresh working directory per test (the door's files live in the current
// directory), fresh records state, and helpers for raw player files.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "records/player_file.h"
#include "records/player_file_io.h"
#include "records/top_players.h"
#include "support/door_fixture.h"

namespace kestron::testing {

namespace fs = std::filesystem;

// These helpers put player files on disk and read them back as plain 52-byte records, using the
// door's record codec but not its file handling. Records are built with makeRecord, joined by
// encodeAll and written by writeBytes; readPlayerFile decodes what the door left. RecordsTest
// moves into its directory before it resets the shared records state, and leaves it again before
// deleting it.
inline std::string keyOf(const std::string& name) {
    std::string key = name.substr(0, 30);
    key.resize(30, ' ');
    return key;
}

// Month, day and two-digit year, so 1994 ends in "94". It reads the platform clock, as the tests
// compare it with the dates the door stores.
inline std::string todayText() {
    auto now = platform::clockNow();
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d", now.month, now.day, now.year % 100);
    return text;
}

inline std::string thisMonth() { return todayText().substr(0, 2); }
// In January this gives "02", otherwise "01", so it never equals the current month.
inline std::string otherMonth() { return thisMonth() == "01" ? "02" : "01"; }

// The default date makes a record that was not played today.
inline PlayerRecord makeRecord(const std::string& name, double score, int gamesThisMonth = 1,
                               const std::string& date = "01-01-80", int gamesToday = 1,
                               const std::string& month = thisMonth()) {
    return PlayerRecord{month, keyOf(name), score, gamesThisMonth, date, gamesToday};
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string encodeAll(const std::vector<PlayerRecord>& records) {
    std::string bytes;
    for (const auto& record : records) bytes += encodePlayerRecord(record);
    return bytes;
}

inline std::vector<PlayerRecord> readPlayerFile() {
    std::string bytes = readBytes("KESTRON.USR");
    std::vector<PlayerRecord> records;
    // Only whole records are decoded; a shorter tail is left out without an error.
    for (size_t at = 0; at + 52 <= bytes.size(); at += 52)
        records.push_back(decodePlayerRecord(bytes.substr(at, 52)));
    return records;
}

inline size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    // The search resumes one character after each hit, so overlapping matches count too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class RecordsTest : public DoorTest {
protected:
    void SetUp() override {
        DoorTest::SetUp();
        previous_ = fs::current_path();
        // mkdtemp writes the final name into this array, so it cannot be a string constant.
        char pattern[] = "/tmp/kestron-records-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::current_path(dir_);
        // A file still open from an earlier test would go on pointing into that test's directory.
        closePlayerFile();
        resetDailyLimitMarks();
        setRefusedLoadedGameHook(nullptr);
        scoreTable = ScoreTable{};
        gamePointResult = 0;
        playerBuffer = PlayerRecord{};
        playerBufferNumber = 0;
        visitState.playerKey = keyOf("JOHN DOE");
        visitState.gamesAllowed = 3;
        gameSettings.gamesPerDay = 3;
        gameSettings.gamesPerDayText = "3";
        callerInfo.bbsName = "THE TEST BBS";
        // Plenty of the caller's time, so the pause prompts never end the visit.
        const auto now = platform::clockNow();
        callerInfo.doorStartMinute = callerInfo.logonMinute = now.hour * 60 + now.minute;
        callerInfo.minutesLeft = callerInfo.minutesLeftNow = 600;
    }
    void TearDown() override {
        closePlayerFile();
        // The working directory is restored first, so the process is not left in a deleted one.
        fs::current_path(previous_);
        // With an error code, remove_all reports a failure there instead of throwing.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
        DoorTest::TearDown();
    }

    fs::path dir_;
    fs::path previous_;
};

}  // namespace kestron::testing
