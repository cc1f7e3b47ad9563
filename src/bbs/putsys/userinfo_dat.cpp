// USERINFO.DAT write-back (the DOOR.SYS read with it is not written).
#include "bbs/getsys/getsys.h"
#include "bbs/putsys/putsys.h"
#include "state/caller_info.h"

namespace kestron {

void writeUserInfoDat() {
    const CallerInfo& c = callerInfo;
    std::vector<std::string> t = {
        c.userName,
        c.baudRate,
        c.callInfoLine27,
        c.ansiNgText,
        yesNo(c.errorCorrecting),
        c.callInfoLine11,
        c.callInfoLine10,
        numberText(c.minutesLeftNow),
        c.userInfoLine9,
        numberText(c.userInfoLine10),
        numberText(c.userInfoLine11),
        c.userInfoLine12,
        numberText(c.userInfoLine13),
        c.callInfoLine36,
        c.aliasName,
        c.userInfoLine16,
        numberText(c.userInfoLine17),
        numberText(c.userInfoLine18),
        trimBlanks(c.lastScanDate),
    };
    writeDropFileLines(t, t.size(), kUserInfoReader);
}

}  // namespace kestron
