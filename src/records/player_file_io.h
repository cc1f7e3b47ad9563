// Transfers between KESTRON.USR and memory, shared by the lookup, the score table
// and the monthly maintenance. Internal to the records layer.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "platform/files.h"
#include "records/player_record.h"
#include "text/record_bytes.h"
#include "text/text_case.h"
#include "text/text_trim.h"

namespace kestron {

inline const char* const kPlayerFileName = "KESTRON.USR";

// The one in-memory record buffer and the record number it came from (0: none).
extern PlayerRecord playerBuffer;
extern int64_t playerBufferNumber;

void openPlayerFile();
bool playerFileIsOpen();
// Whole records in the file; an incomplete tail is not counted.
int64_t playerRecordCount();
// The open file's state, to tell whether anyone wrote it since.
platform::FileStamp playerFileStamp();
// Reads records first..first+count-1 in one transfer (under one lock over them
// when record locking is on).
std::vector<PlayerRecord> readPlayerRecords(int64_t first, int64_t count);
// The same transfer, left as the file's bytes (count x 52, zeros past the end),
// for scans that look at a field or two of each record.
std::string readPlayerRecordBytes(int64_t first, int64_t count);
// A record's fields in place, in its 52 bytes as stored.
inline std::string_view playerNameBytes(std::string_view raw) { return raw.substr(2, 30); }
inline double playerScoreBytes(std::string_view raw) { return readDouble(raw, 32); }
inline int playerGamesThisMonthBytes(std::string_view raw) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned char>(raw[40]) |
                                                      static_cast<unsigned char>(raw[41]) << 8));
}
inline std::string_view playerLastPlayDateBytes(std::string_view raw) { return raw.substr(42, 8); }
inline int playerGamesTodayBytes(std::string_view raw) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned char>(raw[50]) |
                                                      static_cast<unsigned char>(raw[51]) << 8));
}

// Visits records 1..count as the file's bytes (52 each), read in batches;
// visit(number, bytes) returns false to stop.
template <typename Visit>
void scanPlayerRecordBytes(int64_t count, Visit&& visit) {
    constexpr int64_t kBatch = 4096;
    for (int64_t first = 1; first <= count; first += kBatch) {
        const int64_t inBatch = count - first + 1 < kBatch ? count - first + 1 : kBatch;
        const std::string bytes = readPlayerRecordBytes(first, inBatch);
        const std::string_view all(bytes);
        for (int64_t k = 0; k < inBatch; ++k) {
            if (!visit(first + k, all.substr(static_cast<size_t>(k * kPlayerRecordLength),
                                             kPlayerRecordLength)))
                return;
        }
    }
}
void writePlayerRecord(int64_t number);  // from playerBuffer

// The lock the lookup and the crediting of a game hold while they change a record,
// taken on a descriptor of its own (when record locking is on and the file exists)
// and held until destroyed. The monthly maintenance holds it from its month test to
// the delete, so a game's points land in the closing month's file before its
// leader is read, or not in that file at all.
class PlayerChangeHold {
public:
    PlayerChangeHold();
    PlayerChangeHold(const PlayerChangeHold&) = delete;
    PlayerChangeHold& operator=(const PlayerChangeHold&) = delete;

private:
    platform::FileHold file_;  // closing the descriptor drops the lock
};
// Adds playerBuffer as a new record at the end; returns its record number.
int64_t appendPlayerRecord();

// Record names and keys compare with trailing blanks removed, in upper case.
bool sameName(std::string_view recordName, std::string_view key);
// The same test against a key already trimmed and in upper case; copies nothing.
bool sameNameAsKey(std::string_view recordName, std::string_view upperKey);

// A stored score as the door uses it: NaN, infinite and negative values are 0.
double usableScore(double score);

// Today as the clock gives it: MM-DD-YY, the month MM and the day of the month.
std::string recordDateToday();
std::string currentMonthTag();
int dayOfMonthToday();

}  // namespace kestron
