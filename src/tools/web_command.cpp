// The sub-command reads the board's name and inter-BBS switch from the door's
// configuration, as the door does; the door's own refresh takes them from its visit.
#include "tools/web_command.h"

#include <iostream>

#include "bbs/drop_file_formats.h"
#include "bbs/error_handler.h"
#include "bbs/startup.h"
#include "game/settings.h"
#include "platform/files.h"
#include "platform/run_time_error.h"
#include "platform/spool.h"
#include "platform/system_log.h"
#include "text/text_lines.h"
#include "text/text_trim.h"
#include "tools/web_page.h"
#include "tools/web_scores.h"

namespace kestron {

namespace {

constexpr int kLocationWeb = 2501;

const char* const kUsage = "usage: kestron web OUTDIR [--door DOOR-DIRECTORY] [--config CONFIG-FILE]\n";

std::string failureText(const RunTimeError& failure) {
    return failure.detail + ": " + errorText(failure.errorNumber) + " (error " +
           std::to_string(failure.errorNumber) + ")";
}

struct BoardSettings {
    std::string boardName;
    bool interBbs = false;
};

// Line 2 and game line 40 of the configuration, read as the door reads them.
// Returns false with the reason when the door could not start with this file.
bool readBoardSettings(const std::string& path, BoardSettings& board, std::string& reason) {
    std::vector<std::string> lines;
    try {
        lines = splitLines(platform::fileReadAll(path, kLocationWeb));
    } catch (const RunTimeError& failure) {
        reason = "cannot read " + failureText(failure);
        return false;
    }
    const DropFileFormat* format = lines.empty() ? nullptr : dropFileFormatOf(dropFilePathOf(lines[0]));
    const size_t bbsLines = format ? static_cast<size_t>(format->bbsLines) : 4;
    if (lines.size() < bbsLines + kGameLineCount) {
        reason = path + " has " + std::to_string(lines.size()) + " lines, and the door reads " +
                 std::to_string(bbsLines + kGameLineCount) + " (kestron --check-config explains it)";
        return false;
    }
    GameLines game;
    for (int g = 1; g <= kGameLineCount; ++g) game[g] = lines[bbsLines + g - 1];
    GameSettings settings;
    try {
        validateGameSettings(game, settings);
    } catch (const RunTimeError&) {
        reason = path + " holds a number the door cannot read (kestron --check-config names it)";
        return false;
    }
    board.boardName = trimBlanks(lines[1]);
    board.interBbs = settings.interBbsActive;
    return true;
}

}  // namespace

void writeWebScores(const std::string& outDirectory, const std::string& boardName, bool interBbs) {
    const std::string directory = outDirectory.empty() ? std::string(".") : outDirectory;
    if (!platform::directoryExists(directory))
        throw RunTimeError(kPathNotFound, kLocationWeb, directory + " is no directory");
    const WebScores scores = gatherWebScores(boardName, interBbs);
    platform::fileWriteAtomically(directory + "/scores.json", scoresJson(scores), kLocationWeb);
    platform::fileWriteAtomically(directory + "/index.html", webPage(scores), kLocationWeb);
}

bool refreshWebScores(const std::string& outDirectory, const std::string& boardName, bool interBbs) {
    try {
        writeWebScores(outDirectory, boardName, interBbs);
        return true;
    } catch (const RunTimeError& failure) {
        platform::logEvent(platform::LogLevel::Error,
                           "The scores' web pages in " + outDirectory + " were not written: " +
                               failureText(failure));
    } catch (const std::exception& failure) {
        platform::logEvent(platform::LogLevel::Error, "The scores' web pages in " + outDirectory +
                                                          " were not written: " + failure.what());
    }
    return false;
}

int runWebCommand(const std::vector<std::string>& arguments) {
    std::string outDirectory, doorDirectory, configPath;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if ((argument == "--door" || argument == "--config") && i + 1 < arguments.size()) {
            (argument == "--door" ? doorDirectory : configPath) = arguments[++i];
        } else if (outDirectory.empty() && !argument.empty() && argument[0] != '-') {
            outDirectory = argument;
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if (outDirectory.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    // Paths on the command line count from where the command was run; the door's
    // files from the door's directory.
    outDirectory = platform::absolutePath(outDirectory);
    if (!configPath.empty()) configPath = platform::absolutePath(configPath);
    std::string reason;
    if (!doorDirectory.empty() && !platform::changeDirectory(doorDirectory, reason)) {
        std::cerr << "kestron web: cannot enter " << doorDirectory << ": " << reason << "\n";
        return 2;
    }
    if (configPath.empty()) {
        configPath = platform::fileResolveCase("KESTRON.CFG");
        if (!platform::fileExists(configPath)) {
            std::cerr << "kestron web: no KESTRON.CFG in the door's directory; name the door's "
                         "configuration with --config CONFIG-FILE\n";
            return 2;
        }
    }
    BoardSettings board;
    if (!readBoardSettings(configPath, board, reason)) {
        std::cerr << "kestron web: " << reason << "\n";
        return 2;
    }
    try {
        writeWebScores(outDirectory, board.boardName, board.interBbs);
    } catch (const RunTimeError& failure) {
        std::cerr << "kestron web: " << failureText(failure) << "\n";
        return 1;
    }
    return 0;
}

}  // namespace kestron
