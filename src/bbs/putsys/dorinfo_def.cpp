// DORINFOx.DEF write-back.
#include "bbs/getsys/getsys.h"
#include "bbs/putsys/putsys.h"
#include "state/caller_info.h"

namespace kestron {

void writeDorInfoDef() {
    const CallerInfo& c = callerInfo;
    std::vector<std::string> t = {
        trimBlanks(c.dropBbsName),
        c.dropSysopFirstName,
        c.dropSysopLastName,
        c.baudRate == "LOCAL" ? "COM0" : c.comPortText,
        c.baudParamsText,
        c.recordLockingText,
        c.firstName,
        c.lastName,
        c.city,
        c.graphicsText,
        strText(c.securityLevel),
        strText(c.minutesLeftNow),
        c.dorInfoLine13,
    };
    writeDropFileLines(t, c.dorInfoLine13.empty() ? 12 : 13, kDorInfoReader);
}

}  // namespace kestron
