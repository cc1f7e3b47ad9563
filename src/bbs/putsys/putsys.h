// PUTSYS: the drop-file writers of the exit, one per format, and what they share.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bbs/number_text.h"

namespace kestron {

void writeDoorSys();
void writeCallInfoBbs();
void writeDorInfoDef();
void writeSfDoorsDat();
void writeUserInfoDat();
void writeTriBbsSys();

// Writes the drop file back by dropFileType. False when the type has no writer
// (the caller shows the "Error writing System File!!" screen); types without a
// write-back (GTUSER.BBS, 5) count as done. Failures throw RunTimeError.
bool writeDropFile();

std::string yesNo(bool flag);

// Writes the table's lines to the drop file atomically, in the line ends the file
// came with. At least minimumLines are written, and never fewer than the file had:
// lines the table has take its value, lines beyond it are copied back as read.
void writeDropFileLines(const std::vector<std::string>& table, std::size_t minimumLines,
                        int location);

}  // namespace kestron
