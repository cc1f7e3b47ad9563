// The inter-BBS standings as the game uses them: this board's entries brought up
// to date from the player file, the ranked table on screen, and its bulletins.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "records/standings_file.h"

namespace kestron {

inline const char* const kProgramId = "KESTRON DICE";

// The texts of every entry side by side in file order (BBS name, name, location,
// plays: 68 bytes an entry), and the file order of each rank.
struct StandingsTexts {
    static constexpr size_t kLength = 35 + 25 + 3 + 5;
    std::string texts;
    std::vector<uint32_t> order;
};

// One text of each entry, in ranked order: a column of the table without a string
// per entry (the columns of a table share their texts).
class StandingsColumn {
public:
    StandingsColumn(size_t offset, size_t width) : offset_(offset), width_(width) {}
    size_t size() const { return texts_ ? texts_->order.size() : 0; }
    bool empty() const { return size() == 0; }
    std::string operator[](size_t i) const { return std::string(view(i)); }
    std::string_view view(size_t i) const {
        return std::string_view(texts_->texts).substr(texts_->order[i] * StandingsTexts::kLength + offset_, width_);
    }
    void share(std::shared_ptr<const StandingsTexts> texts) { texts_ = std::move(texts); }

private:
    size_t offset_;
    size_t width_;
    std::shared_ptr<const StandingsTexts> texts_;
};

// The table of the last showStandings, ranked; texts printable, scores usable.
struct StandingsTable {
    StandingsHeader header;
    StandingsColumn standBbs{0, 35};
    StandingsColumn standName{35, 25};
    std::vector<double> standScore;
    StandingsColumn standLoc{60, 3};
    StandingsColumn standPlays{63, 5};  // as stored
};

extern StandingsTable standingsTable;

// Also leaves the ranked table of the file as the update left it, which the
// showStandings right after it shows without reading the file again.
void updateStandings();
void showStandings();
// From the table left by the last showStandings, to the top-players bulletin paths.
void writeStandingsBulletins();

// Loads KESTRON.ISC into standingsTable and ranks it (highest score first, equal
// scores in file order).
void loadStandingsTable();
// One bulletin line of entry i (0-based): 79 characters for scores below 1,000,000.
std::string standingsLine(size_t i);

}  // namespace kestron
