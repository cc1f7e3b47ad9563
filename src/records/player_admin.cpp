#include "records/player_admin.h"

#include <algorithm>

#include "platform/files.h"
#include "records/player_file.h"
#include "records/player_file_io.h"
#include "records/standings_file.h"
#include "text/printable_name.h"
#include "text/text_case.h"
#include "text/text_trim.h"

namespace kestron {

namespace {

constexpr int kLocationRead = 2102;
constexpr int kLocationWrite = 2103;
constexpr size_t kStandingsNameLength = 25;
constexpr size_t kStandingsBbsLength = 35;

std::string upperKeyOf(std::string_view name) { return upperCase(trimRightView(name)); }

// Names and boards in standings entries compare as the door's update compares them.
std::string standingsKey(std::string_view text, size_t width) {
    return upperCase(trimRight(std::string(text.substr(0, std::min(text.size(), width)))));
}

}  // namespace

PlayerEdit editPlayerRecord(std::string_view key, const std::function<void(PlayerRecord&)>& change,
                            std::string_view refusedName) {
    PlayerEdit edit;
    if (!platform::fileExists(platform::fileResolveCase(kPlayerFileName))) return edit;
    const PlayerChangeHold hold;
    openPlayerFile();
    struct Close {
        ~Close() { closePlayerFile(); }
    } close;
    const std::string upperKey = upperKeyOf(key);
    const std::string refused = upperKeyOf(refusedName);
    int64_t taken = 0;
    scanPlayerRecordBytes(playerRecordCount(), [&](int64_t number, std::string_view raw) {
        const std::string_view name = raw.substr(2, 30);
        if (edit.record == 0 && sameNameAsKey(name, upperKey)) {
            edit.record = number;
            edit.before = decodePlayerRecord(raw);
        } else if (!refused.empty() && taken == 0 && sameNameAsKey(name, refused)) {
            taken = number;
        }
        return true;
    });
    if (edit.record == 0) return edit;
    if (taken != 0) {
        edit.nameTaken = true;
        return edit;
    }
    playerBuffer = edit.before;
    change(playerBuffer);
    edit.after = playerBuffer;
    writePlayerRecord(edit.record);
    return edit;
}

PlayerEdit removePlayerRecord(std::string_view key) {
    PlayerEdit edit;
    const std::string path = platform::fileResolveCase(kPlayerFileName);
    if (!platform::fileExists(path)) return edit;
    const std::string bytes = platform::fileReadAll(path, kLocationRead);
    const std::string upperKey = upperKeyOf(key);
    std::string kept;
    kept.reserve(bytes.size());
    int64_t number = 0;
    // A torn tail is no record and does not come back.
    for (size_t at = 0; at + kPlayerRecordLength <= bytes.size(); at += kPlayerRecordLength) {
        const std::string_view raw = std::string_view(bytes).substr(at, kPlayerRecordLength);
        ++number;
        if (edit.record == 0 && sameNameAsKey(raw.substr(2, 30), upperKey)) {
            edit.record = number;
            edit.before = decodePlayerRecord(raw);
            continue;
        }
        kept.append(raw);
    }
    if (edit.record != 0) platform::fileWriteAtomically(path, kept, kLocationWrite);
    return edit;
}

int changeOwnStandingsEntries(const std::string& board, std::string_view name, std::string_view newName) {
    if (!platform::fileExists(platform::fileResolveCase(kStandingsFileName))) return 0;
    const platform::LockFileHold lock = takeStandingsLock();
    StandingsContents contents = readStandingsFile();
    const std::string boardKey = standingsKey(printableName(board), kStandingsBbsLength);
    const std::string nameKey = standingsKey(name, kStandingsNameLength);
    int changed = 0;
    std::vector<StandingsEntry> kept;
    for (StandingsEntry& entry : contents.entries) {
        const bool ours = standingsKey(printableName(entry.entryBbs), kStandingsBbsLength) == boardKey &&
                          standingsKey(entry.entryName, kStandingsNameLength) == nameKey;
        if (ours) {
            ++changed;
            if (newName.empty()) continue;
            entry.entryName = std::string(newName.substr(0, std::min(newName.size(), kStandingsNameLength)));
        }
        kept.push_back(std::move(entry));
    }
    if (changed == 0) return 0;
    contents.entries = std::move(kept);
    rewriteStandingsFile(contents);
    return changed;
}

}  // namespace kestron
