#include "bbs/drop_file_formats.h"

#include <cstring>

#include "bbs/getsys/getsys.h"
#include "bbs/putsys/putsys.h"
#include "text/text_case.h"

namespace kestron {

namespace {

void readUserInfoDatWithDoorSys() { readUserInfoDat(doorSysBeside(writtenDropFilePath())); }

constexpr const char* kPcboardDat = "PCBOARD.DAT";
constexpr const char* kDoorSysLine40 = "DOOR.SYS line 40";

// The sysop's lists name them in this order. Every ending but DORINFO's is the
// whole rest of a file name and none is the end of another, and none holds
// "DORINFO": which row comes first never decides a match.
const DropFileFormat kFormats[] = {
    {"USERS.SYS", 2, "USERS.SYS", "PCBoard", readUsersSys, writeUsersSys, 4, true, kPcboardDat, true},
    {"PCBOARD.SYS", 1, "PCBOARD.SYS", "PCBoard", readPcboardSys, writePcboardSys, 4, true, kPcboardDat,
     true},
    {"DOOR.SYS", 3, "DOOR.SYS", "", readDoorSys, writeDoorSys, 4, true, kDoorSysLine40, true},
    {"CALLINFO.BBS", 4, "CALLINFO.BBS", "", readCallInfoBbs, writeCallInfoBbs, 4, true, "", true},
    // The DOOR.SYS beside it is read first and never written.
    {"USERINFO.DAT", 8, "USERINFO.DAT", "with the DOOR.SYS beside it", readUserInfoDatWithDoorSys,
     writeUserInfoDat, 4, true, kDoorSysLine40, true},
    {"DORINFOx.DEF", 6, "DORINFO", "", readDorInfoDef, writeDorInfoDef, 4, true, "", true},
    {"SFDOORS.DAT", 7, "SFDOORS.DAT", "", readSfDoorsDat, writeSfDoorsDat, 4, true, "", true},
    {"GTUSER.BBS", 9, "GTUSER.BBS", "", readGtUserBbs, nullptr, 6, true, "", true},
    {"TRIBBS.SYS", 10, "TRIBBS.SYS", "", readTriBbsSys, writeTriBbsSys, 4, true, "", true},
    // Newer than the screen, which keeps its old list.
    {"DOOR32.SYS", kDoor32SysType, "DOOR32.SYS", "", readDoor32Sys, nullptr, 4, false, "", false},
};

bool names(const DropFileFormat& format, const std::string& upperPath) {
    if (std::strchr(format.ending, '.')) return endsWith(upperPath, format.ending);
    const std::string lastTwelve = upperPath.size() > 12 ? upperPath.substr(upperPath.size() - 12) : upperPath;
    return lastTwelve.find(format.ending) != std::string::npos;
}

}  // namespace

std::span<const DropFileFormat> dropFileFormats() { return kFormats; }

const DropFileFormat* dropFileFormatOf(const std::string& path) {
    const std::string upperPath = upperCase(path);
    for (const DropFileFormat& format : kFormats)
        if (names(format, upperPath)) return &format;
    return nullptr;
}

const DropFileFormat* dropFileFormatOfType(int type) {
    for (const DropFileFormat& format : kFormats)
        if (format.type == type) return &format;
    return nullptr;
}

int dropFileTypeOf(const std::string& path) {
    const DropFileFormat* format = dropFileFormatOf(path);
    return format ? format->type : 0;
}

std::string doorSysBeside(const std::string& userInfoPath) {
    const size_t name = std::strlen("USERINFO.DAT");
    return userInfoPath.substr(0, userInfoPath.size() < name ? 0 : userInfoPath.size() - name) + "DOOR.SYS";
}

std::string dropFileNameList(const char* lastJoiner) {
    std::string list;
    const size_t count = std::size(kFormats);
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) list += i + 1 == count ? lastJoiner : ", ";
        list += kFormats[i].name;
    }
    return list;
}

std::string configurationErrorList() {
    // Five names on the first line, the rest on the second, the last after "or".
    constexpr size_t kFirstLine = 5;
    std::string list;
    size_t shown = 0;
    size_t count = 0;
    for (const DropFileFormat& format : kFormats) count += format.onErrorScreen;
    for (const DropFileFormat& format : kFormats) {
        if (!format.onErrorScreen) continue;
        if (shown > 0) list += shown == kFirstLine ? ",\r\n" : ", ";
        if (shown + 1 == count) list += "or ";
        list += format.name;
        ++shown;
    }
    return list + ".\r\n";
}

}  // namespace kestron
