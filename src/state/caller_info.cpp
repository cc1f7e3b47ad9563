/*
 * Defines the one caller record that caller_info.h declares for sharing.
 */
#include "state/caller_info.h"

namespace kestron {
CallerInfo callerInfo;
}
