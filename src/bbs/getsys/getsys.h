// GETSYS: the drop-file readers and what they share (line reading, number
// conversion, the record of the file as read for the write-back).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/clock_text.h"
#include "text/text_case.h"
#include "text/text_lines.h"
#include "text/text_number.h"
#include "text/text_trim.h"

namespace kestron {

// The drop file as it was read, so that the write-back keeps what the door does
// not know about: lines beyond the format's table and the file's line ends.
struct DropFileText {
    bool read = false;
    std::string path;                // the file as opened (case resolved)
    std::vector<std::string> lines;  // every line of the file, untrimmed, without line ends
    std::string lineEnd = "\r\n";    // CR LF when the file had any, else LF
};
extern DropFileText dropFileText;

// The drop-file path as written (environment expanded, '/' separators): the file is
// opened by it, while callerInfo.dropFilePath is its upper-cased form for the name
// tests. Empty: callerInfo.dropFilePath is used.
extern std::string dropFileOpenPath;

// Reader numbers, the location of a reader's failures in the error log.
constexpr int kCallInfoReader = 20;
constexpr int kDoorSysReader = 30;
constexpr int kDorInfoReader = 40;
constexpr int kGtUserReader = 45;
constexpr int kPcboardReader = 50;
constexpr int kTriBbsReader = 73;
constexpr int kUserInfoReader = 75;
constexpr int kSfDoorsReader = 120;
constexpr int kDoor32SysReader = 32;

// dropFileType of DOOR32.SYS, beside the Parts' 1 to 10.
constexpr int kDoor32SysType = 11;

// One reader per format; each sets dropFileType, reads the drop file, fills callerInfo.
void readDoorSys();
void readCallInfoBbs();
void readDorInfoDef();
void readSfDoorsDat();
// USERINFO.DAT comes with a DOOR.SYS beside it: that is read first (at doorSysPath,
// as written), then this file overwrites what both carry.
void readUserInfoDat(const std::string& doorSysPath);
void readGtUserBbs();
void readTriBbsSys();
void readPcboardSys();
void readUsersSys();
void readDoor32Sys();
// DOOR32.SYS line 4 names the BBS's software and version (some BBSes write their
// board's name there): true when it starts with software, in any case.
bool door32BbsIs(const std::string& line4, std::string_view software);

bool endsWith(std::string_view text, std::string_view tail);

// Port number from a port text: "COM1:" and "COM1" give 1, a bare number is the port.
int portNumber(std::string_view portText);
// Takes a drop file's port text into callerInfo: a port outside 1..15 means no port,
// and the door runs locally. Returns whether the port was in range.
bool takePortText(const std::string& portText);

// Minute of the day from an "HH:MM" text: its first two characters x 60 + its last two.
int minuteOfTime(std::string_view hhmm);

// The drop-file path to open: dropFileOpenPath, or callerInfo.dropFilePath without it.
std::string writtenDropFilePath();
// The drop file at written as found (its name in any case). When it does not exist:
// the "Error reading System File!!" message, a 3-second wait a local key ends, then
// RunTimeError 53 at the reader number.
std::string requireDropFile(const std::string& written, int readerNumber);

// Reads the drop file for a reader (a missing one fails as in requireDropFile).
// Returns count lines (missing ones empty), trimmed or as read, and records
// the file in dropFileText.
std::vector<std::string> readDropFileLines(int readerNumber, std::size_t count, bool trimmed);
// The same for the file at written (as written: the case is resolved).
std::vector<std::string> readDropFileLinesAt(const std::string& written, int readerNumber,
                                             std::size_t count, bool trimmed);
// DOOR.SYS's reader on the file at written.
void readDoorSysAt(const std::string& written);

}  // namespace kestron
