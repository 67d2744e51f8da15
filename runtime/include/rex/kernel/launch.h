// Launching another image (XLaunchNewImage). A title cannot be started again from inside this
// program, so the launch ends the title; what ending means is a replaceable handler.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace rex::kernel {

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
