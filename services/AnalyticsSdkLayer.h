#pragma once

#include <functional>
#include <memory>

// The analytics SDK's default app object: present once the readiness check passed.
class AnalyticsApp;

// Our analytics SDK: a readiness check that completes on a worker thread, then events appended
// as JSON lines to a file in the data directory and, when an address is set, sent in batches
// by a background sender. Events logged before readiness wait in a queue.
namespace AnalyticsSdkLayer {

enum class DependencyStatus { Available, UnavailableOther };

// Starts the check; `done` runs on the worker thread once it finishes.
void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);
// The default app, or null before a successful check.
std::shared_ptr<AnalyticsApp> DefaultInstance();

} // namespace AnalyticsSdkLayer
