// The drop files --help and the manual name are the door's table of formats.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "bbs/drop_file_formats.h"
#include "command_line.h"

namespace kestron::testing {
namespace {

// Every drop-file name in the text, in order ("DORINFOx.DEF" with its x).
std::vector<std::string> namesIn(const std::string& text) {
    static const std::regex kName(R"([A-Z][A-Z0-9]*x?\.(SYS|BBS|DAT|DEF))");
    std::vector<std::string> names;
    for (std::sregex_iterator it(text.begin(), text.end(), kName), end; it != end; ++it)
        names.push_back(it->str());
    return names;
}

// From the line holding `first` through the first line after it that ends in `end`.
std::string linesFrom(const std::string& text, const std::string& first, const std::string& end) {
    const size_t at = text.find(first);
    const size_t from = text.rfind('\n', at) + 1;
    const size_t to = text.find(end + "\n", at);
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

std::vector<std::string> tableNames() {
    std::vector<std::string> names;
    for (const DropFileFormat& format : dropFileFormats()) names.push_back(format.name);
    return names;
}

TEST(Usage, HelpAndManualNameTheTablesDropFiles) {
    const std::string help = usageText();
    ASSERT_NE(help.find("(one of "), std::string::npos) << help;
    EXPECT_EQ(namesIn(linesFrom(help, "(one of ", ")")), tableNames()) << help;

    std::ifstream in(std::string(KESTRON_SOURCE_DIR) + "/doc/kestron.1");
    const std::string page(std::istreambuf_iterator<char>(in), {});
    ASSERT_NE(page.find("The drop file is one of "), std::string::npos);
    EXPECT_EQ(namesIn(linesFrom(page, "The drop file is one of ", ".")), tableNames());
}

// The manual's SYNOPSIS with its roff escapes taken out ("\\-\\-utf8" is "--utf8").
std::string manualSynopsis() {
    std::ifstream in(std::string(KESTRON_SOURCE_DIR) + "/doc/kestron.1");
    const std::string page(std::istreambuf_iterator<char>(in), {});
    const size_t from = page.find(".SH SYNOPSIS");
    std::string synopsis = page.substr(from, page.find(".SH ", from + 1) - from);
    return std::regex_replace(std::regex_replace(synopsis, std::regex(R"(\\-)"), "-"), std::regex(R"(\\f[BIRP])"), "");
}

TEST(Usage, TheManualsSynopsisHasEverySwitchAndCommandOfHelp) {
    const std::string help = usageText();
    const std::string synopsis = manualSynopsis();
    static const std::regex kSwitch(R"((^|[\s\[|])(--?[a-z][a-z0-9-]*|/FD))");
    for (std::sregex_iterator it(help.begin(), help.end(), kSwitch), end; it != end; ++it) {
        const std::string word = (*it)[2].str();
        if (word == "-h" || word == "-V") continue;  // the short forms of --help and --version
        EXPECT_NE(synopsis.find(word), std::string::npos) << word;
    }
    for (const char* command : {"watch", "players", "init", "web", "league", "check", "--check-config"})
        EXPECT_NE(synopsis.find(command), std::string::npos) << command;
}

}  // namespace
}  // namespace kestron::testing
