/*
 * Keeps a table from path to builder function, from which Instantiate creates a root object and
 * fills it between the world's BeginBuild and EndBuild.
 */
#include "engine/resources/Templates.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"

#include <map>

namespace eng {
namespace {
// Built on the first call, so registrations made during static initialisation find it ready;
// std::less<> lets a string_view be looked up without making a string.
std::map<std::string, Templates::Builder, std::less<>>& Registry() {
    static std::map<std::string, Templates::Builder, std::less<>> builders;
    return builders;
}
} // namespace

void Templates::Register(std::string path, Builder builder) {
    // A second registration under the same path replaces the first builder.
    Registry()[std::move(path)] = std::move(builder);
}

bool Templates::Exists(std::string_view path) {
    return Registry().count(path) > 0;
}

SceneObject* Templates::Instantiate(std::string_view path, Transform* parent) {
    auto it = Registry().find(path);
    if (it == Registry().end()) {
        Log::Error("Resources: missing template \"" + std::string(path) + "\"");
        return nullptr;
    }
    auto slash = path.find_last_of('/');
    std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    World& world = World::Current();
    world.BeginBuild();
    SceneObject* root = SceneObject::Create(name, parent);
    Ref<SceneObject> keep(root);
    it->second(*root);
    world.EndBuild(keep.get());
    return keep.get();
}

} // namespace eng
