#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Calls into the phone's native plugins. This desktop build has none, so each call is written
// to the debug log ("####> QorvPush.SetBadgeCnt(badgeCnt=3)"), or handed to a sink installed in
// its place. A call never throws into its caller: a failing sink is caught and logged.
class NativeBridge {
public:
    struct Call {
        std::string operation;                                 // "QorvLocalPush.AddLocalPush"
        std::vector<std::pair<std::string, std::string>> args; // name and value, in order
        bool operator==(const Call&) const = default;
    };
    using Sink = std::function<void(const Call&)>;

    static void Invoke(const Call& call);
    // An empty sink puts the debug log back.
    static void SetSink(Sink sink);
    // "operation(name=value, ...)"
    static std::string Describe(const Call& call);
};
