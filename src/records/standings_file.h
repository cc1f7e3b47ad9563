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
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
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
StandingsHeader decodeStandingsHeader(std::string_view bytes);
std::string encodeStandingsHeader(const StandingsHeader& header);
StandingsEntry decodeStandingsEntry(std::string_view bytes);
std::string encodeStandingsEntry(const StandingsEntry& entry);

// The whole file read, changed in memory and replaced: the league tool's interface
// (as bytes) and the players tool's (decoded).

// The whole file. A missing file reads as a new header and no entries; a file
// shorter than a header reads as that header zero-filled.
StandingsContents readStandingsFile();
// Replaces the whole file at once (a reader never sees half of it).
void rewriteStandingsFile(const StandingsContents& contents);

// The whole file with its entries left as bytes, side by side: a pass over a table
// of a hundred thousand entries reads a field or two of each and moves the rest
// as they are. Entries are kept as they are written back (each encoding blanks the
// reserved byte), so that what is written is what rewriteStandingsFile would write.
struct StandingsRecords {
    StandingsHeader header;
    std::string entries;  // whole entries, kStandingsRecordLength bytes each
};
StandingsRecords readStandingsRecords();
void rewriteStandingsRecords(const StandingsRecords& records);
// Whole entries, side by side: how many, the k-th (0-based), and its bytes to change.
size_t standingsEntryCount(std::string_view entries);
std::string_view standingsEntryAt(std::string_view entries, size_t k);
char* standingsEntryData(std::string& entries, size_t k);
// Blanks the reserved byte of each whole entry, as every encoding does.
void blankStandingsReservedBytes(std::string& entries);
// An entry's texts: where each stands in its bytes, and how wide it is.
struct StandingsField {
    size_t at;
    size_t width;
};
inline constexpr StandingsField kStandingsBbsField{0, 35};
inline constexpr StandingsField kStandingsNameField{35, 25};
inline constexpr StandingsField kStandingsDateField{76, 5};
inline constexpr StandingsField kStandingsLocField{82, 3};
inline constexpr StandingsField kStandingsPlaysField{85, 5};
// The text cut to the field's width or blank-padded, into an entry's bytes.
void putStandingsField(char* entry, StandingsField field, std::string_view text);

// A test of entries' BBS names, test(bbs bytes), whose answer is kept for a run of
// entries with the same bytes: a board's entries mostly stand together, and a
// pass over a whole table asks it of every entry.
template <typename Test>
class StandingsBbsTest {
public:
    explicit StandingsBbsTest(Test test) : test_(std::move(test)) {}
    bool holds(std::string_view entry) {
        const std::string_view bbs = entry.substr(kStandingsBbsField.at, kStandingsBbsField.width);
        if (!known_ || std::memcmp(bbs.data(), last_.data(), last_.size()) != 0) {
            std::memcpy(last_.data(), bbs.data(), last_.size());
            answer_ = test_(bbs);
            known_ = true;
        }
        return answer_;
    }

private:
    Test test_;
    std::array<char, kStandingsBbsField.width> last_{};
    bool known_ = false;
    bool answer_ = false;
};

// The door's interface: the visit's update and the standings screen read the file
// in batches and write only this board's entries, in place.

// The file read in batches through one descriptor, for passes that look at a field
// or two of each entry: visits every whole entry as its bytes, visit(k, bytes) with
// k 0-based (record k + 2), and returns the header. A missing file reads as in
// readStandingsFile.
StandingsHeader scanStandingsFile(const std::function<void(size_t, std::string_view)>& visit);
// The first bytes of an entry, from its BBS name to its plays: all an update of a
// board's own entries reads and writes.
constexpr size_t kStandingsEntryHeadLength = 90;
// An entry's fields in place, as stored (in a whole entry or its head).
std::string_view standingsEntryBbsBytes(std::string_view entry);
std::string_view standingsEntryNameBytes(std::string_view entry);
std::string_view standingsEntryDateBytes(std::string_view entry);
std::string_view standingsEntryLocBytes(std::string_view entry);
std::string_view standingsEntryPlaysBytes(std::string_view entry);
double standingsEntryScoreBytes(std::string_view entry);

// The fields a board keeps up to date in its own entries.
struct StandingsOwnFields {
    std::string_view bbs;
    double score = 0;
    std::string_view date;
    std::string_view plays;
};
// Puts them into an entry's bytes (a whole record or its head), and blanks its reserved byte as
// every encoding does; encodeStandingsEntry writes them so too.
void putStandingsOwnFields(std::string& raw, const StandingsOwnFields& fields);
// The same on a stored entry; true when that changes the entry as it is encoded.
bool refreshStandingsEntry(std::string& raw, const StandingsOwnFields& fields);

// Writes of entries in place, on one descriptor opened at the first write and
// closed when the writer goes.
class StandingsEntryWriter {
public:
    StandingsEntryWriter() = default;
    StandingsEntryWriter(const StandingsEntryWriter&) = delete;
    StandingsEntryWriter& operator=(const StandingsEntryWriter&) = delete;
    // Writes entry record number `record` (2 and up), already encoded, or its head.
    void write(int64_t record, std::string_view encoded);
    // Adds an entry, already encoded, after the last whole record (over a torn tail,
    // never into the header: an empty file first gets a new header, a shorter one is
    // zero-filled to one). Returns its record number.
    int64_t append(std::string_view encoded);

private:
    void open();
    platform::FileHold file_;
};
// The header alone, and the file's stamp (size -1 when it is missing). A missing
// file reads as in readStandingsFile.
StandingsHeader readStandingsHeader(platform::FileStamp* stamp);
// Creates the file with a new header when it does not exist. True when created.
bool createStandingsFile();

// The standings lock, on a lock file of its own beside KESTRON.ISC, so it holds
// across rewriteStandingsFile. Waits a few seconds for another holder, then throws.
platform::LockFileHold takeStandingsLock();

}  // namespace kestron
