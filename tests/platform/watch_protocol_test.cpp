// The watch socket: its framing: whole frames only, split reads joined, and a
// length beyond reason taken as a broken peer rather than a buffer to fill.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/console_share.h"
#include "platform/keyboard.h"
#include "platform/platform_internal.h"
#include "platform/watch_protocol.h"

namespace kestron::platform {
namespace {

TEST(WatchFrames, SplitReadsOversizeAndBackToBack) {
    const std::string key = watchFrame(WatchMessage::Key, std::string("\0H", 2));
    const std::string done = watchFrame(WatchMessage::ShellDone);
    std::string buffer;
    bool broken = false;
    for (size_t i = 0; i + 1 < key.size(); ++i) {  // one byte short of whole: nothing yet
        buffer += key[i];
        EXPECT_FALSE(takeWatchFrame(buffer, broken));
        EXPECT_FALSE(broken);
    }
    buffer += key.back();
    buffer += done;
    auto first = takeWatchFrame(buffer, broken);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->type, WatchMessage::Key);
    EXPECT_EQ(first->payload, std::string("\0H", 2));
    auto second = takeWatchFrame(buffer, broken);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->type, WatchMessage::ShellDone);
    EXPECT_TRUE(buffer.empty());

    buffer = std::string("C\xff\xff\xff\x7f", 5);
    EXPECT_FALSE(takeWatchFrame(buffer, broken));
    EXPECT_TRUE(broken);
}

}  // namespace
}  // namespace kestron::platform

namespace kestron::platform {
namespace {

// A live door whose backlog is full (busy, not at a wait) is still live: a second
// door on the node neither removes its socket nor waits on it.
TEST(WatchSocket, LiveDoorWithAFullBacklogKeepsItsSocket) {
    char directory[] = "/tmp/kestron-watch-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const pid_t child = fork();
    if (child == 0) {
        alarm(5);  // a probe that waits fails the test instead of hanging it
        if (chdir(directory) != 0 || mkdir(kWatchDirectory, 0700) != 0) _exit(90);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = std::string(kWatchDirectory) + "/" + watchSocketName(3);
        path.copy(address.sun_path, path.size());
        const int live = socket(AF_UNIX, SOCK_STREAM, 0);
        if (bind(live, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(live, 0) != 0)
            _exit(91);
        for (int i = 0; i < 64; ++i) {  // never accepted: the backlog fills
            const int c = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (connect(c, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) break;
        }
        std::string problem;
        if (consoleShareOpen(3, problem)) _exit(92);
        struct stat st {};
        _exit(stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) ? 0 : 93);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::filesystem::remove_all(directory);
}

// The watcher holding the keyboard: one PC key a frame, and no more than a full
// keyboard buffer waits however fast it types.
TEST(WatchSocket, KeysAreSingleAndTheirQueueBounded) {
    char directory[] = "/tmp/kestron-watch-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const pid_t child = fork();
    if (child == 0) {
        alarm(5);
        std::string problem;
        if (chdir(directory) != 0 || !consoleShareOpen(4, problem)) _exit(90);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = std::string(kWatchDirectory) + "/" + watchSocketName(4);
        path.copy(address.sun_path, path.size());
        const int watcher = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(watcher, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(91);
        std::string typed = watchFrame(WatchMessage::Hello, "watch") + watchFrame(WatchMessage::Key, "xyz");
        for (int i = 0; i < 1000; ++i) typed += watchFrame(WatchMessage::Key, "a");
        if (send(watcher, typed.data(), typed.size(), 0) != static_cast<ssize_t>(typed.size())) _exit(92);
        usleep(50 * 1000);
        consoleShareService();
        if (!consoleShareKeyboardHeld()) _exit(93);
        int keys = 0;
        for (std::string key = keyboardRead(); !key.empty(); key = keyboardRead()) {
            if (key != "a") _exit(94);  // the three bytes were no key
            ++keys;
        }
        _exit(keys > 0 && keys <= 64 ? 0 : 95);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace kestron::platform
