#include "bbs/putsys/putsys.h"

#include <algorithm>


#include "bbs/drop_file_formats.h"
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
    // 5 names no format and has nothing to write back.
    if (callerInfo.dropFileType == 5) return true;
    const DropFileFormat* format = dropFileFormatOfType(callerInfo.dropFileType);
    if (!format) return false;
    if (format->write) format->write();
    return true;
}

}  // namespace kestron
