// KESTRON.USR: the record codec, the transfers under the record locks, the player
// lookup with its counting of games, and the crediting of a game's points.
#include "records/player_file.h"

#include <algorithm>
#include <cmath>

#include "bbs/caller_info.h"
#include "bbs/clock_text.h"
#include "game/game_state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/run_time_error.h"
#include "records/daily_limit.h"
#include "records/hall_of_fame.h"
#include "records/player_file_io.h"
#include "records/record_bytes.h"

namespace kestron {

PlayerRecord playerBuffer;
int64_t playerBufferNumber = 0;

namespace {

constexpr int kLocationOpen = 2101;
constexpr int kLocationRead = 2102;
constexpr int kLocationWrite = 2103;
constexpr int kLocationAppend = 2104;

// Records read in one transfer when scanning the file.
constexpr int64_t kScanBatch = 4096;

// A lock byte far past any record: held only while a new record is placed after
// a torn tail, so two nodes repairing the same tail cannot interleave.
constexpr int64_t kAppendLockOffset = int64_t{1} << 40;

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

// The record is placed at the next whole-record offset; the torn bytes before it
// are kept (zero-filled to a whole record), never overwritten.
int64_t appendAfterTornTail(const std::string& bytes) {
    platform::fileLock(playerFile, kAppendLockOffset, 1, kLocationAppend);
    int64_t landed = 0;
    try {
        int64_t length = platform::fileLength(playerFile);
        if (length % kPlayerRecordLength != 0) {
            std::string padding(kPlayerRecordLength - length % kPlayerRecordLength, '\0');
            platform::fileAppend(playerFile, padding, kLocationAppend);
        }
        landed = platform::fileAppend(playerFile, bytes, kLocationAppend);
    } catch (...) {
        platform::fileUnlock(playerFile, kAppendLockOffset, 1);
        throw;
    }
    platform::fileUnlock(playerFile, kAppendLockOffset, 1);
    if (landed % kPlayerRecordLength != 0)
        throw RunTimeError(kBadRecordNumber, kLocationAppend, kPlayerFileName);
    return landed / kPlayerRecordLength + 1;
}

}  // namespace

PlayerRecord decodePlayerRecord(const std::string& bytes) {
    std::string raw = bytes.substr(0, std::min<size_t>(bytes.size(), kPlayerRecordLength));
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

std::vector<PlayerRecord> readPlayerRecords(int64_t first, int64_t count) {
    ensureOpen();
    std::vector<PlayerRecord> records;
    if (count <= 0) return records;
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
    records.reserve(static_cast<size_t>(count));
    for (int64_t k = 0; k < count; ++k)
        records.push_back(decodePlayerRecord(bytes.substr(static_cast<size_t>(k * kPlayerRecordLength),
                                                          kPlayerRecordLength)));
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
    const std::string bytes = encodePlayerRecord(playerBuffer);
    // The append itself is atomic, so the record number follows from where it
    // landed and two nodes adding a player at once never share one.
    if (platform::fileLength(playerFile) % kPlayerRecordLength == 0) {
        int64_t landed = platform::fileAppend(playerFile, bytes, kLocationAppend);
        if (landed % kPlayerRecordLength == 0) return landed / kPlayerRecordLength + 1;
    }
    return appendAfterTornTail(bytes);
}

bool sameName(const std::string& recordName, const std::string& key) {
    return upperCase(trimRight(recordName)) == upperCase(trimRight(key));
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
    visitState.playerScore = playerBuffer.score;
    visitState.gameNumber = playerBuffer.gamesToday;
}

void createCallerRecord() {
    playerBuffer = PlayerRecord{currentMonthTag(), visitState.playerKey, 0.0, 1,
                                recordDateToday(), 1};
    openPlayerFile();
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

bool maintenanceDue(const PlayerRecord& first) {
    return gameSettings.monthlyMaintenance != "N" && first.monthTag != currentMonthTag();
}

}  // namespace

void lookUpPlayer() {
    // The maintenance deletes the file, so it is due at most once per lookup.
    bool maintenanceRan = false;
    for (;;) {
        openPlayerFile();
        const int64_t count = playerRecordCount();
        int64_t found = 0;
        bool restart = false;
        for (int64_t first = 1; first <= count && found == 0 && !restart; first += kScanBatch) {
            auto batch = readPlayerRecords(first, std::min(kScanBatch, count - first + 1));
            for (size_t k = 0; k < batch.size(); ++k) {
                const int64_t number = first + static_cast<int64_t>(k);
                if (number == 1 && !maintenanceRan && maintenanceDue(batch[k])) {
                    restart = true;
                    break;
                }
                if (sameName(batch[k].playerName, visitState.playerKey)) {
                    playerBuffer = std::move(batch[k]);
                    playerBufferNumber = number;
                    found = number;
                    break;
                }
            }
        }
        if (restart) {
            runMonthlyMaintenance();
            closePlayerFile();
            maintenanceRan = true;
            continue;
        }
        if (found == 0) {
            closePlayerFile();
            createCallerRecord();
            return;
        }
        countGameOrRefuse();
        return;
    }
}

void creditGamePoints(double points) {
    if (playerBufferNumber < 1) throw RunTimeError(kBadRecordNumber, kLocationWrite, kPlayerFileName);
    const bool wasOpen = playerFileIsOpen();
    openPlayerFile();
    // A damaged stored score counts as 0; NaN is never written back.
    playerBuffer.score = usableScore(usableScore(playerBuffer.score) + points);
    visitState.playerScore = playerBuffer.score;
    writePlayerRecord(playerBufferNumber);
    if (!wasOpen) closePlayerFile();
}

}  // namespace kestron
