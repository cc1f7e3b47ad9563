// One game on the board: roll, ask for a pair, apply it, the typed commands.
#pragma once
#include <string>

namespace kestron {

// Plays the game in gameState. Returns only when the caller chose another game;
// every other ending of the game leaves by an ending request.
void playGame();
void clearPromptArea();
// A typed key as a die number: its numeric value, 0 for anything not a digit.
int dieNumberOf(const std::string& answer);

}  // namespace kestron
