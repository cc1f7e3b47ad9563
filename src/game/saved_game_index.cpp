// KESTRON.INX: reading its lines soundly, writing it whole, and its lock.
#include "game/saved_game_index.h"

#include "bbs/caller_info.h"
#include "bbs/text_case.h"
#include "bbs/text_lines.h"
#include "bbs/text_trim.h"

namespace kestron {

namespace {

constexpr int kLocationIndex = 1601;
constexpr int kLocationIndexLock = 1602;
constexpr size_t kOwnerWidth = 30;
const std::string kLineEnd = "\r\n";

// An owner holding a comma is written in quotes, so it reads back as one item.
std::string itemText(const std::string& item) {
    return item.find(',') == std::string::npos ? item : "\"" + item + "\"";
}

}  // namespace

std::vector<std::string> splitIndexItems(const std::string& line) {
    std::vector<std::string> items;
    size_t at = 0;
    if (trimBlanks(line).empty()) return items;
    for (;;) {
        while (at < line.size() && line[at] == ' ') ++at;
        std::string item;
        if (at < line.size() && line[at] == '"') {
            const size_t close = line.find('"', at + 1);
            item = line.substr(at + 1, close == std::string::npos ? std::string::npos : close - at - 1);
            at = close == std::string::npos ? line.size() : close + 1;
            const size_t comma = line.find(',', at);
            at = comma == std::string::npos ? line.size() : comma;
        } else {
            const size_t comma = line.find(',', at);
            item = trimRight(line.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
            at = comma == std::string::npos ? line.size() : comma;
        }
        items.push_back(item);
        if (at >= line.size()) break;
        ++at;  // the comma
    }
    return items;
}

bool safeSaveFileName(const std::string& name) {
    if (name.size() < 5 || name.size() > 64 || name[0] == '.') return false;
    for (char c : name) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                             c == '@' || c == '_' || c == '-' || c == '.';
        if (!allowed) return false;
    }
    return upperCase(name.substr(name.size() - 4)) == ".SAV";
}

SaveIndexEntry parseIndexLine(const std::string& line) {
    SaveIndexEntry entry;
    entry.line = line;
    const auto items = splitIndexItems(line);
    if (items.size() != 3) return entry;
    entry.owner = items[0];
    entry.fileName = items[1];
    entry.date = items[2];
    entry.usable = !entry.owner.empty() && entry.owner.size() <= kOwnerWidth && safeSaveFileName(entry.fileName);
    return entry;
}

std::vector<SaveIndexEntry> readSaveIndex() {
    std::vector<SaveIndexEntry> entries;
    const std::string path = platform::fileResolveCase(kSaveIndexName);
    if (!platform::fileExists(path)) return entries;
    for (const std::string& line : splitLines(platform::fileReadAll(path, kLocationIndex)))
        entries.push_back(parseIndexLine(line));
    return entries;
}

void writeSaveIndex(const std::vector<SaveIndexEntry>& entries) {
    std::string bytes;
    for (const SaveIndexEntry& entry : entries) {
        if (entry.removed) continue;
        if (entry.usable)
            bytes += itemText(entry.owner) + "," + entry.fileName + "," + entry.date + kLineEnd;
        else
            bytes += entry.line + kLineEnd;
    }
    // Replaced whole: a crash leaves the old index or the new one, never half.
    platform::fileWriteAtomically(platform::fileResolveCase(kSaveIndexName), bytes, kLocationIndex);
}

platform::LockFileHold takeSaveIndexLock() {
    platform::LockFileHold lock;
    if (callerInfo.recordLocking) lock = platform::lockFileTake(kSaveIndexLockName, kLocationIndexLock);
    return lock;
}

}  // namespace kestron
