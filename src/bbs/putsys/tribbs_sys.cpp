// TRIBBS.SYS write-back.
#include "bbs/getsys/getsys.h"
#include "bbs/putsys/putsys.h"
#include "state/caller_info.h"

namespace kestron {

void writeTriBbsSys() {
    const CallerInfo& c = callerInfo;
    std::vector<std::string> t = {
        numberText(c.userRecordNumber),
        c.userName,
        c.password,
        numberText(c.securityLevel),
        c.expertMode,
        yesNo(c.ansiActive),
        numberText(c.minutesLeftNow),
        c.homePhone,
        c.city,
        c.birthDate,
        numberText(c.nodeNumber),
        numberText(c.comPort),
        c.baudRate == "LOCAL" ? "0" : c.baudRate,
        c.lockedRate == "LOCAL" ? "0" : c.lockedRate,
        c.triBbsLine15,
        yesNo(c.errorCorrecting),
        c.dropBbsName,
        c.sysopName,
    };
    writeDropFileLines(t, t.size(), kTriBbsReader);
}

}  // namespace kestron
