/*
 * Checks how terminal bytes become PC keys: first the decoder alone, then the key queue through
 * injection, and last the full path over a pseudo-terminal. An ordinary key is one character; an
 * extended key is a zero byte followed by a scan code. The decoder returns the bytes it used, with
 * 0 asking for more, and its flag says that nothing more is coming, which settles a lone ESC.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"

namespace kestron::platform {
namespace {

// Builds the two-byte form of an extended key, F1 being zero and 59. The count constructor is
// needed because the literal "\0" would convert to an empty string.
std::string scan(int code) { return std::string(1, '\0') + static_cast<char>(code); }

// Decodes a whole burst of bytes as the keyboard would once nothing more arrives.
std::vector<std::string> decodeAll(std::string bytes, const KeySequences& table) {
    std::vector<std::string> keys;
    while (!bytes.empty()) {
        std::string key;
        size_t used = decodeKey(bytes, false, table, key);
        // The first call takes complete sequences and the second forces a decision on what is
        // left. The forced call must use at least one byte, or this loop would not end.
        if (used == 0) used = decodeKey(bytes, true, table, key);
        bytes.erase(0, used);
        // An empty key with bytes used is a sequence recognised but without a PC key, such as
        // Ctrl+Up; it is dropped whole.
        if (!key.empty()) keys.push_back(key);
    }
    return keys;
}

TEST(KeyDecoding, TerminalSequencesBecomePcKeys) {
    const KeySequences table = terminalKeySequences(false);
    // Different terminals send different bytes for one key, so Home appears in three forms. ESC
    // before a letter is Alt, whatever the letter's case: ESC x gives 45 and ESC N gives 49.
    const struct {
        std::string bytes;
        std::vector<std::string> keys;
    } cases[] = {
        {"a", {"a"}},
        {"\r", {"\r"}},
        {"\x7f", {"\b"}},
        {"\x1bOP", {scan(59)}},
        {"\x1bOS", {scan(62)}},
        {"\x1b[15~", {scan(63)}},
        {"\x1b[19~", {scan(66)}},
        {"\x1b[21~", {scan(68)}},
        {"\x1b[[A", {scan(59)}},
        {"\x1b[[E", {scan(63)}},
        {"\x1b[A\x1b[B\x1b[C\x1b[D", {scan(72), scan(80), scan(77), scan(75)}},
        {"\x1bOA", {scan(72)}},
        {"\x1b[H", {scan(71)}},
        {"\x1b[1~", {scan(71)}},
        {"\x1bOH", {scan(71)}},
        {"\x1b[F", {scan(79)}},
        {"\x1b[5~\x1b[6~", {scan(73), scan(81)}},
        {"\x1bx", {scan(45)}},
        {"\x1bN", {scan(49)}},
        {"\x1bq\x1bm", {scan(16), scan(50)}},
        {"\x1b", {"\x1b"}},
        {"\x1b\x1b", {"\x1b", "\x1b"}},
        {"\x1b[1;5A", {}},           // Ctrl+Up: no PC key here, and no stray letters
        {"\x1b[1;2Px", {"x"}},
        {"\xc3\xa9", {"\x82"}},     // é typed on a UTF-8 terminal is CP437 130
        {"\xe2\x94\x80", {"\xc4"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeAll(c.bytes, table), c.keys) << "bytes " << ::testing::PrintToString(c.bytes);
    }
}

TEST(KeyDecoding, PartialSequenceWaitsForMore) {
    const KeySequences table = terminalKeySequences(false);
    std::string key;
    // ESC may be the key itself, an Alt prefix or the start of a sequence, so the decoder has to
    // wait.
    EXPECT_EQ(decodeKey("\x1b", false, table, key), 0u);
    EXPECT_EQ(decodeKey("\x1b[1", false, table, key), 0u);
    EXPECT_EQ(decodeKey("\x1bO", false, table, key), 0u);
    EXPECT_EQ(decodeKey("\x1bO", true, table, key), 2u);
    EXPECT_EQ(key, scan(24));  // Alt+O once nothing else came
}

TEST(KeyDecoding, TerminfoKeysAreUsed) {
    // A terminal whose F1 is its own sequence: the table built from terminfo knows it.
    KeySequences table = {{"\x1b[M", scan(59)}};
    for (auto& entry : terminalKeySequences(false)) table.push_back(entry);
    EXPECT_EQ(decodeAll("\x1b[M", table), std::vector<std::string>{scan(59)});
}

TEST(Keyboard, InjectedKeysAndFlush) {
    // The queue outlives a single test, so it is emptied before the first check.
    keyboardFlush();
    EXPECT_FALSE(keyboardPending());
    EXPECT_EQ(keyboardRead(), "");
    keyboardInject("a");
    keyboardInject(scan(68));
    EXPECT_TRUE(keyboardPending());
    EXPECT_EQ(keyboardRead(), "a");
    EXPECT_EQ(keyboardRead(), scan(68));
    EXPECT_EQ(keyboardRead(), "");
    keyboardInject("z");
    keyboardFlush();
    EXPECT_FALSE(keyboardPending());
}

// The real terminal path in a child: a pty as the sysop terminal.
TEST(Keyboard, SysopTerminalIsReadRawAndRestored) {
    int master = -1;
    // The child gets the pseudo-terminal as its standard input and output, and the parent types
    // and reads at the master end.
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        termios before{};
        tcgetattr(STDIN_FILENO, &before);
        consoleOpen(true);
        keyboardOpen();
        // Exit codes 10 to 13 tell which check failed; a later failure replaces an earlier one.
        int ok = consoleAttached() && keyboardAttached() ? 0 : 10;
        termios raw{};
        tcgetattr(STDIN_FILENO, &raw);
        if (raw.c_lflag & (ICANON | ECHO)) ok = 11;
        // Ready: the parent types now.
        const char ready = '!';
        // Sent after raw mode is on, since keys typed before that would be echoed and held back
        // until Enter.
        [[maybe_unused]] ssize_t w = write(STDOUT_FILENO, &ready, 1);
        std::string keys;
        // Waits at most about 4 seconds for six bytes: q is one, F10 and Up are two each, and ESC
        // is one.
        for (int i = 0; i < 200 && keys.size() < 6; ++i) {
            pollfd p{STDIN_FILENO, POLLIN, 0};
            poll(&p, 1, 20);
            for (std::string k = keyboardRead(); !k.empty(); k = keyboardRead()) keys += k;
        }
        // The explicit length keeps the zero bytes; D is 68 and H is 72, the scan codes.
        if (keys != std::string("q\0D\0H\x1b", 6)) ok = 12;  // F10 and Up
        keyboardClose();
        consoleClose();
        termios after{};
        tcgetattr(STDIN_FILENO, &after);
        if (after.c_lflag != before.c_lflag || after.c_iflag != before.c_iflag) ok = 13;
        _exit(ok);
    }
    // Wait for the child's ready mark, draining what it draws meanwhile.
    std::string seen;
    for (int i = 0; i < 500 && seen.find('!') == std::string::npos; ++i) {
        pollfd p{master, POLLIN, 0};
        // The output has to be read while waiting, because a full terminal buffer would block the
        // child before its mark.
        if (poll(&p, 1, 10) > 0) {
            char buf[4096];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) seen.append(buf, static_cast<size_t>(n));
        }
    }
    const std::string typed = "q\x1b[21~\x1b[A";
    ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    // The pause separates the final ESC from the sequences before it, so that it arrives with
    // nothing following.
    usleep(100 * 1000);
    ASSERT_EQ(write(master, "\x1b", 1), 1);  // a lone ESC, nothing after it
    int status = 0;
    for (int i = 0; i < 500; ++i) {
        char buf[4096];
        pollfd p{master, POLLIN, 0};
        // On Linux, reading the master fails once the child has closed its side, which ends the
        // loop early.
        if (poll(&p, 1, 10) > 0 && read(master, buf, sizeof buf) <= 0) break;
        if (waitpid(child, &status, WNOHANG) == child) break;
    }
    // If the loop already reaped the child, this call returns -1 and leaves status as it was. A
    // result of 0 means the child still runs, and then the wait blocks.
    if (waitpid(child, &status, WNOHANG) == 0) waitpid(child, &status, 0);
    close(master);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace kestron::platform
