/*
 * Draws boxes with boxIt and checks the local screen cell by cell; one test checks the bytes sent
 * to the caller instead. Where a box may keep or dim what lies under it, the test paints a known
 * ground first, because the effect shows only against that. An expected attribute is background
 * times 16 plus foreground, so border colours 14 on 1 read back as 0x1E.
 */
#include "terminal/boxit.h"

#include <gtest/gtest.h>

#include "output_fixture.h"

namespace kestron::testing {
namespace {

class BoxDrawing : public OutputTest {
protected:
    // Paints a block of the local screen so that what a box keeps or dims shows.
    static void paint(int top, int left, int bottom, int right, char c, int attribute) {
        for (int row = top; row <= bottom; ++row)
            for (int column = left; column <= right; ++column)
                platform::consolePutCell(row, column, static_cast<uint8_t>(c),
                                         static_cast<uint8_t>(attribute));
    }
    // The cast keeps the byte value even where char is signed, so 218 becomes the byte 0xDA.
    static std::string cp437(std::initializer_list<int> codes) {
        std::string out;
        for (int code : codes) out.push_back(static_cast<char>(code));
        return out;
    }
};

TEST_F(BoxDrawing, TitleFitsOrIsDropped) {
    struct Case {
        std::string title;
        std::string topRow;  // columns 3..12 of an inner width of 8
    };
    // A title needs its length plus four cells, a blank and a joint on each side. With 8 inner
    // cells, abc takes 7 and the spare cell goes to the right; abcd takes all 8; abcde would need
    // 9, so the row stays an unbroken line.
    const Case cases[] = {
        {"Hi", cp437({218, 196, 180}) + " Hi " + cp437({195, 196, 191})},
        {"abc", cp437({218, 180}) + " abc " + cp437({195, 196, 191})},
        {"abcd", cp437({218, 180}) + " abcd " + cp437({195, 191})},
        {"abcde", cp437({218, 196, 196, 196, 196, 196, 196, 196, 196, 191})},
        {"", cp437({218, 196, 196, 196, 196, 196, 196, 196, 196, 191})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        boxIt(2, 3, 6, 12, 1, 14, 1, 0, 0, 32, 9, c.title, 15, 4);
        EXPECT_EQ(rowText(2, 3, 12), c.topRow);
        EXPECT_EQ(cellAttr(2, 3), 0x1E);
        EXPECT_EQ(cellAttr(2, 12), 0x1E);
        if (c.title == "Hi") {
            EXPECT_EQ(cellAttr(2, 5), 0x1E);  // title-left joint in the border colours
            EXPECT_EQ(cellAttr(2, 6), 0x4F);  // the blank before the title
            EXPECT_EQ(cellAttr(2, 8), 0x4F);
            EXPECT_EQ(cellAttr(2, 10), 0x1E);
        }
    }
}

TEST_F(BoxDrawing, FrameCharactersByStyle) {
    struct Case {
        int style;
        int topLeft, topRight, bottomLeft, bottomRight, vertical, horizontal;
    };
    // Styles 3 and 4 mix the first two: 3 has the vertical of 2 and the horizontal of 1, 4 the
    // other way round.
    const Case cases[] = {
        {1, 218, 191, 192, 217, 179, 196}, {2, 201, 187, 200, 188, 186, 205},
        {3, 214, 183, 211, 189, 186, 196}, {4, 213, 184, 212, 190, 179, 205},
        {5, 32, 32, 32, 32, 32, 32},       {0, 32, 32, 32, 32, 32, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // The dots tell a frame cell written as a blank from one left alone, which matters for
        // styles 5 and 0.
        paint(1, 1, 10, 20, '.', 0x07);
        boxIt(2, 3, 6, 12, c.style, 14, 1, 0, 0, 32, 9, "", 0, 0);
        EXPECT_EQ(cellChar(2, 3), c.topLeft);
        EXPECT_EQ(cellChar(2, 12), c.topRight);
        EXPECT_EQ(cellChar(6, 3), c.bottomLeft);
        EXPECT_EQ(cellChar(6, 12), c.bottomRight);
        EXPECT_EQ(cellChar(4, 3), c.vertical);
        EXPECT_EQ(cellChar(4, 12), c.vertical);
        EXPECT_EQ(cellChar(2, 7), c.horizontal);
        EXPECT_EQ(cellChar(6, 7), c.horizontal);
        EXPECT_EQ(cellAttr(4, 3), 0x1E);  // invisible frames still take the border colours
        EXPECT_EQ(cellChar(4, 7), '.');   // no fill asked for
    }
}

TEST_F(BoxDrawing, FillOnlyWithFillColours) {
    paint(1, 1, 10, 20, 'x', 0x07);
    // Fill colours 0 on 0 mean no fill, even though a fill character is given.
    boxIt(2, 3, 6, 12, 1, 14, 1, 0, 0, 176, 9, "", 0, 0);
    EXPECT_EQ(rowText(4, 4, 11), "xxxxxxxx");

    boxIt(2, 3, 6, 12, 1, 14, 1, 7, 2, 176, 9, "", 0, 0);
    for (int row = 3; row <= 5; ++row) {
        EXPECT_EQ(rowText(row, 4, 11), std::string(8, static_cast<char>(176)));
        EXPECT_EQ(cellAttr(row, 4), 0x27);
        EXPECT_EQ(cellAttr(row, 11), 0x27);
    }
}

TEST_F(BoxDrawing, ShadowDimsWhatIsUnderneath) {
    paint(1, 1, 10, 20, 'Z', 0x1F);
    platform::consolePutCell(4, 14, 'd', 0x13);  // a dark cell ends row 4's piece
    // The shadow lies one row down and two columns right: columns 13 and 14 beside rows 3 to 6,
    // and columns 5 to 14 under the box.
    boxIt(2, 3, 6, 12, 2, 14, 1, 7, 0, 32, 0, "", 0, 0);

    EXPECT_EQ(cellAttr(2, 13), 0x1F);  // nothing beside the top row
    for (int row = 3; row <= 6; ++row) {
        SCOPED_TRACE(row);
        // One attribute covers both cells of a row's piece and follows the last cell: 0x1F at
        // column 14 gives 0x07, the dark 0x13 gives 0x08 for column 13 as well.
        const int dimmed = row == 4 ? 0x08 : 0x07;
        EXPECT_EQ(cellAttr(row, 13), dimmed);
        EXPECT_EQ(cellAttr(row, 14), dimmed);
        EXPECT_EQ(cellAttr(row, 15), 0x1F);
    }
    EXPECT_EQ(rowText(4, 13, 14), "Zd");
    EXPECT_EQ(cellAttr(7, 4), 0x1F);
    for (int column = 5; column <= 14; ++column) {
        EXPECT_EQ(cellChar(7, column), 'Z');
        EXPECT_EQ(cellAttr(7, column), 0x07) << column;
    }
    EXPECT_EQ(cellAttr(7, 15), 0x1F);
}

TEST_F(BoxDrawing, ShadowBackgroundOutOfRangeMeansNone) {
    for (int shadow : {8, -1}) {
        paint(1, 1, 10, 20, 'Z', 0x1F);
        boxIt(2, 3, 6, 12, 1, 14, 1, 0, 0, 32, shadow, "", 0, 0);
        EXPECT_EQ(cellAttr(4, 13), 0x1F) << shadow;
        EXPECT_EQ(cellAttr(7, 8), 0x1F) << shadow;
    }
}

TEST_F(BoxDrawing, ShadowStaysOnTheScreen) {
    paint(1, 1, 23, 80, 'Z', 0x1F);
    // The shadow would take columns 80 and 81; counted on as a running cell index, column 81 would
    // be column 1 of the next row.
    boxIt(2, 70, 5, 79, 1, 14, 1, 0, 0, 32, 0, "", 0, 0);
    EXPECT_EQ(cellAttr(3, 80), 0x07);
    EXPECT_EQ(cellAttr(6, 80), 0x07);
    EXPECT_EQ(cellChar(4, 1), 'Z');  // nothing wrapped onto the next row
    EXPECT_EQ(cellAttr(4, 1), 0x1F);
    EXPECT_EQ(cellAttr(7, 1), 0x1F);

    // A box on the last text row: its bottom shadow row would fall on the status line.
    platform::consolePutCell(24, 5, 'S', 0x70);
    boxIt(20, 3, 23, 12, 1, 14, 1, 0, 0, 32, 0, "", 0, 0);
    EXPECT_EQ(cellChar(23, 3), 192);
    EXPECT_EQ(cellChar(23, 7), 196);
    EXPECT_EQ(cellAttr(23, 7), 0x1E);
    EXPECT_EQ(cellChar(24, 5), 'S');
    EXPECT_EQ(cellAttr(24, 5), 0x70);
}

TEST_F(BoxDrawing, CallerGetsTheSamePieces) {
    // The unfilled interior is skipped, so each side of row 3 is a piece of its own with position,
    // colours and reset.
    boxIt(2, 3, 4, 8, 1, 7, 0, 0, 0, 32, 9, "", 0, 0);
    EXPECT_EQ(line->sent, bytes("ESC[2;3fESC[0;37;40m") + cp437({218, 196, 196, 196, 196, 191}) +
                              bytes("ESC[0mESC[3;3fESC[0;37;40m") + cp437({179}) +
                              bytes("ESC[0mESC[3;8fESC[0;37;40m") + cp437({179}) +
                              bytes("ESC[0mESC[4;3fESC[0;37;40m") +
                              cp437({192, 196, 196, 196, 196, 217}) + bytes("ESC[0m"));
}

}  // namespace
}  // namespace kestron::testing
