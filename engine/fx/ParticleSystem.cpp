/*
 * Simulates and emits particles in one list, once per frame. Update ages the living first and then
 * emits, so new particles are not moved in the frame that makes them. Emission combines a steady
 * rate, whose fraction is carried between frames, with bursts found by the stretch of the cycle
 * that the frame covered. Both end in one spawning step, which enforces the particle limit.
 */
#include "engine/fx/ParticleSystem.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {
float Draw(ParticleSystem::Range r) {
    // A fixed value draws nothing from Random, so widening a range also shifts the later draws of
    // a seeded run.
    return r.min == r.max ? r.min : Random::Range(r.min, r.max);
}
Color LerpColor(Color a, Color b, float t) {
    return {math::Lerp(a.r, b.r, t), math::Lerp(a.g, b.g, t), math::Lerp(a.b, b.b, t),
            math::Lerp(a.a, b.a, t)};
}
} // namespace

void ParticleSystem::Play() {
    // Playing again while emitting does not restart the cycle.
    if (_emitting) return;
    _emitting = true;
    _cycleTime = 0;
    _rateCarry = 0;
}

void ParticleSystem::Stop() {
    _emitting = false;
}

void ParticleSystem::Clear() {
    _particles.clear();
}

// Room for as many particles as may live, made once: emitting then never allocates, and a
// pooled effect's first showing in a run costs no more than its later ones.
void ParticleSystem::OnEnable() {
    _particles.reserve(static_cast<std::size_t>(std::max(maxParticles, 0)));
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    Stop();
    Clear();
}

void ParticleSystem::Update() {
    float dt = Time::deltaTime();
    Age(dt);
    if (_emitting) Emit(dt);
}

void ParticleSystem::Age(float dt) {
    // The dead go first, so t below stays under 1 for the rest.
    std::erase_if(_particles, [dt](Particle& p) {
        p.age += dt;
        return p.age >= p.lifetime;
    });
    for (auto& p : _particles) {
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        p.rotation += p.rotationSpeed * dt;
        float t = p.age / p.lifetime;
        p.size = p.startSize * math::Lerp(1, endSizeScale, t);
        p.color = LerpColor(startColor, endColor, t);
    }
}

void ParticleSystem::Emit(float dt) {
    _rateCarry += rateOverTime * dt;
    // Only whole particles spawn: 30 per second over 0.05 s makes 1.5, so one now and 0.5 carried,
    // then two in the next such frame.
    int fromRate = static_cast<int>(_rateCarry);
    _rateCarry -= fromRate;
    Spawn(fromRate);

    float cycle = std::max(duration, 0.0f);
    float end = _cycleTime + dt;
    if (end < cycle) {
        EmitBursts(_cycleTime, end, false);
        _cycleTime = end;
        return;
    }
    // The end is included here so that a burst timed exactly at the duration fires; the half-open
    // stretches elsewhere keep a burst from firing twice. With duration 1, from 0.9 a looping
    // frame of 2.3 s covers [0.9, 1], [0, 1] twice and [0, 0.2).
    EmitBursts(_cycleTime, cycle, true);
    // A cycle of zero length must leave here even when looping, or the subtraction below would
    // never end.
    if (!loop || cycle == 0) {
        _emitting = false;
        return;
    }
    // A long frame may run through whole cycles.
    for (end -= cycle; end >= cycle; end -= cycle)
        EmitBursts(0, cycle, true);
    EmitBursts(0, end, false);
    _cycleTime = end;
}

void ParticleSystem::EmitBursts(float from, float to, bool includeEnd) {
    for (const auto& b : bursts) {
        if (b.time >= from && (b.time < to || (includeEnd && b.time == to))) Spawn(b.count);
    }
}

void ParticleSystem::Spawn(int count) {
    // Negative if the limit was lowered below the living count; the loop then does nothing.
    count = std::min(count, maxParticles - static_cast<int>(_particles.size()));
    const Transform& t = transform();
    for (int i = 0; i < count; ++i) {
        Particle p;
        float angle =
            (direction + t.localRotation() + Random::Range(-spread, spread) / 2) * math::Deg2Rad;
        Vector3 heading{std::cos(angle), std::sin(angle)};
        Vector3 offset;
        if (shapeRadius > 0) {
            float a = Random::Range(0.0f, 360.0f) * math::Deg2Rad;
            // The square root spreads particles evenly over the disc's area; a plain draw would
            // crowd them at the centre.
            float r = shapeRadius * std::sqrt(Random::Range(0.0f, 1.0f));
            offset = {std::cos(a) * r, std::sin(a) * r};
        }
        p.position = t.localPosition() + offset;
        p.velocity = heading * Draw(startSpeed);
        // The floor keeps the division by lifetime in Age away from zero.
        p.lifetime = std::max(Draw(startLifetime), 1e-4f);
        p.startSize = p.size = Draw(startSize);
        p.rotation = Draw(startRotation);
        p.rotationSpeed = Draw(rotationSpeed);
        p.color = startColor;
        _particles.push_back(p);
    }
}

} // namespace eng
