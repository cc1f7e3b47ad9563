// The example configuration and the sample instructions (config/), built into
// the program so that kestron init needs no installed copy.
#pragma once
#include <cstddef>

namespace kestron {

extern const char kSampleConfiguration[];
extern const size_t kSampleConfigurationSize;
extern const char kSampleInstructions[];
extern const size_t kSampleInstructionsSize;

}  // namespace kestron
