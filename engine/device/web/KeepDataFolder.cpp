#include "engine/device/KeepDataFolder.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, rd_keep_data_folder, (), { rdKeepDataFolder(); });
// clang-format on

namespace eng {

void KeepDataFolder() {
    rd_keep_data_folder();
}

} // namespace eng
