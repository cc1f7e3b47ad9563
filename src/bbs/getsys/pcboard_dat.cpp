// PCBOARD.DAT, the BBS's configuration, and through it the caller's record in the
// BBS's users file.
#include <cctype>

#include "bbs/getsys/getsys.h"
#include "bbs/getsys/pcboard.h"
#include "platform/files.h"
#include "platform/system.h"
#include "state/caller_info.h"
#include "text/record_bytes.h"

namespace kestron {

// Both readers reset this before they call readPcboardDat, which only ever fills in usersFile.
PcboardFiles pcboardFiles;

namespace {

constexpr std::size_t kUsersFileLine = 29;
constexpr std::size_t kRecordLockingLine = 90;
constexpr std::size_t kEncryptedUsersLine = 219;  // "Encrypt USERS file", in files that long

}  // namespace

// "C:\PCB\USERS" becomes "/PCB/USERS" before the lookup by case. The argument is a copy, so the
// caller's DOS spelling survives.
std::string localPath(std::string dosPath) {
    // Trimming comes first because the drive test looks at the first two characters; a leading
    // blank would hide the prefix.
    dosPath = trimBlanks(dosPath);
    if (dosPath.size() >= 2 && dosPath[1] == ':' &&
        std::isalpha(static_cast<unsigned char>(dosPath[0])))
        dosPath.erase(0, 2);
    for (char& ch : dosPath)
        if (ch == '\\') ch = '/';
    return platform::fileResolveCase(dosPath);
}

void readPcboardDat(const std::string& besidePath) {
    CallerInfo& c = callerInfo;
    const std::string variable = platform::environmentValue("PCBDAT");
    const std::string path = localPath(variable.empty() ? besidePath : variable);
    // Leaving here keeps usersFile, usersFilePath and recordLocking as they were.
    if (path.empty() || !platform::fileExists(path)) return;

    // A shorter file gives what it has; the lines it lacks read as empty.
    const std::vector<std::string> lines = splitLines(platform::fileReadAll(path, kPcboardReader));
    auto line = [&](std::size_t n) { return n <= lines.size() ? trimBlanks(lines[n - 1]) : ""; };
    // Kept in the DOS form the configuration gives, and set even when the file turns out to be
    // encrypted or absent; only pcboardFiles.usersFile holds the local path.
    c.usersFilePath = line(kUsersFileLine);
    c.recordLocking = line(kRecordLockingLine) == "-1";
    // An encrypted users file cannot be read as records, nor written into.
    if (line(kEncryptedUsersLine) == "-1" || c.usersFilePath.empty()) return;
    const std::string usersFile = localPath(c.usersFilePath);
    // Set only for a file that exists, so a name that is not empty tells readUsersFileRecord there
    // is something to open.
    if (platform::fileExists(usersFile)) pcboardFiles.usersFile = usersFile;
}

// Needs a usersFile that is not empty and a record number of at least 1; readUsersFileRecord tests
// both before it calls.
void onUsersFileRecord(platform::OpenMode mode,
                       const std::function<void(const platform::SharedFile& file, int64_t offset,
                                                int64_t there)>& transfer) {
    const CallerInfo& c = callerInfo;
    const platform::FileHold file(platform::fileOpen(pcboardFiles.usersFile, mode, kPcboardReader));
    // Record numbers count from 1, so record 3 starts at byte 800.
    const int64_t offset = (c.userRecordNumber - 1) * kUsersFileRecordLength;
    const int64_t length = kUsersFileRecordLength;
    // The lock spans all 400 bytes even where the file ends inside the record.
    if (c.recordLocking) platform::fileLock(file, offset, length, kPcboardReader);
    try {
        // Measured once the lock is held. In a file of 1000 bytes, record 3 has 200 bytes there
        // and record 4 gives -200, which transfer has to expect.
        const int64_t there = platform::fileLength(file) - offset;
        transfer(file, offset, there < length ? there : length);
    } catch (...) {
        // A transfer that throws must not leave the record locked for the BBS; the exception then
        // goes on to the caller.
        if (c.recordLocking) platform::fileUnlock(file, offset, length);
        throw;
    }
    if (c.recordLocking) platform::fileUnlock(file, offset, length);
}

void readUsersFileRecord() {
    CallerInfo& c = callerInfo;
    // Cleared before the early return, so no bytes of an earlier read pass for this caller's
    // record.
    c.pcbUserImage.clear();
    if (pcboardFiles.usersFile.empty() || c.userRecordNumber < 1) return;
    onUsersFileRecord(platform::OpenMode::Read, [&](const platform::SharedFile& file,
                                                    int64_t offset, int64_t there) {
        if (there > 0) c.pcbUserImage = platform::fileReadAt(file, offset, there, kPcboardReader);
    });
}

void takeUsersFileDates() {
    CallerInfo& c = callerInfo;
    const std::string& u = c.pcbUserImage;
    // YYMMDD becomes MM-DD-YY; anything else stays as it is, to go back unchanged.
    const std::string lastOn = cleanTextAt(u, pcbUser::kLastOn, 6);
    // "240117" becomes "01-17-24".
    c.lastCallDate = lastOn.size() == 6
                         ? lastOn.substr(2, 2) + "-" + lastOn.substr(4, 2) + "-" + lastOn.substr(0, 2)
                         : lastOn;
    c.lastScanDate = bytesAt(u, pcbUser::kLastScan, 6);
    c.expirationDate = bytesAt(u, pcbUser::kExpiry, 6);
}

}  // namespace kestron
