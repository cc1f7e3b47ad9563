// The configuration check reads the file with the door's own rules (start-up's
// drop-file rules, the game's checks) and explains each line, so what it says
// is what the door will do.
#include "tools/check_config.h"

#include <array>
#include <cmath>
#include <iostream>
#include <cstdio>

#include "bbs/drop_file_formats.h"
#include "bbs/getsys/getsys.h"
#include "bbs/startup.h"
#include "game/saved_game.h"
#include "game/saved_game_index.h"
#include "game/settings.h"
#include "game/visit.h"
#include "platform/files.h"
#include "platform/run_time_error.h"
#include "platform/spool.h"
#include "records/blackout.h"
#include "state/game_state.h"
#include "text/printable_name.h"
#include "text/text_case.h"
#include "text/text_lines.h"
#include "text/text_trim.h"

namespace kestron {

namespace {

// One report passed through the checks: they print to out as they go and add to stops whatever
// would keep the door from starting. An empty stops at the end is what makes checkConfiguration
// return kWouldStart.
struct Report {
    std::ostream& out;
    std::vector<std::string> stops;  // why the door would not start
};

std::string formatName(const DropFileFormat& format) {
    return std::string(format.name) + (*format.note ? std::string(" (") + format.note + ")" : "");
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// A g of 0 marks a line before the game lines; both heads are 10 characters wide for line numbers
// up to 999, so meaning starts in the same column. The line is padded to 48 characters to line up
// used, and a longer one gets one blank instead. A note goes on a line of its own.
void entry(Report& r, size_t fileLine, int g, const std::string& meaning, const std::string& used,
           const std::string& note = {}) {
    char head[48];
    if (g > 0) std::snprintf(head, sizeof head, "%3zu  G%-3d ", fileLine, g);
    else std::snprintf(head, sizeof head, "%3zu       ", fileLine);
    std::string line = head + meaning;
    if (line.size() < 48) line.resize(48, ' ');
    else line += ' ';
    r.out << line << used << "\n";
    if (!note.empty()) r.out << "           " << note << "\n";
}

bool exists(const std::string& path) {
    const std::string resolved = platform::fileResolveCase(path);
    return !resolved.empty() && platform::fileExists(resolved);
}

// Lines 1 to 4 (6): the drop file and the BBS's names. Returns the count of BBS lines.
size_t checkBbsLines(Report& r, const std::vector<std::string>& lines) {
    // lines[0] to lines[3] are read without a length test, so the caller must have made sure of
    // four lines.
    const std::string dropPath = dropFilePathOf(lines[0]);
    const DropFileFormat* format = dropFileFormatOf(dropPath);
    std::string note;
    if (dropPath != trimBlanks(lines[0])) note = "written " + quoted(trimBlanks(lines[0]));
    entry(r, 1, 0, "drop file", dropPath, note);
    if (!format) {
        r.out << "           not a drop file the door knows: it shows \"Configuration error!\" and stops\n";
        r.stops.push_back("line 1 names no drop file the door knows");
    } else {
        const bool found = exists(dropPath);
        const std::string resolved = platform::fileResolveCase(dropPath);
        // The door takes the name in any case: say so, since the BBS's own tools may not.
        const std::string asFound = found && resolved != dropPath ? "exists as " + resolved + " (the door takes any case)"
                                  : found                         ? std::string("exists")
                                                                  : std::string("does not exist (yet)");
        r.out << "           format " << formatName(*format) << "; " << asFound << "\n";
        if (!found)
            r.stops.push_back("the drop file " + dropPath +
                              " does not exist (the BBS writes it before it starts the door; "
                              "a relative path is taken from the door's directory)");
        if (format->type == 8) {
            const std::string beside = doorSysBeside(dropPath);
            const bool doorSys = exists(beside);
            r.out << "           " << beside << (doorSys ? " exists" : " does not exist") << "\n";
            if (!doorSys) r.stops.push_back("USERINFO.DAT needs " + beside + " beside it");
        }
    }
    entry(r, 2, 0, "BBS name", quoted(trimBlanks(lines[1])));
    entry(r, 3, 0, "sysop's first name", quoted(trimBlanks(lines[2])));
    entry(r, 4, 0, "sysop's last name", quoted(trimBlanks(lines[3])));
    if (!format || format->bbsLines == 4) return 4;
    if (lines.size() > 4) {
        const int port = portNumber(lines[4]);
        entry(r, 5, 0, "COM port (GTUSER.BBS only)", std::to_string(port < 1 ? 1 : port),
              port < 1 ? quoted(lines[4]) + " is no port number above 0: 1" : "");
    }
    if (lines.size() > 5) {
        const int node = toInt(numberValue(lines[5]));
        entry(r, 6, 0, "node number (GTUSER.BBS only)", std::to_string(node < 1 ? 1 : node),
              node < 1 ? quoted(lines[5]) + " is below 1: 1" : "");
    }
    return static_cast<size_t>(format->bbsLines);
}

// Judges the number in raw, not used, which already holds the replacement. Text without a number
// counts as 0, and rounding comes first: for 1..99, "99.4" passes but "99.5" becomes 100 and gets
// the note.
std::string rangeNote(const std::string& raw, int64_t used, int64_t low, int64_t high) {
    const int64_t value = numberValue(raw);
    if (value >= low && value <= high) return {};
    return quoted(raw) + " is outside " + std::to_string(low) + ".." + std::to_string(high) +
           ": default " + std::to_string(used);
}

std::string bulletinUse(const std::string& path) {
    const std::string trimmed = trimRight(path);
    return upperCase(trimmed) == "NONE" ? std::string("none written") : trimmed;
}

std::string deductionList(const std::array<int64_t, 13>& table) {
    std::string list;
    for (int slot = 2; slot <= 12; ++slot) list += (slot > 2 ? ", " : "") + std::to_string(table[slot]);
    return list;
}

// Tries one limit line by itself: it goes into a copy of the settings as the sole line, and what
// dailyLimits gives for its own level is put in words.
std::string limitLineUse(const std::string& raw, const GameSettings& base) {
    const std::string line = checkedLimitLine(raw);
    // checkedLimitLine gives kNoLimit for a line it does not accept too; comparing with raw tells
    // a deliberate one from a malformed one.
    if (line == kNoLimit) return raw == kNoLimit ? "never applies" : "never applies (not LLL=GG/MM)";
    // The door's own rule decides whether the line applies and what it gives.
    GameSettings one = base;
    for (int i = 1; i <= 10; ++i) one.limitLines[i] = kNoLimit;
    one.limitLines[1] = line;
    // -1 is a marker: if gamesAllowed still holds it afterwards, the line is taken to have had no
    // effect. The 999 minutes passed below work the same way: getting them back is read as no
    // limit on the minutes.
    one.gamesPerDay = -1;
    // The level is the first three characters: "050=03/45" gives 50.
    const int64_t level = numberValue(line.substr(0, 3));
    const DailyLimits limits = dailyLimits(one, level, false, 999);
    if (level == 0 || limits.gamesAllowed == -1) return "never applies (level or games is 0)";
    return "level " + std::to_string(level) + ": " + std::to_string(limits.gamesAllowed) +
           " games a day, " +
           (limits.gameMinutes == 999 ? std::string("all the caller's minutes")
                                      : std::to_string(limits.gameMinutes) + " minutes a visit");
}

// Sets the texts as written (g) beside the values validateGameSettings made of them (s), so it
// must run after that; differences between the two become notes. Of these lines, just a malformed
// blackout period adds a stop.
void checkGameLines(Report& r, const GameLines& g, size_t first, bool deductionsValid,
                    const GameSettings& s) {
    auto line = [&](int n) { return first + static_cast<size_t>(n) - 1; };
    entry(r, line(1), 1, "not used", quoted(g[1]));
    entry(r, line(2), 2, "games per day", s.gamesPerDayText, rangeNote(g[2], s.gamesPerDay, 1, 99));
    std::string carry = s.carryOverDays == 0 ? "off" : std::to_string(s.carryOverDays) + " days";
    std::string carryNote;
    // A written 0, or no number, is plain off and gets no note. The range is tested before G23, so
    // a value such as 30 is explained by the range even when maintenance is off too.
    const int64_t carryWritten = numberValue(g[3]);
    if (carryWritten != 0 && (carryWritten < 1 || carryWritten > 27))
        carryNote = quoted(g[3]) + " is outside 1..27: off";
    else if (carryWritten != 0 && s.monthlyMaintenance == "N")
        carryNote = "off because G23 (monthly maintenance) is \"N\"";
    entry(r, line(3), 3, "carry-over of unplayed days", carry, carryNote);
    entry(r, line(4), 4, "top-players bulletin (ASCII)", bulletinUse(s.topPlayersBulletinPath));
    entry(r, line(5), 5, "top-players bulletin (ANSI)", bulletinUse(s.ansiBulletinPath));
    entry(r, line(6), 6, "hall-of-fame bulletin (ASCII)", bulletinUse(s.hallOfFameBulletinPath));
    entry(r, line(7), 7, "hall-of-fame bulletin (ANSI)", bulletinUse(s.ansiHallOfFameBulletinPath));
    entry(r, line(8), 8, "not used", quoted(g[8]));
    // Worked out again from the raw text, since s holds the time-out after the default was
    // applied: 2.5 minutes is 150 seconds and passes, 5 minutes is 300 and gets the note.
    const double seconds = std::round(leadingNumber(g[9]) * 60);
    std::string timeoutNote;
    if (seconds < 120 || seconds > 299)
        timeoutNote = quoted(g[9]) + " minutes is outside 120..299 seconds: default 299";
    entry(r, line(9), 9, "keyboard time-out", std::to_string(s.keyboardTimeout) + " seconds",
          timeoutNote);
    entry(r, line(10), 10, "columns to win", std::to_string(s.columnsToWin),
          rangeNote(g[10], s.columnsToWin, 1, 12));
    // Slots 2 to 12 stand on G11 to G21, hence slot + 9. The written value is noted only where the
    // table was found invalid and the value used differs.
    for (int slot = 2; slot <= 12; ++slot) {
        entry(r, line(slot + 9), slot + 9, "deduction for a loss, slot " + std::to_string(slot),
              std::to_string(s.deductions[slot]),
              deductionsValid || numberValue(g[slot + 9]) == s.deductions[slot]
                  ? ""
                  : "written " + quoted(g[slot + 9]));
    }
    if (!deductionsValid) {
        // Looks for the first slot followed by a smaller value; equal neighbours pass. With slots
        // 2 to 5 written 1, 2, 2, 1 it stops at bad = 4 and names slot 5 (1) as below slot 4 (2).
        int bad = 2;
        while (bad < 12 && numberValue(g[bad + 10]) >= numberValue(g[bad + 9])) ++bad;
        r.out << "           the table is invalid: slot " << bad + 1 << " (" << numberValue(g[bad + 10])
              << ") is below slot " << bad << " (" << numberValue(g[bad + 9]) << ").\n"
              << "           The door shows \"Point Deduction Value Invalid.... Using Default "
                 "Values!!!\" on its console and uses " << deductionList(kDefaultDeductions) << "\n";
    }
    entry(r, line(22), 22, "not used", quoted(g[22]));
    entry(r, line(23), 23, "monthly maintenance", s.monthlyMaintenance == "N" ? "N (off)" : "Y (on)",
          g[23] == "Y" || g[23] == "N" ? "" : quoted(g[23]) + " is not exactly Y or N: Y");
    const bool unlimited = g[24] == "Y" || g[24] == "y";
    entry(r, line(24), 24, "sysop plays without limit", unlimited ? "yes" : "no");
    for (int i = 1; i <= 10; ++i)
        entry(r, line(24 + i), 24 + i, "limits by security level, " + std::to_string(i),
              limitLineUse(g[24 + i], s), g[24 + i] == s.limitLines[i] ? "" : "written " + quoted(g[24 + i]));
    // Each period is judged with the other four set to kNoBlackout, so that SettingError can be
    // laid to this one line; other verdicts don't matter here.
    for (int i = 1; i <= 5; ++i) {
        std::array<std::string, 6> alone;
        alone.fill(kNoBlackout);
        alone[i] = g[34 + i];
        const bool malformed = judgeBlackout(alone, 0) == BlackoutVerdict::SettingError;
        std::string used = g[34 + i] == kNoBlackout ? "no period"
                           : malformed ? quoted(g[34 + i])
                                       : "closed between " + blackoutPeriodText(g[34 + i]);
        std::string note;
        if (malformed) {
            note = "malformed (hhmm/hhmm with the end after the start, or XXXX/YYYY): the door "
                   "shows \"CONFIG FILE ERROR - BLACKOUT PERIOD Parameter\" and sends every caller back";
            r.stops.push_back("blackout line G" + std::to_string(34 + i) + " (file line " +
                              std::to_string(line(34 + i)) + ") is malformed");
        }
        entry(r, line(34 + i), 34 + i, "blackout period " + std::to_string(i), used, note);
    }
    entry(r, line(40), 40, "inter-BBS play", s.interBbsActive ? "on" : "off (capable only)");
}

// Saved games no caller gets back (the save file gone or damaged): the door passes
// them over and keeps them, so they are the sysop's to remove.
void listDeadSavedGames(std::ostream& out) {
    if (!platform::fileExists(platform::fileResolveCase(kSaveIndexName))) return;
    std::vector<DeadSave> dead;
    // An index that can't be read ends this list but not the check, and adds no stop.
    try {
        dead = deadSavedGames();
    } catch (const RunTimeError& failure) {
        out << "\n" << kSaveIndexName << " in this directory cannot be read (error " << failure.errorNumber << ").\n";
        return;
    }
    if (dead.empty()) return;
    out << "\n" << kSaveIndexName << " in this directory names " << dead.size()
        << (dead.size() == 1 ? " saved game" : " saved games")
        << " no caller gets back (the door passes over and keeps such lines; remove them by hand):\n";
    // The owner comes out of a file and goes to a terminal, so its control bytes are replaced
    // first.
    for (const DeadSave& save : dead)
        out << "  " << quoted(printableName(save.owner)) << " " << save.fileName << ": " << save.problem << "\n";
}

// "can be written", or why not.
std::string writeVerdict(const std::string& problem) {
    return problem.empty() ? std::string("can be written") : problem;
}

// What the door writes, checked for the user who runs the check: the door runs
// as the BBS's door user, so that is the user to run it as.
void checkFiles(Report& r, const std::string& doorDirectory, const std::string& dropPath,
                const GameSettings& s) {
    const std::string user = platform::processUserText();
    r.out << "\nFiles, checked for the user " << user
          << "; run this check as the user the BBS runs the door as, e.g.\n"
             "  sudo -u bbs kestron --check-config FILE\n"
             "  setpriv --reuid=bbs --regid=bbs --init-groups kestron --check-config FILE\n";
    const std::string door = platform::absolutePath(doorDirectory);
    // An existing player file is tested itself; without one the directory must take new files.
    const std::string players = platform::fileResolveCase(door + "/KESTRON.USR");
    const std::string doorProblem = platform::fileExists(players) ? platform::fileWriteProblem(players)
                                                                  : platform::directoryWriteProblem(door);
    r.out << "  door directory " << door << " (where the door is started): " << writeVerdict(doorProblem)
          << "\n";
    if (!doorProblem.empty())
        r.stops.push_back("the door cannot write its files: " + doorProblem);

    if (dropFileTypeOf(dropPath) != 0) {
        const std::string parent = platform::parentDirectory(platform::absolutePath(dropPath));
        // Neither case adds a stop: a missing directory is just reported, and without write access
        // to it the door falls back on writing the drop file in place.
        if (!platform::directoryExists(parent)) {
            r.out << "  drop file's directory " << parent << ": does not exist\n";
        } else {
            const std::string problem = platform::directoryWriteProblem(parent);
            r.out << "  drop file's directory " << parent << ": " << writeVerdict(problem) << "\n";
            if (!problem.empty())
                r.out << "           the door then writes the caller's time back into the drop file in "
                         "place: the file itself must be writable by the door's user\n";
        }
    }

    const std::vector<std::string> instructions = platform::fileFind(door + "/KESTRON.INS");
    if (instructions.empty()) {
        r.out << "  KESTRON.INS: not in " << door
              << "; a caller who asks for the instructions sees \"File not found!\"\n";
    } else {
        // The name after the last slash; without a slash rfind gives npos, and npos + 1 is 0, the
        // whole text.
        const std::string name = instructions.front().substr(instructions.front().rfind('/') + 1);
        r.out << "  KESTRON.INS: exists" << (name == "KESTRON.INS" ? "" : " as " + name + " (the door takes any case)")
              << "\n";
    }

    const std::pair<int, const std::string*> bulletins[] = {
        {4, &s.topPlayersBulletinPath},
        {5, &s.ansiBulletinPath},
        {6, &s.hallOfFameBulletinPath},
        {7, &s.ansiHallOfFameBulletinPath}};
    for (const auto& [g, path] : bulletins) {
        const std::string written = trimRight(*path);
        if (written.empty() || upperCase(written) == "NONE") continue;
        // door is the base for a bulletin path, as relative paths start where the door runs. A bad
        // directory is reported but adds no stop.
        const std::string parent = platform::parentDirectory(platform::pathFrom(door, written));
        std::string verdict = !platform::directoryExists(parent) ? std::string("does not exist")
                                                                 : writeVerdict(platform::directoryWriteProblem(parent));
        r.out << "  bulletin G" << g << " " << written << ": directory " << parent << " " << verdict << "\n";
    }
}

}  // namespace

// Anything but one argument returns kUnreadable, the same result as a configuration file that
// cannot be read.
int runCheckConfigCommand(const std::vector<std::string>& arguments) {
    if (arguments.size() != 1) {
        std::cerr << "usage: kestron --check-config CONFIG-FILE\n";
        return kUnreadable;
    }
    return checkConfiguration(arguments[0], std::cout);
}

// Works in stages that each need the one before: the drop file sets the number of BBS lines, that
// sets where the game lines start, and the settings must pass validation before they can be
// explained. A stage that cannot go on returns at once; stops that leave the rest readable are
// gathered and listed at the end.
int checkConfiguration(const std::string& path, std::ostream& out, const std::string& doorDirectory) {
    std::vector<std::string> lines;
    try {
        if (!platform::fileExists(path)) throw RunTimeError(kFileNotFound, 0, path);
        lines = splitLines(platform::fileReadAll(path));
    } catch (const RunTimeError& failure) {
        out << path << ": cannot be read (error " << failure.errorNumber << ")\n";
        return kUnreadable;
    }

    Report r{out, {}};
    out << "Configuration " << path << ": " << lines.size() << " lines\n\n";
    if (lines.size() < 4) {
        out << "The door needs at least the 4 BBS lines; it stops with error 62 (Input Past End).\n";
        return kWouldStop;
    }
    const size_t bbsLines = checkBbsLines(r, lines);
    const size_t needed = bbsLines + kGameLineCount;
    if (lines.size() < needed) {
        // With 4 BBS lines and 10 lines in the file, G1 to G6 are there and G7 is the first one
        // missing: 10 - 4 + 1.
        out << "\nThe door reads " << needed << " lines and this file has " << lines.size()
            << ": it stops with error 62 (Input Past End) at game line G"
            << lines.size() - bbsLines + 1 << ".\n";
        return kWouldStop;
    }

    GameLines game;
    // game is indexed from 1 like the G numbers, lines from 0: with 4 BBS lines G1 is lines[4].
    for (int g = 1; g <= kGameLineCount; ++g) game[g] = lines[bbsLines + g - 1];
    GameSettings settings;
    bool deductionsValid = true;
    try {
        // An invalid deduction table just returns false and the check goes on; a number too large
        // for 16 bits throws, and then nothing of settings is shown.
        deductionsValid = validateGameSettings(game, settings);
    } catch (const RunTimeError& failure) {
        const int g = failure.location - 200;
        out << "\nLine " << bbsLines + g << " (G" << g << ", " << quoted(game[g])
            << ") holds a number that does not fit 16 bits (up to 32767): the door stops with error "
            << failure.errorNumber << " (Overflow).\n";
        return kWouldStop;
    }
    checkGameLines(r, game, bbsLines + 1, deductionsValid, settings);
    if (lines.size() > needed)
        out << "\nLines " << needed + 1 << " to " << lines.size() << " are not read by the door.\n";
    // Dead saved games don't affect the verdict; checkFiles may still add to stops, so it must run
    // before the test below.
    listDeadSavedGames(out);
    checkFiles(r, doorDirectory, dropFilePathOf(lines[0]), settings);

    if (r.stops.empty()) {
        out << "\nThe door would start.\n";
        return kWouldStart;
    }
    out << "\nThe door would stop:\n";
    for (const std::string& why : r.stops) out << "  - " << why << "\n";
    return kWouldStop;
}

}  // namespace kestron
