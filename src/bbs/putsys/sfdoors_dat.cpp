// SFDOORS.DAT write-back.
#include "bbs/getsys/getsys.h"
#include "bbs/putsys/putsys.h"
#include "state/caller_info.h"

namespace kestron {

void writeSfDoorsDat() {
    const CallerInfo& c = callerInfo;
    std::vector<std::string> t = {
        numberText(c.userRecordNumber),
        c.userName,
        c.password,
        c.firstName,
        c.baudRate == "LOCAL" ? "0" : c.baudRate,
        numberText(c.comPort),
        numberText(c.minutesLeftNow),
        numberText(c.sfDoorsLine8),
        c.sfDoorsLine9,
        c.sfDoorsLine10,
        numberText(c.securityLevel),
        numberText(c.uploads),
        numberText(c.downloads),
        numberText(c.timeAllowed),
        numberText(c.logonSeconds),
        numberText(c.sfDoorsLine16),
        c.sfDoorsLine17,
        c.sfDoorsLine18,
        c.sfDoorsLine19,
        c.sfDoorsLine20,
        c.errorCorrecting ? "TRUE" : "FALSE",
        c.sfDoorsLine22,
        c.sfDoorsLine23,
        numberText(c.nodeNumber),
        numberText(c.sfDoorsLine25),
        numberText(c.filesToday),
        numberText(c.downloadKBytesLimit),
        numberText(c.downloadKBytesToday),
        numberText(c.uploadKBytes),
        numberText(c.downloadKBytes),
        c.homePhone,
        c.city,
    };
    // Line 33 is the table's only when it has a value; otherwise a line the file
    // had there is copied back.
    if (!c.dorInfoLine13.empty()) t.push_back(c.dorInfoLine13);
    writeDropFileLines(t, t.size(), kSfDoorsReader);
}

}  // namespace kestron
