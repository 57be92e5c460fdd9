// The whole-folder check over the shipped tables with one of them replaced: the input's first
// byte picks which (by its place in path order), the rest is that file's new content. The
// checker's cross-file rules (keys, bands, unlocks, texts) so see a fuzzed file among sound
// ones.
#include "FuzzSetup.h"
#include "data/TableChecker.h"
#include "data/TableLoader.h"
#include "engine/device/SafeFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct ShippedTables {
    fs::path dir;
    std::vector<fs::path> files;   // the table files, in path order
    std::vector<std::string> text; // what each holds as shipped, to put back after an input
};

const ShippedTables& Copy(const fs::path& into) {
    static const ShippedTables tables = [&] {
        ShippedTables copy{into / "tables", {}, {}};
        fs::copy(fs::path(REEFDASH_ASSET_DIR) / Dovr::TableLoader::Folder, copy.dir,
                 fs::copy_options::recursive);
        for (const auto& entry : fs::directory_iterator(copy.dir))
            if (entry.path().extension() == ".tsv") copy.files.push_back(entry.path());
        std::sort(copy.files.begin(), copy.files.end());
        for (const fs::path& file : copy.files) {
            std::string text, error;
            eng::ReadSmallFile(file, std::size_t{1} << 20, text, error);
            copy.text.push_back(std::move(text));
        }
        return copy;
    }();
    return tables;
}

void Write(const fs::path& file, std::string_view text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(text.data(), text.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ShippedTables& tables = Copy(fuzzing::Setup().path());
    if (size == 0 || tables.files.empty()) return 0;
    const std::size_t replaced = data[0] % tables.files.size();
    Write(tables.files[replaced], fuzzing::Text(data + 1, size - 1));
    Dovr::TableChecker::Check(tables.dir);
    Write(tables.files[replaced], tables.text[replaced]);
    return 0;
}
