#include "engine/scene/World.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cassert>

namespace eng {
namespace {
World* g_current = nullptr;

std::map<std::string, World::SceneBuilder, std::less<>>& SceneBuilders() {
    static std::map<std::string, World::SceneBuilder, std::less<>> builders;
    return builders;
}

} // namespace

struct World::FrameStream {
    Ref<SceneObject> owner;
    std::function<void()> tick;
    bool disposed = false;
};

World::World() {
    assert(!g_current && "one engine at a time");
    g_current = this;
    Time::Reset();
}

World::~World() {
    Shutdown();
    g_current = nullptr;
}

World& World::Current() {
    assert(g_current && "no engine is running");
    return *g_current;
}
bool World::HasCurrent() {
    return g_current != nullptr;
}

// ---------------------------------------------------------------- scenes

void World::RegisterScene(std::string name, SceneBuilder builder) {
    SceneBuilders()[std::move(name)] = std::move(builder);
}

bool World::HasScene(std::string_view name) {
    return SceneBuilders().count(name) > 0;
}

void World::LoadScene(std::string_view name) {
    if (!HasScene(name)) {
        Log::Error("Scene '" + std::string(name) + "' is not registered");
        return;
    }
    _pendingScene = std::string(name);
}

void World::LoadSceneNow(std::string_view name) {
    auto it = SceneBuilders().find(name);
    if (it == SceneBuilders().end()) {
        Log::Error("Scene '" + std::string(name) + "' is not registered");
        return;
    }
    // Old roots go first, youngest last, each with its hooks, as a destruction would.
    while (!_sceneRoots.empty())
        DestroyNow(_sceneRoots.back().get());
    _sceneName = it->first;
    BeginBuild();
    auto firstNew = _sceneRoots.size();
    it->second();
    --_buildDepth;
    if (_buildDepth == 0) {
        std::vector<Ref<SceneObject>> roots;
        for (auto i = firstNew; i < _sceneRoots.size(); ++i)
            roots.emplace_back(_sceneRoots[i].get());
        for (auto& r : roots) {
            if (r && r->activeInHierarchy()) CallAwakeAndEnable(r.get());
        }
    }
}

// ---------------------------------------------------------------- objects

SceneObject* World::CreateObject(std::string name, Transform* parent) {
    auto owned = std::unique_ptr<SceneObject>(new SceneObject(std::move(name)));
    SceneObject* raw = owned.get();
    auto* transform = new Transform();
    raw->_transform = transform;
    raw->Attach(std::unique_ptr<Component>(transform));
    if (parent) {
        SceneObject& p = parent->gameObject();
        raw->_parent = &p;
        raw->_persistent = false;
        raw->_activeInHierarchy = p._activeInHierarchy;
        p._children.push_back(std::move(owned));
    } else {
        raw->_activeInHierarchy = true;
        _sceneRoots.push_back(std::move(owned));
    }
    return raw;
}

std::vector<std::unique_ptr<SceneObject>>& World::RootsOf(SceneObject* root) {
    return root->_persistent ? _persistentRoots : _sceneRoots;
}

void World::MarkPersistent(SceneObject* object) {
    SceneObject* root = &object->transform().root()->gameObject();
    if (root->_persistent) return;
    auto& roots = _sceneRoots;
    auto it = std::find_if(roots.begin(), roots.end(), [&](auto& r) { return r.get() == root; });
    if (it == roots.end()) return;
    root->_persistent = true;
    _persistentRoots.push_back(std::move(*it));
    roots.erase(it);
}

SceneObject* World::FindByName(std::string_view name) const {
    std::function<SceneObject*(SceneObject*)> search = [&](SceneObject* o) -> SceneObject* {
        if (!o->activeInHierarchy()) return nullptr;
        if (o->name() == name && !o->IsDestroyPending()) return o;
        for (auto& c : o->children()) {
            if (auto f = search(c.get())) return f;
        }
        return nullptr;
    };
    for (auto* roots : {&_sceneRoots, &_persistentRoots}) {
        for (auto& r : *roots) {
            if (auto f = search(r.get())) return f;
        }
    }
    return nullptr;
}

void World::Register(Component* component) {
    component->_pointerTarget = dynamic_cast<PointerTarget*>(component) != nullptr;
    component->_registryIndex = _components.size();
    _components.push_back(component);
    if (component->_frameHooks) {
        component->_frameIndex = _frameComponents.size();
        _frameComponents.push_back(component);
    }
}

void World::ListPointerTarget(PointerTarget* target, bool listed) {
    if (listed) {
        _pointerTargets.push_back(target);
    } else {
        std::erase(_pointerTargets, target);
    }
}

void World::OnAttached(Component* c) {
    if (_buildDepth > 0 || !c->gameObject().activeInHierarchy()) return;
    c->_awoken = true;
    c->Awake();
    if (c->_enabled && !c->_destroyPending && c->gameObject().activeInHierarchy())
        c->CallOnEnable();
    QueueStart(c);
}

void World::QueueStart(Component* c) {
    if (c->_started || c->_startQueued) return;
    c->_startQueued = true;
    _pendingStart.push_back(c);
}

void World::EndBuild(SceneObject* root) {
    if (--_buildDepth > 0 || !root) return;
    if (root->activeInHierarchy()) CallAwakeAndEnable(root);
}

// The walk goes by index over the lists as the hooks leave them, without a copy, so that an
// activation (a pooled effect, a pop-up) allocates nothing: a component added by a hook had its
// hooks from OnAttached, a child added by one is walked with the rest, and the flags keep any
// hook from running twice. A hook that moves one of this object's children elsewhere may make
// the walk pass over the sibling after it.
void World::CallAwakeAndEnable(SceneObject* object) {
    Ref<SceneObject> keep(object);
    for (std::size_t i = 0; keep && i < object->_components.size(); ++i) {
        Component* c = object->_components[i].get();
        if (c->_destroyPending || !object->activeInHierarchy()) continue;
        if (!c->_awoken) {
            c->_awoken = true;
            c->Awake();
            if (!keep) return;
        }
        if (c->_enabled && !c->_enabledCalled && object->activeInHierarchy()) c->CallOnEnable();
        if (!keep) return;
        QueueStart(c);
    }
    for (std::size_t i = 0; keep && i < object->_children.size(); ++i) {
        SceneObject* child = object->_children[i].get();
        if (child->_activeSelf && object->activeInHierarchy()) CallAwakeAndEnable(child);
    }
}

void World::Activate(SceneObject* object) {
    if (_buildDepth > 0) return;
    CallAwakeAndEnable(object);
}

void World::Deactivate(SceneObject* object) {
    for (auto& c : object->_components) {
        StopRoutinesOf(c.get());
        if (c->_enabledCalled) c->CallOnDisable();
    }
    for (auto& child : object->_children) {
        if (child->_activeSelf) Deactivate(child.get());
    }
}

void World::RequestDestroy(SceneObject* object) {
    if (!object || object->_destroyPending) return;
    object->_destroyPending = true;
    _destroyObjects.emplace_back(object);
}

void World::RequestDestroy(Component* component) {
    if (!component || component->_destroyPending) return;
    if (dynamic_cast<Transform*>(component)) {
        Log::Error("A transform cannot be destroyed on its own; destroy its object");
        return;
    }
    component->_destroyPending = true;
    _destroyComponents.emplace_back(component);
}

void World::CallDestroyHooks(Component* c) {
    StopRoutinesOf(c);
    if (c->_enabledCalled) c->CallOnDisable();
    if (c->_awoken) c->OnDestroy();
}

void World::CallDestroyHooks(SceneObject* object) {
    object->_destroyPending = true;
    for (auto& child : object->_children)
        CallDestroyHooks(child.get());
    for (auto& c : object->_components) {
        c->_destroyPending = true;
        CallDestroyHooks(c.get());
    }
    for (auto& s : object->_subscriptions)
        s.Dispose();
    object->_subscriptions.clear();
}

void World::DestroyNow(SceneObject* object) {
    Ref<SceneObject> ref(object);
    CallDestroyHooks(object);
    if (!ref) return; // a hook destroyed it already
    auto& siblings = object->_parent ? object->_parent->_children : RootsOf(object);
    auto it =
        std::find_if(siblings.begin(), siblings.end(), [&](auto& s) { return s.get() == object; });
    if (it == siblings.end()) return;
    auto owned = std::move(*it);
    siblings.erase(it);
    owned.reset(); // components unregister in their destructors
}

void World::DestroyNow(Component* c) {
    Ref<Component> ref(c);
    CallDestroyHooks(c);
    if (!ref) return;
    SceneObject& owner = c->gameObject();
    if (owner._rectTransform && static_cast<Component*>(owner._rectTransform) == c)
        owner._rectTransform = nullptr;
    auto& comps = owner._components;
    auto it = std::find_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == c; });
    if (it != comps.end()) comps.erase(it);
}

void World::Unregister(Component* c) {
    if (c->_registryIndex < _components.size() && _components[c->_registryIndex] == c) {
        _components[c->_registryIndex] = nullptr;
        ++_removedComponents;
    }
    if (c->_frameHooks && c->_frameIndex < _frameComponents.size() &&
        _frameComponents[c->_frameIndex] == c)
        _frameComponents[c->_frameIndex] = nullptr;
    if (c->_startQueued)
        std::replace(_pendingStart.begin(), _pendingStart.end(), c,
                     static_cast<Component*>(nullptr));
}

void World::CompactComponents() {
    if (_iterating > 0 || _removedComponents * 4 < _components.size()) return;
    std::erase(_components, nullptr);
    for (std::size_t i = 0; i < _components.size(); ++i)
        _components[i]->_registryIndex = i;
    std::erase(_frameComponents, nullptr);
    for (std::size_t i = 0; i < _frameComponents.size(); ++i)
        _frameComponents[i]->_frameIndex = i;
    _removedComponents = 0;
}

// ---------------------------------------------------------------- frame phases

void World::BeginFrame(float realDelta, double realNow) {
    Time::BeginFrame(realDelta, realNow);
    RunPendingStarts();
}

// Start runs once, before the first update, for components that are active and enabled. The
// list holds only components queued and not yet started: one found inactive leaves it, and its
// activation or enabling queues it again, so a started or parked component costs no frame
// anything. Those queued by a Start wait for the next call, and one destroyed meanwhile is
// nulled by Unregister, so the walk goes by index and the list is compacted once at its end.
void World::RunPendingStarts() {
    if (_pendingStart.empty()) return;
    const std::size_t count = _pendingStart.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = _pendingStart[i];
        if (!c) continue;
        _pendingStart[i] = nullptr;
        c->_startQueued = false;
        // An object destroyed before its first frame never starts.
        if (c->_started || c->_destroyPending || c->gameObject().IsDestroyPending() ||
            !c->isActiveAndEnabled())
            continue;
        c->_started = true;
        c->Start();
    }
    std::erase(_pendingStart, nullptr);
}

// Components added during the walk wait for their Start, so the walk stops at today's end.
void World::EachActive(void (Component::*hook)()) {
    ++_iterating;
    std::size_t count = _frameComponents.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = _frameComponents[i];
        if (c && c->_started && !c->_destroyPending && c->isActiveAndEnabled()) (c->*hook)();
    }
    --_iterating;
}

void World::RunFixedSteps() {
    _fixedAccumulator += Time::deltaTime();
    // At most a few steps per frame, so that a slow frame cannot snowball.
    int steps = 0;
    while (_fixedAccumulator >= Time::fixedDeltaTime - 1e-7 && steps < 8) {
        _fixedAccumulator -= Time::fixedDeltaTime;
        ++steps;
        RunPendingStarts();
        EachActive(&Component::FixedUpdate);
        ++_phaseTick;
        auto tick = _phaseTick;
        ResumeWhere([tick](RoutineState& s) {
            return s.wait == RoutineState::Wait::FixedStep && s.waitTick < tick;
        });
    }
    if (steps == 8) _fixedAccumulator = 0;
    CompactComponents();
}

void World::RunUpdate() {
    RunPendingStarts();
    EachActive(&Component::Update);
    std::size_t count = _frameStreams.size();
    for (std::size_t i = 0; i < count && i < _frameStreams.size(); ++i) {
        auto stream = _frameStreams[i];
        if (!stream->disposed && stream->owner && stream->owner->activeInHierarchy())
            stream->tick();
    }
    std::erase_if(_frameStreams, [](auto& s) { return s->disposed || !s->owner; });
    CompactComponents();
}

void World::RunRoutines() {
    ++_phaseTick;
    // One reference captured: the check fits inside the std::function, with no allocation.
    const struct {
        long frame;
        double now, real;
    } at{Time::frameCount(), Time::time(), Time::realtimeSinceStartup()};
    ResumeWhere([&at](RoutineState& s) {
        using W = RoutineState::Wait;
        if (s.waitFrame >= at.frame) return false; // waits last at least until the next frame
        switch (s.wait) {
        case W::Frame:
            return true;
        case W::Seconds:
            return at.now >= s.until;
        case W::RealSeconds:
            return at.real >= s.until;
        case W::Predicate:
            return s.predicate() == s.predicateValue;
        case W::Handle:
            return !s.awaited || s.awaited->Ended();
        case W::Child:
            return !s.awaited || s.awaited->stopped; // a finished child resumes its parent itself
        default:
            return false;
        }
    });
}

void World::RunLateUpdate() {
    EachActive(&Component::LateUpdate);
}

void World::RunGui() {
    EachActive(&Component::OnGUI);
}

void World::RunEndOfFrame() {
    ++_phaseTick;
    auto tick = _phaseTick;
    ResumeWhere([tick](RoutineState& s) {
        return s.wait == RoutineState::Wait::EndOfFrame && s.waitTick < tick;
    });
}

void World::FinishFrame() {
    // Destruction hooks may ask for more; those go to the emptied lists for the next pass.
    while (!_destroyObjects.empty() || !_destroyComponents.empty()) {
        _destroyingObjects.swap(_destroyObjects);
        _destroyingComponents.swap(_destroyComponents);
        for (auto& c : _destroyingComponents) {
            if (c) DestroyNow(c.get());
        }
        for (auto& o : _destroyingObjects) {
            if (o) DestroyNow(o.get());
        }
        _destroyingComponents.clear();
        _destroyingObjects.clear();
    }
    std::erase_if(_routines, [](auto& s) { return s->Ended(); });
    if (!_pendingScene.empty()) {
        std::string next;
        next.swap(_pendingScene);
        LoadSceneNow(next);
    }
    CompactComponents();
}

void World::Shutdown() {
    if (_shuttingDown) return;
    _shuttingDown = true;
    ++_iterating;
    for (std::size_t i = 0; i < _components.size(); ++i) {
        if (_components[i]) _components[i]->OnApplicationQuit();
    }
    --_iterating;
    while (!_sceneRoots.empty())
        DestroyNow(_sceneRoots.back().get());
    while (!_persistentRoots.empty())
        DestroyNow(_persistentRoots.back().get());
    _routines.clear();
    _frameStreams.clear();
    _frameComponents.clear();
    _destroyObjects.clear();
    _destroyComponents.clear();
    _shuttingDown = false;
}

// ---------------------------------------------------------------- per-frame streams

Subscription World::AddFrameStream(SceneObject* owner, std::function<void()> tick) {
    auto stream =
        std::make_shared<FrameStream>(FrameStream{Ref<SceneObject>(owner), std::move(tick)});
    _frameStreams.push_back(stream);
    std::weak_ptr<FrameStream> weak = stream;
    return Subscription([weak] {
        if (auto s = weak.lock()) s->disposed = true;
    });
}

} // namespace eng
