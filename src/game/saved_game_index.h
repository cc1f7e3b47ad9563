// KESTRON.INX, the index of saved games: one line per save, owner, save-file name
// and date. Lines that are not a usable entry are passed over and kept as read.
#pragma once
#include <string>
#include <vector>

#include "platform/files.h"

namespace kestron {

inline const char* const kSaveIndexName = "KESTRON.INX";
inline const char* const kSaveIndexLockName = "KESTRON.INX.LCK";

struct SaveIndexEntry {
    std::string owner;     // as read (blanks dropped), or 30 characters for a new entry
    std::string fileName;
    std::string date;      // YYMMDD
    std::string line;      // the line as read, without its line end
    bool usable = false;   // three items, an owner of at most 30 characters, a safe file name
    bool removed = false;
};

// The items of one line as a comma-separated reader takes them: blanks around an
// item dropped, an item in double quotes may hold commas (and quotes that are not
// followed by a comma).
std::vector<std::string> splitIndexItems(const std::string& line);
// How an owner is written: in the plain form when it reads back as itself, else
// in quotes with its quotes doubled (a form only lines the plain reading passes
// over can have, so every line written before it reads as it always did).
std::string ownerItem(const std::string& owner);
// False for an owner no index line could give back (a blank name): its game is
// never saved.
bool ownerCanBeSaved(const std::string& owner);
// Every line of the index; none when it does not exist.
std::vector<SaveIndexEntry> readSaveIndex();
// Rewrites the whole index at once: usable entries not removed are written from
// their items, the others as they were read.
void writeSaveIndex(const std::vector<SaveIndexEntry>& entries);

// The index lock, on a lock file of its own (the index is replaced whole), taken
// only when the drop file asks for record locking.
platform::LockFileHold takeSaveIndexLock();

}  // namespace kestron
