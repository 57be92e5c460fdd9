#pragma once

#include <string>
#include <string_view>

namespace eng {

// Seconds since the program began: its static initialisation, just after the dynamic loader
// has mapped the libraries, on the steady clock. Start-up waits count from here, so that
// making the window and the first scene happens during them rather than before them.
double SecondsSinceLaunch();

// The start-up stages, for whoever times the launch: each is noted the first time it is
// reached (later calls with the same name are ignored) with its milliseconds since launch,
// and LaunchStages() lists them in order ("window 31, fonts 40, ..."). Main thread only; a
// few dozen notes at most, made once each.
void NoteLaunchStage(std::string_view stage);
std::string LaunchStages();

} // namespace eng
