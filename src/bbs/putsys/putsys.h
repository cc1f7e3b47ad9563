// PUTSYS: the drop-file writers of the exit, one per format, and what they share.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "text/number_text.h"

namespace kestron {

void writeDoorSys();
void writeCallInfoBbs();
void writeDorInfoDef();
void writeSfDoorsDat();
void writeUserInfoDat();
void writeTriBbsSys();
void writePcboardSys();
void writeUsersSys();

// The PCBoard writers' shared steps: the caller's record of the users file, written
// in place when the reader found one, and PCBOARD.SYS (for the USERS.SYS entry the
// one beside it, without the language).
void writeUsersFileRecord();
void writePcboardSysRecord(bool pcboardSysEntry);
// The expiry date YYMMDD as PCBoard's day number (days since 1900); 0 when empty.
int64_t expiryDayNumber(const std::string& yymmdd);

// Writes the drop file back by dropFileType. False when the type has no writer
// (the caller shows the "Error writing System File!!" screen); types without a
// write-back (GTUSER.BBS, 5) count as done. Failures throw RunTimeError.
bool writeDropFile();

std::string yesNo(bool flag);

// Writes the drop file back whole, in the line ends the file came with: its first
// tableLines lines from the table, the lines the file had beyond those as they were
// read. Never fewer lines than the file had.
void writeDropFileLines(const std::vector<std::string>& table, std::size_t tableLines,
                        int location);

}  // namespace kestron
