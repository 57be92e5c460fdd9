/*
 * Finds resources by path without extension, loads them through the loader registered for their
 * kind and shares the result. The loaders, the two folder overrides and the cache sit in one
 * Registry, made on first use. Load asks the cache first, then checks the path, searches the asset
 * folder and the generated one, and stores what the loader returns. LoadAll only gathers paths and
 * leaves the loading to Load, so both hand out the same cached objects. Setting a folder empties
 * the cache.
 */
#include "engine/resources/Resources.h"

#include "engine/app/EngineConfig.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace eng {
namespace fs = std::filesystem;

namespace {
struct KindLoader {
    std::vector<std::string> extensions;
    Resources::Loader load;
};

struct Registry {
    fs::path root;          // empty: the configured folder
    fs::path generatedRoot; // the same
    std::map<std::type_index, KindLoader> loaders;
    // By kind, then by path looked up as it comes: a cached resource is found with no key built.
    std::map<std::type_index, std::map<std::string, std::shared_ptr<Asset>, std::less<>>> cache;
};

std::shared_ptr<Asset> LoadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream ss;
    ss << in.rdbuf();
    auto asset = std::make_shared<TextAsset>();
    asset->text = ss.str();
    return asset;
}

Registry& Reg() {
    // The text loader is added during initialisation, so it is there before any caller can reach
    // the registry.
    static Registry reg = [] {
        Registry r;
        r.loaders.emplace(std::type_index(typeid(TextAsset)),
                          KindLoader{{".tsv", ".csv", ".txt", ".json"}, LoadText});
        return r;
    }();
    return reg;
}

// Resource paths are relative and never climb out of the asset folder.
bool IsSafePath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    // Whole path components are compared, so "a..b" passes, while "a/../b" is refused although it
    // would stay inside.
    fs::path p(path);
    return std::none_of(p.begin(), p.end(), [](const fs::path& part) { return part == ".."; });
}
} // namespace

fs::path Resources::Root() {
    const fs::path& root = Reg().root;
    return root.empty() ? Configuration().assetFolder : root;
}

void Resources::SetRoot(fs::path root) {
    Reg().root = std::move(root);
    // Cached entries came from the old folder and would hide the new one's files. Assets already
    // handed out live on with their holders.
    ClearCache();
}

fs::path Resources::GeneratedRoot() {
    const fs::path& root = Reg().generatedRoot;
    return root.empty() ? Configuration().generatedAssetFolder : root;
}

void Resources::SetGeneratedRoot(fs::path root) {
    Reg().generatedRoot = std::move(root);
    ClearCache();
}

namespace {
// The file for `path` with one of `extensions`, in the asset folder first; empty if none.
fs::path FindFile(std::string_view path, const std::vector<std::string>& extensions) {
    std::error_code ec;
    // Folder comes before extension: a second-choice extension in the asset folder wins over a
    // first-choice one in the generated folder.
    for (const fs::path& root : {Resources::Root(), Resources::GeneratedRoot()}) {
        for (const auto& ext : extensions) {
            fs::path file = root / (std::string(path) + ext);
            if (fs::is_regular_file(file, ec)) return file;
        }
    }
    return {};
}
} // namespace

void Resources::RegisterLoader(std::type_index kind, std::vector<std::string> extensions,
                               Loader loader) {
    // Replaces an earlier loader for the kind; assets already cached stay as they are.
    Reg().loaders[kind] = KindLoader{std::move(extensions), std::move(loader)};
}

std::shared_ptr<Asset> Resources::Load(std::type_index kind, std::string_view path,
                                       bool logMissing) {
    auto& reg = Reg();
    // This reference is used again after the loader has run, so a loader must not clear the cache.
    // It may load other resources, since map entries do not move when others are added.
    auto& cached = reg.cache[kind];
    if (auto it = cached.find(path); it != cached.end()) return it->second;

    auto loader = reg.loaders.find(kind);
    if (loader == reg.loaders.end()) {
        Log::Error("Resources: no loader for the kind of \"" + std::string(path) + "\"");
        return nullptr;
    }
    fs::path file = IsSafePath(path) ? FindFile(path, loader->second.extensions) : fs::path();
    if (!file.empty()) {
        auto asset = loader->second.load(file);
        // Logged whatever logMissing says, as the file was found. Failures are not cached, so the
        // next call tries again.
        if (!asset) {
            Log::Error("Resources: cannot read " + file.string());
            return nullptr;
        }
        asset->_path = std::string(path);
        asset->_name = fs::path(path).filename().string();
        asset->_file = file;
        cached.emplace(std::string(path), asset);
        return asset;
    }
    if (logMissing) Log::Error("Resources: missing resource \"" + std::string(path) + "\"");
    return nullptr;
}

std::vector<std::shared_ptr<Asset>> Resources::LoadAll(std::type_index kind,
                                                       std::string_view path) {
    std::vector<std::shared_ptr<Asset>> out;
    auto& reg = Reg();
    auto loader = reg.loaders.find(kind);
    if (loader == reg.loaders.end() || !IsSafePath(path)) return out;

    // Both folders, as Load searches them; a path in both is the asset folder's.
    std::vector<std::string> paths;
    for (const fs::path& root : {Root(), GeneratedRoot()}) {
        fs::path dir = root / std::string(path);
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) continue;
        for (auto it = fs::recursive_directory_iterator(dir, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file()) continue;
            const auto& exts = loader->second.extensions;
            if (std::find(exts.begin(), exts.end(), it->path().extension().string()) == exts.end())
                continue;
            // Relative to root, not dir, so the result is a full resource path: "Sound/hit.tsv"
            // found under "Sound" becomes "Sound/hit".
            fs::path rel = fs::relative(it->path(), root, ec);
            rel.replace_extension();
            paths.push_back(rel.generic_string());
        }
    }
    // unique drops only neighbouring equals, hence the sort first. Duplicates come from one name
    // with two extensions or from a path in both folders.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    for (const auto& p : paths) {
        if (auto a = Load(kind, p, true)) out.push_back(std::move(a));
    }
    return out;
}

bool Resources::IsResourcePath(std::string_view path) {
    return IsSafePath(path);
}

bool Resources::Exists(std::string_view path) {
    if (!IsSafePath(path)) return false;
    // A file that fits any registered kind counts. Nothing is loaded, so an unreadable one is
    // still reported as existing.
    for (const auto& [kind, loader] : Reg().loaders) {
        if (!FindFile(path, loader.extensions).empty()) return true;
    }
    return false;
}

void Resources::ClearCache() {
    Reg().cache.clear();
}

} // namespace eng
