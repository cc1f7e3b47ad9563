/*
 * Defines the process-wide game, visit and settings objects, starting from their in-class
 * defaults.
 */
#include "state/game_state.h"

namespace kestron {
GameState gameState;
VisitState visitState;
GameSettings gameSettings;
}
