/*
 * Defines the one terminal state object, starting from its in-class defaults.
 */
#include "state/terminal_state.h"

namespace kestron {
TerminalState terminalState;
}
