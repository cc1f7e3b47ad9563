// USERS.SYS write-back, with the PCBOARD.SYS beside it and the users file.
#include "bbs/getsys/getsys.h"
#include "bbs/getsys/pcboard.h"
#include "bbs/putsys/putsys.h"
#include "platform/files.h"
#include "state/caller_info.h"
#include "text/record_bytes.h"

namespace kestron {

int64_t expiryDayNumber(const std::string& yymmdd) {
    if (trimBlanks(yymmdd).empty()) return 0;
    // Days before each month in a year without 29 February.
    static const int kDaysBefore[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    auto part = [&](std::size_t at) {
        return at < yymmdd.size() ? numberValue(yymmdd.substr(at, 2)) : 0;
    };
    const int64_t year = part(0) + 1900;
    const int64_t month = part(2);
    const int64_t day = part(4);
    const int64_t before = month >= 2 && month <= 12 ? kDaysBefore[month] : 0;
    return (year * 36525 - 69397500) / 100 + day + before;
}

void writeUsersSys() {
    const CallerInfo& c = callerInfo;
    writeUsersFileRecord();
    writePcboardSysRecord(false);

    std::string u = c.usersSysImage;
    putBytes(u, 39, std::string(1, '\1'));
    putText(u, 134, 6, clockTimeHHMM());
    putText(u, usersSys::kProtocol, 1, c.defaultProtocol);
    putInt16(u, usersSys::kSecurity, c.securityLevel);
    putByte(u, usersSys::kPageLength, c.pageLength, kPcboardReader);
    putInt16(u, usersSys::kUploads, c.uploads);
    putInt16(u, usersSys::kDownloads, c.downloads);
    putInt32(u, usersSys::kLong154, c.usersSysLong154);
    if (c.usersSysVersion >= usersSys::kAliasVersion)
        putText(u, usersSys::kAlias, 26, c.aliasName);
    putInt16(u, usersSys::kMinutesToday, c.timeAdjustment + c.elapsedMinutesToday);
    // The expiry date comes from the users file: without it the BBS's day number stays.
    if (c.pcbUserImage.size() > pcbUser::kExpiry)
        putInt16(u, 222, expiryDayNumber(c.expirationDate));
    putInt16(u, usersSys::kWord226, c.userInfoLine10);
    putInt32(u, usersSys::kLong228, c.usersSysLong228);
    putInt32(u, usersSys::kLong232, c.usersSysLong232);
    putByte(u, usersSys::kByte236, c.usersSysByte236, kPcboardReader);
    putInt32(u, usersSys::kLong250, c.usersSysWord250);
    putInt32(u, usersSys::kMessagesLeft, c.messagesLeft);
    // The file as read: never longer or shorter than it was.
    platform::fileWriteAtomically(pcboardFiles.usersSysPath, u, kPcboardReader);
}

}  // namespace kestron
