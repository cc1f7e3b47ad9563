// The sysop's changes to the month's players (kestron players --reset, --rename,
// --delete), on the files of the current directory under the door's own locks.
// Record locking must be on (callerInfo.recordLocking) for the locks to be taken.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "records/player_record.h"

namespace kestron {

struct PlayerEdit {
    int64_t record = 0;     // the player's record number; 0: no such player
    bool nameTaken = false; // another record has the name refused (nothing written)
    PlayerRecord before;
    PlayerRecord after;
};

// Finds the record of key (matched as the door matches names) and changes it in
// place: under the player file's change lock from the search to the write, the
// record itself under its record lock, so nodes may play meanwhile. With
// refusedName, a record of that name other than key's refuses the change.
PlayerEdit editPlayerRecord(std::string_view key, const std::function<void(PlayerRecord&)>& change,
                            std::string_view refusedName = {});

// Rewrites KESTRON.USR whole without key's record (the whole-file replace); for a
// door directory where no node runs. Returns the record removed (record 0: none).
PlayerEdit removePlayerRecord(std::string_view key);

// This board's standings entries of the name (the first 25 characters, as the door
// keeps them): renamed to newName, or removed when newName is empty, the file
// rewritten whole under the standings lock. Returns how many entries changed.
int changeOwnStandingsEntries(const std::string& board, std::string_view name, std::string_view newName);

}  // namespace kestron
