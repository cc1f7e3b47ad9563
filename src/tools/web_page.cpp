// The page: the door's screens as HTML. Colours are the PC's sixteen as classes
// (f0-f15 foreground, b0-b15 background), the box art is code page 437's drawing
// characters, and every text that came from a file or a caller is escaped.
#include "tools/web_page.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "game/version.h"
#include "platform/cp437.h"
#include "text/number_text.h"

namespace kestron {

namespace {

const char* const kPalette[16] = {"#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA",
                                  "#AA5500", "#AAAAAA", "#555555", "#5555FF", "#55FF55", "#55FFFF",
                                  "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

const char* const kWideStyle = R"(html{background:#000000}
body{margin:0;background:#000000;color:#AAAAAA;font:16px/1.25 "DejaVu Sans Mono","Liberation Mono","Noto Sans Mono","Courier New",monospace}
.page{width:80ch;margin:0 auto;padding:1em 0}
h1,h2,p{margin:0;font-size:1em;font-weight:normal;overflow-wrap:anywhere}
h1{text-align:center}
h2{text-align:center;white-space:pre}
.art{display:block;white-space:pre;line-height:1.15;user-select:none}
.boxed{display:flex;justify-content:space-between;width:27ch;margin:0 auto;line-height:1.15}
.boxed .art{display:inline}
.line{display:block}
.banner{display:inline-block;margin-top:1em;padding:0 1ch}
.note{text-align:center;margin-top:.5em}
.rule{text-align:center}
section{margin-top:1.5em}
table{border-collapse:collapse;margin:.5em auto 0}
th,td{padding:0 0 0 2ch;text-align:left;font-weight:normal;white-space:pre;vertical-align:top}
th:first-child,td:first-child{padding-left:0}
.standings{width:80ch;table-layout:fixed}
.standings th:nth-child(1){width:25ch}
.standings th:nth-child(2){width:6ch;padding-left:1ch}
.standings th:nth-child(3){width:5ch}
.standings th:nth-child(4){width:35ch}
.standings th:nth-child(5){width:3ch;padding-left:1ch}
.standings td{overflow:hidden}
.standings td:nth-child(2),.standings td:nth-child(5){padding-left:1ch}
.players thead th,.fame thead th{border-bottom:.125em solid #FFFFFF}
.players th:nth-child(2),.fame th:nth-child(2){min-width:30ch}
footer{margin-top:2em;text-align:center}
)";

// Below 80 columns of the page's face (about 48em, with its margins 50em) the
// tables become one block per row, each cell after its column's name.
const char* const kNarrowStyle = R"(.page{width:auto;padding:.5em}
.art,.boxed .art{display:none}
.boxed{display:block;width:auto}
h2{white-space:normal}
table,tbody,tr,td,.standings{display:block;width:auto}
thead{position:absolute;width:1px;height:1px;overflow:hidden;clip-path:inset(50%);white-space:nowrap}
table{margin-top:.5em}
tr{padding:.25em 0;border-top:1px solid #555555}
.page td:nth-child(n){padding:0;text-align:left;white-space:normal;overflow-wrap:anywhere}
td::before{color:#FF55FF}
)";

std::string paletteStyle() {
    std::string css;
    for (int i = 0; i < 16; ++i) css += ".f" + std::to_string(i) + "{color:" + kPalette[i] + "}\n";
    for (int i = 0; i < 16; ++i)
        css += ".b" + std::to_string(i) + "{background-color:" + kPalette[i] + "}\n";
    return css;
}

// count code page 437 drawing characters as their Unicode forms.
std::string drawn(uint8_t code, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) platform::appendUtf8(out, platform::cp437ToUnicode(code));
    return out;
}

std::string art(const std::string& element, const std::string& classes, const std::string& text) {
    return "<" + element + " class=\"art " + classes + "\" aria-hidden=\"true\">" + text + "</" + element +
           ">";
}

const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

// "2026-12" as "December 2026".
std::string monthName(const std::string& month) {
    if (month.size() != 7) return month;
    const int number = (month[5] - '0') * 10 + (month[6] - '0');
    if (number < 1 || number > 12) return month;
    return std::string(kMonthNames[number - 1]) + " " + month.substr(0, 4);
}

// "2026-12-21T10:00:00" as "12-21-2026 10:00:00", the door's own form of a date.
std::string writtenText(const std::string& written) {
    if (written.size() != 19) return written;
    return written.substr(5, 2) + "-" + written.substr(8, 2) + "-" + written.substr(0, 4) + " " +
           written.substr(11);
}

// A table's column: its heading (also the label shown before each cell when the
// table reflows), the PC colour of its cells, and whether it holds numbers.
struct Column {
    const char* name;
    int colour;
    bool number;
};

const Column kPlayerColumns[] = {{"Rank", 11, true}, {"Player's Name", 11, false}, {"Score", 11, true},
                                 {"Last  Play", 11, false}};
const Column kFameColumns[] = {{"Month", 14, false}, {"Player's Name", 11, false}, {"Score", 15, true}};
const Column kStandingsColumns[] = {{"Player Name", 15, false}, {"Score", 12, true}, {"Plays", 10, true},
                                    {"BBS Name", 11, false}, {"LOC", 14, false}};

template <size_t N>
using Columns = Column[N];

// The columns' colours and alignment once in the style, not on every cell (a month
// can hold many thousand rows); labels only where the table reflows.
template <size_t N>
void appendColumnStyle(std::string& wide, std::string& narrow, const char* table, const Columns<N>& columns) {
    for (size_t i = 0; i < N; ++i) {
        const std::string cell = std::string(".") + table + " td:nth-child(" + std::to_string(i + 1) + ")";
        wide += cell + "{color:" + kPalette[columns[i].colour] + (columns[i].number ? ";text-align:right}\n" : "}\n");
        if (columns[i].number)
            wide += std::string(".") + table + " th:nth-child(" + std::to_string(i + 1) + "){text-align:right}\n";
        // The heading's runs of blanks (kept for the door's look) as one.
        std::string label;
        for (const char* c = columns[i].name; *c; ++c)
            if (*c != ' ' || label.empty() || label.back() != ' ') label += *c;
        narrow += cell + "::before{content:\"" + label + ": \"}\n";
    }
}

void appendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
}

void appendRow(std::string& out, std::initializer_list<std::string_view> cells) {
    out += "<tr>";
    for (const std::string_view cell : cells) {
        out += "<td>";
        appendEscaped(out, cell);
        out += "</td>";
    }
    out += "</tr>\n";
}

template <size_t N>
void appendHead(std::string& out, const char* table, const char* rowClasses, const Columns<N>& columns) {
    out += std::string("<table class=\"") + table + "\">\n<thead><tr class=\"" + rowClasses + "\">";
    for (const Column& column : columns) {
        out += "<th scope=\"col\">";
        appendEscaped(out, column.name);
        out += "</th>";
    }
    out += "</tr></thead>\n<tbody>\n";
}

std::string header(const WebScores& scores) {
    std::string out = "<header>\n<h1>";
    out += art("span", "f11", drawn(201, 1) + drawn(205, 25) + drawn(187, 1));
    out += "<span class=\"boxed\">" + art("span", "f11", drawn(186, 1)) +
           "<span class=\"f10\">KESTRON Dice</span>" + art("span", "f11", drawn(186, 1)) + "</span>";
    out += art("span", "f11", drawn(200, 1) + drawn(205, 25) + drawn(188, 1));
    out += "<span class=\"banner f15 b4\">" + htmlEscaped(scores.board) + "</span></h1>\n";
    out += "<p class=\"note f14\">Scores of " + htmlEscaped(monthName(scores.month)) + "</p>\n</header>\n";
    return out;
}

void appendTopPlayers(std::string& out, const WebScores& scores) {
    out += "<section aria-labelledby=\"top-players\">\n";
    out += "<h2 id=\"top-players\" class=\"f10\">KESTRON Dice       TOP          PLAYERS</h2>\n";
    out += art("div", "rule f15", std::string(39, '='));
    out += "\n";
    if (scores.topPlayers.empty()) {
        out += "<p class=\"note f11\">Nobody has scored this month yet.</p>\n";
    } else {
        appendHead(out, "players", "f13", kPlayerColumns);
        for (const WebPlayer& p : scores.topPlayers)
            appendRow(out, {std::to_string(p.rank), p.name, shortestDecimalText(p.score), p.lastPlay});
        out += "</tbody>\n</table>\n";
    }
    out += "<p class=\"note\"><span class=\"f15\">Pool:</span> <span class=\"f14\">" +
           htmlEscaped(shortestDecimalText(scores.pool)) + "</span></p>\n</section>\n";
}

void appendHallOfFame(std::string& out, const WebScores& scores) {
    out += "<section aria-labelledby=\"hall-of-fame\">\n";
    out += "<h2 id=\"hall-of-fame\"><span class=\"line f9\">" + htmlEscaped(scores.board) +
           "</span><span class=\"line f12\">KESTRON    Hall of Fame</span></h2>\n";
    if (scores.hallOfFame.empty()) {
        out += "<p class=\"note f11\">No month has closed yet.</p>\n";
    } else {
        appendHead(out, "fame", "f15", kFameColumns);
        for (const WebFameMonth& m : scores.hallOfFame) appendRow(out, {m.month, m.name, m.score});
        out += "</tbody>\n</table>\n";
    }
    out += "</section>\n";
}

void appendStandings(std::string& out, const WebScores& scores) {
    out += "<section aria-labelledby=\"standings\">\n";
    out += "<h2 id=\"standings\"><span class=\"f15 b4\"> KESTRON DICE Inter-BBS Standings </span></h2>\n";
    out += "<p class=\"note\"><span class=\"f15\">Prior Winner:</span> <span class=\"f11\">" +
           htmlEscaped(scores.priorWinnerName) + ",</span> <span class=\"f15\">" +
           htmlEscaped(scores.priorWinnerBoard) + "</span> <span class=\"f11\">" +
           htmlEscaped(shortestDecimalText(scores.priorWinnerScore)) + "</span></p>\n";
    if (scores.standings.empty()) {
        out += "<p class=\"note f11\">Nobody has scored in the standings yet.</p>\n";
    } else {
        appendHead(out, "standings", "f15 b4", kStandingsColumns);
        for (const WebStanding& e : scores.standings)
            appendRow(out, {e.name, shortestDecimalText(e.score), e.plays, e.board, e.location});
        out += "</tbody>\n</table>\n";
    }
    out += "</section>\n";
}

}  // namespace

std::string htmlEscaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

std::string webPage(const WebScores& scores) {
    std::string out;
    out.reserve(16384 + 80 * (scores.topPlayers.size() + scores.hallOfFame.size() + scores.standings.size()));
    out +=
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        // Nothing from anywhere: no script, image, font or frame; only the style below.
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
        "'unsafe-inline'; base-uri 'none'; form-action 'none'\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    out += "<meta name=\"generator\" content=\"" + htmlEscaped(std::string(kDoorTitle) + " " + kDoorVersion) +
           "\">\n";
    out += "<title>" + htmlEscaped("KESTRON Dice - " + scores.board) + "</title>\n";
    std::string wide = kWideStyle;
    std::string narrow = kNarrowStyle;
    appendColumnStyle(wide, narrow, "players", kPlayerColumns);
    appendColumnStyle(wide, narrow, "fame", kFameColumns);
    appendColumnStyle(wide, narrow, "standings", kStandingsColumns);
    out += "<style>\n" + paletteStyle() + wide + "@media (max-width:50em){\n" + narrow + "}\n</style>\n";
    out += "</head>\n<body>\n<div class=\"page\">\n";
    out += header(scores);
    out += "<main>\n";
    appendTopPlayers(out, scores);
    appendHallOfFame(out, scores);
    if (scores.standingsOn) appendStandings(out, scores);
    out += "</main>\n<footer class=\"f8\"><p>Written <time datetime=\"" + htmlEscaped(scores.written) +
           "\">" + htmlEscaped(writtenText(scores.written)) + "</time></p></footer>\n";
    out += "</div>\n</body>\n</html>\n";
    return out;
}

}  // namespace kestron
