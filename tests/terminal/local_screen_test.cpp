#include "terminal/local_screen.h"

#include <gtest/gtest.h>

#include "output_fixture.h"

namespace kestron::testing {
namespace {

TEST(Attributes, MakeAndSplit) {
    struct Case {
        int foreground, background, attribute;
    };
    const Case cases[] = {{31, 4, 207}, {7, 0, 7}, {15, 1, 31}, {16, 0, 128}, {0, 7, 112}};
    for (const Case& c : cases) {
        EXPECT_EQ(makeAttribute(c.foreground, c.background), c.attribute) << c.foreground;
        EXPECT_EQ(splitAttribute(c.attribute), std::make_pair(c.foreground, c.background));
    }
    for (int attribute = 0; attribute < 256; ++attribute) {
        auto [foreground, background] = splitAttribute(attribute);
        EXPECT_EQ(makeAttribute(foreground, background), attribute);
    }
}

class LocalScreen : public OutputTest {};

TEST_F(LocalScreen, BackspaceStepsBackAndBlanks) {
    struct Case {
        int row, column, erasedRow, erasedColumn;
    };
    const Case cases[] = {{5, 10, 5, 9}, {5, 1, 4, 80}, {1, 1, 1, 1}};
    for (const Case& c : cases) {
        platform::consolePutCell(c.erasedRow, c.erasedColumn, 'x', 0x1F);
        platform::consoleSetCursor(c.row, c.column);
        EXPECT_EQ(localBackspace(), std::make_pair(c.erasedRow, c.erasedColumn));
        EXPECT_EQ(cellChar(c.erasedRow, c.erasedColumn), ' ');
        int row = 0, column = 0;
        platform::consoleCursor(row, column);
        EXPECT_EQ(std::make_pair(row, column), std::make_pair(c.erasedRow, c.erasedColumn));
    }
    EXPECT_EQ(line->sent, "");
}

TEST_F(LocalScreen, BigTextFollowsTheFont) {
    for (int row = 1; row <= 23; ++row)
        for (int column = 1; column <= 80; ++column)
            platform::consolePutCell(row, column, '.', 0x07);
    drawBigText("AB", "", 3, 5, 0x4E);
    drawBigText("C", "#x", 12, 75, 0x1F);  // runs off the right edge
    for (int k = 0; k < 2; ++k) {
        const auto& glyph = platform::consoleFontGlyph(static_cast<uint8_t>("AB"[k]));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool set = glyph[y] & (0x80 >> x);
                const int column = 5 + 8 * k + x;
                EXPECT_EQ(cellChar(3 + y, column), set ? 219 : '.') << k << " " << y << " " << x;
                EXPECT_EQ(cellAttr(3 + y, column), set ? 0x4E : 0x07);
            }
    }
    const auto& c = platform::consoleFontGlyph('C');
    EXPECT_NE(c[1] | c[2] | c[3], 0);  // the font has real letters
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(cellChar(12 + y, 75 + x), (c[y] & (0x80 >> x)) ? '#' : '.');
    EXPECT_EQ(cellChar(13, 1), '.');
    EXPECT_EQ(line->sent, "");

    drawBigText("", "", 1, 1, 0x4E);
    EXPECT_EQ(cellChar(1, 1), '.');
}

}  // namespace
}  // namespace kestron::testing
