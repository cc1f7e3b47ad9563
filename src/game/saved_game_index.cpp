// KESTRON.INX: reading its lines soundly, writing it whole, and its lock.
#include "game/saved_game_index.h"

#include "state/caller_info.h"
#include "text/text_case.h"
#include "text/text_lines.h"
#include "text/text_trim.h"

namespace kestron {

namespace {

constexpr int kLocationIndex = 1601;
constexpr int kLocationIndexLock = 1602;
constexpr size_t kOwnerWidth = 30;
const std::string kLineEnd = "\r\n";

// The plain form of an owner: in quotes when it holds a comma or starts with a
// quote, as written.
std::string plainItem(const std::string& item) {
    const bool quoted = item.find(',') != std::string::npos || item.starts_with('"');
    return quoted ? "\"" + item + "\"" : item;
}

// The form for an owner the plain form cannot carry (a quote followed by blanks
// and a comma, a leading blank): in quotes with each quote doubled, the closing
// quote followed by one blank. No line of the plain form starts with a quote and
// has a blank before the comma that ends its owner, so the two never meet; a
// reader of the plain form finds more than three items in it and passes it over.
std::string doubledItem(const std::string& item) {
    std::string text = "\"";
    for (char c : item) text += c == '"' ? std::string("\"\"") : std::string(1, c);
    return text + "\" ";
}

std::string padded(std::string owner) {
    if (owner.size() < kOwnerWidth) owner.resize(kOwnerWidth, ' ');
    return owner;
}

// A quoted item ends at a quote followed by blanks and a comma, or by the line's
// end; a name with quotes of its own ("DOC" HOLLIDAY) is then read whole.
size_t closingQuote(const std::string& line, size_t open) {
    for (size_t q = line.find('"', open + 1); q != std::string::npos; q = line.find('"', q + 1)) {
        size_t after = q + 1;
        while (after < line.size() && line[after] == ' ') ++after;
        if (after == line.size() || line[after] == ',') return q;
    }
    return std::string::npos;
}

}  // namespace

std::vector<std::string> splitIndexItems(const std::string& line) {
    std::vector<std::string> items;
    size_t at = 0;
    if (trimBlanks(line).empty()) return items;
    for (;;) {
        while (at < line.size() && line[at] == ' ') ++at;
        std::string item;
        const size_t close =
            at < line.size() && line[at] == '"' ? closingQuote(line, at) : std::string::npos;
        if (close != std::string::npos) {
            item = line.substr(at + 1, close - at - 1);
            const size_t comma = line.find(',', close + 1);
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

namespace {

// A save-file name that stays in the door's directory: letters, digits, "@", "_",
// "-" and ".", not beginning with "." and ending in ".SAV".
bool safeSaveFileName(const std::string& name) {
    if (name.size() < 5 || name.size() > 64 || name[0] == '.') return false;
    for (char c : name) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                             c == '@' || c == '_' || c == '-' || c == '.';
        if (!allowed) return false;
    }
    return upperCase(name.substr(name.size() - 4)) == ".SAV";
}

SaveIndexEntry entryOf(const std::string& line, const std::vector<std::string>& items) {
    SaveIndexEntry entry;
    entry.line = line;
    if (items.size() != 3) return entry;
    entry.owner = items[0];
    entry.fileName = items[1];
    entry.date = items[2];
    entry.usable = !entry.owner.empty() && entry.owner.size() <= kOwnerWidth && safeSaveFileName(entry.fileName);
    return entry;
}

// The items of a line whose owner has the doubled form, or none. The owner ends
// at the line's last comma but one: a save-file name and a date hold no comma.
std::vector<std::string> doubledItems(const std::string& line) {
    const size_t last = line.rfind(',');
    if (last == std::string::npos || last == 0) return {};
    const size_t second = line.rfind(',', last - 1);
    if (second == std::string::npos) return {};
    const std::string head = line.substr(0, second);
    if (head.size() < 3 || head[0] != '"' || !head.ends_with("\" ")) return {};
    const std::string body = head.substr(1, head.size() - 3);
    std::string owner;
    for (size_t k = 0; k < body.size(); ++k) {
        if (body[k] == '"') {
            if (k + 1 == body.size() || body[k + 1] != '"') return {};
            ++k;
        }
        owner += body[k];
    }
    if (trimBlanks(owner).empty()) return {};
    return {owner, trimBlanks(line.substr(second + 1, last - second - 1)), trimBlanks(line.substr(last + 1))};
}

// A line the plain reading takes is read exactly as it always was; only a line it
// passes over may be of the doubled form.
SaveIndexEntry parseIndexLine(const std::string& line) {
    SaveIndexEntry entry = entryOf(line, splitIndexItems(line));
    if (entry.usable) return entry;
    SaveIndexEntry doubled = entryOf(line, doubledItems(line));
    return doubled.usable ? doubled : entry;
}

}  // namespace

std::string ownerItem(const std::string& owner) {
    const std::string plain = plainItem(owner);
    const SaveIndexEntry back = parseIndexLine(plain + ",A.SAV,0");
    return back.usable && padded(back.owner) == padded(owner) ? plain : doubledItem(owner);
}

bool ownerCanBeSaved(const std::string& owner) {
    if (trimBlanks(owner).empty() || owner.size() > kOwnerWidth) return false;
    const SaveIndexEntry back = parseIndexLine(ownerItem(owner) + ",A.SAV,0");
    return back.usable && padded(back.owner) == padded(owner);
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
            bytes += ownerItem(entry.owner) + "," + entry.fileName + "," + entry.date + kLineEnd;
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
