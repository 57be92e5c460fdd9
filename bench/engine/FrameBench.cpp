// Engine cost per component per frame: 10,000 objects, each with a component that does a
// little work in Update, some with a per-frame stream and a routine waiting on the next frame.
#include "engine/app/Engine.h"
#include "engine/reactive/FrameStream.h"
#include "engine/scene/SceneObject.h"

#include <benchmark/benchmark.h>

namespace {
struct Spinner : eng::Component {
    float angle = 0;
    void Update() override {
        angle += 1.5f;
        transform().SetLocalRotation(angle);
    }
};

eng::Routine EveryFrame(Spinner* s) {
    for (;;) {
        s->angle += 0.5f;
        co_await eng::NextFrame{};
    }
}

void BM_Frame(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const bool extras = state.range(1) != 0;
    eng::Engine engine;
    auto* root = eng::SceneObject::Create("root");
    for (int i = 0; i < objects; ++i) {
        auto* o = eng::SceneObject::Create("o", &root->transform());
        auto* s = o->AddComponent<Spinner>();
        if (extras && i % 10 == 0) {
            eng::EveryUpdate(*o).Subscribe([s](eng::Unit) { s->angle -= 0.25f; });
            s->StartRoutine(EveryFrame(s));
        }
    }
    engine.Frame();
    for (auto _ : state)
        engine.Frame();
    state.SetItemsProcessed(state.iterations() * objects);
    state.counters["ns_per_component"] = benchmark::Counter(
        static_cast<double>(objects),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Frame)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMicrosecond);
} // namespace
