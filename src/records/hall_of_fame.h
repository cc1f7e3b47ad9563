// The hall of fame (MARHOF.ASC, MARHOF.ANS and their bulletin copies) and the
// monthly maintenance that closes the player file's month.
#pragma once

namespace kestron {

// Adds the closing month's leader to the hall of fame and deletes KESTRON.USR.
// Called by lookUpPlayer while it holds the player file open.
void runMonthlyMaintenance();
void writeHallOfFame();

}  // namespace kestron
