// Opening of image files: only regular files and block devices are read as disc images.
#pragma once

#include <string>

namespace morvane::imagedig {

// Why the file at `path` cannot be an image: it exists but is neither a regular file nor a block
// device (a FIFO would yield nothing, a character device such as /dev/zero would never end).
// Empty when it is one of those, or when it cannot be examined (opening it reports that).
std::string ImageKindProblem(const std::string& path);

// Opens an image file for reading, without waiting for a writer when it is a FIFO. Raises
// "cannot open <path>" or the ImageKindProblem message. The caller closes the descriptor.
int OpenImageFile(const std::string& path);

}  // namespace morvane::imagedig
