#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace eng {

// The first of `candidates` that holds every one of `required` (paths relative to it), or
// why none does. A folder holding only some of them is passed over, not taken: a half-copied
// asset folder would draw boxes where pictures belong. The error names each folder searched
// and what it lacked, for a message to the player; it is empty when `found` is set.
struct FolderSearch {
    std::filesystem::path found;
    std::string error;
};
FolderSearch FindFolderHolding(const std::vector<std::filesystem::path>& candidates,
                               const std::vector<std::filesystem::path>& required);

} // namespace eng
