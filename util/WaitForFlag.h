#pragma once

#include "engine/routine/Routine.h"

#include <atomic>
#include <memory>

namespace util {

// Set once by whoever answers, possibly from another thread; read once per frame.
using DoneFlag = std::shared_ptr<std::atomic<bool>>;

// Waits a frame at a time until `done` is set or `timeout` seconds of real (unscaled) time
// have passed: how every wait on an outside service gives up.
eng::Routine WaitForFlag(DoneFlag done, float timeout);

} // namespace util
