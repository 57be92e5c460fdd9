#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace eng {

class SceneObject;
class Transform;

// Templates ("prefabs"): functions that fill a fresh object tree, registered under their
// resource path ("DialogPrefab/LobbyDialog"). The root is created under the parent, named
// after the path's last segment, and handed to the builder; hooks run once the tree is built.
class Templates {
public:
    using Builder = std::function<void(SceneObject& root)>;
    static void Register(std::string path, Builder builder);
    static bool Exists(std::string_view path);
    // Null, with an error line, when no template has that path.
    static SceneObject* Instantiate(std::string_view path, Transform* parent);
};

} // namespace eng
