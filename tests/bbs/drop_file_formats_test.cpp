// The table of drop-file formats: each name finds its own row, and the sysop's
// lists built from it keep their bytes.
#include "bbs/drop_file_formats.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "text/text_case.h"

namespace kestron::testing {
namespace {

// The name as a BBS writes it: DORINFOx.DEF carries its node.
std::string writtenName(const DropFileFormat& format) {
    const std::string name = format.name;
    return name == "DORINFOx.DEF" ? "DORINFO1.DEF" : name;
}

TEST(DropFileFormats, EachNameFindsItsOwnRowInAnyCase) {
    std::set<int> types;
    for (const DropFileFormat& format : dropFileFormats()) {
        EXPECT_TRUE(types.insert(format.type).second) << format.name;
        for (const std::string& path : {"/bbs/node1/" + writtenName(format), lowerCase(writtenName(format))}) {
            EXPECT_EQ(dropFileFormatOf(path), &format) << path;
            EXPECT_EQ(dropFileTypeOf(path), format.type) << path;
        }
        EXPECT_EQ(dropFileFormatOfType(format.type), &format) << format.name;
    }
    for (const char* path : {"NODE1.TXT", "DORINFO10.DEF", "XDOOR.SY", ""}) {
        EXPECT_EQ(dropFileFormatOf(path), nullptr) << path;
        EXPECT_EQ(dropFileTypeOf(path), 0) << path;
    }
    EXPECT_EQ(dropFileFormatOfType(0), nullptr);
    EXPECT_EQ(dropFileFormatOfType(5), nullptr);
}

TEST(DropFileFormats, ListsKeepTheirBytes) {
    EXPECT_EQ(configurationErrorList(),
              "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,\r\n"
              "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS, or TRIBBS.SYS.\r\n");
    EXPECT_EQ(dropFileNameList(" or "),
              "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT, DORINFOx.DEF, "
              "SFDOORS.DAT, GTUSER.BBS, TRIBBS.SYS or DOOR32.SYS");
    EXPECT_EQ(doorSysBeside("/bbs/node1/USERINFO.DAT"), "/bbs/node1/DOOR.SYS");
}

}  // namespace
}  // namespace kestron::testing
