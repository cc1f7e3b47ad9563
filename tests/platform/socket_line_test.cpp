#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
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

TEST(Telnet, CommandsAreTakenOutAndRequestsRefused) {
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
        // The BBS negotiated the session: whatever the caller asks for now is refused.
        {"every request is refused", kDo + '\0' + kDo + '\1' + kWill + '\3' + kWill + '\x18',
         "", kWont + '\0' + kWont + '\1' + kDont + '\3' + kDont + '\x18'},
        {"a request asked again is refused again", kDo + '\x1f' + kDo + '\x1f', "",
         kWont + '\x1f' + kWont + '\x1f'},
        {"switching off is confirmed once", kDont + '\0' + kDont + '\0' + kWont + '\1' + kWont + '\1',
         "", kWont + '\0' + kDont + '\1'},
        {"after a refusal, switching off needs no answer", kDo + '\3' + kDont + '\3', "", kWont + '\3'},
        {"keys between negotiations survive", "4" + kDo + '\3' + "\xff\xfa\x1f\0\x50\0\x18\xff\xf0"s + "5",
         "45", kWont + '\3'},
    };
    for (const Case& c : cases) {
        TelnetState state;
        std::string data, replies;
        telnetReceive(state, c.raw, data, replies);
        EXPECT_EQ(data, c.data) << c.what;
        EXPECT_EQ(replies, c.replies) << c.what;
        // Where telnet only may arrive, the same bytes are taken out and nothing is answered.
        TelnetState silent;
        silent.answers = false;
        std::string silentData, silentReplies;
        telnetReceive(silent, c.raw, silentData, silentReplies);
        EXPECT_EQ(silentData, c.data) << c.what;
        EXPECT_EQ(silentReplies, "") << c.what;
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
    EXPECT_FALSE(lineOpenSocket(pipeEnds[0], SocketTelnet::Callers));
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

TEST_F(SocketLineTest, TelnetIsTakenOutWhereItMayArriveAndAnsweredOnlyOnTheCallersOwn) {
    struct Case {
        SocketTelnet telnet;
        const char* what;
        std::string replies, sent;
    };
    const Case cases[] = {
        {SocketTelnet::Callers, "the caller's own telnet", kWont + '\1' + kDont + '\x22',
         "box \xcd\xff\xff end"},
        {SocketTelnet::Input, "telnet only in the input", "", "box \xcd\xff end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(lineOpenSocket(door(), c.telnet));
        callerSends("1" + kDo + '\1' + "2\xff\xfa\x18\0ansi\xff\xf0"s + kWill + '\x22' + "3\xff\xff\r\0q\r\n"s);
        EXPECT_EQ(takeAll(2000), "123\xff\rq\r");
        // Nothing asked first: the session's options are the BBS's.
        EXPECT_EQ(readFor(caller(), 500), c.replies);
        lineSend("box \xcd\xff end");
        EXPECT_EQ(readFor(caller(), 1000, c.sent.size()), c.sent);
        EXPECT_FALSE(lineCarrierLost());
        lineClose();
    }
}

// Nagle's algorithm would hold the second of two pieces for the caller's delayed
// acknowledgement; an inherited socket gets its own setting back.
TEST(SocketLineNoDelay, SetWhileTheLineIsOpenAndPutBackOnTheBbsSocket) {
    int port = 0;
    const int listener = testing::loopbackListener(port);
    ASSERT_GE(listener, 0);
    auto noDelay = [](int fd) {
        int value = -1;
        socklen_t length = sizeof value;
        getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &length);
        return value != 0;
    };
    std::string error;
    ASSERT_TRUE(lineConnect("", port, SocketTelnet::Raw, error)) << error;
    const int bbsEnd = accept(listener, nullptr, nullptr);
    ASSERT_GE(bbsEnd, 0);
    lineClose();
    close(bbsEnd);

    const int caller = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const int inherited = accept(listener, nullptr, nullptr);
    ASSERT_GE(inherited, 0);
    ASSERT_FALSE(noDelay(inherited));
    ASSERT_TRUE(lineOpenSocket(inherited, SocketTelnet::Raw));
    EXPECT_TRUE(noDelay(inherited));
    lineSend("title");
    EXPECT_EQ(readFor(caller, 1000, 5), "title");
    lineClose();
    EXPECT_FALSE(noDelay(inherited));
    EXPECT_EQ(fcntl(inherited, F_GETFD), FD_CLOEXEC);  // still open: the BBS's
    close(inherited);
    close(caller);
    close(listener);
}

TEST_F(SocketLineTest, RawLineCarriesEveryByteUnchangedAndNoticesTheEnd) {
    ASSERT_TRUE(lineOpenSocket(door(), SocketTelnet::Raw));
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
    ASSERT_TRUE(lineOpenSocket(door(), SocketTelnet::Callers));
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
    ASSERT_TRUE(lineConnect("", port, SocketTelnet::Raw, error)) << error;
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

    EXPECT_FALSE(lineConnect("", port == 1 ? 2 : 1, SocketTelnet::Raw, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(lineConnect("", 70000, SocketTelnet::Raw, error));
    close(listener);
}

}  // namespace
}  // namespace kestron::platform
