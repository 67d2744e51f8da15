// The hand-over of the title's Direct3D work to the GPU plugin.
#pragma once

namespace morvane::plume_d3d {

// Installs the hooks that can only be installed once the runtime exists. Safe to call any
// number of times.
void InstallPlumeRuntimeHooks();

}  // namespace morvane::plume_d3d
