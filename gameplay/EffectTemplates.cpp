/*
 * Describes the run's particle effects as builder functions, each of which fills in a bare root
 * object. A builder calls Emitter for the parts they share, then sets its own timing, speed, size
 * and colours, and some add a child object for a second layer. RegisterEffectTemplates ties the
 * builders to the paths by which the rest of the game asks for them.
 */
#include "gameplay/EffectTemplates.h"

#include "engine/fx/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Templates.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <string>

namespace {
using eng::Color;
using eng::ParticleSystem;

// Adds a zero-sized rect and a one-shot emitter to `root`, which must not have them yet. Looping
// is off unless the caller turns it on again.
ParticleSystem& Emitter(eng::SceneObject& root, const char* texture) {
    root.AddComponent<eng::RectTransform>()->sizeDelta = {0, 0};
    auto* ps = root.AddComponent<ParticleSystem>();
    ps->texture = eng::Resources::Load<eng::Sprite>(std::string("Effect/Textures/") + texture);
    ps->loop = false;
    return *ps;
}

void Dash(eng::SceneObject& root) {
    auto& ps = Emitter(root, "glow_dot");
    // As long as the longest particle life, so the single burst at time 0 has faded when the
    // effect ends. Debuff pairs its 0.8 s the same way.
    ps.duration = 0.6f;
    ps.bursts = {{0, 18}};
    ps.startLifetime = {0.35f, 0.6f};
    ps.startSpeed = {160, 320};
    ps.spread = 360;
    ps.startSize = {14, 26};
    ps.endSizeScale = 0.2f;
    ps.startColor = {1, 0.85f, 0.4f, 1};
    // The end alpha of 0 makes particles fade out instead of vanishing at full strength.
    ps.endColor = {1, 1, 1, 0};
}

void Debuff(eng::SceneObject& root) {
    auto& ps = Emitter(root, "puff");
    ps.duration = 0.8f;
    ps.bursts = {{0, 10}};
    ps.startLifetime = {0.4f, 0.8f};
    ps.startSpeed = {60, 140};
    ps.spread = 360;
    ps.startSize = {30, 52};
    // Above 1, so the puffs swell as they fade: one that starts at 30 ends at 48.
    ps.endSizeScale = 1.6f;
    ps.startColor = {0.75f, 0.8f, 0.95f, 0.8f};
    ps.endColor = {0.6f, 0.65f, 0.8f, 0};
}

// The star itself is an image; the emitter trails sparks behind it while it flies.
void StarTail(eng::SceneObject& root) {
    auto& ps = Emitter(root, "spark");
    ps.duration = 1.6f;
    // 40 a second over 1.6 s makes about 64 sparks, each living less than half a second, which
    // keeps the trail short.
    ps.rateOverTime = 40;
    ps.startLifetime = {0.25f, 0.45f};
    ps.startSpeed = {10, 40};
    ps.spread = 360;
    ps.startSize = {10, 20};
    ps.endSizeScale = 0.1f;
    ps.startColor = {1, 0.9f, 0.3f, 1};
    ps.endColor = {1, 0.6f, 0.1f, 0};
    // A child of the root, so the picture travels with whatever moves the emitter.
    auto* star = eng::SceneObject::Create("star", &root.transform());
    star->AddComponent<eng::RectTransform>()->sizeDelta = {44, 44};
    star->AddComponent<eng::Image>()->sprite =
        eng::Resources::Load<eng::Sprite>("Ingame/star_icon");
}

void FeverHit(eng::SceneObject& root) {
    auto& ps = Emitter(root, "ring_wave");
    ps.duration = 0.7f;
    // The second burst starts at 0.1 s and its rings live up to 0.6 s, which fills the 0.7 s
    // duration exactly.
    ps.bursts = {{0, 3}, {0.1f, 2}};
    ps.startLifetime = {0.45f, 0.6f};
    ps.startSpeed = {0, 10};
    ps.startSize = {60, 90};
    // The rings hardly move, so their growth makes the wave: a ring of 60 ends at 240.
    ps.endSizeScale = 4;
    ps.startColor = {1, 0.7f, 0.2f, 0.9f};
    ps.endColor = {1, 0.3f, 0.6f, 0};
    // A second emitter needs its own object. EffectAutoDestroy watches the first particle system
    // it finds, the one on the root, so the shards must not outlast the rings; both run 0.7 s.
    auto* shards = eng::SceneObject::Create("shards", &root.transform());
    auto& spark = Emitter(*shards, "star");
    spark.duration = 0.7f;
    spark.bursts = {{0, 16}};
    spark.startLifetime = {0.4f, 0.7f};
    spark.startSpeed = {200, 420};
    spark.spread = 360;
    spark.startSize = {12, 24};
    spark.rotationSpeed = {-360, 360};
    spark.startColor = {1, 0.95f, 0.5f, 1};
    spark.endColor = {1, 0.5f, 0.2f, 0};
}

// Small twinkles thrown out past the medal's rim: big soft flames would hide the medal.
void BestFire(eng::SceneObject& root) {
    auto& ps = Emitter(root, "star");
    ps.duration = 1.5f;
    // The burst gives 14 stars at once and the rate adds about 15 more over the 1.5 s.
    ps.rateOverTime = 10;
    ps.bursts = {{0, 14}};
    ps.startLifetime = {0.6f, 1.0f};
    ps.startSpeed = {150, 240};
    ps.spread = 360;
    // Stars start up to 30 units from the centre and fly 90 to 240 units before they die.
    ps.shapeRadius = 30;
    ps.startSize = {10, 20};
    ps.rotationSpeed = {-180, 180};
    ps.endSizeScale = 0.4f;
    ps.startColor = {1, 0.95f, 0.6f, 0.9f};
    ps.endColor = {1, 0.7f, 0.2f, 0};
}

// Warm sparks rising over the whole screen for as long as the fever overlay holds it.
void FeverAura(eng::SceneObject& root) {
    auto& ps = Emitter(root, "spark");
    // Undoes the one-shot setting from Emitter. This effect never finishes by itself, so it does
    // not suit a pool that waits for particles to stop.
    ps.loop = true;
    ps.duration = 1;
    ps.rateOverTime = 40;
    ps.startLifetime = {0.8f, 1.4f};
    ps.startSpeed = {120, 260};
    ps.direction = 90;
    ps.spread = 30;
    // A wide source with a narrow 30-degree spread gives a broad curtain of sparks rather than a
    // fountain from one point.
    ps.shapeRadius = 360;
    ps.startSize = {14, 28};
    ps.endSizeScale = 0.3f;
    ps.startColor = {1, 0.75f, 0.25f, 0.85f};
    ps.endColor = {1, 0.35f, 0.6f, 0};
}
} // namespace

// The folder must equal EffectManager::FILE_PATH, and the names must match those it preloads: for
// a name that cannot be made, PreLoadEffect stops and GetEffect returns null. Run this before
// InitEffectManager.
void RegisterEffectTemplates() {
    const std::string folder = "Effect/EFFECT/Test/";
    eng::Templates::Register(folder + "Dash_01", Dash);
    eng::Templates::Register(folder + "Debuff_01", Debuff);
    eng::Templates::Register(folder + "startail", StarTail);
    eng::Templates::Register(folder + "Fever_02", FeverHit);
    eng::Templates::Register(folder + "best_fire", BestFire);
    // The constant already holds the full path, so the folder is not added.
    eng::Templates::Register(std::string(EffectTemplates::FeverAura), FeverAura);
}
