#include "terminal/terminal_state.h"

namespace kestron {
TerminalState terminalState;
}
