// The drop-file formats the door reads: one row each, and the one place start-up,
// the write-back, --check-config and --help learn them from.
#pragma once
#include <span>
#include <string>

namespace kestron {

struct DropFileFormat {
    const char* name;  // as the sysop's lists show it ("DORINFOx.DEF")
    int type;          // callerInfo.dropFileType
    // The end of the path that names the format, in upper case; one without a dot
    // ("DORINFO") names it anywhere in the path's last twelve characters.
    const char* ending;
    const char* note;  // --check-config's word on the format ("" none)
    void (*read)();    // fills callerInfo from the file at the drop-file path
    void (*write)();   // the write-back at the exit; nullptr: the BBS never reads it back
    // The configuration's lines before the game's: the 4 BBS lines, for GTUSER.BBS
    // 6 (lines 5 and 6 give the port and the node, which the file lacks).
    int bbsLines;
    // The file can say the caller sits at the BBS's console (a port of 0, a rate of
    // "LOCAL" or 0): the visit is then local unless the BBS handed over a connection.
    bool localMarker;
    const char* recordLocking;  // where the record-locking switch comes from; "" off
    bool onErrorScreen;         // named on the "Configuration error!" screen
};

// In the order the lists show them. No path matches two rows.
std::span<const DropFileFormat> dropFileFormats();
// The format the path names, in any case; nullptr for a name the door does not know.
const DropFileFormat* dropFileFormatOf(const std::string& path);
// The format of a dropFileType; nullptr for none (0: local mode).
const DropFileFormat* dropFileFormatOfType(int type);
// The dropFileType of the format the path names; 0 for none.
int dropFileTypeOf(const std::string& path);

// The DOOR.SYS a USERINFO.DAT comes with: the same directory.
std::string doorSysBeside(const std::string& userInfoPath);

// The formats' names as a sentence: "A, B, ..., Y<lastJoiner>Z".
std::string dropFileNameList(const char* lastJoiner);
// The lines of the "Configuration error!" screen that name the formats.
std::string configurationErrorList();

}  // namespace kestron
