// The hall of fame (MARHOF.ASC, MARHOF.ANS and their bulletin copies) and the
// monthly maintenance that closes the player file's month.
#pragma once
#include <string>
#include <vector>

namespace kestron {

// Adds the closing month's leader to the hall of fame and deletes KESTRON.USR.
// Called by lookUpPlayer while it holds the player file open.
void runMonthlyMaintenance();
void writeHallOfFame();

// One closed month of MARHOF.ASC, as written there (code page 437).
struct HallOfFameEntry {
    std::string month;  // MM/YY
    std::string name;   // without the dots that pad it
    std::string score;  // the digits, without blanks
};
// The months of the working directory's MARHOF.ASC in file order, read under a
// shared lock and creating nothing; none when it does not exist. Lines that are no
// entry line (the header, anything the sysop added) are passed over.
std::vector<HallOfFameEntry> readHallOfFame();

// The two-digit year of the month closed in the given month: January closes
// December of the year before (2000 gives "99").
std::string closedMonthYear(int year, int month);

}  // namespace kestron
