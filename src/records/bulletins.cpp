// The plain and ANSI top-players bulletins for the BBS.
#include <string>

#include "platform/files.h"
#include "records/player_file_io.h"
#include "records/score_listing.h"
#include "records/top_players.h"
#include "state/game_state.h"

namespace kestron {

namespace {

constexpr int kLocationBulletin = 2201;
const std::string kIndent(16, ' ');
const std::string kEsc = "\x1b";
const std::string kLineEnd = "\r\n";

bool writesNothing(const std::string& path) { return upperCase(trimRight(path)) == "NONE"; }

// One line an entry of the listing: the prefix, the name and the score field.
void appendListing(std::string& text, const std::string& prefix) {
    const size_t count = tableSize(scoreTable);
    text.reserve(text.size() + count * (prefix.size() + kTableNameLength + 2 + 7 + kLineEnd.size()));
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < count; ++i) {
        // The names lie in record order: the ones a few entries on are fetched early.
        if (i + kAhead < count) __builtin_prefetch(tableName(scoreTable, i + kAhead).data());
        const double score = tableScore(scoreTable, i);
        const std::string_view name = tableName(scoreTable, i);
        if (endsListing(name, score)) break;
        text += prefix;
        text += name;
        text += "  ";
        text += scoreField(score);
        text += kLineEnd;
    }
}

std::string plainBulletin() {
    std::string text;
    text += kIndent + "KESTRO'S          TOP           PLAYERS" + kLineEnd;
    text += kIndent + std::string(39, '=') + kLineEnd;
    text += kIndent + "Player's Name                     Score" + kLineEnd;
    text += kIndent + std::string(39, '_') + kLineEnd;
    text += " " + kLineEnd;
    appendListing(text, kIndent);
    return text;
}

std::string ansiBulletin() {
    std::string text;
    text += kEsc + "[2J" + kLineEnd;
    text += kIndent + kEsc + "[1;32;40m" + "KESTRO'S          TOP           PLAYERS" + kLineEnd;
    text += kIndent + kEsc + "[1;37;40m" + std::string(39, '=') + kLineEnd;
    text += kIndent + kEsc + "[1;31;40m" + "Player's Name                     Score" + kLineEnd;
    text += kIndent + kEsc + "[1;37;40m" + std::string(39, '_') + kLineEnd;
    text += " " + kLineEnd;
    appendListing(text, kIndent + kEsc + "[1;36;40m");
    return text;
}

}  // namespace

void writeTopPlayersBulletins() {
    // Each bulletin is written beside its path and renamed over it, so a BBS
    // reading it sees the old or the new list whole, with or without locking.
    const std::string& plainPath = gameSettings.topPlayersBulletinPath;
    if (!writesNothing(plainPath))
        platform::fileWriteAtomically(trimRight(plainPath), plainBulletin(), kLocationBulletin);
    const std::string& ansiPath = gameSettings.ansiBulletinPath;
    if (!writesNothing(ansiPath))
        platform::fileWriteAtomically(trimRight(ansiPath), ansiBulletin(), kLocationBulletin);
}

}  // namespace kestron
