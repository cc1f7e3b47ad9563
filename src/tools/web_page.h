// index.html: the scores as one self-contained page in the door's colours.
#pragma once
#include <string>

#include "tools/web_scores.h"

namespace kestron {

// No script and nothing from outside (a policy that allows nothing else); the CSS
// in the page. 80 columns on a desktop; narrower, the tables reflow and the box art
// is left out.
std::string webPage(const WebScores& scores);

// Text for HTML: & < > " ' as references.
std::string htmlEscaped(const std::string& text);

}  // namespace kestron
