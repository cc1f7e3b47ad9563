// kestron init: a door directory in one command, and the door entry that the
// sysop pastes into the BBS. The entry's text is the README's for that BBS.
#include "tools/init_command.h"

#include <iostream>

#include "bbs/drop_file_formats.h"
#include "bbs/startup.h"
#include "platform/door_setup.h"
#include "platform/files.h"
#include "platform/spool.h"
#include "platform/run_time_error.h"
#include "text/text_trim.h"
#include "tools/sample_files.h"

namespace kestron {

namespace {

// Builds a door directory for one node from the command line and prints the matching BBS entry.
// parseOptions fills an Options, kindNamed picks a row of kKinds, and runInitCommand checks the
// options before it touches the disk. It then makes the directory and writes the files one by one.
// Last, doorEntryText packs the paths into an EntryValues and calls the row's entry function,
// which only returns text. On a run that succeeds the reports go to standard error and the entry
// alone to standard output, so the entry can be redirected to a file.
constexpr const char* kUsage =
    "usage: kestron init DOOR-DIRECTORY [--bbs NAME] [--board \"BBS name\"] [--sysop \"First Last\"]\n"
    "                    [--drop PATH] [--user NAME] [--force]\n"
    "  NAME: synchronet, enigma, mystic, wwiv, talisman or doorsys (a BBS that writes DOOR.SYS)\n";
constexpr const char* kConfigName = "node1.cfg";
constexpr const char* kLauncherName = "kestron-door";
constexpr const char* kTalismanName = "talisman-door";

// What an entry function puts in its text. dropGuessed is true only when no drop path was given
// and the BBS has no known default place; nodeFiles then asks the sysop to correct the path.
struct EntryValues {
    std::string directory;  // absolute
    std::string binary;     // the kestron that runs init
    std::string drop;       // line 1 of node1.cfg
    bool dropGuessed = false;
};

// key is in lower case because kindNamed lowers the name before comparing. dropKnown false marks
// drop as a mere example path, which leads to dropGuessed.
struct BbsKind {
    const char* key;
    const char* title;
    const char* drop;       // node 1's drop file where the BBS puts it by default
    bool dropKnown;
    std::string (*entry)(const EntryValues&);
};

// Closes every entry. title is used only when the path is a guess.
std::string nodeFiles(const EntryValues& v, const char* title) {
    std::string text = "Node N runs nodeN.cfg in " + v.directory + ": line 1 of " + kConfigName +
                       " names node 1's\ndrop file, " + v.drop;
    if (v.dropGuessed) text += std::string(" (change it to where ") + title + " writes it)";
    return text + ";\ncopy it to node2.cfg and so on, changing line 1.\n";
}

// For the entries that start the launcher. Synchronet and ENiGMA set the directory themselves, and
// Talisman has a script of its own.
std::string launcherNote(const EntryValues& v) {
    return std::string(kLauncherName) + ", which kestron init wrote, runs " + v.binary + " in\n" +
           v.directory + ", where the door keeps its files.\n";
}

// Needs no launcher: the BBS starts the program in the start-up directory, so the relative name
// node%#.cfg is found there. With %# replaced by the node number, node 2 runs node2.cfg.
std::string synchronetEntry(const EntryValues& v) {
    return "Synchronet: in SCFG, External Programs > Online Programs (Doors), a section, a new program:\n"
           "  Name                   Kestron Dice\n"
           "  Internal Code          KESTRON\n"
           "  Start-up Directory     " + v.directory + "\n"
           "  Command Line           " + v.binary + " node%#.cfg\n"
           "  Native Executable      Yes\n"
           "  Multiple Concurrent Users  Yes\n"
           "  I/O Method             Socket\n"
           "  BBS Drop File Type     DOOR32.SYS\n"
           "  Place Drop File In     Node Directory\n"
           "The door takes Synchronet's socket from line 2 of DOOR32.SYS (no /FD).\n" +
           nodeFiles(v, "Synchronet");
}

std::string enigmaEntry(const EntryValues& v) {
    return "ENiGMA\xc2\xbd: a menu entry in the menu's configuration (HJSON):\n"
           "  kestronDice: {\n"
           "    desc: Kestron Dice\n"
           "    module: abracadabra\n"
           "    config: {\n"
           "      name: Kestron Dice\n"
           "      dropFileType: DOOR32\n"
           "      cmd: " + v.binary + "\n"
           "      args: [ \"node{node}.cfg\", \"/FD\" ]\n"
           "      cwd: " + v.directory + "\n"
           "      io: stdio\n"
           "      encoding: cp437\n"
           "    }\n"
           "  }\n"
           "For io: socket, args: [ \"node{node}.cfg\", \"--connect\", \"{srvPort}\" ].\n" +
           nodeFiles(v, "ENiGMA\xc2\xbd");
}

// This entry names no working directory, so the command goes through the launcher, which changes
// to the door's directory before node%3.cfg is looked for.
std::string mysticEntry(const EntryValues& v) {
    return "Mystic: a menu command (D3) Exec DOOR32 program, with the data\n"
           "  " + v.directory + "/" + kLauncherName + " node%3.cfg\n" + launcherNote(v) +
           "Mystic writes door32.sys in the node's temporary directory; a socket on its line 2\n"
           "is the caller's line, anything else means standard input/output.\n" +
           nodeFiles(v, "Mystic");
}

std::string wwivEntry(const EntryValues& v) {
    return "WWIV: in chainedit, a chain with\n"
           "  Filename               " + v.directory + "/" + kLauncherName + " node%N.cfg --connect %Z\n"
           "  Exec Mode              Listen Socket Port\n" + launcherNote(v) +
           "For Exec Mode STDIO: node%N.cfg /FD in place of node%N.cfg --connect %Z.\n" +
           nodeFiles(v, "WWIV");
}

// The menu data is the script's path alone. The script itself turns the node number into a file
// name and adds /FD.
std::string talismanEntry(const EntryValues& v) {
    return "Talisman: a menu command RUNDOOR, with the data\n"
           "  " + v.directory + "/" + kTalismanName + "\n" + kTalismanName +
           ", which kestron init wrote, runs " + v.binary + " in\n" + v.directory +
           " with node<N>.cfg for the node number Talisman gives it, and /FD.\n" +
           nodeFiles(v, "Talisman");
}

std::string doorSysEntry(const EntryValues& v) {
    return "A BBS that writes DOOR.SYS: the door's command line, the caller on standard\n"
           "input/output:\n"
           "  " + v.directory + "/" + kLauncherName + " node1.cfg /FD\n" +
           "(the node's number in place of the 1).\n" + launcherNote(v) +
           nodeFiles(v, "the BBS");
}

// A new row needs a lower-case key and a drop name that dropFileTypeOf accepts, or init ends with
// status 2 unless --drop is given. kUsage lists the names separately.
const BbsKind kKinds[] = {
    {"synchronet", "Synchronet", "/sbbs/node1/door32.sys", true, synchronetEntry},
    {"enigma", "ENiGMA\xc2\xbd", "/enigma-bbs/drop/node1/DOOR32.SYS", true, enigmaEntry},
    {"mystic", "Mystic", "/mystic/temp1/door32.sys", true, mysticEntry},
    {"wwiv", "WWIV", "/wwiv/e/1/temp/door.sys", true, wwivEntry},
    {"talisman", "Talisman", "/bbs/node1/door32.sys", false, talismanEntry},
    {"doorsys", "a DOOR.SYS BBS", "/bbs/node1/DOOR.SYS", false, doorSysEntry},
};

// Returns a pointer into kKinds, or null for an unknown name. Only A to Z are lowered, so the two
// bytes of the half sign pass unchanged. "DOOR.SYS" becomes "door.sys" and then "doorsys".
const BbsKind* kindNamed(const std::string& name) {
    std::string key;
    for (const char c : name) key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (key == "enigma\xc2\xbd" || key == "enigma-bbs" || key == "enigma1/2") key = "enigma";
    if (key == "door.sys" || key == "generic") key = "doorsys";
    for (const BbsKind& kind : kKinds)
        if (key == kind.key) return &kind;
    return nullptr;
}

// A path in single quotes for sh.
std::string shellQuoted(const std::string& text) {
    // A single quote cannot stand inside single quotes in sh, so each one closes the string, adds
    // an escaped quote and opens the string again: it's becomes 'it'\''s'. Blanks and dollar signs
    // need no change.
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// The example configuration with this board's first four lines.
std::string configurationText(const std::string& drop, const std::string& board,
                              const std::string& sysop) {
    std::string sample(kSampleConfiguration, kSampleConfigurationSize);
    // The offset where the sample's fifth line starts: each pass finds one CR LF and steps over
    // its two bytes. The sample must have at least four lines ending so.
    const size_t fourth = [&] {
        size_t at = 0;
        for (int line = 0; line < 4; ++line) at = sample.find("\r\n", at) + 2;
        return at;
    }();
    // Split at the first blank: "Mary Ann Smith" gives "Mary" and "Ann Smith". A single word gives
    // an empty last name, whose line is still written so that the lines after it keep their
    // numbers.
    const size_t blank = sysop.find(' ');
    const std::string first = blank == std::string::npos ? sysop : sysop.substr(0, blank);
    const std::string last = blank == std::string::npos ? "" : trimBlanks(sysop.substr(blank + 1));
    return drop + "\r\n" + board + "\r\n" + first + "\r\n" + last + "\r\n" + sample.substr(fourth);
}

// An empty drop means the BBS's default path, and an empty user means that no owner is looked up.
struct Options {
    std::string directory;
    std::string bbs = "doorsys";
    std::string board = "Kestron Dice BBS";
    std::string sysop = "Sam Sysop";
    std::string drop;
    std::string user;
    bool force = false;
};

// Returns 0 to go on, -1 after the help, or the exit status of a usage error (message printed).
int parseOptions(const std::vector<std::string>& arguments, Options& o) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string a = arguments[i];
        std::string value;
        bool hasValue = false;
        // Only an argument that starts with two dashes is split, so a directory named a=b stays
        // whole. The first "=" counts: --board=A=B sets the board to "A=B".
        const size_t equals = a.find('=');
        if (a.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = a.substr(equals + 1);
            a = a.substr(0, equals);
            hasValue = true;
        }
        std::string* target = a == "--bbs" ? &o.bbs : a == "--board" ? &o.board
                            : a == "--sysop" ? &o.sysop : a == "--drop" ? &o.drop
                            : a == "--user" ? &o.user : nullptr;
        if (target) {
            if (!hasValue) {
                if (i + 1 >= arguments.size()) {
                    std::cerr << "kestron init: " << a << " needs a value\n" << kUsage;
                    return 2;
                }
                // Steps over the value, so that the loop does not take it for the directory.
                value = arguments[++i];
            }
            *target = value;
        } else if ((a == "--help" || a == "-h") && !hasValue) {
            std::cout << kUsage;
            return -1;
        } else if (a == "--force" && !hasValue) {
            o.force = true;
        } else if (o.directory.empty() && !a.empty() && a[0] != '-') {
            // Only the first bare word is taken; a second one falls through to the error below.
            o.directory = a;
        } else {
            // Shows the argument as typed, since a may have lost its "=value" part, as with
            // --force=yes.
            std::cerr << "kestron init: unexpected \"" << arguments[i] << "\"\n" << kUsage;
            return 2;
        }
    }
    if (o.directory.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    return 0;
}

// The configuration is read by line number, so a line break inside a value would shift every line
// after it.
bool usableLine(const std::string& text) {
    for (const char c : text)
        if (c == '\r' || c == '\n' || c == '\0') return false;
    return true;
}

}  // namespace

// An empty drop has to stay empty up to here: a path that is filled in counts as the sysop's own
// and drops the note about changing it.
std::string doorEntryText(const std::string& bbs, const std::string& directory,
                          const std::string& binary, const std::string& drop) {
    const BbsKind* kind = kindNamed(bbs);
    if (!kind) return "";
    EntryValues values{directory, binary, drop.empty() ? kind->drop : drop,
                       drop.empty() && !kind->dropKnown};
    return kind->entry(values);
}

int runInitCommand(const std::vector<std::string>& arguments) {
    Options o;
    // The help's -1 becomes exit status 0, so asking for help is no failure.
    if (const int status = parseOptions(arguments, o)) return status < 0 ? 0 : status;
    const BbsKind* kind = kindNamed(o.bbs);
    if (!kind) {
        std::cerr << "kestron init: no BBS named \"" << o.bbs << "\"\n" << kUsage;
        return 2;
    }
    const std::string drop = o.drop.empty() ? kind->drop : o.drop;
    if (!usableLine(drop) || !usableLine(o.board) || !usableLine(o.sysop) || trimBlanks(o.board).empty()) {
        std::cerr << "kestron init: the drop file, board and sysop are one line each, the board not empty\n";
        return 2;
    }
    if (dropFileTypeOf(dropFilePathOf(drop)) == 0) {
        std::cerr << "kestron init: " << drop << " is no drop file the door reads (DOOR.SYS, DOOR32.SYS, ...)\n";
        return 2;
    }
    // Looked up before anything is created, so a mistyped user leaves nothing behind.
    platform::UserIds owner;
    if (!o.user.empty()) {
        owner = platform::userIdsOf(o.user);
        if (!owner.found) {
            std::cerr << "kestron init: no user \"" << o.user << "\"\n";
            return 2;
        }
    }

    // The launcher and the entry hold this path and are used from wherever the BBS runs, so a
    // relative one would not do. Ending slashes go, but "/" itself stays.
    std::string directory = platform::absolutePath(o.directory);
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    const std::string config = directory + "/" + kConfigName;
    // Only the configuration is guarded this way. The scripts are replaced without asking, and
    // KESTRON.INS follows keepOld.
    if (platform::fileExists(config) && !o.force) {
        std::cerr << "kestron init: " << config << " exists; --force replaces it\n";
        return 1;
    }
    // Empty as long as all went well. The first failure stops the file loop and ends the command
    // with status 1; files written before it stay.
    std::string problem;
    // Asked before makeDirectories, because afterwards the directory exists in either case. It
    // also decides the mode passed with the owner at the end.
    const bool newDirectory = !platform::directoryExists(directory);
    try {
        platform::makeDirectories(directory);
    } catch (const RunTimeError& failure) {
        std::cerr << "kestron init: cannot make " << directory << " (error " << failure.errorNumber << ")\n";
        return 1;
    }
    // A new door directory is for the door's user alone (and its group).
    if (newDirectory) problem = platform::setOwnerAndMode(directory, {}, 0750);
    // With no path of its own to write down, init uses the bare name, which the launcher's shell
    // looks up in PATH.
    const std::string binary = [] {
        const std::string self = platform::executablePath();
        return self.empty() ? std::string("kestron") : self;
    }();

    struct Made {
        std::string name;
        std::string bytes;
        int mode;
        bool keepOld;  // the sysop's own copy stays, --force or not
    };
    // The scripts get 0750 so that owner and group can run them; the other files get 0640. The
    // launcher hands on its arguments with "$@", so node2.cfg /FD reaches the door unchanged.
    std::vector<Made> files = {
        {kConfigName, configurationText(drop, trimBlanks(o.board), trimBlanks(o.sysop)), 0640, false},
        {"KESTRON.INS", std::string(kSampleInstructions, kSampleInstructionsSize), 0640, true},
        {kLauncherName,
         "#!/bin/sh\n# Runs the door in its directory, where it keeps its files (written by kestron init).\n"
         "cd " + shellQuoted(directory) + " || exit 1\nexec " + shellQuoted(binary) + " \"$@\"\n",
         0750, false},
    };
    // For node 2 this script runs node2.cfg /FD.
    if (std::string(kind->key) == "talisman")
        files.push_back({kTalismanName,
                         "#!/bin/sh\n# Talisman's RUNDOOR: the node number is the argument (written by kestron init).\n"
                         "cd " + shellQuoted(directory) + " || exit 1\nexec " + shellQuoted(binary) +
                             " \"node$1.cfg\" /FD\n",
                         0750, false});
    std::string madeList;
    for (const Made& file : files) {
        if (!problem.empty()) break;
        const std::string path = directory + "/" + file.name;
        // A copy that is kept is left out of madeList too, and its owner and mode are not touched.
        if (file.keepOld && platform::fileExists(platform::fileResolveCase(path))) continue;
        try {
            platform::fileWriteAtomically(path, file.bytes);
        } catch (const RunTimeError& failure) {
            problem = "cannot write " + path + " (error " + std::to_string(failure.errorNumber) + ")";
            break;
        }
        // Each file gets its owner and mode right after it is written; a failure here is seen at
        // the top of the next pass, or after the loop for the last file.
        problem = platform::setOwnerAndMode(path, owner, file.mode);
        madeList += (madeList.empty() ? "" : ", ") + file.name;
    }
    // The directory changes hands only after all the files are in. One that was there before is
    // passed -1 in place of a mode.
    if (problem.empty() && owner.found)
        problem = platform::setOwnerAndMode(directory, owner, newDirectory ? 0750 : -1);
    if (!problem.empty()) {
        std::cerr << "kestron init: " << problem << "\n";
        return 1;
    }

    std::cerr << "kestron init: " << directory << ": " << madeList << " (line 1: " << drop << "), for "
              << (o.user.empty() ? platform::currentUserName() : o.user) << "\n";
    // Run by root without --user, or with a user whose uid is 0, the files would stay root's, and
    // a door under another account may be unable to use them.
    if (platform::runningAsRoot() && (!owner.found || owner.uid == 0))
        std::cerr << "kestron init: the files belong to root; give the BBS's door user with --user\n";
    std::cerr << "kestron init: check it once the BBS has written the drop file: cd " << directory
              << " && kestron --check-config " << kConfigName << "\n";
    // Passes o.drop and not the filled-in drop, so that doorEntryText can still tell a guessed
    // path from a given one.
    std::cout << doorEntryText(kind->key, directory, binary, o.drop);
    return 0;
}

}  // namespace kestron
