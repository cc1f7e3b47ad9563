// The door's files: shared opens, byte-range record locks that wait a bounded
// time for another node, and the system errors mapped to the door's error numbers.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestron::platform {

enum class OpenMode {
    Read,           // must exist
    ReadWrite,      // created when missing
    Update,         // read and write; must exist (another program's file, never created)
    WriteTruncate,  // created or emptied
    Append,         // created when missing; every write lands at the end
};

struct SharedFile {
    int handle = -1;
    std::string path;
    bool isOpen() const { return handle >= 0; }
};

// Failures throw RunTimeError with the mapped error number and the given location.
SharedFile fileOpen(const std::string& path, OpenMode mode, int location = 0);
void fileClose(SharedFile& file);

// An open file that closes itself when the holder goes (a failure thrown while it
// is in use closes it too). Stands for the file wherever a SharedFile is read.
struct FileHold {
    SharedFile file;
    FileHold() = default;
    explicit FileHold(SharedFile opened) : file(std::move(opened)) {}
    FileHold(FileHold&& other) noexcept : file(std::move(other.file)) { other.file.handle = -1; }
    FileHold& operator=(FileHold&& other) noexcept {
        if (this != &other) {
            fileClose(file);
            file = std::move(other.file);
            other.file.handle = -1;
        }
        return *this;
    }
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;
    ~FileHold() { fileClose(file); }
    operator const SharedFile&() const { return file; }
    bool isOpen() const { return file.isOpen(); }
};
int64_t fileLength(const SharedFile& file);
// What tells one state of a file from the next: a write by any process changes
// the size or the change time.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp fileStamp(const SharedFile& file);  // size -1 when it cannot be read
// Reads up to length bytes at offset; missing bytes past the end come back as zeros.
std::string fileReadAt(const SharedFile& file, int64_t offset, int64_t length, int location = 0);
void fileWriteAt(const SharedFile& file, int64_t offset, std::string_view bytes, int location = 0);
// Appends atomically and returns the offset at which the bytes landed.
int64_t fileAppend(const SharedFile& file, std::string_view bytes, int location = 0);
// Adds one fixed-length record after the file's whole records, under the same mutex
// fileAppend takes: a torn tail (a length that is not a multiple of the record's)
// is never a record and the new one is written over it. Returns the record's offset.
// Not for a file opened in Append mode.
int64_t fileAppendRecord(const SharedFile& file, std::string_view record, int location = 0);
// Record locks (length 0: to the end of the file). A lock another node holds is
// waited for a few seconds, then the failure is thrown (permission denied).
void fileLock(const SharedFile& file, int64_t offset, int64_t length, int location = 0);
void fileUnlock(const SharedFile& file, int64_t offset, int64_t length);
// Reads a file that nodes may be changing, for the tools beside the door: opened
// read-only, the range read under a shared record lock (length -1: the whole file
// as it is now). "" when there is no such file; nothing is created.
std::string fileReadShared(const std::string& path, int64_t offset, int64_t length, int location = 0);

bool fileExists(const std::string& path);  // a file, not a directory
bool directoryExists(const std::string& path);
void fileDelete(const std::string& path, int location = 0);  // a missing file is no failure
std::string fileReadAll(const std::string& path, int location = 0);
// Replaces the whole file with bytes; a reader sees the old file or the new one,
// and a failure (thrown) leaves the old one. What the sysop set up is kept:
// - a symbolic link stays a link: the file it points to is replaced, in its own
//   directory (a link to a missing file creates that file);
// - the old file's owner, group and permission bits (a new file: 0666 less umask);
// - when no file can be made or renamed beside the target (a directory the door may
//   not write), the owner cannot be given, or a file the door may write has other
//   names (hard links), the file is rewritten in place under a lock over the whole
//   file, and the old contents are written back if that fails.
// The temporary file is ".NAME.kestron.<host>.<pid>.XXXXXX" beside the target; those
// of this machine's processes that no longer run are removed by the next replace of
// the same file.
void fileWriteAtomically(const std::string& path, std::string_view bytes, int location = 0);
// The same with the bytes in pieces, written one after another (not joined first).
void fileWriteAtomically(const std::string& path, std::initializer_list<std::string_view> pieces, int location = 0);
// Gives the file `from`, which holds `bytes`, the name `to` as well, over whatever
// is there: a hard link where the file system makes one, else a copy written as by
// fileWriteAtomically. True when linked.
bool fileLinkOrCopy(const std::string& from, const std::string& to, std::string_view bytes, int location = 0);

// The directory search: names matching pattern (* and ? wildcards, case-insensitive
// in the file name), in a stable order; the directory part is taken as written.
std::vector<std::string> fileFind(const std::string& pattern);
// The path as given when it exists, else an entry of the same directory whose
// name differs only in case, else the path as given.
std::string fileResolveCase(const std::string& path);

// A lock held on a lock file of its own, for data files that are renamed over or
// deleted (a lock on those would guard only the discarded copy). The lock file is
// created when missing and never replaced or deleted. Another holder is waited for
// a few seconds, then the failure is thrown (permission denied). The lock goes
// when the holder is released or destroyed, or when the process ends.
struct LockFileHold {
    int handle = -1;
    std::string path;
    LockFileHold() = default;
    LockFileHold(LockFileHold&& other) noexcept;
    LockFileHold& operator=(LockFileHold&& other) noexcept;
    LockFileHold(const LockFileHold&) = delete;
    LockFileHold& operator=(const LockFileHold&) = delete;
    ~LockFileHold();
    bool held() const { return handle >= 0; }
};
LockFileHold lockFileTake(const std::string& path, int location = 0);
void lockFileRelease(LockFileHold& hold);

// Why this process cannot create files in the directory ("" when it can), or
// cannot write the existing file: "PATH (owner root, mode 0755) cannot be written
// by bbs (uid 1000): Permission denied", the system's reason last.
// Nothing is created.
std::string directoryWriteProblem(const std::string& directory);
std::string fileWriteProblem(const std::string& path);
// The same for listing and reading the directory's files ("cannot be read by").
std::string directoryReadProblem(const std::string& directory);
// The user this process runs as: "bbs (uid 1000)".
std::string processUserText();

// Maps an errno value to the door's error number.
int errorNumberForSystemError(int systemError);

}  // namespace kestron::platform
