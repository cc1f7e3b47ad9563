#include "bbs/putsys/putsys.h"

#include <algorithm>


#include "bbs/getsys/getsys.h"
#include "platform/files.h"
#include "state/caller_info.h"

namespace kestron {

std::string yesNo(bool flag) { return flag ? "Y" : "N"; }

void writeDropFileLines(const std::vector<std::string>& table, std::size_t tableLines,
                        int location) {
    std::string path;
    std::string lineEnd = "\r\n";
    static const std::vector<std::string> kNoLines;
    const std::vector<std::string>* asRead = &kNoLines;
    if (dropFileText.read) {
        path = dropFileText.path;
        lineEnd = dropFileText.lineEnd;
        asRead = &dropFileText.lines;
    } else {
        path = platform::fileResolveCase(writtenDropFilePath());
    }
    if (tableLines > table.size()) tableLines = table.size();
    const std::size_t count = std::max(tableLines, asRead->size());

    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        bytes += i < tableLines ? table[i] : (*asRead)[i];
        bytes += lineEnd;
    }
    platform::fileWriteAtomically(path, bytes, location);
}

bool writeDropFile() {
    switch (callerInfo.dropFileType) {
    case 1: writePcboardSys(); return true;
    case 2: writeUsersSys(); return true;
    case 3: writeDoorSys(); return true;
    case 4: writeCallInfoBbs(); return true;
    case 6: writeDorInfoDef(); return true;
    case 7: writeSfDoorsDat(); return true;
    case 8: writeUserInfoDat(); return true;
    case 5:
    case 9: return true;  // nothing to write back
    case 10: writeTriBbsSys(); return true;
    case kDoor32SysType: return true;  // BBSes do not read DOOR32.SYS back
    default: return false;
    }
}

}  // namespace kestron
