// Helpers shared by the score table, the top-players screen and the bulletins.
#pragma once
#include <string>
#include <string_view>
#include <vector>
#include "records/player_record.h"

namespace kestron {

// Highest score first; equal scores keep their record order.
void sortScoreTable(ScoreTable& table);

// A score and where it came from, for sortHighestFirst.
struct ScoreOrder {
    double score = 0;
    uint32_t index = 0;
};
// Highest score first, equal scores in the order they came in. The scores are
// usable ones (finite, never negative).
void sortHighestFirst(std::vector<ScoreOrder>& entries);

// The listing stops at the first entry whose name begins with ".." or whose score is 0.
bool endsListing(std::string_view name, double score);

// " " + the score's shortest decimal form, right-aligned in seven characters; a wider number is
// written in full.
std::string scoreField(double score);

}  // namespace kestron
