/*
 * Passes native calls to one process-wide sink, or writes them to the debug log when it is empty.
 * Invoke catches whatever the sink throws and logs it with the call's text.
 */
#include "services/NativeBridge.h"

#include "engine/core/Log.h"

#include <exception>

namespace {
// Built on first use, so it exists even for a call made during static initialisation.
NativeBridge::Sink& CurrentSink() {
    static NativeBridge::Sink sink;
    return sink;
}
} // namespace

void NativeBridge::Invoke(const Call& call) {
    try {
        if (const auto& sink = CurrentSink())
            sink(call);
        else
            eng::Log::Debug("####> " + Describe(call));
    } catch (const std::exception& e) {
        eng::Log::Error("Native call failed: " + Describe(call) + ": " + e.what());
    } catch (...) {
        eng::Log::Error("Native call failed: " + Describe(call));
    }
}

void NativeBridge::SetSink(Sink sink) {
    CurrentSink() = std::move(sink);
}

std::string NativeBridge::Describe(const Call& call) {
    // Two arguments give "Op(a=1, b=2)" and none gives "Op()"; values are not escaped.
    std::string text = call.operation + "(";
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        if (i > 0) text += ", ";
        text += call.args[i].first + "=" + call.args[i].second;
    }
    return text + ")";
}
