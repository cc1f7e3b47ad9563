// The hall of fame (MARHOF.ASC, MARHOF.ANS and their bulletin copies) and the
// monthly maintenance that closes the player file's month.
#pragma once
#include <string>

namespace kestron {

// Adds the closing month's leader to the hall of fame and deletes KESTRON.USR.
// Called by lookUpPlayer while it holds the player file open.
void runMonthlyMaintenance();
void writeHallOfFame();

// The two-digit year of the month closed in the given month: January closes
// December of the year before (2000 gives "99").
std::string closedMonthYear(int year, int month);

}  // namespace kestron
