/*
 * Walks the candidates in order and returns the first complete folder, or else one message joining
 * what each lacked; file system errors count as absence.
 */
#include "engine/resources/FolderSearch.h"

#include <system_error>

namespace eng {

FolderSearch FindFolderHolding(const std::vector<std::filesystem::path>& candidates,
                               const std::vector<std::filesystem::path>& required) {
    std::string searched;
    for (const auto& folder : candidates) {
        std::error_code error;
        std::string lacks;
        if (!std::filesystem::is_directory(folder, error)) {
            lacks = "no such folder";
        } else {
            // Gathers all missing files instead of stopping at the first, giving for example "a
            // (no x.txt, y.txt); b (no such folder)".
            for (const auto& file : required)
                if (!std::filesystem::is_regular_file(folder / file, error))
                    lacks += (lacks.empty() ? "no " : ", ") + file.string();
        }
        if (lacks.empty()) return {folder, {}};
        searched += (searched.empty() ? "" : "; ") + folder.string() + " (" + lacks + ")";
    }
    if (candidates.empty()) searched = "no folder was given";
    return {{}, "searched " + searched};
}

} // namespace eng
