#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "platform/cp437.h"
#include "platform/line.h"
#include "platform/platform_internal.h"
#include "platform/telnet.h"
#include "support/memory_line.h"
#include "support/socket_helpers.h"

namespace kestron::platform {
namespace {

using namespace std::string_literals;

const std::string kIac = "\xff";
const std::string kWill = "\xff\xfb", kWont = "\xff\xfc", kDo = "\xff\xfd", kDont = "\xff\xfe";
const std::string kOpening = kWill + '\0' + kWill + '\3' + kWill + '\1' + kDo + '\0' + kDo + '\3';

using testing::readFor;

// Everything the door can read now, waiting up to ms for the first bytes.
std::string takeAll(int ms) {
    waitForInput(ms);
    std::string got;
    for (int round = 0; round < 20; ++round) {
        while (lineDataWaiting()) got += static_cast<char>(lineReadByte());
        waitForInput(20);
    }
    return got;
}

TEST(Telnet, CommandsAreTakenOutAndAnsweredOnce) {
    struct Case {
        const char* what;
        std::string raw, data, replies;
    };
    const std::string sub = "\xff\xfa\x18\x00xterm\xff\xff\xff\xf0"s;  // TERMINAL-TYPE IS, an escaped 255 inside
    const Case cases[] = {
        {"plain keys", "12q\r", "12q\r", ""},
        {"IAC IAC is data 255", "a\xff\xff" "b", "a\xff" "b", ""},
        {"CR NUL and CR LF are one Enter", "\r\0x\r\ny\r\r\n"s, "\rx\ry\r\r", ""},
        {"a subnegotiation vanishes", "1" + sub + "2", "12", ""},
        {"NOP, GA and AYT vanish", "a\xff\xf1" "b\xff\xf9\xff\xf6" "c", "abc", ""},
        {"answers to our requests need no reply", kDo + '\0' + kDo + '\1' + kWill + '\3', "", ""},
        {"unknown options are refused", kDo + '\x1f' + kWill + '\x18', "", kWont + '\x1f' + kDont + '\x18'},
        {"the caller may not echo", kWill + '\1', "", kDont + '\1'},
        {"switching an option off is confirmed", kDo + '\0' + kDont + '\0' + kDont + '\0', "",
         kWont + '\0'},
        {"keys between negotiations survive", "4" + kDo + '\3' + "\xff\xfa\x1f\0\x50\0\x18\xff\xf0"s + "5",
         "45", ""},
    };
    for (const Case& c : cases) {
        TelnetState state;
        EXPECT_EQ(telnetOpening(state), kOpening);
        std::string data, replies;
        telnetReceive(state, c.raw, data, replies);
        EXPECT_EQ(data, c.data) << c.what;
        EXPECT_EQ(replies, c.replies) << c.what;
    }
}

// A subnegotiation that is never closed must not swallow the caller's keys.
TEST(Telnet, UnclosedSubnegotiationGivesTheKeysBack) {
    const std::string sb = kIac + "\xfa";
    const std::string limit(kTelnetSubLimit, 'z');  // the option byte and payload, at the bound
    struct Case {
        const char* what;
        std::string raw, data, replies;
    };
    const Case cases[] = {
        {"longest subnegotiation closed in time", sb + limit.substr(1) + kIac + "\xf0" + "12", "12", ""},
        {"past the bound the bytes are data", sb + limit + "12", "12", ""},
        {"escaped 255s count toward the bound", sb + "\x18" + [] {
             std::string pairs;
             for (int i = 0; i < 2000; ++i) pairs += "\xff\xff";
             return pairs;
         }() + "\r",
         std::string(2000 - (kTelnetSubLimit - 1), '\xff') + "\r", ""},
        {"a command after IAC ends it and is obeyed", sb + "\x1f\0\x50" + kDo + "\x1f" + "3",
         "3", kWont + "\x1f"},
        {"IAC SB inside starts a new one", sb + "\x1f\0" + sb + "\x18\1" + kIac + "\xf0" + "4", "4", ""},
    };
    for (const Case& c : cases) {
        TelnetState state;
        telnetOpening(state);
        std::string data, replies;
        // Fed in two pieces, so the count carries across reads.
        const size_t half = c.raw.size() / 2;
        telnetReceive(state, std::string_view(c.raw).substr(0, half), data, replies);
        telnetReceive(state, std::string_view(c.raw).substr(half), data, replies);
        EXPECT_EQ(data, c.data) << c.what;
        EXPECT_EQ(replies, c.replies) << c.what;
    }
}

TEST(Telnet, StateCarriesAcrossPieces) {
    TelnetState state;
    telnetOpening(state);
    const std::string raw = "a\r" + kIac + "\xfa\x18\x01" + kIac + "\xf0\nb" + kIac + kIac + "c";
    std::string data, replies;
    for (char c : raw) telnetReceive(state, std::string_view(&c, 1), data, replies);
    EXPECT_EQ(data, "a\rb\xff" "c");  // the LF after CR is dropped even with a command between
    EXPECT_EQ(replies, "");
    EXPECT_EQ(telnetEscape("x\xff\xffy"), "x\xff\xff\xff\xffy");
}

TEST(Utf8, CallerOutputTranslatesOnlyTheUpperHalf) {
    std::string all;
    for (int c = 0; c < 128; ++c) all += static_cast<char>(c);
    EXPECT_EQ(cp437ToUtf8Line(all), all);  // ESC, CR, BEL and ASCII untouched
    EXPECT_EQ(cp437ToUtf8Line("\xc9\xcd\xbb\xb3\xfe\x82\xff"),
              "\u2554\u2550\u2557\u2502\u25a0\u00e9\u00a0");
}

TEST(Utf8, CallerInputBackToCp437) {
    struct Case {
        const char* what;
        std::string in;
        std::vector<int> out;
    };
    const Case cases[] = {
        {"ASCII", "a1\r\x1b", {'a', '1', '\r', 27}},
        {"e acute", "\xc3\xa9", {130}},
        {"box drawing", "\xe2\x95\x94", {201}},
        {"outside the code page", "x\xe2\x82\xac" "y\xf0\x9f\x98\x80z", {'x', 'y', 'z'}},
        {"a glyph of a control byte is no key", "\xe2\x86\x90\xe2\x98\xba", {}},
        {"broken off by ASCII", "\xc3q\xe2\x95r", {'q', 'r'}},
        {"stray continuation and bad bytes", "\x80\xbf\xfe\xff" "a", {'a'}},
        {"overlong and surrogate forms", "\xc0\xaf\xe0\x80\xaf\xed\xa0\x80" "b", {'b'}},
        {"a new lead byte restarts", "\xc3\xc3\xa9", {130}},
    };
    for (const Case& c : cases) {
        Utf8Reader reader;
        std::vector<int> got;
        for (char ch : c.in) {
            const int code = utf8ReadByte(reader, static_cast<uint8_t>(ch));
            if (code >= 0) got.push_back(code);
        }
        EXPECT_EQ(got, c.out) << c.what;
    }
}

TEST(Utf8, LineTranslatesBothWaysOnlyWhenSet) {
    auto line = testing::installMemoryLine();
    lineSend("\xcd\x82");
    lineSetUtf8(true);
    lineSend("\xcd\x82");
    testing::typeText(*line, "\xc3");  // half a character: nothing to read yet, nothing lost
    EXPECT_FALSE(lineDataWaiting());
    testing::typeText(*line, "\xa9z");
    EXPECT_TRUE(lineDataWaiting());
    EXPECT_EQ(lineReadByte(), 130);
    EXPECT_EQ(lineReadByte(), 'z');
    EXPECT_EQ(lineReadByte(), 0);
    lineSetUtf8(false);
    EXPECT_EQ(line->sent, "\xcd\x82\xe2\x95\x90\xc3\xa9");
    lineClose();
}

TEST(SocketKind, OnlyAConnectedStreamSocketIsALine) {
    int pair[2], pipeEnds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ASSERT_EQ(pipe(pipeEnds), 0);
    const int datagram = socket(AF_UNIX, SOCK_DGRAM, 0);
    const int unconnected = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_TRUE(descriptorIsSocket(pair[0]));
    for (int fd : {pipeEnds[0], datagram, unconnected, 999, -1}) EXPECT_FALSE(descriptorIsSocket(fd)) << fd;
    EXPECT_FALSE(lineOpenSocket(pipeEnds[0], true));
    EXPECT_FALSE(lineIsOpen());
    for (int fd : {pair[0], pair[1], pipeEnds[0], pipeEnds[1], datagram, unconnected}) close(fd);
}

class SocketLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        signal(SIGPIPE, SIG_IGN);
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair_), 0);
    }
    void TearDown() override {
        lineClose();
        for (int fd : pair_)
            if (fd >= 0) close(fd);
    }
    int door() const { return pair_[0]; }
    int caller() const { return pair_[1]; }
    void callerSends(const std::string& bytes) {
        ASSERT_EQ(write(caller(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    int pair_[2] = {-1, -1};
};

TEST_F(SocketLineTest, TelnetCallerGetsExactlyTheKeysThrough) {
    ASSERT_TRUE(lineOpenSocket(door(), true));
    EXPECT_EQ(readFor(caller(), 1000, kOpening.size()), kOpening);
    callerSends("1" + kDo + '\1' + "2\xff\xfa\x18\0ansi\xff\xf0"s + kWill + '\x22' + "3\xff\xff\r\0q\r\n"s);
    EXPECT_EQ(takeAll(2000), "123\xff\rq\r");
    EXPECT_EQ(readFor(caller(), 500), kDont + '\x22');  // only the refusal: DO ECHO answered our WILL

    lineSend("box \xcd\xff end");
    EXPECT_EQ(readFor(caller(), 1000, 11), "box \xcd\xff\xff end");
    EXPECT_FALSE(lineCarrierLost());
}

TEST_F(SocketLineTest, RawLineCarriesEveryByteUnchangedAndNoticesTheEnd) {
    ASSERT_TRUE(lineOpenSocket(door(), false));
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    lineSend(all);
    EXPECT_EQ(readFor(caller(), 1000, 256), all);  // nothing asked, nothing doubled
    callerSends(all);
    EXPECT_EQ(takeAll(2000), all);
    EXPECT_FALSE(lineCarrierLost());

    close(pair_[1]);
    pair_[1] = -1;
    waitForInput(2000);
    EXPECT_TRUE(lineCarrierLost());
    EXPECT_EQ(fcntl(door(), F_GETFD), FD_CLOEXEC);
    lineClose();
    EXPECT_EQ(fcntl(door(), F_GETFD), FD_CLOEXEC);  // the BBS's socket stays open
}

TEST_F(SocketLineTest, CallerWhoTakesNothingIsGoneAfterThePatience) {
    // A small send buffer fills at once: the time measured is the patience, not the
    // copying of a long text (slow on a loaded machine under the sanitizers).
    const int buffer = 16 << 10;
    ASSERT_EQ(setsockopt(door(), SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer), 0);
    ASSERT_TRUE(lineOpenSocket(door(), true));
    const int patience = lineSendPatienceMs();
    lineSetSendPatience(1);
    const double start = testing::monotonicSeconds();
    lineSend(std::string(1 << 20, 'x'));  // the caller never reads
    const double waited = testing::monotonicSeconds() - start;
    lineSetSendPatience(patience / 1000);
    EXPECT_TRUE(lineCarrierLost());
    EXPECT_LT(waited, 10.0);
}

TEST(SocketLineReset, ResetAndWriteErrorAreCarrierLoss) {
    signal(SIGPIPE, SIG_IGN);
    int port = 0;
    const int listener = testing::loopbackListener(port);
    ASSERT_GE(listener, 0);
    std::string error;
    ASSERT_TRUE(lineConnect("", port, error)) << error;
    const int bbs = accept(listener, nullptr, nullptr);
    ASSERT_GE(bbs, 0);
    lineSend("hello");
    EXPECT_EQ(readFor(bbs, 1000, 5), "hello");
    linger abort{1, 0};  // close with a reset
    setsockopt(bbs, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    close(bbs);
    waitForInput(2000);
    lineSend("anyone?");
    EXPECT_TRUE(lineCarrierLost());
    lineClose();

    EXPECT_FALSE(lineConnect("", port == 1 ? 2 : 1, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(lineConnect("", 70000, error));
    close(listener);
}

}  // namespace
}  // namespace kestron::platform
