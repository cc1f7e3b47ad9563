// A helper of the bottom folders that reaches up into the game: the order check
// must name this file and this include.
#include "text/text_case.h"
#include "game/visit.h"
