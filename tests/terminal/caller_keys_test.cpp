// The caller's bytes as keys: terminal sequences dropped whole, a lone ESC told
// by the gap after it.
#include <gtest/gtest.h>

#include "terminal/caller_keys.h"

namespace kestron {
namespace {

// Feeds the bytes at time 0 (all at once, as one write of the caller's terminal),
// then takes keys after the gap has passed.
std::string keysOf(const std::string& bytes) {
    CallerKeys keys;
    for (unsigned char c : bytes) callerKeyFeed(keys, c, 0.0);
    std::string out;
    for (std::string key; !(key = callerKeyTake(keys, 10.0)).empty();) out += key;
    return out;
}

TEST(CallerKeys, TerminalSequencesVanishWholeAndKeysAroundThemStay) {
    struct Case {
        const char* what;
        std::string bytes, keys;
    };
    const Case cases[] = {
        {"plain keys", "y12q\r", "y12q\r"},
        {"cursor keys, CSI and SS3", "\x1b[A1\x1bOB2\x1b[C\x1b[D", "12"},
        {"Home and End in their forms", "\x1b[H\x1b[1~\x1bOF\x1b[4~n", "n"},
        {"function keys", "\x1bOP\x1b[15~\x1b[[A\x1b[21~y", "y"},
        {"with modifiers", "\x1b[1;5A\x1b[3;2~\x1bO2P3", "3"},
        {"a cursor-position report", "\x1b[24;80R\x1b[1;1Rn", "n"},
        {"ESC and a key: the ESC alone, then the key", "\x1by", "\x1by"},
        {"a control byte breaks a sequence and is a key", "\x1b[12\r", "\r"},
        {"a lone ESC at the end", "4\x1b", "4\x1b"},
        {"an unfinished sequence is dropped", "4\x1b[2", "4"},
        {"a sequence past any length is dropped, the key after stays",
         "\x1b[" + std::string(500, '1') + "A" + "2", "2"},
    };
    for (const Case& c : cases) EXPECT_EQ(keysOf(c.bytes), c.keys) << c.what;
}

TEST(CallerKeys, TheGapAfterEscTellsALoneEscFromASequence) {
    CallerKeys keys;
    callerKeyFeed(keys, 27, 1.0);
    EXPECT_EQ(callerKeyTake(keys, 1.2), "");  // may still be a sequence
    EXPECT_NEAR(callerKeyWait(keys, 1.2), kEscapeGapSeconds - 0.2, 1e-9);
    callerKeyFeed(keys, '[', 1.3);  // within the gap: a sequence
    callerKeyFeed(keys, 'A', 1.35);
    EXPECT_EQ(callerKeyTake(keys, 5.0), "");
    EXPECT_EQ(callerKeyWait(keys, 5.0), 0.0);

    // After the gap the ESC stood alone: the [ typed later is a key.
    callerKeyFeed(keys, 27, 10.0);
    callerKeyFeed(keys, '[', 10.0 + kEscapeGapSeconds + 0.1);
    EXPECT_EQ(callerKeyTake(keys, 11.0), "\x1b");
    EXPECT_EQ(callerKeyTake(keys, 11.0), "[");
    EXPECT_EQ(callerKeyTake(keys, 11.0), "");
}

}  // namespace
}  // namespace kestron
