// A fresh working directory per test (QUORVN.ERR lands in the current directory),
// copies of the drop-file fixtures, and the BBS layer's own state put back.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bbs/getsys/getsys.h"
#include "bbs/startup.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "support/door_fixture.h"

namespace kestron::testing {

namespace fs = std::filesystem;

inline std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The text of a local screen row from column 'from', trailing blanks removed.
inline std::string screenRow(int row, int from = 1) {
    std::string text;
    for (int column = from; column <= platform::kConsoleColumns; ++column)
        text += static_cast<char>(platform::consoleCell(row, column) & 0xFF);
    return text.erase(text.find_last_not_of(' ') + 1);
}

inline std::string wholeScreen() {
    std::string text;
    for (int row = 1; row <= platform::kConsoleRows; ++row) text += screenRow(row) + "\n";
    return text;
}

class BbsTest : public DoorTest {
protected:
    void SetUp() override {
        DoorTest::SetUp();
        previous_ = fs::current_path();
        char pattern[] = "/tmp/kestron-bbs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::current_path(dir_);
        dropFileText = DropFileText{};
        dropFileOpenPath.clear();
        commandLine.clear();
        closeConfiguration();
        platform::keyboardFlush();
        callerInfo.doorName = "KESTRON";
    }
    void TearDown() override {
        closeConfiguration();
        platform::keyboardFlush();
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
        DoorTest::TearDown();
    }

    // Copies a fixture folder into the working directory; returns the copy.
    fs::path copyFixture(const std::string& name) {
        fs::path target = dir_ / name;
        fs::copy(fs::path(KESTRON_FIXTURES) / name, target, fs::copy_options::recursive);
        return target;
    }

    // Points the readers at a file as start-up does.
    void useDropFile(const fs::path& path) {
        dropFileOpenPath = path.string();
        callerInfo.dropFilePath = upperCase(path.string());
    }

    fs::path dir_;
    fs::path previous_;
};

}  // namespace kestron::testing
