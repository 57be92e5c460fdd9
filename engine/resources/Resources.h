#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace eng {

// A loaded resource. Concrete kinds (text assets here; pictures, sounds, clips from the
// backend) derive from it.
class Asset {
public:
    virtual ~Asset() = default;
    const std::string& name() const { return _name; } // last path segment, no extension
    const std::string& path() const { return _path; } // resource path, no extension
    const std::filesystem::path& file() const { return _file; }

private:
    friend class Resources;
    std::string _name;
    std::string _path;
    std::filesystem::path _file;
};

// A data file's bytes as text (tables and other data assets).
class TextAsset : public Asset {
public:
    std::string text;
};

// Resources by path, relative to the asset folder and without extension
// ("Sound/effect_spike", "RemoteResources/SpreadResources/Setting"). Each kind has a loader
// that names the extensions it reads; a missing or unreadable resource is logged and yields
// none. Loaded resources are cached by path until ClearCache().
class Resources {
public:
    // Asset folder: EngineConfig::assetFolder unless a test set another (an empty path goes
    // back to the configured one).
    static std::filesystem::path Root();
    static void SetRoot(std::filesystem::path root);
    // Assets made at build time, searched after Root(): EngineConfig::generatedAssetFolder
    // unless a test set another, as above.
    static std::filesystem::path GeneratedRoot();
    static void SetGeneratedRoot(std::filesystem::path root);

    using Loader = std::function<std::shared_ptr<Asset>(const std::filesystem::path& file)>;
    // Registers the loader for kind T; extensions in order of preference, with the dot.
    template <class T>
    static void RegisterLoader(std::vector<std::string> extensions, Loader loader) {
        RegisterLoader(typeid(T), std::move(extensions), std::move(loader));
    }

    template <class T> static std::shared_ptr<T> Load(std::string_view path) {
        return std::dynamic_pointer_cast<T>(Load(typeid(T), path, true));
    }
    // Like Load, but a missing resource is not logged (for optional resources).
    template <class T> static std::shared_ptr<T> TryLoad(std::string_view path) {
        return std::dynamic_pointer_cast<T>(Load(typeid(T), path, false));
    }
    // Every resource of kind T directly or deeper under folder `path` (in the asset folder or
    // the generated one), sorted by path.
    template <class T> static std::vector<std::shared_ptr<T>> LoadAll(std::string_view path) {
        std::vector<std::shared_ptr<T>> out;
        for (auto& a : LoadAll(typeid(T), path)) {
            if (auto t = std::dynamic_pointer_cast<T>(a)) out.push_back(std::move(t));
        }
        return out;
    }
    static bool Exists(std::string_view path);
    // Whether `path` is one a resource can have: relative, and never climbing out of the folder.
    static bool IsResourcePath(std::string_view path);
    static void ClearCache();

private:
    static void RegisterLoader(std::type_index kind, std::vector<std::string> extensions,
                               Loader loader);
    static std::shared_ptr<Asset> Load(std::type_index kind, std::string_view path,
                                       bool logMissing);
    static std::vector<std::shared_ptr<Asset>> LoadAll(std::type_index kind, std::string_view path);
};

} // namespace eng
