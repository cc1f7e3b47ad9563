// PCBOARD.SYS write-back, and the caller's record in the BBS's users file.
#include "bbs/getsys/getsys.h"
#include "bbs/getsys/pcboard.h"
#include "bbs/putsys/putsys.h"
#include "platform/files.h"
#include "state/caller_info.h"
#include "text/record_bytes.h"

namespace kestron {

namespace {

std::string switchText(bool on) { return on ? "-1" : " 0"; }

// MM-DD-YY back to YYMMDD; a date the reader could not turn goes back as it came.
std::string yymmdd(const std::string& date) {
    if (date.size() != 8 || date[2] != '-' || date[5] != '-') return date;
    return date.substr(6, 2) + date.substr(0, 2) + date.substr(3, 2);
}

}  // namespace

void writeUsersFileRecord() {
    const CallerInfo& c = callerInfo;
    // No users file, or no record of the caller in it: nothing to give back.
    if (pcboardFiles.usersFile.empty() || c.pcbUserImage.empty()) return;
    std::string u = c.pcbUserImage;
    putText(u, pcbUser::kCity, 24, c.city);
    putText(u, pcbUser::kDataPhone, 13, c.dataPhone);
    putText(u, pcbUser::kHomePhone, 13, c.homePhone);
    putText(u, pcbUser::kExpert, 1, c.expertMode);
    putText(u, pcbUser::kProtocol, 1, c.defaultProtocol);
    putText(u, pcbUser::kLastScan, 6, c.lastScanDate);
    putByte(u, pcbUser::kSecurity, c.securityLevel, kPcboardReader);
    putInt16(u, pcbUser::kTimesOn, c.timesOn);
    putByte(u, pcbUser::kPageLength, c.pageLength, kPcboardReader);
    putInt16(u, pcbUser::kUploads, c.uploads);
    putInt16(u, pcbUser::kDownloads, c.downloads);
    putText(u, pcbUser::kComment, 30, c.userComment);
    putText(u, pcbUser::kExpiry, 6, c.expirationDate);
    putText(u, pcbUser::kLastOn, 6, yymmdd(c.lastCallDate));

    // The BBS's shared database: only this record is written, in place, and never
    // past the file's end should the file have shrunk since.
    onUsersFileRecord(platform::OpenMode::Update, [&](const platform::SharedFile& file,
                                                      int64_t offset, int64_t there) {
        if (there <= 0) return;
        if (there < static_cast<int64_t>(u.size())) u.resize(static_cast<std::size_t>(there));
        platform::fileWriteAt(file, offset, u, kPcboardReader);
    });
}

void writePcboardSysRecord(bool pcboardSysEntry) {
    const CallerInfo& c = callerInfo;
    std::string s = c.pcbSysImage;
    putText(s, pcbSys::kDisplay, 2, switchText(c.screenDisplay));
    putText(s, pcbSys::kPrinter, 2, switchText(c.printerOn));
    putText(s, pcbSys::kPageBell, 2, switchText(c.pageBell));
    putText(s, pcbSys::kCallerAlarm, 2, switchText(c.callerAlarm));
    putText(s, pcbSys::kSysopNext, 1, c.sysopNextFlag);
    putText(s, pcbSys::kGraphics, 1, c.graphicsText);
    putText(s, pcbSys::kNodeChat, 1, c.nodeChatStatus);
    putInt16(s, pcbSys::kKBytesAllowed, c.bytesAllowed / 1024);
    putInt16(s, pcbSys::kMinutesUsed, c.minutesUsed);
    putInt16(s, pcbSys::kMinutesLeft, c.minutesLeftNow);
    if (pcboardSysEntry) putText(s, pcbSys::kLanguage, 4, trimBlanks(c.languageExtension));
    // The whole file as read: longer forms keep what follows the record.
    platform::fileWriteAtomically(pcboardFiles.pcboardSysPath, s, kPcboardReader);
}

void writePcboardSys() {
    writeUsersFileRecord();
    writePcboardSysRecord(true);
}

}  // namespace kestron
