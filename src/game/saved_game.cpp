// Saved games: the 109-line save file, its safe name, and the index entry that
// ties it to its owner, kept consistent between nodes under the index lock.
#include "game/saved_game.h"

#include <algorithm>
#include <cstdio>

#include "game/random.h"
#include "game/rules.h"
#include "game/saved_game_index.h"
#include "game/turn_loop.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/run_time_error.h"
#include "platform/system_log.h"
#include "state/ending.h"
#include "state/game_state.h"
#include "terminal/display.h"
#include "terminal/timekeeping.h"
#include "text/clock_text.h"
#include "text/number_text.h"
#include "text/printable_name.h"
#include "text/text_case.h"
#include "text/text_lines.h"
#include "text/text_trim.h"

namespace kestron {

namespace {

constexpr int kLocationSave = 1603;
constexpr int kLocationLoad = 1604;
constexpr int kSaveLines = 109;
constexpr int kNameDraws = 2000;
constexpr int64_t kLongestSaveFile = 64 * 1024;
const std::string kLineEnd = "\r\n";

// The index entry of the game loaded this visit, for putting it back.
SaveIndexEntry loadedEntry;

std::string numberLine(int value) { return strText(value) + " "; }

std::string todaySixDigits() {
    const auto now = platform::clockNow();
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d%02d", now.year % 100, now.month % 100, now.day % 100);
    return text;
}

bool nameTaken(const std::string& name, const std::vector<SaveIndexEntry>& entries) {
    if (platform::fileExists(platform::fileResolveCase(name))) return true;
    for (const auto& entry : entries)
        if (entry.usable && !entry.removed && upperCase(entry.fileName) == upperCase(name)) return true;
    return false;
}

// A whole number item: an optional minus sign and digits, nothing else.
bool wholeNumber(const std::string& item, int& value) {
    if (item.empty() || item.size() > 6) return false;
    size_t at = item[0] == '-' ? 1 : 0;
    if (at == item.size()) return false;
    int result = 0;
    for (; at < item.size(); ++at) {
        if (item[at] < '0' || item[at] > '9') return false;
        result = result * 10 + (item[at] - '0');
    }
    value = item[0] == '-' ? -result : result;
    return true;
}

bool labelFits(const std::string& label, int column) {
    return label.empty() || label == std::to_string(column) || label == trimRight(kCompletedMark);
}

// The label as the board holds it: the blanks reading dropped are put back.
std::string heldLabel(const std::string& label) {
    if (label.empty()) return kClosedLabel;
    if (label == trimRight(kCompletedMark)) return kCompletedMark;
    return label;
}

// The save file's text; one far longer than any save reads as empty (no board),
// so a stray large file is never loaded whole.
std::string readSaveFile(const std::string& path) {
    const platform::FileHold file(platform::fileOpen(path, platform::OpenMode::Read, kLocationLoad));
    const int64_t length = platform::fileLength(file);
    return length <= kLongestSaveFile ? platform::fileReadAt(file, 0, length, kLocationLoad) : std::string();
}

bool ownedByCaller(const SaveIndexEntry& entry) {
    if (!entry.usable) return false;
    std::string owner = entry.owner;
    owner.resize(std::max<size_t>(owner.size(), 30), ' ');
    return owner == visitState.playerKey;
}

// Reads the named save file into game; what is wrong with it otherwise ("" when
// it loaded).
std::string loadSaveFile(const std::string& fileName, GameState& game) {
    const std::string path = platform::fileResolveCase(fileName);
    if (!platform::fileExists(path)) return "the save file is missing";
    if (!decodeSaveFile(readSaveFile(path), game)) return "the save file holds no game";
    return "";
}

}  // namespace

std::string saveFileBase(const std::string& firstNameKey) {
    std::string base;
    for (char c : firstNameKey.substr(0, 5)) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        base += kept ? c : (c >= 'a' && c <= 'z' ? upperCaseChar(c) : '@');
    }
    base.resize(5, '@');
    return base;
}

std::string drawSaveFileName(const std::string& firstNameKey) {
    int n = static_cast<int>(randomFraction() * 999);
    if (n < 220) n += 220;
    return saveFileBase(firstNameKey) + std::to_string(n) + ".SAV";
}

std::string encodeSaveFile(const GameState& game) {
    std::string text;
    for (int c = 2; c <= 12; ++c)
        for (int k = 1; k <= columnHeight(c); ++k) text += game.cells[c][k] + kLineEnd;
    for (int slot = 1; slot <= 13; ++slot) text += numberLine(game.positions[slot]) + kLineEnd;
    for (int c = 2; c <= 12; ++c) text += game.labels[c] + kLineEnd;
    for (int c = 2; c <= 12; ++c) text += numberLine(game.active[c]) + kLineEnd;
    text += numberLine(game.activeCount) + kLineEnd;
    text += numberLine(game.limitShown) + kLineEnd;
    return text;
}

bool decodeSaveFile(const std::string& bytes, GameState& game) {
    const auto lines = splitLines(bytes);
    if (lines.size() < static_cast<size_t>(kSaveLines)) return false;
    std::vector<std::string> items;
    for (const auto& line : lines) items.push_back(trimBlanks(line));
    for (size_t k = kSaveLines; k < items.size(); ++k)
        if (!items[k].empty()) return false;

    GameState loaded;
    size_t at = 0;
    for (int c = 2; c <= 12; ++c) {
        loaded.heights[c] = columnHeight(c);
        for (int k = 1; k <= loaded.heights[c]; ++k) {
            const std::string& cell = items[at++];
            if (cell != kEmptyCell && cell != kReachedCell) return false;
            loaded.cells[c][k] = cell;
        }
    }
    for (int slot = 1; slot <= 13; ++slot)
        if (!wholeNumber(items[at++], loaded.positions[slot])) return false;
    for (int c = 2; c <= 12; ++c) {
        if (!labelFits(items[at], c)) return false;
        loaded.labels[c] = heldLabel(items[at++]);
    }
    for (int c = 2; c <= 12; ++c)
        if (!wholeNumber(items[at++], loaded.active[c])) return false;
    if (!wholeNumber(items[at++], loaded.activeCount)) return false;
    if (!wholeNumber(items[at++], loaded.limitShown)) return false;

    // Only a board the game itself could have reached: markers within their
    // columns, the cells below each marker reached and none above, moved columns
    // active, at most five active.
    if (loaded.positions[1] != 0 || loaded.positions[13] != 0) return false;
    int activeCount = 0;
    for (int c = 2; c <= 12; ++c) {
        const int position = loaded.positions[c];
        if (position < 0 || position > loaded.heights[c]) return false;
        for (int k = 1; k <= loaded.heights[c]; ++k)
            if ((loaded.cells[c][k] == kReachedCell) != (k <= position)) return false;
        if (loaded.active[c] != 0 && loaded.active[c] != 1) return false;
        if (position > 0 && loaded.active[c] == 0) return false;
        activeCount += loaded.active[c];
    }
    if (activeCount > 5 || loaded.activeCount != activeCount) return false;
    if (loaded.limitShown != 0 && loaded.limitShown != 1) return false;
    game = loaded;
    return true;
}

void storeSavedGame(const std::string& owner, const std::string& date, const std::string& preferredName) {
    platform::LockFileHold lock = takeSaveIndexLock();
    std::vector<SaveIndexEntry> entries = readSaveIndex();
    // Two callers never share a file: the digits are drawn again while the name is taken.
    std::string name = preferredName;
    for (int draw = 0; name.empty() || nameTaken(name, entries); ++draw) {
        if (draw >= kNameDraws) throw RunTimeError(kFileAlreadyExists, kLocationSave, name);
        name = drawSaveFileName(visitState.firstNameKey);
    }
    platform::fileWriteAtomically(name, encodeSaveFile(gameState), kLocationSave);
    SaveIndexEntry entry;
    entry.owner = owner;
    entry.fileName = name;
    entry.date = date;
    entry.usable = true;
    entries.push_back(entry);
    writeSaveIndex(entries);
}

void saveGame() {
    clearPromptArea();
    // An owner no index line could give back (a blank name) gets no save that
    // would stay in the directory for ever.
    if (!ownerCanBeSaved(visitState.playerKey)) {
        putAt(kUnsavableText, 1, 7, 21, 14);
        pauseSeconds(2);
        throw EndVisitRequest{};
    }
    putAt(" GAME SAVE IN PROGRESS !! ", 1, 7, 21, 14, 1);
    pauseSeconds(1);
    storeSavedGame(visitState.playerKey, todaySixDigits(), "");
    gameState.fromSave = false;
    pauseSeconds(1);
    throw EndVisitRequest{"the game was saved"};
}

void findSavedGame() {
    GameState loaded;
    {
        platform::LockFileHold lock = takeSaveIndexLock();
        std::vector<SaveIndexEntry> entries = readSaveIndex();
        SaveIndexEntry* taken = nullptr;
        std::string path;
        // A dead entry (its file missing or no game) stays as read, and the caller's
        // next entry is tried: a later save is never hidden behind it.
        for (auto& entry : entries) {
            if (!ownedByCaller(entry)) continue;
            const std::string problem = loadSaveFile(entry.fileName, loaded);
            if (problem.empty()) {
                taken = &entry;
                path = platform::fileResolveCase(entry.fileName);
                break;
            }
            platform::logEvent(platform::LogLevel::Warning,
                               "saved game " + entry.fileName + " of " + printableName(trimRight(entry.owner)) +
                                   " in " + kSaveIndexName + ": " + problem + "; the entry is kept");
        }
        if (taken == nullptr) return;
        taken->removed = true;
        loadedEntry = *taken;
        loadedEntry.removed = false;
        // The index without the entry is in place before the file goes.
        writeSaveIndex(entries);
        platform::fileDelete(path, kLocationLoad);
    }
    clearScreen();
    putAt("LOADING PREVIOUSLY SAVED GAME....", 10, 0, 11, 23);
    gameState = loaded;
    gameState.fromSave = true;
    visitState.loadedGame = true;
    pauseSeconds(2);
}

std::vector<DeadSave> deadSavedGames() {
    std::vector<DeadSave> dead;
    GameState ignored;
    for (const SaveIndexEntry& entry : readSaveIndex()) {
        if (!entry.usable) continue;
        const std::string problem = loadSaveFile(entry.fileName, ignored);
        if (!problem.empty()) dead.push_back({trimRight(entry.owner), entry.fileName, problem});
    }
    return dead;
}

void keepLoadedGame() {
    if (!gameState.fromSave) return;
    storeSavedGame(visitState.playerKey, loadedEntry.date, loadedEntry.fileName);
    gameState.fromSave = false;
    visitState.loadedGame = false;
}

}  // namespace kestron
