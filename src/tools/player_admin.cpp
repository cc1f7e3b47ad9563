// kestron players --reset / --rename / --delete: the sysop's changes to the
// month's players, made with the door's own locks so nodes may play through a
// reset or a rename; a delete waits for a directory where no node runs.
#include "tools/player_admin.h"

#include <iostream>

#include "bbs/drop_file_formats.h"
#include "bbs/startup.h"
#include "game/saved_game_index.h"
#include "game/settings.h"
#include "game/visit.h"
#include "platform/files.h"
#include "platform/run_time_error.h"
#include "platform/spool.h"
#include "platform/system_log.h"
#include "platform/watch_client.h"
#include "records/player_admin.h"
#include "records/player_file.h"
#include "records/player_file_io.h"
#include "records/standings.h"
#include "records/top_players.h"
#include "state/caller_info.h"
#include "state/game_state.h"
#include "text/number_text.h"
#include "text/printable_name.h"
#include "text/text_lines.h"
#include "text/text_trim.h"
#include "tools/players.h"

namespace kestron {

namespace {

// Applies one change to one player and carries it through to what else bears the name.
// runPlayersTool sends a command without a change to the listing; otherwise parseAdmin fills an
// AdminOptions and runAdmin does the work inside the door directory. loadConfiguration fills the
// shared gameSettings and callerInfo, which the standings and bulletins need. The player's record
// changes first, then saved games, standings and bulletins, so a failure midway leaves the earlier
// steps done and logged.
constexpr const char* kAdminUsage =
    "usage: kestron players [DOOR-DIRECTORY] --reset NAME | --rename OLD NEW | --delete NAME\n"
    "                       [--config CONFIG-FILE]   (default: node1.cfg or KESTRON.CFG there)\n";

// None lasts until the first change is read; parseAdmin refuses a second one.
enum class Change { None, Reset, Rename, Delete };

// newName is used by a rename only. An empty config means that runAdmin looks for a default file.
struct AdminOptions {
    Change change = Change::None;
    std::string name;
    std::string newName;
    std::string directory = ".";
    std::string config;
};

// Drops the blanks at the end of a key before it is shown.
std::string shown(const std::string& name) { return printableName(trimRight(name)); }

void say(const std::string& message) { platform::logEvent(platform::LogLevel::Notice, "players: " + message); }

// Put in the log with the values from before the change, so a reset or deleted player's figures
// can still be read there.
std::string countsText(const PlayerRecord& record) {
    return "score " + shortestDecimalText(usableScore(record.score)) + ", " +
           std::to_string(record.gamesThisMonth) + " games this month, " + std::to_string(record.gamesToday) +
           " on " + trimRight(record.lastPlayDate);
}

// The board's name and game settings from a node's configuration, for the
// standings entry and the bulletins; false (with why) when it cannot be read.
bool loadConfiguration(const std::string& path, std::string& why) {
    std::vector<std::string> lines;
    try {
        lines = splitLines(platform::fileReadAll(path));
    } catch (const RunTimeError&) {
        why = "cannot read " + path;
        return false;
    }
    const DropFileFormat* format = lines.empty() ? nullptr : dropFileFormatOf(dropFilePathOf(lines[0]));
    const size_t first = format ? static_cast<size_t>(format->bbsLines) : 4;
    // Checked before the lines are indexed. An empty file also ends here, since first is then 4.
    if (lines.size() < first + kGameLineCount) {
        why = path + " has fewer than " + std::to_string(first + kGameLineCount) + " lines";
        return false;
    }
    GameLines game;
    for (int g = 1; g <= kGameLineCount; ++g) game[g] = lines[first + g - 1];
    try {
        validateGameSettings(game, gameSettings);
    } catch (const RunTimeError&) {
        why = path + " has a game setting beyond 16 bits";
        return false;
    }
    // Set only once the settings are accepted; runAdmin uses it to find this board's standings
    // entries.
    callerInfo.bbsName = trimBlanks(lines[1]);
    return true;
}

// Saved games follow the player: the index's entries of the old name get the new
// one, or go (the index first, then their files) when newKey is empty.
int changeSavedGames(const std::string& key, const std::string& newKey) {
    // Held until the function returns, so no node that takes the same lock can change the index
    // between the reading and the writing.
    const platform::LockFileHold lock = takeSaveIndexLock();
    std::vector<SaveIndexEntry> entries = readSaveIndex();
    std::vector<std::string> files;
    for (SaveIndexEntry& entry : entries) {
        std::string owner = entry.owner;
        // Pads a copy of the owner with blanks to the key's length, as the index may hold a
        // shorter one: against the key "ANN   " an owner "ANN" matches. A longer owner is not cut.
        owner.resize(std::max<size_t>(owner.size(), key.size()), ' ');
        if (!entry.usable || entry.removed || owner != key) continue;
        if (newKey.empty()) {
            entry.removed = true;
            files.push_back(entry.fileName);
        } else {
            entry.owner = newKey;
            // For a rename the list serves only for the count; the files themselves are not
            // touched.
            files.push_back(entry.fileName);
        }
    }
    if (files.empty()) return 0;
    // With the index written first, an interrupted delete leaves files that no entry names, not
    // entries whose files are gone.
    writeSaveIndex(entries);
    if (newKey.empty())
        for (const std::string& file : files) platform::fileDelete(platform::fileResolveCase(file));
    return static_cast<int>(files.size());
}

// Chooses by interBbsActive, so it may run only after loadConfiguration has succeeded.
void rewriteBulletins() {
    if (gameSettings.interBbsActive) {
        loadStandingsTable();
        writeStandingsBulletins();
    } else {
        rebuildScoreTable(RebuildMode::TableOnly);
        closePlayerFile();
        writeTopPlayersBulletins();
    }
}

int parseAdmin(const std::vector<std::string>& arguments, AdminOptions& o) {
    bool directoryGiven = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // How many arguments follow this one. An option short of its values fails its test and
        // ends as unexpected: "--rename Ann" has 1 left and needs 2.
        const size_t left = arguments.size() - i - 1;
        if ((a == "--reset" || a == "--delete") && left >= 1 && o.change == Change::None) {
            o.change = a == "--reset" ? Change::Reset : Change::Delete;
            o.name = arguments[++i];
        } else if (a == "--rename" && left >= 2 && o.change == Change::None) {
            o.change = Change::Rename;
            o.name = arguments[++i];
            o.newName = arguments[++i];
        } else if (a == "--config" && left >= 1) {
            o.config = arguments[++i];
        } else if (!directoryGiven && !a.empty() && a[0] != '-') {
            o.directory = a;
            directoryGiven = true;
        } else {
            std::cerr << "kestron players: unexpected \"" << a << "\"\n" << kAdminUsage;
            return 2;
        }
    }
    // Also catches a command where --config took "--reset" as its value: no change is set then and
    // the name is still empty, so runAdmin is not reached without a change.
    const bool blank = trimBlanks(o.name).empty() || (o.change == Change::Rename && trimBlanks(o.newName).empty());
    if (blank) {
        std::cerr << "kestron players: a player's name may not be blank\n" << kAdminUsage;
        return 2;
    }
    return 0;
}

int runAdmin(AdminOptions& o) {
    if (!platform::directoryExists(o.directory)) {
        std::cerr << "kestron players: " << o.directory << " is not a directory\n";
        return 2;
    }
    // A configuration named on the command line counts from where the command runs.
    if (!o.config.empty()) o.config = platform::absolutePath(o.config);
    std::string reason;
    // The record, saved game and bulletin calls below are given no directory, so the command has
    // to work from inside it.
    if (!platform::changeDirectory(o.directory, reason)) {
        std::cerr << "kestron players: " << o.directory << ": " << reason << "\n";
        return 2;
    }
    // The door's locks, whatever the drop files say: the tool must never race a node.
    callerInfo.recordLocking = true;
    // kestron init's name for a node's file, else the example's.
    std::string config = o.config;
    if (config.empty()) {
        config = platform::fileResolveCase("node1.cfg");
        if (!platform::fileExists(config)) config = platform::fileResolveCase("KESTRON.CFG");
    }
    std::string why;
    // A file given with --config is tried even if it does not exist, so that its error is reported
    // and nothing is changed. Without --config a failure only leaves configured false, and the
    // player is still changed.
    const bool configured = (!o.config.empty() || platform::fileExists(config)) && loadConfiguration(config, why);
    if (!configured && !o.config.empty()) {
        std::cerr << "kestron players: " << why << "\n";
        return 2;
    }

    const std::string key = makePlayerKey(o.name);
    // Stays empty for a delete, which is how changeSavedGames and changeOwnStandingsEntries know
    // to remove and not rename.
    const std::string newKey = o.change == Change::Rename ? makePlayerKey(o.newName) : std::string();
    PlayerEdit edit;
    if (o.change == Change::Delete) {
        const std::vector<int> running = platform::watchRunningNodes(".");
        if (!running.empty()) {
            // A 0 in the list stands for a node without a known number, shown as "a node".
            std::cerr << "kestron players: " << (running.front() == 0 ? std::string("a node")
                                                                     : "node " + std::to_string(running.front()))
                      << " runs the door in " << o.directory
                      << "; a player is deleted only while no node runs (kestron watch lists them)\n";
            return 1;
        }
        edit = removePlayerRecord(key);
    } else if (o.change == Change::Reset) {
        // The name and the last play date stay; only the score and the two game counts go to zero.
        edit = editPlayerRecord(key, [](PlayerRecord& record) {
            record.score = 0;
            record.gamesThisMonth = 0;
            record.gamesToday = 0;
        });
    } else {
        // newKey is passed as well as stored, so that a name already in use comes back as
        // nameTaken.
        edit = editPlayerRecord(key, [&](PlayerRecord& record) { record.playerName = newKey; }, newKey);
    }
    if (edit.record == 0) {
        std::cerr << "kestron players: no player " << shown(key) << " in " << o.directory << "\n";
        return 1;
    }
    if (edit.nameTaken) {
        std::cerr << "kestron players: " << shown(newKey) << " is another player's name; nothing changed\n";
        return 1;
    }
    // Logged before the steps that follow, so the log tells of the record's change even if one of
    // them fails.
    switch (o.change) {
        case Change::Reset:
            say("reset " + shown(key) + " (was " + countsText(edit.before) + ")");
            break;
        case Change::Rename:
            say("renamed " + shown(key) + " to " + shown(newKey));
            break;
        default:
            say("deleted " + shown(key) + " (" + countsText(edit.before) + ")");
            break;
    }
    // A reset keeps the name, so saved games and standings entries still match their player.
    if (o.change != Change::Reset) {
        if (const int saves = changeSavedGames(key, newKey))
            say(std::to_string(saves) + (saves == 1 ? " saved game " : " saved games ") +
                (newKey.empty() ? "deleted" : "now " + shown(newKey) + "'s"));
        // Standings entries are found by the board's name, which is known only from a
        // configuration.
        if (configured) {
            if (const int entries = changeOwnStandingsEntries(callerInfo.bbsName, key, newKey))
                say(std::to_string(entries) + " standings " + (entries == 1 ? "entry " : "entries ") +
                    (newKey.empty() ? "removed" : "renamed"));
        }
    }
    if (configured) {
        rewriteBulletins();
        say("bulletins rewritten");
    } else {
        std::cerr << "kestron players: no node1.cfg or KESTRON.CFG here (--config names one): the standings and the "
                     "bulletins are left as they are\n";
    }
    return 0;
}

}  // namespace

// Looks for the three options anywhere among the arguments, so the directory may come before them.
int runPlayersTool(const std::vector<std::string>& arguments) {
    bool admin = false;
    for (const std::string& a : arguments)
        if (a == "--reset" || a == "--rename" || a == "--delete") admin = true;
    if (!admin) return runPlayersCommand(arguments);
    AdminOptions options;
    if (const int status = parseAdmin(arguments, options)) return status;
    // Errors from files and locks arrive here as exceptions. Nothing is undone, so the message
    // points to the log for what was already changed.
    try {
        return runAdmin(options);
    } catch (const RunTimeError& failure) {
        std::cerr << "kestron players: " << failure.detail << ": error " << failure.errorNumber
                  << (failure.errorNumber == 70 ? " (locked by a node for too long, or not writable)" : "")
                  << "; the changes logged above were made\n";
        return 1;
    }
}

}  // namespace kestron
