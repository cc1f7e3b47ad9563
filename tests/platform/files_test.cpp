/*
 * Exercises opening, positional reads and writes, record locks, appends, whole-file replacement
 * and case-blind lookup on real files in a temporary directory. Failures arrive as RunTimeError,
 * which errorOf turns into a number so that expectations can compare it. Where two processes or
 * lesser rights are needed, a test forks: the child does its part and leaves through _exit, which
 * skips the parent's fixture clean-up and test reporting, and the parent collects it with waitpid.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <ctime>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/run_time_error.h"
#include "support/full_disk.h"

namespace kestron::platform {
namespace {

namespace fs = std::filesystem;

// Gives each test its own directory and deletes it with its contents afterwards, so names can
// repeat between tests.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/kestron-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string at(const std::string& name) const { return dir_ + "/" + name; }
    // Creates or empties the file, and closes it again so that no descriptor of this helper is
    // left to interfere with the locks and counts under test.
    static void touch(const std::string& path, const std::string& text = "") {
        SharedFile f = fileOpen(path, OpenMode::WriteTruncate);
        fileWriteAt(f, 0, text);
        fileClose(f);
    }
    std::string dir_;
};

// Returns the door error number the action throws, or 0 when it returns normally. Other exception
// types pass through and fail the test.
int errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const RunTimeError& e) {
        return e.errorNumber;
    }
    return 0;
}

// The descriptor goes with its last holder: after a throw, and once only after a move.
TEST_F(Files, AHeldFileClosesWhenItsHolderGoes) {
    const std::string path = at("held.dat");
    touch(path, "abc");
    // F_GETFD fails on a closed descriptor and leaves the file alone, so it can probe a bare
    // number.
    auto isOpen = [](int handle) { return fcntl(handle, F_GETFD) != -1; };
    int handle = -1;
    try {
        const FileHold file(fileOpen(path, OpenMode::Read));
        handle = file.file.handle;
        ASSERT_TRUE(isOpen(handle));
        fileWriteAt(file, 0, "x");  // read-only: throws
        FAIL() << "a write to a read-only file was taken";
    } catch (const RunTimeError&) {
    }
    // This has to come before the next open, which could receive the same number and make the old
    // descriptor look open.
    EXPECT_FALSE(isOpen(handle));

    FileHold first(fileOpen(path, OpenMode::Read));
    handle = first.file.handle;
    {
        FileHold second(std::move(first));
        // The moved-from holder must report itself empty, or both destructors would close the same
        // number.
        EXPECT_FALSE(first.isOpen());
        EXPECT_EQ(fileReadAt(second, 0, 3), "abc");
    }
    EXPECT_FALSE(isOpen(handle));
}

TEST(FileErrors, SystemErrorsMapToDoorNumbers) {
    // Several system errors share one number: a full disk and an exceeded quota both give 61,
    // while refused permission and a read-only file system give 70.
    const struct {
        int systemError, number;
    } cases[] = {
        {ENOENT, 53}, {ENOSPC, 61}, {EDQUOT, 61}, {EACCES, 70}, {EPERM, 70}, {EROFS, 70},
        {ENOTDIR, 76}, {EISDIR, 75}, {EEXIST, 58}, {ENAMETOOLONG, 64}, {EMFILE, 75}, {EIO, 57},
        {EINVAL, 75},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorNumberForSystemError(c.systemError), c.number) << "errno " << c.systemError;
    }
}

TEST_F(Files, FailuresCarryNumberAndLocation) {
    try {
        // The third argument is the caller's location, which comes back unchanged in the
        // exception.
        fileOpen(at("missing.dat"), OpenMode::Read, 30);
        FAIL() << "no throw";
    } catch (const RunTimeError& e) {
        EXPECT_EQ(e.errorNumber, 53);
        EXPECT_EQ(e.location, 30);
    }
    // The system reports ENOENT for a missing file and for a missing directory in the path alike,
    // yet here they give 53 and 76. The error table alone can't produce that; the open has to tell
    // the two apart.
    EXPECT_EQ(errorOf([&] { fileOpen(at("nodir/x.dat"), OpenMode::Read); }), 76);
    EXPECT_EQ(errorOf([&] { fileOpen(at("nodir/x.dat"), OpenMode::ReadWrite); }), 76);
    EXPECT_EQ(errorOf([&] { fileReadAll(at("missing.dat")); }), 53);
    EXPECT_EQ(errorOf([&] { fileOpen(dir_, OpenMode::Read); }), 75);
    // A name of 300 bytes is over the usual limit of 255 for one path component.
    EXPECT_EQ(errorOf([&] { fileOpen(at(std::string(300, 'n')), OpenMode::ReadWrite); }), 64);
    // A default-made SharedFile counts as not open, and using it gives 52 rather than a system
    // error.
    SharedFile closed;
    EXPECT_EQ(errorOf([&] { fileReadAt(closed, 0, 1); }), 52);
    // Deleting a missing file is not an error. The append test below relies on this when it
    // deletes a log that does not exist yet.
    EXPECT_EQ(errorOf([&] { fileDelete(at("missing.dat")); }), 0);
}

TEST_F(Files, RecordsReadBackAndMissingBytesAreZeros) {
    SharedFile f = fileOpen(at("rec.dat"), OpenMode::ReadWrite);
    fileWriteAt(f, 0, "ABCD");
    // Writing past the end leaves bytes 4 to 9 as a hole and makes the length 10 + 2 = 12.
    fileWriteAt(f, 10, "xy");
    EXPECT_EQ(fileLength(f), 12);
    EXPECT_EQ(fileReadAt(f, 0, 4), "ABCD");
    // Two of the four bytes exist and the rest are filled with zeros, so the result has the length
    // asked for. The explicit 4 keeps the string from ending at the first zero.
    EXPECT_EQ(fileReadAt(f, 10, 4), std::string("xy\0\0", 4));
    EXPECT_EQ(fileReadAt(f, 100, 2), std::string(2, '\0'));
    EXPECT_EQ(fileReadAt(f, 4, 2), std::string(2, '\0'));  // the hole
    fileClose(f);
    EXPECT_EQ(fileReadAll(at("rec.dat")), std::string("ABCD\0\0\0\0\0\0xy", 12));
    EXPECT_TRUE(fileExists(at("rec.dat")));
    fileDelete(at("rec.dat"));
    EXPECT_FALSE(fileExists(at("rec.dat")));
}

TEST_F(Files, LockHeldByAnotherOpenIsWaitedForThenRefused) {
    touch(at("lock.dat"), std::string(100, ' '));
    SharedFile one = fileOpen(at("lock.dat"), OpenMode::ReadWrite);
    // A second open in the same process must conflict with the first. Classic record locks belong
    // to the process and would let both through, so this fails if the locking changes to them.
    SharedFile two = fileOpen(at("lock.dat"), OpenMode::ReadWrite);
    fileLock(one, 0, 50);
    fileLock(two, 50, 50);  // a different record is free
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    EXPECT_EQ(errorOf([&] { fileLock(two, 0, 0); }), 70);  // length 0: to the end, overlapping
    clock_gettime(CLOCK_MONOTONIC, &end);
    // Comparing whole seconds is enough: a wait of three full seconds crosses three second
    // boundaries wherever it starts.
    EXPECT_GE(end.tv_sec - start.tv_sec, 3);  // it waited for the other node first

    // Released by the other holder while waiting: the lock is taken.
    const pid_t child = fork();
    if (child == 0) {
        usleep(300 * 1000);
        // The child inherited the descriptor and shares its open file description, so its unlock
        // frees the range the parent locked.
        fileUnlock(one, 0, 50);
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    EXPECT_EQ(errorOf([&] { fileLock(two, 10, 5); }), 0);
    fileClose(one);
    fileClose(two);
}

TEST_F(Files, TwoProcessesAppendingLoseNothing) {
    constexpr int kRecords = 2000;
    const std::string path = at("log.dat");
    // Each record's returned offset must be where that very record sits.
    const auto appendAll = [&](SharedFile& f, char tag) {
        // Records are 16 bytes, so good offsets are multiples of 16, and a mixed or shifted record
        // matches neither tag.
        const std::string record = std::string(15, tag) + "\n";
        std::vector<int64_t> landed;
        for (int i = 0; i < kRecords; ++i) landed.push_back(fileAppend(f, record));
        // The other process may still be appending during this read. That is harmless, since just
        // the offsets returned to this process are checked, and those records are already written.
        const std::string all = fileReadAll(path);
        for (int64_t at : landed) {
            if (at % 16 != 0 || all.substr(static_cast<size_t>(at), 16) != record) return false;
        }
        return true;
    };
    // Separate opens in both modes, then one description shared across a fork.
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared description" : "separate opens");
        fileDelete(path);
        SharedFile mine = fileOpen(path, shared ? OpenMode::ReadWrite : OpenMode::Append);
        const pid_t child = fork();
        if (child == 0) {
            // In the shared round the child keeps the inherited descriptor, and with it the same
            // file offset and lock owner. A lock owned by the open description does not keep out a
            // process sharing it, so this round covers what such a lock alone cannot.
            SharedFile theirs = shared ? mine : fileOpen(path, OpenMode::ReadWrite);
            _exit(appendAll(theirs, 'b') ? 0 : 1);
        }
        EXPECT_TRUE(appendAll(mine, 'a'));
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        fileClose(mine);

        const std::string all = fileReadAll(path);
        // Two writers of 2000 records at 16 bytes make 64000. Appends landing on top of each other
        // would leave the file shorter.
        ASSERT_EQ(all.size(), 2u * kRecords * 16);
        int a = 0, b = 0;
        for (size_t i = 0; i < all.size(); i += 16) {
            const std::string record = all.substr(i, 16);
            if (record == std::string(15, 'a') + "\n") ++a;
            else if (record == std::string(15, 'b') + "\n") ++b;
            else ADD_FAILURE() << "torn record at " << i;
        }
        EXPECT_EQ(a, kRecords);
        EXPECT_EQ(b, kRecords);
    }
}

TEST_F(Files, LengthNeverShowsHalfAnAppend) {
    // Appends of 52-byte records cross page boundaries, where the file grows in two steps.
    const std::string path = at("usr.dat");
    touch(path);
    const pid_t child = fork();
    if (child == 0) {
        SharedFile f = fileOpen(path, OpenMode::ReadWrite);
        for (int i = 0; i < 4000; ++i) fileAppend(f, std::string(52, 'r'));
        _exit(0);
    }
    SharedFile f = fileOpen(path, OpenMode::ReadWrite);
    int torn = 0;
    // WNOHANG returns 0 while the child runs, so lengths are sampled during its appends. The first
    // page ends at 4096, which is 78 records and 40 bytes; seeing that length would count as torn.
    // The call that ends the loop also reaps the child, so the final length is settled.
    while (waitpid(child, nullptr, WNOHANG) == 0) {
        if (fileLength(f) % 52 != 0) ++torn;
    }
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(fileLength(f), 4000 * 52);
    fileClose(f);
}

// Lists hidden names too, so a leftover temporary shows up. Directory order is unspecified, hence
// the sort; it goes by byte value and puts capitals before small letters.
std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs action in a child process that cannot write dir (an unprivileged user when the
// tests run as root, else dir made read-only); returns the child's door error number.
int errorInUnwritableDirectory(const std::string& dir, const std::function<void()>& action) {
    // Root ignores permission bits, so for root a read-only directory would prove nothing and the
    // child gives up its rights instead.
    const bool root = geteuid() == 0;
    if (!root) chmod(dir.c_str(), 0555);
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first, because after setuid the process may no longer change it. Codes
        // 200 and 201 mark a failed set-up and stay clear of the door numbers expected here.
        if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(200);
        if (access(dir.c_str(), W_OK) == 0) _exit(201);  // the set-up did not take
        _exit(errorOf(action));
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Write permission returns before the fixture has to delete the directory's contents.
    if (!root) chmod(dir.c_str(), 0755);
    // A child killed by a signal has no exit code, and 255 keeps that from passing as 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

TEST_F(Files, ReplaceKeepsModeOwnerAndGroup) {
    const std::string path = at("top.txt");
    touch(path, "old contents");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    // Giving a file to another owner takes root, so owner and group are checked just in that case,
    // while the mode is checked in both.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
    fileWriteAtomically(path, "new");
    EXPECT_EQ(fileReadAll(path), "new");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that stat returns with the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    EXPECT_EQ(entries(dir_), std::vector<std::string>{"top.txt"});  // no temporary left
    EXPECT_EQ(errorOf([&] { fileWriteAtomically(at("nodir/top.txt"), "x"); }), 76);
}

TEST_F(Files, ReplaceThroughALinkReplacesItsTargetAndKeepsTheLink) {
    fs::create_directories(at("bbs/data"));
    fs::create_directories(at("node1"));
    touch(at("bbs/data/DOOR.SYS"), "old");
    // A relative target is resolved from the link's own directory, node1, and not from the current
    // directory.
    fs::create_symlink("../bbs/data/DOOR.SYS", at("node1/DOOR.SYS"));
    fs::create_symlink("DOOR.SYS", at("node1/door.sys"));  // a chain of two
    fs::create_symlink("../bbs/data/BULL.TXT", at("node1/BULL.TXT"));  // to a missing file

    // Renaming onto the given path would replace the link with a plain file. The chain door.sys,
    // DOOR.SYS, ../bbs/data/DOOR.SYS has to be followed first and the last name replaced.
    fileWriteAtomically(at("node1/door.sys"), "new");
    // The link's target is missing, so the write creates it in bbs/data and leaves the link as it
    // was.
    fileWriteAtomically(at("node1/BULL.TXT"), "bulletin");
    EXPECT_EQ(fs::read_symlink(at("node1/door.sys")), "DOOR.SYS");
    EXPECT_EQ(fs::read_symlink(at("node1/DOOR.SYS")), "../bbs/data/DOOR.SYS");
    EXPECT_EQ(fs::read_symlink(at("node1/BULL.TXT")), "../bbs/data/BULL.TXT");
    EXPECT_EQ(fileReadAll(at("bbs/data/DOOR.SYS")), "new");
    EXPECT_EQ(fileReadAll(at("bbs/data/BULL.TXT")), "bulletin");
    EXPECT_EQ(entries(at("bbs/data")), (std::vector<std::string>{"BULL.TXT", "DOOR.SYS"}));
    EXPECT_EQ(entries(at("node1")), (std::vector<std::string>{"BULL.TXT", "DOOR.SYS", "door.sys"}));
}

TEST_F(Files, ReplaceOfAHardLinkedFileKeepsEveryName) {
    fs::create_directories(at("node1"));
    touch(at("DOOR.SYS"), "old");
    ASSERT_EQ(link(at("DOOR.SYS").c_str(), at("node1/DOOR.SYS").c_str()), 0);
    // A rename would give the new contents to one name and leave the other on the old file. Both
    // names reading the same, with a link count still 2, shows the shared file itself was
    // rewritten.
    fileWriteAtomically(at("node1/DOOR.SYS"), "new drop file");
    EXPECT_EQ(fileReadAll(at("DOOR.SYS")), "new drop file");
    EXPECT_EQ(fs::hard_link_count(at("DOOR.SYS")), 2u);
    EXPECT_EQ(entries(at("node1")), std::vector<std::string>{"DOOR.SYS"});

    // A read-only one in a directory the door may write is still replaced whole.
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    // Mode 0444 stops a rewrite in place, so what remains is a rename, which needs write
    // permission on the directory and not on the file. The child sheds root because root could
    // write the file regardless.
    ASSERT_EQ(chmod(at("DOOR.SYS").c_str(), 0444), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(at("DOOR.SYS").c_str(), 65534, 65534), 0);
    }
    const pid_t child = fork();
    if (child == 0) {
        if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(200);
        _exit(errorOf([&] { fileWriteAtomically(at("DOOR.SYS"), "newer"); }));
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(fileReadAll(at("DOOR.SYS")), "newer");
}

TEST_F(Files, UnwritableDirectoryRewritesTheFileInPlace) {
    // mkdtemp makes the directory private to its owner; without this the unprivileged child could
    // not even reach node.
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    const std::string node = at("node");
    fs::create_directory(node);
    const std::string path = node + "/DOOR.SYS";
    touch(path, "old drop file");
    // The child may write the file but cannot create a temporary beside it, which forces the
    // rewrite in place.
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    EXPECT_EQ(errorInUnwritableDirectory(node, [&] { fileWriteAtomically(path, "new and longer drop file"); }), 0);
    EXPECT_EQ(fileReadAll(path), "new and longer drop file");
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // The same inode proves no other file was renamed over this one.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);

    // A write that fails part way (the file size limit standing in for a full disk)
    // puts the old contents back and says so.
    const std::string longer(4096, 'x');
    // The 4096 bytes run into the limit of 100, while the 24 old bytes fit under it and can be put
    // back. The failure is reported as 61, the number for a full disk.
    EXPECT_EQ(errorInUnwritableDirectory(
                  node, [&] { testing::withFileSizeLimit(100, [&] { fileWriteAtomically(path, longer); }); }),
              61);
    EXPECT_EQ(fileReadAll(path), "new and longer drop file");
    EXPECT_EQ(entries(node), std::vector<std::string>{"DOOR.SYS"});
}

TEST_F(Files, ReplaceRemovesTemporariesOfProcessesThatAreGone) {
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    // Until it is reaped, an exited child still holds its pid and would look alive.
    waitpid(gone, nullptr, 0);
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const std::string here = std::string(".kestron.") + host + ".";
    // Temporary names hold the target, the host, the writer's pid and a suffix. One is removed
    // when target and host match and that pid no longer runs.
    const std::string dead = ".DOOR.SYS" + here + std::to_string(gone) + ".a1b2c3";
    // The parent of this test process is running, so its pid stands for another node in the middle
    // of a write.
    const std::string live = ".DOOR.SYS" + here + std::to_string(getppid()) + ".d4e5f6";
    const std::string other = ".OTHER.SYS" + here + std::to_string(gone) + ".g7h8i9";
    // A node on another machine sharing the directory: its pid means nothing here.
    const std::string elsewhere = ".DOOR.SYS.kestron.node2.example." + std::to_string(gone) + ".j1k2l3";
    for (const std::string& name : {dead, live, other, elsewhere}) touch(at(name), "left over");
    touch(at("DOOR.SYS"), "old");
    fileWriteAtomically(at("DOOR.SYS"), "new");
    std::vector<std::string> kept{elsewhere, live, other, "DOOR.SYS"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(entries(dir_), kept);
}

TEST_F(Files, AtomicWriteFailureLeavesTheOldFile) {
    // A directory in the way of the rename: the write fails, the old entry stays.
    const std::string path = at("busy");
    fs::create_directory(path);
    touch(path + "/inside", "keep");
    // The test asks for some error without fixing which number the system's refusal maps to.
    EXPECT_NE(errorOf([&] { fileWriteAtomically(path, "replacement"); }), 0);
    EXPECT_EQ(fileReadAll(path + "/inside"), "keep");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(Files, FindMatchesNamesWithoutRegardToCase) {
    for (const char* name : {"GAME1.SAV", "game2.sav", "Game3.Sav", "notes.txt", "README", ".hidden.sav"}) {
        touch(at(name));
    }
    fs::create_directory(at("DIR.SAV"));
    const std::string d = dir_ + "/";
    // The hidden file and the directory DIR.SAV are left out although their names end in .sav.
    // Results keep the spelling on disk and sort by byte value, so GAME1 comes before Game3 and
    // game2.
    EXPECT_EQ(fileFind(d + "*.sav"), (std::vector<std::string>{d + "GAME1.SAV", d + "Game3.Sav", d + "game2.sav"}));
    EXPECT_EQ(fileFind(d + "GAME?.SAV").size(), 3u);
    EXPECT_EQ(fileFind(d + "notes.TXT"), std::vector<std::string>{d + "notes.txt"});
    // As in DOS, a trailing .* also matches a name with no extension, so *.* below finds the five
    // visible files, README included.
    EXPECT_EQ(fileFind(d + "readme.*"), std::vector<std::string>{d + "README"});
    EXPECT_EQ(fileFind(d + "*.*").size(), 5u);
    EXPECT_TRUE(fileFind(d + "*.zip").empty());
    // A missing directory gives an empty list, the same as no match, and does not throw.
    EXPECT_TRUE(fileFind(d + "nodir/*.sav").empty());

    // Relative patterns search the current directory and keep their form.
    const auto previous = fs::current_path();
    fs::current_path(dir_);
    EXPECT_EQ(fileFind("game2.SAV"), std::vector<std::string>{"game2.sav"});
    // The current directory belongs to the whole process, so it is put back before later tests run
    // and the fixture deletes this one.
    fs::current_path(previous);
}

TEST_F(Files, ResolveCaseFindsTheSpellingOnDisk) {
    fs::create_directory(at("Doors"));
    touch(at("Doors/DOOR.SYS"));
    EXPECT_EQ(fileResolveCase(at("Doors/DOOR.SYS")), at("Doors/DOOR.SYS"));
    EXPECT_EQ(fileResolveCase(at("doors/door.sys")), at("Doors/DOOR.SYS"));
    // With no match for the last part, the path comes back as given; even doors keeps its spelling
    // though Doors exists.
    EXPECT_EQ(fileResolveCase(at("doors/other.sys")), at("doors/other.sys"));
}

TEST_F(Files, LockFileHoldsAcrossReplaceAndWaitsForAnotherNode) {
    const std::string lockPath = at("DATA.LCK");
    const std::string data = at("DATA");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        LockFileHold hold = lockFileTake(lockPath);
        // The lock sits on a file of its own because replacing DATA puts a new file under that
        // name, and a lock on the old one would guard nothing.
        fileWriteAtomically(data, "new");  // the guarded file renamed over while held
        [[maybe_unused]] auto n = write(ready[1], "x", 1);
        timespec pause{0, 300L * 1000 * 1000};
        nanosleep(&pause, nullptr);
        lockFileRelease(hold);
        _exit(0);
    }
    char byte = 0;
    // The byte arrives after the child has taken the lock, so the parent's attempt below is sure
    // to meet it held.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    timespec before{};
    clock_gettime(CLOCK_MONOTONIC, &before);
    LockFileHold hold = lockFileTake(lockPath);
    timespec after{};
    clock_gettime(CLOCK_MONOTONIC, &after);
    EXPECT_TRUE(hold.held());
    // The child holds on for 0.3 seconds after its byte. Asking for 0.2 leaves room for the parent
    // starting its clock late.
    EXPECT_GE(static_cast<double>(after.tv_sec - before.tv_sec) + (after.tv_nsec - before.tv_nsec) / 1e9, 0.2)
        << "waited for the other holder";
    EXPECT_EQ(fileReadAll(data), "new");
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(fs::exists(lockPath)) << "the lock file stays";
    close(ready[0]);
    close(ready[1]);
}

}  // namespace
}  // namespace kestron::platform
