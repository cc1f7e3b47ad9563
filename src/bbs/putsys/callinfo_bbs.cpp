// CALLINFO.BBS write-back.
#include "bbs/getsys/getsys.h"
#include "bbs/putsys/putsys.h"
#include "state/caller_info.h"

namespace kestron {

namespace {

std::string codeOfRate(const std::string& rate) {
    if (rate == "2400") return "0";
    if (rate == "300") return "1";
    if (rate == "1200") return "2";
    if (rate == "9600") return "3";
    if (rate == "19200") return "4";
    if (rate == "LOCAL") return "5";
    return rate;
}

}  // namespace

void writeCallInfoBbs() {
    const CallerInfo& c = callerInfo;
    std::vector<std::string> t = {
        c.userName,
        codeOfRate(c.baudRate),
        c.city,
        numberText(c.securityLevel),
        numberText(c.minutesLeftNow),
        c.graphicsText,
        c.password,
        numberText(c.userRecordNumber),
        numberText(c.minutesUsed),
        c.callInfoLine10,
        c.callInfoLine11,
        c.conferencesJoined,
        numberText(c.filesToday),
        numberText(c.downloadKBytesLimit),
        numberText(c.downloadKBytesToday),
        numberText(c.callInfoLine16),
        c.homePhone,
        c.callInfoLine18,
        c.expertMode,
        c.defaultProtocol,
        c.lastScanDate,
        numberText(c.timesOn),
        numberText(c.pageLength),
        c.callInfoLine24,
        numberText(c.uploads),
        numberText(c.downloads),
        c.callInfoLine27,
        c.callInfoLine28,
        c.comPortText,
        c.birthDate,
        c.lockedRate,
        c.callInfoLine32,
        c.errorCorrectionText,
        c.callInfoLine34,
        numberText(c.nodeNumber),
        c.callInfoLine36,
    };
    writeDropFileLines(t, t.size(), kCallInfoReader);
}

}  // namespace kestron
