// Launching another image (XLaunchNewImage). A title cannot be started again from inside this
// program, so the launch ends the title; what ending means is a replaceable handler.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "rex/ppc/context.h"

// XamLoaderSetLaunchData: r3 = block, r4 = its size; keeps a copy for the next run and answers 0.
PPC_EXTERN_FUNC(__imp__XamLoaderSetLaunchData);
// XamLoaderGetLaunchData: r3 = buffer, r4 = its size; copies the block handed to this run (cut
// to the buffer) and answers 0, or answers 1168 (not found) when there is none.
PPC_EXTERN_FUNC(__imp__XamLoaderGetLaunchData);

namespace rex::kernel {

inline constexpr uint32_t kErrorNotFound = 1168;

// The block a title hands to its next run. A title cannot be started again here, so the next
// run of the title is the next start of the program, which gets no block: a block set is kept
// only for the rest of this run.
void SetLaunchData(std::span<const uint8_t> data);
// The block handed to this run; empty when there is none.
std::vector<uint8_t> LaunchData();
void ClearLaunchData();

// Called with the image path and flags the title launched. The default logs the request, ends
// every other guest thread and ends the calling guest thread with exit code 0, so the program
// ends as it does when the title's main thread returns (exit status 0).
using LaunchHandler = std::function<void(const std::string& image_path, uint32_t flags)>;

// Installs `handler` (empty: the default) and answers the one it replaces (empty for the
// default).
LaunchHandler SetLaunchHandler(LaunchHandler handler);
// Runs the handler for a launch of `image_path`.
void LaunchImage(const std::string& image_path, uint32_t flags);

}  // namespace rex::kernel
