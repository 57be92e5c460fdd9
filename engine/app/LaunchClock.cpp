/*
 * Times start-up from one steady-clock reading taken during static initialisation. Each new stage
 * name is stored with its elapsed milliseconds, in the order first reached, and the list is turned
 * into text on request.
 */
#include "engine/app/LaunchClock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

namespace eng {
namespace {
using Clock = std::chrono::steady_clock;

// Set while the program's globals are made, before main.
const Clock::time_point kLaunched = Clock::now();

// Built on the first call, so using it does not depend on the order in which files' globals are
// made.
std::vector<std::pair<std::string, double>>& Stages() {
    static std::vector<std::pair<std::string, double>> stages;
    return stages;
}
} // namespace

double SecondsSinceLaunch() {
    return std::chrono::duration<double>(Clock::now() - kLaunched).count();
}

void NoteLaunchStage(std::string_view stage) {
    auto& stages = Stages();
    if (std::any_of(stages.begin(), stages.end(), [&](const auto& s) { return s.first == stage; }))
        return;
    stages.emplace_back(std::string(stage), SecondsSinceLaunch() * 1000);
}

std::string LaunchStages() {
    std::string out;
    for (const auto& [stage, ms] : Stages()) {
        if (!out.empty()) out += ", ";
        out += stage + " " + std::to_string(std::lround(ms));
    }
    return out;
}

} // namespace eng
