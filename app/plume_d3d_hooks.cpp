#include "plume_d3d_hooks.h"

namespace morvane::plume_d3d {

// No hand-over hooks exist yet: the graphics system presents a blank frame.
void InstallPlumeRuntimeHooks() {}

}  // namespace morvane::plume_d3d
