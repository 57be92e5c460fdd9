#pragma once

#include "engine/core/Math.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Component.h"

#include <memory>
#include <vector>

namespace eng {

// One live particle. Positions and velocities are in the emitter object's parent space, so
// particles already emitted stay where they are when the emitter moves.
struct Particle {
    Vector3 position;
    float size = 0;
    Color color;
    float rotation = 0; // degrees
    float age = 0, lifetime = 0;
    Vector3 velocity;
    float startSize = 0;
    float rotationSpeed = 0; // degrees per second
};

// A small particle emitter. Each cycle of `duration` seconds emits its bursts and a steady
// rate; a looping emitter repeats the cycle until stopped, any other stops emitting after
// one. It is playing while it emits or any particle lives, so a non-looping emitter ends by
// itself once its last particle dies. Particles start at the emitter (within shapeRadius),
// moving along `direction` (degrees from +x, counter-clockwise, turned with the emitter) give
// or take half of `spread`, fall with gravity, and go from their start size and startColor to
// size x endSizeScale and endColor over their life. Draws come from eng::Random, so a seeded
// run repeats. Runs on game time. With playOnAwake it starts whenever its object becomes
// active; deactivation stops and clears it, so a pooled effect starts afresh.
class ParticleSystem : public Component {
public:
    struct Range {
        float min = 0, max = 0;
    };
    struct Burst {
        float time = 0; // seconds into the cycle
        int count = 0;
    };

    float duration = 1;
    bool loop = false;
    bool playOnAwake = true;
    float rateOverTime = 0; // particles per second
    std::vector<Burst> bursts;
    int maxParticles = 100;

    Range startLifetime{1, 1};
    Range startSpeed{100, 100};
    Range startSize{32, 32};
    Range startRotation{0, 0};
    Range rotationSpeed{0, 0};
    float direction = 90;
    float spread = 0;
    float shapeRadius = 0;
    Vector3 gravity;
    float endSizeScale = 1;
    Color startColor = Color::white();
    Color endColor = Color::white();
    std::shared_ptr<Sprite> texture;

    void Play();
    // Stops emitting; live particles run out their lives.
    void Stop();
    // Removes every live particle.
    void Clear();
    bool isPlaying() const { return _emitting || !_particles.empty(); }
    bool isEmitting() const { return _emitting; }
    const std::vector<Particle>& particles() const { return _particles; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Age(float dt);
    void Emit(float dt);
    // Bursts whose time lies in [from, to) of the cycle, or [from, to] at its end.
    void EmitBursts(float from, float to, bool includeEnd);
    void Spawn(int count);

    bool _emitting = false;
    float _cycleTime = 0;
    float _rateCarry = 0; // fraction of a particle owed by the steady rate
    std::vector<Particle> _particles;
};

} // namespace eng
