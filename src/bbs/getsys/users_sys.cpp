// USERS.SYS: PCBoard's record of the caller for doors, read with the PCBOARD.SYS
// beside it. Record 1 is 258 bytes, 285 with the alias from version 1500 on; a file
// may be shorter than its version says (the alias is then absent) or go on after
// the record, and every byte the door does not write goes back as read.
#include "bbs/getsys/getsys.h"
#include "bbs/getsys/pcboard.h"
#include "bbs/local_text.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/system_log.h"
#include "state/caller_info.h"
#include "state/ending.h"
#include "text/record_bytes.h"

namespace kestron {

void readUsersSys() {
    CallerInfo& c = callerInfo;
    c.dropFileType = 2;
    pcboardFiles = PcboardFiles{};
    const std::string written = writtenDropFilePath();
    pcboardFiles.usersSysPath = requireDropFile(written, kPcboardReader);

    const std::string directory = written.substr(0, written.size() - 9);
    pcboardFiles.pcboardSysPath = platform::fileResolveCase(directory + "PCBOARD.SYS");
    c.pcbSysImage.clear();
    if (platform::fileExists(pcboardFiles.pcboardSysPath))
        c.pcbSysImage = platform::fileReadAll(pcboardFiles.pcboardSysPath, kPcboardReader);
    if (c.pcbSysImage.size() < 128) {
        // Only drawn without /FD: the system log is where the sysop sees it in every case.
        platform::logEvent(platform::LogLevel::Error,
                           "Error reading PCBOARD.SYS: " + directory + "PCBOARD.SYS is missing or shorter than 128 bytes");
        platform::consoleBeep();
        localText("\r\nError reading PCBOARD.SYS\r\n");
        localWait(4, true);
        throw ProgramEnd{};
    }
    takePcboardSysFields(false);

    readPcboardDat(directory + "PCBOARD.DAT");
    readUsersFileRecord();
    takeUsersFileDates();

    c.usersSysImage = platform::fileReadAll(pcboardFiles.usersSysPath, kPcboardReader);
    const std::string& u = c.usersSysImage;
    c.usersSysVersion = static_cast<int>(int16At(u, 0));
    c.userName = cleanTextAt(u, 40, 26);
    c.city = cleanTextAt(u, 66, 25);
    c.password = cleanTextAt(u, 91, 13);
    c.dataPhone = cleanTextAt(u, 104, 14);
    c.homePhone = cleanTextAt(u, 118, 14);
    c.expertMode = byteAt(u, 140) == 1 ? 'Y' : 'N';
    c.defaultProtocol = bytesAt(u, usersSys::kProtocol, 1);
    c.securityLevel = int16At(u, usersSys::kSecurity);
    c.timesOn = int16At(u, 147);
    c.pageLength = byteAt(u, usersSys::kPageLength);
    c.uploads = int16At(u, usersSys::kUploads);
    c.downloads = int16At(u, usersSys::kDownloads);
    c.usersSysLong154 = int32At(u, usersSys::kLong154);
    c.userComment = cleanTextAt(u, 158, 31);
    c.elapsedMinutesToday = static_cast<int>(int16At(u, usersSys::kMinutesToday));
    c.userInfoLine10 = int16At(u, usersSys::kWord226);
    c.usersSysLong228 = int32At(u, usersSys::kLong228);
    c.usersSysLong232 = int32At(u, usersSys::kLong232);
    c.usersSysByte236 = byteAt(u, usersSys::kByte236);
    // Held whole: the counts go past 16 bits and go back as they came.
    c.usersSysWord250 = static_cast<int>(int32At(u, usersSys::kLong250));
    c.messagesLeft = int32At(u, usersSys::kMessagesLeft);
    // The alias flag is binary as BBSes write it (1 or 0); the character "0" is no alias too.
    const int aliasFlag = byteAt(u, usersSys::kAliasFlag);
    c.aliasName.clear();
    if (c.usersSysVersion >= usersSys::kAliasVersion && aliasFlag != 0 && aliasFlag != '0')
        c.aliasName = cleanTextAt(u, usersSys::kAlias, 26);
}

}  // namespace kestron
