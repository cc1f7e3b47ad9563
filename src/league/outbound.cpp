#include "league/outbound.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/run_time_error.h"
#include "platform/spool.h"

namespace kestron {

namespace {

// The mailer's session with a node can take a while; look again four times a second.
constexpr int kBusyLooks = 120;
constexpr double kBusyLookSeconds = 0.25;

std::string hex(int value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, static_cast<unsigned>(value));
    return text;
}

std::string withoutSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string attachListPath(const std::string& outbound, int defaultZone, const FtnAddress& address) {
    std::string directory = withoutSlash(outbound);
    if (address.zone != defaultZone) directory.append(".").append(hex(address.zone, 3));
    const std::string node = hex(address.net, 4) + hex(address.node, 4);
    if (address.point) return directory + "/" + node + ".pnt/" + hex(address.point, 8) + ".flo";
    return directory + "/" + node + ".flo";
}

void attachFile(const std::string& outbound, int defaultZone, const FtnAddress& address, const std::string& file) {
    const std::string list = attachListPath(outbound, defaultZone, address);
    const std::string busy = list.substr(0, list.size() - 4) + ".bsy";
    std::string line(1, '^');
    line += platform::absolutePath(file);
    line += '\n';
    try {
        platform::makeDirectories(list.substr(0, list.rfind('/')));
        int waited = 0;
        while (!platform::createExclusively(busy)) {
            if (waited++ == kBusyLooks)
                throw LeagueError("the mailer holds " + busy + " (in a session with " +
                                  formatFtnAddress(address) + "?); nothing was attached");
            platform::sleepSeconds(kBusyLookSeconds);
        }
        try {
            const platform::FileHold flo(platform::fileOpen(list, platform::OpenMode::Append));
            platform::fileAppend(flo, line);
        } catch (...) {
            platform::fileDelete(busy);
            throw;
        }
        platform::fileDelete(busy);
    } catch (const RunTimeError& error) {
        throw LeagueError("cannot attach " + file + " for " + formatFtnAddress(address) + " (" + error.detail + ")");
    }
}

}  // namespace kestron
