#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kestron::platform {

namespace {

constexpr std::array<char16_t, 32> kLow = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr std::array<char16_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

using Reverse = std::array<std::pair<char32_t, uint8_t>, 256>;

const Reverse& reverseTable() {
    static const Reverse table = [] {
        Reverse t{};
        for (int c = 0; c < 256; ++c) t[c] = {cp437ToUnicode(static_cast<uint8_t>(c)), static_cast<uint8_t>(c)};
        std::sort(t.begin(), t.end());
        return t;
    }();
    return table;
}

}  // namespace

char32_t cp437ToUnicode(uint8_t code) {
    if (code < 32) return kLow[code];
    if (code == 127) return 0x2302;
    if (code < 128) return code;
    return kHigh[code - 128];
}

int unicodeToCp437(char32_t character) {
    if (character >= 32 && character < 127) return static_cast<int>(character);
    const Reverse& t = reverseTable();
    auto it = std::lower_bound(t.begin(), t.end(), std::pair<char32_t, uint8_t>{character, 0});
    if (it != t.end() && it->first == character) return it->second;
    // Terminals and fonts that use the other common forms of these glyphs.
    switch (character) {
        case 0x03B2: return 0xE1;  // beta for sharp s
        case 0x2126: return 0xEA;  // ohm sign for omega
        case 0x2211: return 0xE4;  // n-ary sum for sigma
        case 0x03BC: return 0xE6;  // mu
        default: return -1;
    }
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string cp437ToUtf8Line(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (char c : bytes) {
        const uint8_t code = static_cast<uint8_t>(c);
        if (code < 128) out += c;
        else appendUtf8(out, cp437ToUnicode(code));
    }
    return out;
}

int utf8ReadByte(Utf8Reader& r, uint8_t byte) {
    if (r.left > 0) {
        if ((byte & 0xC0) == 0x80) {
            r.code = (r.code << 6) | (byte & 0x3F);
            if (--r.left > 0) return -1;
            const char32_t c = r.code;
            const bool overlong = (r.length == 3 && c < 0x800) || (r.length == 4 && c < 0x10000);
            if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return -1;
            const int code = unicodeToCp437(c);
            // The glyphs of the control positions would reach the game as control bytes.
            return code < 32 || code == 127 ? -1 : code;
        }
        r.left = 0;  // the sequence broke off: this byte stands on its own
    }
    if (byte < 0x80) return byte;
    if (byte >= 0xC2 && byte <= 0xDF) {
        r = {static_cast<char32_t>(byte & 0x1F), 1, 2};
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        r = {static_cast<char32_t>(byte & 0x0F), 2, 3};
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        r = {static_cast<char32_t>(byte & 0x07), 3, 4};
    }
    return -1;  // a lead byte waits for the rest; a stray byte is dropped
}

}  // namespace kestron::platform
