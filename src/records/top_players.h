// The ranked score table, the top-players screen and the bulletins.
#pragma once
#include "records/player_record.h"

namespace kestron {

enum class RebuildMode { Crediting, TableOnly };

extern ScoreTable scoreTable;
extern double gamePointResult;   // the finished game's points, credited by a crediting rebuild

void rebuildScoreTable(RebuildMode mode);
void showTopPlayers();
void writeTopPlayersBulletins();

}  // namespace kestron
