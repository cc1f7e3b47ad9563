// The dice rules over gameState: rolls, pairs, the eleven columns, the
// five-column limit and completion. Drawing goes through ruleDrawing so the
// rules run without a screen.
#pragma once
#include <string>

namespace kestron {

// What the rules ask the board to show; a null entry draws nothing.
struct RuleDrawing {
    void (*die)(int number, int value) = nullptr;   // right after a die is rolled
    void (*columnMoved)(int column) = nullptr;      // after a step on a column
    void (*labels)() = nullptr;                     // after labels changed
};
extern RuleDrawing ruleDrawing;

enum class Selection { Invalid, Accepted, Won };

extern const std::string kReachedCell;    // three characters 219
extern const std::string kEmptyCell;      // "---"
extern const std::string kCompletedMark;  // "%{" + 251 + "{ "
extern const std::string kClosedLabel;    // three blanks

int columnHeight(int column);              // 2 4 6 8 10 12 10 8 6 4 2 for the sums 2..12
bool columnComplete(int column);

void newGame();
void rollDice();
void computePairSums();
int checkMovesPossible();                  // sets and returns movesPossible: 1 or 9
// The sum of the two dice not chosen.
int otherPairSum(int first, int second);
// Two different die numbers 1..4. Runs the end-of-turn steps when accepted.
Selection applySelection(int first, int second);
void advance(int column);
void closeOtherColumns();
int countComplete();

}  // namespace kestron
