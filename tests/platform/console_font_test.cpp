#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <zlib.h>

#include "platform/console.h"
#include "platform/console_font.h"

namespace kestron::platform {
namespace {

FontGlyph filled(uint8_t value) {
    FontGlyph g;
    g.fill(value);
    return g;
}

TEST(Font, SystemFontHasLetters) {
    for (uint8_t c : {uint8_t('A'), uint8_t('E'), uint8_t('0'), uint8_t('#'), uint8_t(219)}) {
        int bits = 0;
        for (uint8_t row : consoleFontGlyph(c)) bits += __builtin_popcount(row);
        EXPECT_GT(bits, 4) << int(c);
    }
    for (uint8_t row : consoleFontGlyph(' ')) EXPECT_EQ(row, 0);
    EXPECT_NE(consoleFontGlyph('A'), consoleFontGlyph('B'));
}

TEST(Font, BuiltInLettersWithoutAnySystemFont) {
    const auto font = loadConsoleFont({"/nonexistent/font.psf.gz"});
    EXPECT_EQ(font['A'][0], 0x38);
    EXPECT_EQ(font['a'], font['A']);
    EXPECT_NE(font['R'], font['E']);
    EXPECT_EQ(font['!'][6], 0x18);
    EXPECT_EQ(font[219], filled(0xFF));
    EXPECT_EQ(font[0x03], FontGlyph{});  // no glyph: blank
}

// A PSF2 font whose glyph n is filled with byte n, with a Unicode table.
std::string writePsf2(const std::string& path) {
    std::string data;
    const auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) data += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put32(0x864ab572u);
    put32(0);
    put32(32);   // header size
    put32(1);    // has a Unicode table
    put32(256);  // glyphs
    put32(8);    // bytes per glyph
    put32(8);    // height
    put32(8);    // width
    for (int g = 0; g < 256; ++g) data.append(8, static_cast<char>(g));
    for (int g = 0; g < 256; ++g) {
        if (g == 5) data += "A";
        if (g == 6) data += "\xe2\x95\x94";          // U+2554, CP437 201
        if (g == 7) data += "\xe2\x94\x8c\xe2\x95\x97";  // U+250C first, U+2557 (187) as a stand-in
        if (g == 9) data += "\xe2\x95\x97";          // 187 as its own glyph: preferred
        if (g == 8) data += "Q\xfe" "AB";             // a sequence entry is not a mapping of its own
        data += '\xff';
    }
    gzFile out = gzopen(path.c_str(), "wb");
    gzwrite(out, data.data(), static_cast<unsigned>(data.size()));
    gzclose(out);
    return path;
}

TEST(Font, Psf2UnicodeTableChoosesTheGlyphs) {
    char name[] = "/tmp/kestron-font-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    const auto font = loadConsoleFont({writePsf2(name)});
    unlink(name);
    EXPECT_EQ(font['A'], filled(5));
    EXPECT_EQ(font[201], filled(6));
    EXPECT_EQ(font[218], filled(7));
    EXPECT_EQ(font[187], filled(9));
    EXPECT_EQ(font['Q'], filled(8));
    EXPECT_EQ(font['B'][0], 0xFC);  // not in the font: the built-in letter
}

}  // namespace
}  // namespace kestron::platform
