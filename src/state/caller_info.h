// The one process-wide record of the caller, the line and the BBS.
#pragma once
#include <cstdint>
#include <string>

namespace kestron {

struct CallerInfo {
    // Run control
    std::string dropFilePath;
    int dropFileType = 0;  // 1 PCBOARD.SYS .. 10 TRIBBS.SYS, 0 local
    std::string doorName;
    std::string doorVersion;
    std::string bbsName;
    std::string sysopFirstName, sysopLastName, sysopName;
    bool useFossil = false;
    int irqNumber = 0;

    // Line and connection
    int comPort = 0;
    std::string comPortText;
    std::string baudRate;
    std::string lockedRate;
    std::string dropBaudText;
    std::string baudParamsText;
    int dataBits = 0;
    bool localMode = false;
    int nodeNumber = 0;
    bool errorCorrecting = false;
    std::string errorCorrectionText;
    // DOOR32.SYS: comm type (0 local, 1 serial, 2 telnet) and the handle as given.
    int commType = 0;
    int commHandle = 0;
    std::string commHandleText;

    // Terminal
    bool colorAllowed = false;
    std::string graphicsText;
    bool ansiActive = false;
    int pageLength = 0;
    std::string expertMode;
    int defaultColor = 0;
    std::string ansiNgText;
    int emulation = 0;  // DOOR32.SYS: 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 Max Graphics
    // The caller's character set: chosen by a switch, else detected.
    enum class CharacterSet { Unknown, Cp437, Utf8 };
    CharacterSet characterSet = CharacterSet::Unknown;

    // Caller identity
    std::string userName, firstName, lastName, aliasName;
    std::string realName;  // DOOR32.SYS: kept, never shown (the door uses the alias)
    std::string city, homePhone, dataPhone;
    std::string password;  // written back into the drop file only; never shown or logged
    std::string birthDate;
    int userRecordNumber = 0;
    bool isSysop = false;
    int64_t securityLevel = 0;
    std::string userComment;

    // Time (minutes of the day unless stated)
    int minutesLeft = 0;
    int logonMinute = 0;
    std::string logonTime;
    int64_t logonSeconds = 0;
    int doorStartMinute = 0;
    int clockMinute = 0;
    int minutesInDoor = 0;
    int minutesUsed = 0;
    int minutesLeftNow = 0;
    int timeAdjustment = 0;
    int timeAllowed = 0;
    int elapsedMinutesToday = 0;
    std::string secondsLeftText;
    int64_t timeCredits = 0;
    std::string eventTime;
    std::string lastCallTime;

    // Counters and history (held wide: BBSes write values beyond 16 bits)
    int64_t timesOn = 0;
    std::string lastCallDate, lastScanDate, expirationDate;
    int64_t uploads = 0, downloads = 0;
    int64_t uploadKBytes = 0, downloadKBytes = 0;
    int64_t downloadKBytesToday = 0, downloadKBytesLimit = 0;
    int64_t filesToday = 0;
    int64_t filesLimit = 0;
    int64_t doorsOpened = 0, messagesLeft = 0;
    int64_t bytesAllowed = 0;
    std::string conferencesJoined, conferenceNumber;
    std::string defaultProtocol;

    // Console switches and BBS-side values
    bool screenDisplay = false;
    bool printerOn = false, pageBell = false, callerAlarm = false;
    std::string sysopNextFlag;
    std::string nodeChatStatus;
    std::string mainDirectory, genDirectory;
    std::string usersFilePath;
    std::string languageExtension;
    bool recordLocking = false;
    std::string recordLockingText;
    std::string dropBbsName;
    std::string dropSysopName;
    std::string dropSysopFirstName, dropSysopLastName;
    int usersSysVersion = 0;

    // Values kept only for writing back
    std::string callInfoLine10, callInfoLine11;
    int64_t callInfoLine16 = 0;
    std::string callInfoLine18, callInfoLine24, callInfoLine27, callInfoLine28;
    std::string callInfoLine32, callInfoLine34, callInfoLine36;
    std::string userInfoLine9, userInfoLine12;
    int64_t userInfoLine10 = 0, userInfoLine11 = 0, userInfoLine13 = 0;
    std::string userInfoLine16;
    int64_t userInfoLine17 = 0, userInfoLine18 = 0;
    int64_t sfDoorsLine8 = 0, sfDoorsLine16 = 0, sfDoorsLine25 = 0;
    std::string sfDoorsLine9, sfDoorsLine10, sfDoorsLine17, sfDoorsLine18, sfDoorsLine19,
        sfDoorsLine20, sfDoorsLine22, sfDoorsLine23;
    std::string dorInfoLine13;
    std::string triBbsLine15;
    int64_t usersSysLong154 = 0, usersSysLong228 = 0, usersSysLong232 = 0;
    int usersSysByte236 = 0;
    int usersSysWord250 = 0;  // held whole (32 bits), to go back as read

    // Record images of the PCBoard formats, kept as read
    std::string pcbSysImage;    // PCBOARD.SYS as read: 128 bytes, or more from later BBSes
    std::string pcbUserImage;   // the users-file record: its 400 bytes, or what the file had
    std::string usersSysImage;  // USERS.SYS as read: record 1 (258 or 285 bytes) and any more
};

// The single instance, zero-filled at program start.
extern CallerInfo callerInfo;

}  // namespace kestron
