// KESTRON.ISC, the inter-BBS standings file that several boards share: its
// 251-byte records, read soundly whatever another board's software left in them,
// and the standings lock that every writer on this board holds from its first read
// to its last write (the door's update and the league tool alike).
//
// Record 1 is the header, records 2 .. length / 251 are entries; a torn tail
// shorter than a record is never an entry. Decoded texts are kept byte for byte as
// stored (show them through printableName); the reserved bytes of a record read
// from the file are written back unchanged.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace kestron {

inline const char* const kStandingsFileName = "KESTRON.ISC";
inline const char* const kStandingsLockName = "KESTRON.ISC.LCK";
constexpr int kStandingsRecordLength = 251;

struct StandingsHeader {
    std::string headerMonth;      // 2 characters
    std::string priorWinnerName;  // 25
    double priorWinnerScore = 0;
    std::string priorWinnerBbs;   // 35
    std::string raw;              // the whole record as read; empty for a new header
};

struct StandingsEntry {
    std::string entryBbs;    // 35 characters
    std::string entryName;   // 25
    double entryScore = 0;
    std::string entryTag;    // 8
    std::string entryDate;   // 5, MM-DD
    std::string entryLoc;    // 3
    std::string entryPlays;  // 5, digits right-aligned with leading blanks
    std::string raw;         // the whole record as read; empty for a new entry
};

struct StandingsContents {
    StandingsHeader header;
    std::vector<StandingsEntry> entries;  // entries[k] is record k + 2
};

// The header a new file starts with: "00", "No Prior Month High Score", blank BBS,
// every other byte zero.
StandingsHeader newStandingsHeader();
// A new entry's fixed parts: tag "KESTRON0", location three blanks, blank reserved
// bytes (the last 120 too).
StandingsEntry newStandingsEntry();

// Codecs: a short record reads as if zero-filled; texts are cut or blank-padded.
StandingsHeader decodeStandingsHeader(const std::string& bytes);
std::string encodeStandingsHeader(const StandingsHeader& header);
StandingsEntry decodeStandingsEntry(const std::string& bytes);
std::string encodeStandingsEntry(const StandingsEntry& entry);

// The whole file. A missing file reads as a new header and no entries; a file
// shorter than a header reads as that header zero-filled.
StandingsContents readStandingsFile();
// Creates the file with a new header when it does not exist. True when created.
bool createStandingsFile();
// Writes entry record number `record` (2 and up) in place.
void writeStandingsEntry(int64_t record, const StandingsEntry& entry);
// Adds an entry after the last whole record (over a torn tail, never into the
// header: a file shorter than a header is first zero-filled to one). Returns its
// record number.
int64_t appendStandingsEntry(const StandingsEntry& entry);
// Replaces the whole file at once (a reader never sees half of it).
void rewriteStandingsFile(const StandingsContents& contents);

// The standings lock, on a lock file of its own beside KESTRON.ISC, so it holds
// across rewriteStandingsFile. Waits a few seconds for another holder, then throws.
platform::LockFileHold takeStandingsLock();

}  // namespace kestron
