#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The analytics SDK's default app object: present once the readiness check passed.
class AnalyticsApp;
class AnalyticsSdk;

// Our analytics SDK: a readiness check that completes on a worker thread, then events appended
// as JSON lines to a file in the data directory and, when an address is set, sent in batches
// by a background sender. Events logged before readiness wait in a queue. Without threads (a
// page's build) the worker's part runs on the main thread (the check, and each event's write,
// before the call returns) and the sender's from the frame loop: after each eng::Http::Poll it
// starts a batch's request or takes its answer, never waiting.
namespace AnalyticsSdkLayer {

enum class DependencyStatus { Available, UnavailableOther };
using Params = std::vector<std::pair<std::string, std::string>>;

// Beside each other in eng::Device::DataDirectory().
inline constexpr std::string_view kEventFileName = "analytics.jsonl";
inline constexpr std::string_view kOffsetFileName = "analytics.offset";
// Events waiting for the file beyond this many are dropped (the earliest, which hold the
// first-time funnel steps, are kept), with one warning per overflow.
inline constexpr std::size_t kMaxQueued = 1000;
inline constexpr std::size_t kUploadBatchEvents = 100;
// Without threads the log is a page's, kept in the browser's storage: events that would take it
// past kMaxPageLogBytes are dropped (one warning per overflow; they pile up only while nothing
// is delivered), and once a log past kPageLogRestartBytes is delivered whole it starts again
// empty. About 5,000 events fit.
inline constexpr std::uint64_t kMaxPageLogBytes = 1u << 20;
inline constexpr std::uint64_t kPageLogRestartBytes = 64u << 10;

// Where the layer's work runs: on its two threads, or (None) on the main thread and the frame
// loop, the only way in a build without threads and the way tests reach that path natively.
// Chosen before the check and the address (false, nothing changes, once either has started,
// or for threads a build does not have); Shutdown returns to the build's own.
enum class Threads { Background, None };
bool SetThreads(Threads threads);

// Starts the check; `done` runs on the worker thread once it finishes. A call while a check
// runs adds `done` to it; a call after it finished reports its result at once, on the caller's
// thread.
void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);
// What the check asks on its worker thread before the event file is opened: the layer is
// ready only when this says Available and the file opens. Null (the default, and again after
// Shutdown) asks nothing more. A check already running keeps the one it started with.
using DependencyCheck = std::function<DependencyStatus()>;
void SetDependencyCheck(DependencyCheck check);
// The default app, or null before a successful check.
std::shared_ptr<AnalyticsApp> DefaultInstance();

// Main thread. Stamps the event with eng::Clock's time and queues it for the worker, which
// writes and syncs each batch it finds queued; nothing here waits on the disk or the network.
void LogEvent(std::string_view name, const Params& params = {});

// Main thread. Uploads to `url` (http: or https: with a host), through the background sender or
// the frame loop; empty stops uploading. Any other address is refused with an error log
// (false, nothing changes).
bool SetUploadUrl(std::string_view url, std::size_t batchEvents = kUploadBatchEvents);

// Blocks until every event logged so far is on disk; false when the layer is not ready or
// writing fails (tests, shutdown).
bool Flush();
// Blocks until the sender has delivered everything on disk (true), `limit` has passed, or
// uploading went off for this run (tests). It goes off when the sent offset cannot be kept, or
// when the sender fails in a way it cannot retry; a warning says so. Without threads it polls
// eng::Http itself meanwhile, as the frame loop would (not in a page, whose answers come only
// between frames).
bool WaitForUpload(std::chrono::milliseconds limit);

// Stops both threads promptly (what is queued is written first when the file is open; an
// upload in flight, on a thread or across frames, is abandoned and sent again next time) and
// forgets the queue, the readiness, the address, the dependency check and the way it runs, as
// at process start. Also runs at exit. Waits for a dependency check that is still running.
void Shutdown();

// The SDK that AnalyticsManager uses by default: a "####> Analytics: " debug line per event,
// then LogEvent.
std::unique_ptr<AnalyticsSdk> MakeSdk();

} // namespace AnalyticsSdkLayer
