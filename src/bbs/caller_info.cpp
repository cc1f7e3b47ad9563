/*
 * Holds the single caller record that other code reads and changes.
 */
#include "bbs/caller_info.h"

namespace kestron {
CallerInfo callerInfo;
}
