// The board screen: columns and labels on the left, the dice in the middle and
// the status panel on the right.
#pragma once
#include <string>

namespace kestron {

enum class DrawMode { Fresh, Moved, Loaded };
enum class StatusField { Game, Score, Time, Pool };

void drawFrame();
void drawLabels();
void drawColumns(DrawMode mode);
void drawColumn(int column);          // the moved mode for one column
void drawDie(int number, int value);
void showField(StatusField field, double number);
void refreshScreen();
// Routes the rules' drawing to this board.
void attachBoardDrawing();

// Geometry and texts, for the drawing and its tests.
int cellColumn(int column);          // screen column of a column's cells
int labelRow(int column);
int dieTopRow(int number);
constexpr int kDieColumn = 57;
std::string dieFaceRow(int value, int row);   // row 0..2 of a face, 5 characters

}  // namespace kestron
