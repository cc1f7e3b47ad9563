// KESTRON.USR: the record codec, the transfers under the record locks, the player
// lookup with its counting of games, and the crediting of a game's points.
#include "records/player_file.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/run_time_error.h"
#include "platform/spool.h"
#include "records/daily_limit.h"
#include "records/hall_of_fame.h"
#include "records/player_file_io.h"
#include "state/caller_info.h"
#include "state/game_state.h"
#include "text/clock_text.h"
#include "text/record_bytes.h"

namespace kestron {

PlayerRecord playerBuffer;
int64_t playerBufferNumber = 0;

namespace {

constexpr int kLocationOpen = 2101;
constexpr int kLocationRead = 2102;
constexpr int kLocationWrite = 2103;
constexpr int kLocationAppend = 2104;
constexpr int kLocationChange = 2105;

// A lock byte far past any record. With record locking on it is held from the read
// of a record to its write (the lookup, which may add the caller's record, and the
// crediting of a game), so that one caller on two nodes gets one record and every
// game start and every game's points are counted once.
constexpr int64_t kChangeLockOffset = int64_t{1} << 40;

platform::SharedFile playerFile;

int readInt16(const std::string& bytes, size_t at) {
    auto lo = static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]));
    auto hi = static_cast<uint16_t>(static_cast<unsigned char>(bytes[at + 1]));
    return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}

void putInt16(std::string& bytes, size_t at, int value) {
    auto v = static_cast<uint16_t>(value);
    bytes[at] = static_cast<char>(v & 0xFF);
    bytes[at + 1] = static_cast<char>(v >> 8);
}

void ensureOpen() {
    if (!playerFile.isOpen()) throw RunTimeError(kBadFileNumber, kLocationRead, kPlayerFileName);
}

void lockChanges() {
    if (callerInfo.recordLocking)
        platform::fileLock(playerFile, kChangeLockOffset, 1, kLocationChange);
}

void unlockChanges() {
    if (callerInfo.recordLocking) platform::fileUnlock(playerFile, kChangeLockOffset, 1);
}

}  // namespace

PlayerChangeHold::PlayerChangeHold() {
    const std::string path = platform::fileResolveCase(kPlayerFileName);
    if (!callerInfo.recordLocking || !platform::fileExists(path)) return;
    file_ = platform::FileHold(platform::fileOpen(path, platform::OpenMode::ReadWrite, kLocationOpen));
    platform::fileLock(file_, kChangeLockOffset, 1, kLocationChange);
}

PlayerRecord decodePlayerRecord(std::string_view bytes) {
    std::string raw(bytes.substr(0, std::min<size_t>(bytes.size(), kPlayerRecordLength)));
    raw.resize(kPlayerRecordLength, '\0');
    PlayerRecord record;
    record.monthTag = raw.substr(0, 2);
    record.playerName = raw.substr(2, 30);
    record.score = readDouble(raw, 32);
    record.gamesThisMonth = readInt16(raw, 40);
    record.lastPlayDate = raw.substr(42, 8);
    record.gamesToday = readInt16(raw, 50);
    return record;
}

std::string encodePlayerRecord(const PlayerRecord& record) {
    std::string raw(kPlayerRecordLength, ' ');
    raw.replace(0, 2, fixedText(record.monthTag, 2));
    raw.replace(2, 30, fixedText(record.playerName, 30));
    putDouble(raw, 32, record.score);
    putInt16(raw, 40, record.gamesThisMonth);
    raw.replace(42, 8, fixedText(record.lastPlayDate, 8));
    putInt16(raw, 50, record.gamesToday);
    return raw;
}

void openPlayerFile() {
    if (playerFile.isOpen()) return;
    playerFile = platform::fileOpen(platform::fileResolveCase(kPlayerFileName),
                                    platform::OpenMode::ReadWrite, kLocationOpen);
}

bool playerFileIsOpen() { return playerFile.isOpen(); }

void closePlayerFile() {
    if (playerFile.isOpen()) platform::fileClose(playerFile);
}

int64_t playerRecordCount() {
    ensureOpen();
    return platform::fileLength(playerFile) / kPlayerRecordLength;
}

platform::FileStamp playerFileStamp() { return platform::fileStamp(playerFile); }

std::string readPlayerRecordBytes(int64_t first, int64_t count) {
    ensureOpen();
    if (count <= 0) return {};
    const int64_t offset = (first - 1) * kPlayerRecordLength;
    const int64_t length = count * kPlayerRecordLength;
    std::string bytes;
    if (callerInfo.recordLocking) {
        platform::fileLock(playerFile, offset, length, kLocationRead);
        try {
            bytes = platform::fileReadAt(playerFile, offset, length, kLocationRead);
        } catch (...) {
            platform::fileUnlock(playerFile, offset, length);
            throw;
        }
        platform::fileUnlock(playerFile, offset, length);
    } else {
        bytes = platform::fileReadAt(playerFile, offset, length, kLocationRead);
    }
    bytes.resize(static_cast<size_t>(length), '\0');
    return bytes;
}

std::vector<PlayerRecord> readPlayerRecords(int64_t first, int64_t count) {
    std::vector<PlayerRecord> records;
    if (count <= 0) {
        ensureOpen();
        return records;
    }
    const std::string bytes = readPlayerRecordBytes(first, count);
    const std::string_view all(bytes);
    records.reserve(static_cast<size_t>(count));
    for (int64_t k = 0; k < count; ++k)
        records.push_back(decodePlayerRecord(
            all.substr(static_cast<size_t>(k * kPlayerRecordLength), kPlayerRecordLength)));
    return records;
}

void writePlayerRecord(int64_t number) {
    ensureOpen();
    if (number < 1) throw RunTimeError(kBadRecordNumber, kLocationWrite, kPlayerFileName);
    const int64_t offset = (number - 1) * kPlayerRecordLength;
    const std::string bytes = encodePlayerRecord(playerBuffer);
    if (callerInfo.recordLocking) {
        platform::fileLock(playerFile, offset, kPlayerRecordLength, kLocationWrite);
        try {
            platform::fileWriteAt(playerFile, offset, bytes, kLocationWrite);
        } catch (...) {
            platform::fileUnlock(playerFile, offset, kPlayerRecordLength);
            throw;
        }
        platform::fileUnlock(playerFile, offset, kPlayerRecordLength);
    } else {
        platform::fileWriteAt(playerFile, offset, bytes, kLocationWrite);
    }
}

int64_t appendPlayerRecord() {
    ensureOpen();
    // The record number follows from where the record landed, so two nodes adding a
    // player at once never share one; a torn tail (a crash part way through a new
    // record) is not a record and is written over.
    const int64_t landed =
        platform::fileAppendRecord(playerFile, encodePlayerRecord(playerBuffer), kLocationAppend);
    return landed / kPlayerRecordLength + 1;
}

bool sameNameAsKey(std::string_view recordName, std::string_view upperKey) {
    const std::string_view name = trimRightView(recordName);
    if (name.size() != upperKey.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (upperCaseChar(name[i]) != upperKey[i]) return false;
    return true;
}

bool sameName(std::string_view recordName, std::string_view key) {
    return sameNameAsKey(recordName, upperCase(trimRightView(key)));
}

std::string readPlayerFileBytesIn(const std::string& directory) {
    const std::string path =
        platform::fileResolveCase((directory.empty() ? std::string(".") : directory) + "/" + kPlayerFileName);
    std::string bytes = platform::fileReadShared(path, 0, -1, kLocationRead);
    // A torn tail is no record.
    bytes.resize(bytes.size() - bytes.size() % kPlayerRecordLength);
    return bytes;
}

std::vector<PlayerRecord> readPlayerFileIn(const std::string& directory) {
    const std::string bytes = readPlayerFileBytesIn(directory);
    std::vector<PlayerRecord> records;
    records.reserve(bytes.size() / kPlayerRecordLength);
    for (size_t at = 0; at < bytes.size(); at += kPlayerRecordLength)
        records.push_back(decodePlayerRecord(std::string_view(bytes).substr(at, kPlayerRecordLength)));
    return records;
}

double usableScore(double score) {
    if (!std::isfinite(score) || score <= 0) return 0.0;  // also turns -0 into 0
    return score;
}

std::string recordDateToday() { return clockDateMMDDYY("-"); }

std::string currentMonthTag() { return recordDateToday().substr(0, 2); }

int dayOfMonthToday() { return platform::clockNow().day; }

namespace {

void gameBegins() {
    if (visitState.gamesStarted++ == 0) visitState.scoreAtStart = usableScore(playerBuffer.score);
    visitState.playerScore = playerBuffer.score;
    visitState.gameNumber = playerBuffer.gamesToday;
}

// The file is still open from the search (and the change lock held), so no other
// node can add the same caller in between.
void createCallerRecord() {
    playerBuffer = PlayerRecord{currentMonthTag(), visitState.playerKey, 0.0, 1,
                                recordDateToday(), 1};
    playerBufferNumber = appendPlayerRecord();
    closePlayerFile();
    gameBegins();
    applyCarryOver();
}

// The counted game is written before it begins; the carry-over may still leave
// the caller over the limit.
void storeCountedGame() {
    writePlayerRecord(playerBufferNumber);
    closePlayerFile();
    gameBegins();
    applyCarryOver();
    if (playerBuffer.gamesToday > visitState.gamesAllowed) refuseGame();
}

// The caller's record is in playerBuffer and the file is open.
void countGameOrRefuse() {
    const std::string today = recordDateToday();
    // A damaged score of the caller's own record is taken as 0 from here on.
    playerBuffer.score = usableScore(playerBuffer.score);
    for (;;) {
        const bool sameDay = playerBuffer.lastPlayDate == today;
        if (sameDay && playerBuffer.gamesToday < visitState.gamesAllowed) {
            playerBuffer.gamesToday += 1;
            playerBuffer.gamesThisMonth += 1;
            storeCountedGame();
            return;
        }
        if (sameDay) {
            if (limitRetestDone()) refuseGame();
            applyCarryOver();
            if (playerBuffer.gamesToday >= visitState.gamesAllowed) refuseGame();
            markLimitRetestDone();
            continue;
        }
        playerBuffer.gamesThisMonth += 1;
        playerBuffer.lastPlayDate = today;
        playerBuffer.gamesToday = 1;
        storeCountedGame();
        return;
    }
}

bool maintenanceDue(std::string_view firstMonthTag) {
    return gameSettings.monthlyMaintenance != "N" && firstMonthTag != currentMonthTag();
}

}  // namespace

namespace {

void findOrAddCaller() {
    // The maintenance deletes the file, so it is due at most once per lookup.
    bool maintenanceRan = false;
    const std::string key = upperCase(trimRight(visitState.playerKey));
    for (;;) {
        openPlayerFile();
        // Held until the counted game is written; closing the file releases it.
        lockChanges();
        const int64_t count = playerRecordCount();
        int64_t found = 0;
        bool restart = false;
        // Only the name of each record is looked at; the one that matches is decoded.
        scanPlayerRecordBytes(count, [&](int64_t number, std::string_view raw) {
            if (number == 1 && !maintenanceRan && maintenanceDue(raw.substr(0, 2))) {
                restart = true;
                return false;
            }
            if (!sameNameAsKey(raw.substr(2, 30), key)) return true;
            playerBuffer = decodePlayerRecord(raw);
            playerBufferNumber = number;
            found = number;
            return false;
        });
        if (restart) {
            unlockChanges();  // the maintenance has a lock of its own
            runMonthlyMaintenance();
            closePlayerFile();
            maintenanceRan = true;
            continue;
        }
        if (found == 0) {
            createCallerRecord();
            return;
        }
        countGameOrRefuse();
        return;
    }
}

}  // namespace

void requireWritableDoorDirectory() {
    const std::string file = platform::fileResolveCase(kPlayerFileName);
    const bool exists = platform::fileExists(file);
    const std::string problem = exists ? platform::fileWriteProblem(platform::absolutePath(file))
                                       : platform::directoryWriteProblem(platform::absolutePath("."));
    if (problem.empty()) return;
    throw RunTimeError(kPermissionDenied, kLocationOpen,
                       (exists ? "the player file " : "the door's directory ") + problem);
}

void lookUpPlayer() {
    try {
        findOrAddCaller();
    } catch (...) {
        // A failure ends the visit, and the error screen and the caller's notice take
        // seconds (more on a stalled line): the other nodes get the change lock now.
        closePlayerFile();
        throw;
    }
}

void creditGamePoints(double points) {
    if (playerBufferNumber < 1) throw RunTimeError(kBadRecordNumber, kLocationWrite, kPlayerFileName);
    const bool wasOpen = playerFileIsOpen();
    openPlayerFile();
    lockChanges();
    struct Release {
        bool close;
        ~Release() {
            unlockChanges();
            if (close) closePlayerFile();
        }
    } release{!wasOpen};
    // Read afresh under the lock: the caller's other node may have changed it since.
    std::vector<PlayerRecord> current = readPlayerRecords(playerBufferNumber, 1);
    // A record that is no longer the caller's (the month's file begun afresh
    // meanwhile) is another player's: it is left alone.
    const bool stillTheCallers = sameName(current.front().playerName, playerBuffer.playerName);
    if (stillTheCallers) playerBuffer = std::move(current.front());
    // A damaged stored score counts as 0; NaN is never written back.
    playerBuffer.score = usableScore(usableScore(playerBuffer.score) + points);
    visitState.playerScore = playerBuffer.score;
    if (stillTheCallers) writePlayerRecord(playerBufferNumber);
}

}  // namespace kestron
