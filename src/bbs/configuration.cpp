// The door configuration file as start-up leaves it for the game: read whole at
// start-up and handed out line by line.
#include <cstddef>

#include "bbs/startup.h"
#include "platform/run_time_error.h"

namespace kestron {

namespace {

bool open = false;
std::vector<std::string> lines;
std::size_t next = 0;
std::string filePath;
int fileLineOfFirst = 5;

}  // namespace

bool configurationOpen() { return open; }

std::string readConfigurationLine(int location) {
    if (!open || next >= lines.size())
        throw RunTimeError(kInputPastEnd, location, "door configuration file");
    return lines[next++];
}

void closeConfiguration() {
    open = false;
    lines.clear();
    next = 0;
}

void openConfigurationLines(std::vector<std::string> rest, std::string path, int firstLine) {
    lines = std::move(rest);
    next = 0;
    open = true;
    filePath = std::move(path);
    fileLineOfFirst = firstLine;
}

const std::string& configurationFilePath() { return filePath; }

void setConfigurationFilePath(const std::string& path) { filePath = path; }

std::string gameLinePlace(int gameLine) {
    const std::string line = "line " + std::to_string(fileLineOfFirst + gameLine - 1);
    return filePath.empty() ? "configuration " + line : filePath + " " + line;
}

}  // namespace kestron
