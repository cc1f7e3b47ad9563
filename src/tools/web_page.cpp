// The page: the door's screens as HTML. Colours are the PC's sixteen as classes
// (f0-f15 foreground, b0-b15 background), the box art is code page 437's drawing
// characters, and every text that came from a file or a caller is escaped.
#include "tools/web_page.h"

#include <cstdint>

#include "game/version.h"
#include "platform/cp437.h"
#include "text/number_text.h"

namespace kestron {

namespace {

const char* const kPalette[16] = {"#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA",
                                  "#AA5500", "#AAAAAA", "#555555", "#5555FF", "#55FF55", "#55FFFF",
                                  "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

// Below 80 columns of the page's face (about 48em, with its margins 50em) the
// tables become one block per row, each cell under its column's name.
const char* const kStyle = R"(html{background:#000000}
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
.num{text-align:right}
footer{margin-top:2em;text-align:center}
@media (max-width:50em){
.page{width:auto;padding:.5em}
.art,.boxed .art{display:none}
.boxed{display:block;width:auto}
h2{white-space:normal}
table,tbody,tr,td,.standings{display:block;width:auto}
thead{position:absolute;width:1px;height:1px;overflow:hidden;clip-path:inset(50%);white-space:nowrap}
table{margin-top:.5em}
tr{padding:.25em 0;border-top:1px solid #555555}
td,td.num,.standings td:nth-child(n){padding:0;text-align:left;white-space:normal;overflow-wrap:anywhere}
td::before{content:attr(data-label) ": ";color:#FF55FF}
}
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

struct Cell {
    std::string label;    // the column's name, shown before the cell when the table reflows
    std::string classes;  // colour and alignment
    std::string text;     // not yet escaped
};

std::string row(const std::vector<Cell>& cells) {
    std::string out = "<tr>";
    for (const Cell& cell : cells) {
        out += "<td";
        if (!cell.classes.empty()) out += " class=\"" + cell.classes + "\"";
        out += " data-label=\"" + htmlEscaped(cell.label) + "\">" + htmlEscaped(cell.text) + "</td>";
    }
    return out + "</tr>\n";
}

std::string head(const std::string& rowClasses, const std::vector<Cell>& cells) {
    std::string out = "<thead><tr";
    if (!rowClasses.empty()) out += " class=\"" + rowClasses + "\"";
    out += ">";
    for (const Cell& cell : cells) {
        out += "<th scope=\"col\"";
        if (!cell.classes.empty()) out += " class=\"" + cell.classes + "\"";
        out += ">" + htmlEscaped(cell.text) + "</th>";
    }
    return out + "</tr></thead>\n";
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

std::string topPlayers(const WebScores& scores) {
    std::string out = "<section aria-labelledby=\"top-players\">\n";
    out += "<h2 id=\"top-players\" class=\"f10\">KESTRON Dice       TOP          PLAYERS</h2>\n";
    out += art("div", "rule f15", std::string(39, '='));
    out += "\n";
    if (scores.topPlayers.empty()) {
        out += "<p class=\"note f11\">Nobody has scored this month yet.</p>\n";
    } else {
        out += "<table class=\"players\">\n";
        out += head("f13", {{"", "num", "Rank"}, {"", "", "Player's Name"}, {"", "num", "Score"},
                            {"", "", "Last  Play"}});
        out += "<tbody class=\"f11\">\n";
        for (const WebPlayer& p : scores.topPlayers)
            out += row({{"Rank", "num", std::to_string(p.rank)},
                        {"Player's Name", "", p.name},
                        {"Score", "num", shortestDecimalText(p.score)},
                        {"Last Play", "", p.lastPlay}});
        out += "</tbody>\n</table>\n";
    }
    out += "<p class=\"note\"><span class=\"f15\">Pool:</span> <span class=\"f14\">" +
           htmlEscaped(shortestDecimalText(scores.pool)) + "</span></p>\n</section>\n";
    return out;
}

std::string hallOfFame(const WebScores& scores) {
    std::string out = "<section aria-labelledby=\"hall-of-fame\">\n";
    out += "<h2 id=\"hall-of-fame\"><span class=\"line f9\">" + htmlEscaped(scores.board) +
           "</span><span class=\"line f12\">KESTRON    Hall of Fame</span></h2>\n";
    if (scores.hallOfFame.empty()) {
        out += "<p class=\"note f11\">No month has closed yet.</p>\n";
    } else {
        out += "<table class=\"fame\">\n";
        out += head("f15", {{"", "", "Month"}, {"", "", "Player's Name"}, {"", "num", "Score"}});
        out += "<tbody>\n";
        for (const WebFameMonth& m : scores.hallOfFame)
            out += row({{"Month", "f14", m.month}, {"Player's Name", "f11", m.name},
                        {"Score", "num f15", m.score}});
        out += "</tbody>\n</table>\n";
    }
    return out + "</section>\n";
}

std::string standings(const WebScores& scores) {
    std::string out = "<section aria-labelledby=\"standings\">\n";
    out += "<h2 id=\"standings\"><span class=\"f15 b4\"> KESTRON DICE Inter-BBS Standings </span></h2>\n";
    out += "<p class=\"note\"><span class=\"f15\">Prior Winner:</span> <span class=\"f11\">" +
           htmlEscaped(scores.priorWinnerName) + ",</span> <span class=\"f15\">" +
           htmlEscaped(scores.priorWinnerBoard) + "</span> <span class=\"f11\">" +
           htmlEscaped(shortestDecimalText(scores.priorWinnerScore)) + "</span></p>\n";
    if (scores.standings.empty()) {
        out += "<p class=\"note f11\">Nobody has scored in the standings yet.</p>\n";
    } else {
        out += "<table class=\"standings\">\n";
        out += head("f15 b4", {{"", "", "Player Name"}, {"", "num", "Score"}, {"", "num", "Plays"},
                               {"", "", "BBS Name"}, {"", "", "LOC"}});
        out += "<tbody>\n";
        for (const WebStanding& s : scores.standings)
            out += row({{"Player Name", "f15", s.name},
                        {"Score", "num f12", shortestDecimalText(s.score)},
                        {"Plays", "num f10", s.plays},
                        {"BBS Name", "f11", s.board},
                        {"LOC", "f14", s.location}});
        out += "</tbody>\n</table>\n";
    }
    return out + "</section>\n";
}

}  // namespace

std::string htmlEscaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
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
    return out;
}

std::string webPage(const WebScores& scores) {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        // Nothing from anywhere: no script, image, font or frame; only the style below.
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
        "'unsafe-inline'; base-uri 'none'; form-action 'none'\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    out += "<meta name=\"generator\" content=\"" + htmlEscaped(std::string(kDoorTitle) + " " + kDoorVersion) +
           "\">\n";
    out += "<title>" + htmlEscaped("KESTRON Dice - " + scores.board) + "</title>\n";
    out += "<style>\n" + paletteStyle() + kStyle + "</style>\n</head>\n<body>\n<div class=\"page\">\n";
    out += header(scores);
    out += "<main>\n" + topPlayers(scores) + hallOfFame(scores);
    if (scores.standingsOn) out += standings(scores);
    out += "</main>\n<footer class=\"f8\"><p>Written <time datetime=\"" + htmlEscaped(scores.written) +
           "\">" + htmlEscaped(writtenText(scores.written)) + "</time></p></footer>\n";
    out += "</div>\n</body>\n</html>\n";
    return out;
}

}  // namespace kestron
