// DOOR.SYS write-back.
#include "bbs/getsys/getsys.h"
#include "bbs/putsys/putsys.h"
#include "state/caller_info.h"

namespace kestron {

void writeDoorSys() {
    const CallerInfo& c = callerInfo;
    std::vector<std::string> t = {
        c.comPortText,
        c.dropBaudText,
        numberText(c.dataBits),
        numberText(c.nodeNumber),
        c.lockedRate,
        yesNo(c.screenDisplay),
        yesNo(c.printerOn),
        yesNo(c.pageBell),
        yesNo(c.callerAlarm),
        c.userName,
        c.city,
        c.homePhone,
        c.dataPhone,
        c.password,
        numberText(c.securityLevel),
        numberText(c.timesOn),
        c.lastCallDate,
        c.secondsLeftText,
        numberText(c.minutesLeftNow),
        c.graphicsText,
        numberText(c.pageLength),
        c.expertMode,
        c.conferencesJoined,
        trimLeft(c.conferenceNumber),
        c.expirationDate,
        numberText(c.userRecordNumber),
        c.defaultProtocol,
        numberText(c.uploads),
        numberText(c.downloads),
        numberText(c.downloadKBytesToday),
        numberText(c.downloadKBytesLimit),
        c.birthDate,
        c.mainDirectory,
        c.genDirectory,
        c.dropSysopName,
        c.aliasName,
        c.eventTime,
        yesNo(c.errorCorrecting),
        c.ansiNgText,
        c.recordLockingText,
        numberText(c.defaultColor),
        numberText(c.timeCredits),
        c.lastScanDate,
        c.logonTime,
        c.lastCallTime,
        numberText(c.filesLimit),
        numberText(c.filesToday),
        numberText(c.uploadKBytes),
        numberText(c.downloadKBytes),
        c.userComment,
        numberText(c.doorsOpened),
        numberText(c.messagesLeft),
    };
    // The directory lines and everything after them are the door's only when the
    // directories are known (the short forms); from an empty one on, the file's
    // own lines go back as they were read.
    std::size_t lines = c.mainDirectory.empty() ? 32 : c.genDirectory.empty() ? 33 : 52;
    writeDropFileLines(t, lines, kDoorSysReader);
}

}  // namespace kestron
