#include "services/AnalyticsSdkLayer.h"

#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/device/KeepDataFolder.h"
#include "engine/net/HttpClient.h"
#include "engine/net/WebAddress.h"
#include "services/AnalyticsApp.h"
#include "services/AnalyticsEventFile.h"
#include "services/AnalyticsManager.h"
#include "services/AnalyticsUploader.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace AnalyticsSdkLayer {
namespace {
using Done = std::function<void(DependencyStatus)>;
using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t kWriteBatch = 256;
constexpr std::size_t kMaxNotes = 32;
constexpr std::chrono::seconds kFirstRetry{1};
constexpr std::chrono::seconds kLastWriteRetry{60};
constexpr std::chrono::seconds kLastUploadRetry{300};

// A page built without pthreads cannot start a thread ("thread constructor failed"): there the
// writer's work runs on the main thread in the frame that asks for it, which costs little as
// the browser's files are in memory, and the sender's runs from the frame loop.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kBuildHasThreads = false;
#else
constexpr bool kBuildHasThreads = true;
#endif

// The queue, the readiness and the two threads. The main thread only queues under the mutex;
// the worker writes, the sender uploads. Lines meant for the engine's log wait in `_notes`
// for the main thread, since the log is not made for other threads. Without threads the same
// steps run on the main thread: the writer's inside the call that queues, the sender's one at
// a time after each Http::Poll (Pump), its request in flight while the frames go on.
class Layer {
public:
    ~Layer() { Stop(false); }

    void Check(Done done) {
        std::unique_lock lock(_mutex);
        if (_state == State::Ready || _state == State::Unavailable) {
            const auto status = _state == State::Ready ? DependencyStatus::Available
                                                       : DependencyStatus::UnavailableOther;
            lock.unlock();
            Report(done, status);
            return;
        }
        _waiting.push_back(std::move(done));
        if (_state == State::Checking) return;
        _state = State::Checking;
        _log = eng::Device::DataDirectory() / std::string(kEventFileName);
        _offset = eng::Device::DataDirectory() / std::string(kOffsetFileName);
        if (!_threads) {
            const auto log = _log;
            const auto check = _check;
            _pump = eng::Http::Polled().Subscribe([this] { Pump(); });
            lock.unlock();
            Here([&] {
                _here = std::make_unique<AnalyticsEventFile>();
                if (Open(log, check, *_here)) WriteHere();
            });
            return;
        }
        _worker = std::thread([this, log = _log, check = _check] {
            Guard(
                "the event writer", [&] { Work(log, check); },
                [this](std::string note) { WriterStopped(std::move(note)); });
        });
    }

    bool SetThreads(Threads threads) {
        std::lock_guard lock(_mutex);
        const bool want = threads == Threads::Background;
        if (_state != State::Idle || _sender.joinable() || (want && !kBuildHasThreads))
            return false;
        _threads = want;
        return true;
    }

    void SetCheck(DependencyCheck check) {
        std::lock_guard lock(_mutex);
        _check = std::move(check);
    }

    std::shared_ptr<AnalyticsApp> App() {
        std::lock_guard lock(_mutex);
        return _app;
    }

    void Queue(std::string line) {
        bool overflowed = false;
        std::vector<std::string> notes;
        {
            std::lock_guard lock(_mutex);
            if (_queue.size() >= kMaxQueued) {
                overflowed = !_overflowing;
                _overflowing = true;
            } else {
                _overflowing = false;
                _queue.push_back(std::move(line));
                ++_queued;
            }
            notes.swap(_notes);
        }
        _writerWake.notify_one();
        if (!_threads) Here([this] { WriteHere(); });
        if (overflowed)
            eng::Log::Warning("Analytics: " + std::to_string(kMaxQueued) +
                              " events wait for the event file; later ones are dropped");
        Write(notes);
    }

    void SetUrl(std::string_view url, std::size_t batchEvents) {
        std::unique_lock lock(_mutex);
        _url = url;
        _batchEvents = std::max<std::size_t>(batchEvents, 1);
        if (!_url.empty() && _threads && !_sender.joinable()) {
            _sender = std::thread([this] {
                Guard(
                    "the upload", [this] { Send(); },
                    [this](std::string note) {
                        std::lock_guard lock(_mutex);
                        Note(std::move(note));
                        UploadOff();
                    });
            });
        }
        lock.unlock();
        _senderWake.notify_one();
    }

    bool Flush() {
        if (!_threads) Here([this] { WriteHere(); });
        std::unique_lock lock(_mutex);
        _progress.wait(lock, [this] { return _state != State::Checking; });
        const std::uint64_t target = _queued;
        _progress.wait(
            lock, [&] { return _state != State::Ready || _written >= target || _writeFailing; });
        const bool flushed = _state == State::Ready && _written >= target;
        lock.unlock();
        LogNotes();
        return flushed;
    }

    bool WaitForUpload(std::chrono::milliseconds limit) {
        const auto uploaded = [this] {
            return _uploadOff || (_state == State::Ready && _queue.empty() && _sent == _size);
        };
        std::unique_lock lock(_mutex);
        if (_threads) return _progress.wait_for(lock, limit, uploaded) && !_uploadOff;
        // The frame loop's part, done here: answers come in only as Http is polled.
        const auto until = SteadyClock::now() + limit;
        while (!uploaded() && SteadyClock::now() < until) {
            lock.unlock();
            eng::Http::Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            lock.lock();
        }
        return uploaded() && !_uploadOff;
    }

    void Stop(bool logNotes) {
        if (!_threads) Here([this] { WriteHere(); });
        {
            std::lock_guard lock(_mutex);
            _stop = true;
        }
        _writerWake.notify_all();
        _senderWake.notify_all();
        _progress.notify_all();
        if (_worker.joinable()) _worker.join();
        if (_sender.joinable()) _sender.join();
        if (logNotes) LogNotes();
        std::lock_guard lock(_mutex);
        Reset();
    }

private:
    enum class State { Idle, Checking, Ready, Unavailable };
    void Reset() {
        _state = State::Idle;
        _threads = kBuildHasThreads;
        _queue.clear();
        _queued = _written = _size = _sent = 0;
        _overflowing = _writeFailing = _uploadOff = _logFull = false;
        _sentKnown = _failing = false;
        _retry = kFirstRetry;
        _nextTry = {};
        _pump.Dispose();
        _inFlight.reset(); // its answer, if one comes, goes nowhere
        _app.reset();
        _here.reset();
        _url.clear();
        _check = nullptr;
        _notes.clear();
        _stop = false;
    }

    void Note(std::string text) {
        if (_notes.size() < kMaxNotes) _notes.push_back(std::move(text));
    }

    void LogNotes() {
        std::vector<std::string> notes;
        {
            std::lock_guard lock(_mutex);
            notes.swap(_notes);
        }
        Write(notes);
    }

    static void Write(const std::vector<std::string>& notes) {
        for (const auto& note : notes)
            eng::Log::Warning(note);
    }

    void Report(const Done& done, DependencyStatus status) {
        try {
            if (done) done(status);
        } catch (const std::exception& e) {
            std::lock_guard lock(_mutex);
            Note(std::string("Analytics: the readiness callback failed: ") + e.what());
        } catch (...) {
            std::lock_guard lock(_mutex);
            Note("Analytics: the readiness callback failed");
        }
    }

    // An exception leaving a thread would abort the game, so each thread's body runs under
    // this: what escapes ends the thread, and `stopped` gets the line saying so.
    template <typename Body, typename Stopped>
    static void Guard(const char* part, Body body, Stopped stopped) {
        std::string why;
        try {
            body();
            return;
        } catch (const std::exception& e) {
            why = e.what();
        } catch (...) {
            why = "an unknown error";
        }
        stopped("Analytics: " + std::string(part) + " stopped on " + why);
    }

    // Events keep being queued (up to kMaxQueued) but none is written.
    void WriterStopped(std::string note) {
        std::vector<Done> waiting;
        {
            std::lock_guard lock(_mutex);
            Note(std::move(note));
            _state = State::Unavailable;
            _app.reset();
            _writeFailing = true;
            waiting.swap(_waiting); // when the check never answered
        }
        _progress.notify_all();
        for (const auto& done : waiting)
            Report(done, DependencyStatus::UnavailableOther);
    }

    // Under the mutex. What is left of the log is sent at a later launch.
    void UploadOff() {
        Note("Analytics: uploading is off until the next launch");
        _uploadOff = true;
        _progress.notify_all();
    }

    static bool Passes(const DependencyCheck& check, std::string& error) {
        try {
            if (!check || check() == DependencyStatus::Available) return true;
            error = "a dependency is missing";
        } catch (const std::exception& e) {
            error = std::string("the dependency check failed: ") + e.what();
        } catch (...) {
            error = "the dependency check failed";
        }
        return false;
    }

    void Work(std::filesystem::path log, DependencyCheck check) {
        AnalyticsEventFile file;
        if (Open(log, check, file)) WriteQueued(file);
    }

    // Runs the check, opens the file and answers those waiting for readiness; true when ready.
    bool Open(const std::filesystem::path& log, const DependencyCheck& check,
              AnalyticsEventFile& file) {
        std::string error;
        const bool ok = Passes(check, error) && file.Open(log, error);
        std::vector<Done> waiting;
        {
            std::lock_guard lock(_mutex);
            _state = ok ? State::Ready : State::Unavailable;
            if (ok) {
                _size = file.Size();
                _app = std::make_shared<AnalyticsApp>(log);
            } else {
                Note("Analytics: unavailable, events stay in memory: " + error);
            }
            waiting.swap(_waiting);
        }
        _progress.notify_all();
        _senderWake.notify_one();
        for (const auto& done : waiting)
            Report(done, ok ? DependencyStatus::Available : DependencyStatus::UnavailableOther);
        return ok;
    }

    void WriteQueued(AnalyticsEventFile& file) {
        auto retry = kFirstRetry;
        std::unique_lock lock(_mutex);
        for (;;) {
            _writerWake.wait(lock, [this] { return _stop || !_queue.empty(); });
            if (_queue.empty()) return;
            if (WriteBatch(file, lock)) {
                retry = kFirstRetry;
                continue;
            }
            if (_stop) return;
            _writerWake.wait_for(lock, retry, [this] { return _stop.load(); });
            retry = std::min(retry * 2, kLastWriteRetry);
        }
    }

    // Under `lock`, with events queued: writes the first of them (the lock is let go meanwhile).
    // A failure keeps them queued, with one note until a write succeeds again.
    bool WriteBatch(AnalyticsEventFile& file, std::unique_lock<std::mutex>& lock) {
        const std::size_t count = std::min(_queue.size(), kWriteBatch);
        std::string lines;
        for (std::size_t i = 0; i < count; ++i)
            lines += _queue[i];
        if (!_threads && _size + lines.size() > kMaxPageLogBytes) {
            if (!_logFull)
                Note("Analytics: the event log is full (" + std::to_string(kMaxPageLogBytes) +
                     " bytes not yet uploaded); later events are dropped");
            _logFull = true;
            Written(count);
            return true;
        }
        lock.unlock();
        std::string error;
        const bool ok = file.Append(lines, error);
        if (ok) eng::KeepDataFolder();
        lock.lock();
        if (ok) {
            Written(count);
            _size = file.Size();
            _writeFailing = _logFull = false;
            _senderWake.notify_one();
        } else {
            if (!_writeFailing) Note("Analytics: " + error + "; the events stay queued");
            _writeFailing = true;
        }
        _progress.notify_all();
        return ok;
    }

    // Under the mutex: the first `count` queued events are done with (written, or dropped).
    void Written(std::size_t count) {
        _queue.erase(_queue.begin(), _queue.begin() + static_cast<std::ptrdiff_t>(count));
        _written += count;
        _progress.notify_all();
    }

    // Without threads: the writer's work done on the caller's thread, guarded as a thread's
    // body would be. A failed write is tried again at the next event or Flush.
    template <typename Body> void Here(Body body) {
        Guard("the event writer", body,
              [this](std::string note) { WriterStopped(std::move(note)); });
    }
    void WriteHere() {
        std::unique_lock lock(_mutex);
        while (_here && _state == State::Ready && !_queue.empty() && WriteBatch(*_here, lock)) {
        }
    }

    // Under `lock`, once ready: the offset the service has confirmed, read once a run (the lock
    // is let go meanwhile). False when uploading goes off instead.
    bool KnowSent(std::unique_lock<std::mutex>& lock) {
        if (_sentKnown) return true;
        const auto offsetFile = _offset;
        lock.unlock();
        std::string note;
        const auto offset = AnalyticsUploader::ReadOffset(offsetFile, note);
        lock.lock();
        if (!note.empty()) Note(note);
        if (!offset) {
            UploadOff();
            return false;
        }
        _sent = *offset;
        if (_sent > _size) {
            Note("Analytics: the event log is shorter than what was sent; sending it again");
            _sent = 0;
        }
        _sentKnown = true;
        _progress.notify_all();
        return true;
    }

    // Under the mutex: an address, bytes not yet confirmed, and no pause after a failure.
    bool Due() const { return !_url.empty() && _size > _sent && SteadyClock::now() >= _nextTry; }

    struct Attempt {
        std::string url;
        AnalyticsUploader::Batch batch;
        bool read = false; // whole lines past the sent offset are in `batch`
        std::string error;
    };
    // Under `lock`, when Due(): the next batch, read with the lock let go.
    Attempt NextBatch(std::unique_lock<std::mutex>& lock) {
        Attempt next;
        next.url = _url;
        const auto log = _log;
        const auto from = _sent, limit = _size;
        const auto batchEvents = _batchEvents;
        lock.unlock();
        next.read =
            AnalyticsUploader::ReadBatch(log, from, limit, batchEvents, next.batch, next.error) &&
            next.batch.end > from;
        lock.lock();
        return next;
    }

    // Under `lock`: what became of an attempt. A delivered batch moves the sent offset on, kept
    // in its file (the lock let go meanwhile); a failed one is tried again after a pause that
    // doubles up to kLastUploadRetry, with one note until one is delivered again.
    void Settle(const Attempt& attempt, bool delivered, std::unique_lock<std::mutex>& lock) {
        std::string offsetError;
        if (delivered) {
            const auto offsetFile = _offset;
            lock.unlock();
            if (AnalyticsUploader::WriteOffset(offsetFile, attempt.batch.end, offsetError))
                eng::KeepDataFolder();
            lock.lock();
        }
        if (!offsetError.empty()) Note("Analytics: " + offsetError);
        if (attempt.batch.skipped > 0)
            Note("Analytics: " + std::to_string(attempt.batch.skipped) +
                 " lines of the event log are not events; not sent");
        if (delivered) {
            _sent = attempt.batch.end;
            _retry = kFirstRetry;
            _nextTry = {};
            _failing = false;
            if (!_threads && _sent == _size && _size > kPageLogRestartBytes) Restart();
            _progress.notify_all();
            return;
        }
        if (!_failing) Note("Analytics: upload failed, retrying later: " + attempt.error);
        _failing = true;
        _nextTry = SteadyClock::now() + _retry;
        _retry = std::min(_retry * 2, kLastUploadRetry);
    }

    // Without threads, where the log's room is bounded: a log delivered whole starts again
    // empty. It is cut before the offset is reset, so that a page closed between the two sends
    // nothing twice: its next launch finds the offset past the end and starts from there.
    void Restart() {
        std::string error;
        _here->Clear(error); // a cut whose sync failed still leaves it empty for this run
        _size = _here->Size();
        _sent = std::min(_sent, _size);
        if (_size == 0 && AnalyticsUploader::WriteOffset(_offset, 0, error)) eng::KeepDataFolder();
        if (!error.empty()) Note("Analytics: starting the delivered event log again: " + error);
    }

    void Send() {
        AnalyticsUploader uploader;
        std::unique_lock lock(_mutex);
        _senderWake.wait(lock, [this] { return _stop || _state == State::Ready; });
        if (_stop || !KnowSent(lock)) return;
        for (;;) {
            _senderWake.wait(lock, [this] { return _stop || (!_url.empty() && _size > _sent); });
            if (_stop) return;
            if (!Due()) {
                _senderWake.wait_until(lock, _nextTry, [this] { return _stop.load(); });
                continue;
            }
            Attempt attempt = NextBatch(lock);
            bool delivered = attempt.read;
            if (delivered && attempt.batch.events > 0) {
                lock.unlock();
                delivered = uploader.Post(attempt.url, attempt.batch.body, _stop, attempt.error);
                lock.lock();
            }
            if (!delivered && _stop) return;
            Settle(attempt, delivered, lock);
        }
    }

    // Without threads, after each Http::Poll: the sender's loop one step at a time, its one
    // request in flight across frames.
    void Pump() {
        {
            std::unique_lock lock(_mutex);
            if (_state != State::Ready || _uploadOff) return;
            if (_inFlight) {
                if (!_inFlight->done()) return;
                const auto answer = std::exchange(_inFlight, nullptr);
                const bool delivered =
                    AnalyticsUploader::Delivered(answer->status(), answer->error(), _attempt.error);
                Settle(_attempt, delivered, lock);
            }
            if (!_url.empty() && KnowSent(lock) && Due()) {
                _attempt = NextBatch(lock);
                if (_attempt.read && _attempt.batch.events > 0)
                    _inFlight = AnalyticsUploader::Send(_attempt.url, _attempt.batch.body);
                else
                    Settle(_attempt, _attempt.read, lock);
            }
        }
        LogNotes();
    }

    std::mutex _mutex;
    std::condition_variable _writerWake, _senderWake; // work to do, or stop
    std::condition_variable _progress;                // Flush and WaitForUpload
    State _state = State::Idle;
    std::vector<Done> _waiting;
    std::deque<std::string> _queue;
    std::uint64_t _queued = 0, _written = 0; // events queued / written, ever
    std::uint64_t _size = 0, _sent = 0;      // bytes synced / confirmed by the service
    bool _overflowing = false, _writeFailing = false, _uploadOff = false, _logFull = false;
    bool _threads = kBuildHasThreads;
    // The sender's progress, kept here for Pump: the sent offset read, the pause after failures.
    bool _sentKnown = false, _failing = false;
    std::chrono::seconds _retry = kFirstRetry;
    SteadyClock::time_point _nextTry{};
    std::filesystem::path _log, _offset;
    std::shared_ptr<AnalyticsApp> _app;
    std::string _url;
    DependencyCheck _check;
    std::size_t _batchEvents = kUploadBatchEvents;
    std::vector<std::string> _notes;
    std::atomic<bool> _stop{false};
    std::thread _worker, _sender;
    // Without threads: the writer's file, the pump's subscription, the batch in flight.
    std::unique_ptr<AnalyticsEventFile> _here;
    eng::Subscription _pump;
    Attempt _attempt;
    std::shared_ptr<eng::HttpRequest> _inFlight;
};

Layer& TheLayer() {
    static Layer layer;
    return layer;
}

class LayerSdk : public AnalyticsSdk {
public:
    void LogEvent(std::string_view name) override { LogEvent(name, {}); }
    void LogEvent(std::string_view name, const Params& params) override {
        std::string line = "####> Analytics: " + std::string(name);
        for (const auto& [key, value] : params)
            line += " " + key + "=" + value;
        eng::Log::Debug(line);
        AnalyticsSdkLayer::LogEvent(name, params);
    }
};
} // namespace

void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
    TheLayer().Check(std::move(done));
}

void SetDependencyCheck(DependencyCheck check) {
    TheLayer().SetCheck(std::move(check));
}

std::shared_ptr<AnalyticsApp> DefaultInstance() {
    return TheLayer().App();
}

void LogEvent(std::string_view name, const Params& params) {
    TheLayer().Queue(AnalyticsEventFile::FormatLine(eng::Clock::UtcNow(), name, params));
}

bool SetThreads(Threads threads) {
    return TheLayer().SetThreads(threads);
}

bool SetUploadUrl(std::string_view url, std::size_t batchEvents) {
    if (!url.empty() && !eng::IsWebAddress(url)) {
        eng::Log::Error("Analytics: the upload address must be http: or https: with a host; "
                        "nothing changes");
        return false;
    }
    TheLayer().SetUrl(url, batchEvents);
    return true;
}

bool Flush() {
    return TheLayer().Flush();
}

bool WaitForUpload(std::chrono::milliseconds limit) {
    return TheLayer().WaitForUpload(limit);
}

void Shutdown() {
    TheLayer().Stop(true);
}

std::unique_ptr<AnalyticsSdk> MakeSdk() {
    return std::make_unique<LayerSdk>();
}

} // namespace AnalyticsSdkLayer
