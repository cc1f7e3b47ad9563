#include "bbs/caller_info.h"
#include "game/game_state.h"
#include "terminal/terminal_state.h"

namespace kestron {

// The process-wide state records, zero-filled at program start.
CallerInfo callerInfo;
TerminalState terminalState;
GameState gameState;
VisitState visitState;
GameSettings gameSettings;

}  // namespace kestron
