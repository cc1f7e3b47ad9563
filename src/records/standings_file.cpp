// KESTRON.ISC: record codecs, whole-file reads and the writes of single records,
// and the standings lock.
#include "records/standings_file.h"

#include <algorithm>
#include <array>

#include "platform/files.h"
#include "platform/run_time_error.h"
#include "text/record_bytes.h"

namespace kestron {

namespace {

constexpr int kLocationOpen = 2401;
constexpr int kLocationRead = 2402;
constexpr int kLocationWrite = 2403;
constexpr int kLocationLock = 2404;

constexpr size_t kRecord = kStandingsRecordLength;

// Header offsets.
constexpr size_t kHeaderMonthAt = 22;
constexpr size_t kPriorNameAt = 24;
constexpr size_t kPriorScoreAt = 60;
constexpr size_t kPriorBbsAt = 76;

// Entry offsets.
constexpr size_t kBbsAt = kStandingsBbsField.at;
constexpr size_t kNameAt = kStandingsNameField.at;
constexpr size_t kScoreAt = 60;
constexpr size_t kTagAt = 68;
constexpr size_t kDateAt = kStandingsDateField.at;
constexpr size_t kReservedByteAt = 81;
constexpr size_t kLocAt = kStandingsLocField.at;
constexpr size_t kPlaysAt = kStandingsPlaysField.at;

std::string wholeRecord(std::string_view bytes) {
    std::string raw(bytes.substr(0, std::min(bytes.size(), kRecord)));
    raw.resize(kRecord, '\0');
    return raw;
}

std::string path() { return platform::fileResolveCase(kStandingsFileName); }

// The text cut to width or blank-padded, in place.
void put(std::string& raw, size_t at, std::string_view text, size_t width) {
    const size_t kept = std::min(text.size(), width);
    if (raw.size() >= at + width) {  // in place, as a field of a whole record or head
        std::copy_n(text.data(), kept, raw.data() + at);
        std::fill_n(raw.data() + at + kept, width - kept, ' ');
        return;
    }
    raw.replace(at, kept, text.substr(0, kept));
    raw.replace(at + kept, width - kept, width - kept, ' ');
}

}  // namespace

StandingsHeader newStandingsHeader() {
    StandingsHeader header;
    header.headerMonth = "00";
    header.priorWinnerName = fixedText("No Prior Month High Score", 25);
    header.priorWinnerBbs = std::string(35, ' ');
    return header;
}

StandingsEntry newStandingsEntry() {
    StandingsEntry entry;
    entry.entryTag = std::string("KESTRON") + "0";
    entry.entryLoc = "   ";
    return entry;
}

StandingsHeader decodeStandingsHeader(std::string_view bytes) {
    StandingsHeader header;
    header.raw = wholeRecord(bytes);
    header.headerMonth = header.raw.substr(kHeaderMonthAt, 2);
    header.priorWinnerName = header.raw.substr(kPriorNameAt, 25);
    header.priorWinnerScore = readDouble(header.raw, kPriorScoreAt);
    header.priorWinnerBbs = header.raw.substr(kPriorBbsAt, 35);
    return header;
}

std::string encodeStandingsHeader(const StandingsHeader& header) {
    std::string raw = header.raw.empty() ? std::string(kRecord, '\0') : wholeRecord(header.raw);
    put(raw, kHeaderMonthAt, header.headerMonth, 2);
    put(raw, kPriorNameAt, header.priorWinnerName, 25);
    putDouble(raw, kPriorScoreAt, header.priorWinnerScore);
    put(raw, kPriorBbsAt, header.priorWinnerBbs, 35);
    return raw;
}

StandingsEntry decodeStandingsEntry(std::string_view bytes) {
    StandingsEntry entry;
    entry.raw = wholeRecord(bytes);
    entry.entryBbs = entry.raw.substr(kBbsAt, 35);
    entry.entryName = entry.raw.substr(kNameAt, 25);
    entry.entryScore = readDouble(entry.raw, kScoreAt);
    entry.entryTag = entry.raw.substr(kTagAt, 8);
    entry.entryDate = entry.raw.substr(kDateAt, 5);
    entry.entryLoc = entry.raw.substr(kLocAt, 3);
    entry.entryPlays = entry.raw.substr(kPlaysAt, 5);
    return entry;
}

std::string encodeStandingsEntry(const StandingsEntry& entry) {
    // A new entry is blank apart from its fields; one read from the file keeps its
    // reserved bytes.
    std::string raw = entry.raw.empty() ? std::string(kRecord, ' ') : wholeRecord(entry.raw);
    put(raw, kNameAt, entry.entryName, 25);
    put(raw, kTagAt, entry.entryTag, 8);
    put(raw, kLocAt, entry.entryLoc, 3);
    putStandingsOwnFields(raw, {entry.entryBbs, entry.entryScore, entry.entryDate, entry.entryPlays});
    return raw;
}

void putStandingsOwnFields(std::string& raw, const StandingsOwnFields& fields) {
    put(raw, kBbsAt, fields.bbs, 35);
    putDouble(raw, kScoreAt, fields.score);
    put(raw, kDateAt, fields.date, 5);
    raw[kReservedByteAt] = ' ';
    put(raw, kPlaysAt, fields.plays, 5);
}

bool refreshStandingsEntry(std::string& raw, const StandingsOwnFields& fields) {
    // Compared as encoded: a reserved byte that is not blank alone is no change.
    // (Kept on the stack: the update refreshes every player of a board.)
    std::array<char, kRecord> before;
    const size_t size = std::min(raw.size(), kRecord);
    std::copy_n(raw.begin(), size, before.begin());
    if (size > kReservedByteAt) before[kReservedByteAt] = ' ';
    putStandingsOwnFields(raw, fields);
    return raw.size() != size || !std::equal(raw.begin(), raw.end(), before.begin());
}

namespace {

// The header decoded and the entries' bytes as stored.
StandingsRecords readStoredRecords() {
    StandingsRecords records;
    const std::string name = path();
    if (!platform::fileExists(name)) {
        records.header = newStandingsHeader();
        return records;
    }
    const platform::FileHold file(platform::fileOpen(name, platform::OpenMode::Read, kLocationRead));
    records.header = decodeStandingsHeader(platform::fileReadAt(file, 0, kRecord, kLocationRead));
    // A torn tail is no entry.
    const int64_t whole = platform::fileLength(file) / int64_t{kRecord} * int64_t{kRecord};
    if (whole > int64_t{kRecord})
        records.entries = platform::fileReadAt(file, kRecord, whole - int64_t{kRecord}, kLocationRead);
    return records;
}

}  // namespace

StandingsRecords readStandingsRecords() {
    StandingsRecords records = readStoredRecords();
    blankStandingsReservedBytes(records.entries);
    return records;
}

StandingsContents readStandingsFile() {
    StandingsRecords records = readStoredRecords();
    StandingsContents contents{std::move(records.header), {}};
    const size_t count = standingsEntryCount(records.entries);
    contents.entries.reserve(count);
    for (size_t k = 0; k < count; ++k) contents.entries.push_back(decodeStandingsEntry(standingsEntryAt(records.entries, k)));
    return contents;
}

size_t standingsEntryCount(std::string_view entries) { return entries.size() / kRecord; }

std::string_view standingsEntryAt(std::string_view entries, size_t k) { return entries.substr(k * kRecord, kRecord); }

char* standingsEntryData(std::string& entries, size_t k) { return entries.data() + k * kRecord; }

void blankStandingsReservedBytes(std::string& entries) {
    for (size_t at = kReservedByteAt; at < entries.size(); at += kRecord) entries[at] = ' ';
}

void putStandingsField(char* entry, StandingsField field, std::string_view text) {
    const size_t kept = std::min(text.size(), field.width);
    std::copy_n(text.data(), kept, entry + field.at);
    std::fill_n(entry + field.at + kept, field.width - kept, ' ');
}

StandingsHeader scanStandingsFile(const std::function<void(size_t, std::string_view)>& visit) {
    constexpr size_t kBatch = 4096;
    const std::string name = path();
    if (!platform::fileExists(name)) return newStandingsHeader();
    const platform::FileHold file(platform::fileOpen(name, platform::OpenMode::Read, kLocationRead));
    const StandingsHeader header = decodeStandingsHeader(platform::fileReadAt(file, 0, kRecord, kLocationRead));
    const int64_t length = platform::fileLength(file);
    const size_t records = length > 0 ? static_cast<size_t>(length) / kRecord : 0;
    const size_t count = records < 1 ? 0 : records - 1;
    for (size_t first = 0; first < count; first += kBatch) {
        const size_t inBatch = std::min(kBatch, count - first);
        const std::string bytes = platform::fileReadAt(file, static_cast<int64_t>((first + 1) * kRecord),
                                                       static_cast<int64_t>(inBatch * kRecord), kLocationRead);
        const std::string_view all(bytes);
        for (size_t k = 0; k < inBatch; ++k) visit(first + k, all.substr(k * kRecord, kRecord));
    }
    return header;
}

StandingsHeader readStandingsHeader(platform::FileStamp* stamp) {
    const std::string name = path();
    if (stamp) *stamp = platform::FileStamp{};
    if (!platform::fileExists(name)) return newStandingsHeader();
    auto file = platform::fileOpen(name, platform::OpenMode::Read, kLocationRead);
    StandingsHeader header;
    try {
        header = decodeStandingsHeader(platform::fileReadAt(file, 0, kRecord, kLocationRead));
        if (stamp) *stamp = platform::fileStamp(file);
    } catch (...) {
        platform::fileClose(file);
        throw;
    }
    platform::fileClose(file);
    return header;
}

std::string_view standingsEntryBbsBytes(std::string_view entry) { return entry.substr(kBbsAt, 35); }
std::string_view standingsEntryNameBytes(std::string_view entry) { return entry.substr(kNameAt, 25); }
std::string_view standingsEntryDateBytes(std::string_view entry) { return entry.substr(kDateAt, 5); }
std::string_view standingsEntryLocBytes(std::string_view entry) { return entry.substr(kLocAt, 3); }
std::string_view standingsEntryPlaysBytes(std::string_view entry) { return entry.substr(kPlaysAt, 5); }
double standingsEntryScoreBytes(std::string_view entry) { return readDouble(entry, kScoreAt); }

void StandingsEntryWriter::open() {
    if (!file_.isOpen())
        file_ = platform::FileHold(platform::fileOpen(path(), platform::OpenMode::ReadWrite, kLocationOpen));
}

void StandingsEntryWriter::write(int64_t record, std::string_view encoded) {
    if (record < 2) throw RunTimeError(kBadRecordNumber, kLocationWrite, kStandingsFileName);
    open();
    platform::fileWriteAt(file_, (record - 1) * int64_t{kRecord}, encoded, kLocationWrite);
}

int64_t StandingsEntryWriter::append(std::string_view encoded) {
    open();
    // The length each time: without record locking another node may have added one.
    const int64_t length = platform::fileLength(file_);
    // A header cut short keeps its bytes and is completed with zeros.
    if (length == 0)
        platform::fileWriteAt(file_, 0, encodeStandingsHeader(newStandingsHeader()), kLocationWrite);
    else if (length < int64_t{kRecord})
        platform::fileWriteAt(file_, length, std::string(kRecord - static_cast<size_t>(length), '\0'),
                              kLocationWrite);
    const int64_t record = std::max<int64_t>(length / int64_t{kRecord}, 1) + 1;
    platform::fileWriteAt(file_, (record - 1) * int64_t{kRecord}, encoded, kLocationWrite);
    return record;
}

bool createStandingsFile() {
    const std::string name = path();
    if (platform::fileExists(name)) return false;
    const platform::FileHold file(platform::fileOpen(name, platform::OpenMode::ReadWrite, kLocationOpen));
    // Another node may have created it in the meantime: its header stays.
    const bool empty = platform::fileLength(file) == 0;
    if (empty) platform::fileWriteAt(file, 0, encodeStandingsHeader(newStandingsHeader()), kLocationWrite);
    return empty;
}

void rewriteStandingsFile(const StandingsContents& contents) {
    StandingsRecords records{contents.header, {}};
    records.entries.reserve(contents.entries.size() * kRecord);
    for (const auto& entry : contents.entries) records.entries += encodeStandingsEntry(entry);
    rewriteStandingsRecords(records);
}

void rewriteStandingsRecords(const StandingsRecords& records) {
    const size_t whole = records.entries.size() / kRecord * kRecord;
    const std::string header = encodeStandingsHeader(records.header);
    platform::fileWriteAtomically(path(), {header, std::string_view(records.entries).substr(0, whole)},
                                  kLocationWrite);
}

platform::LockFileHold takeStandingsLock() {
    return platform::lockFileTake(kStandingsLockName, kLocationLock);
}

}  // namespace kestron
