// Steps of the visit's start that the flow runs once, open to tests.
#pragma once

namespace kestron {

// The question put to a caller whose terminal did not answer as ANSI: "R" or a
// time-out leaves without the farewell, any other key plays with ANSI output.
void askAboutAnsi();
// gamesAllowed, the games-per-day text, gameMinutes and visitStartMinute.
void setUpDailyLimits();
void showTitleScreen();

}  // namespace kestron
