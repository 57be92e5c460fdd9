// The cloud save's read and the cloud buttons' restore built on it.
#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "services/CloudFlags.h"
#include "services/CloudSave.h"
#include "services/PlayerprefSaveKeys.h"
#include "services/QorvGameCenter.h"
#include "storage/QorvGameProperty.h"
#include "util/GameUtils.h"
#include "util/WaitForFlag.h"

#include <atomic>
#include <utility>

using eng::Log;

namespace {

// One restore: `ended` runs once, whichever end comes first, and `restored` once both the
// entries and the preference sets are in.
struct RestoreState {
    eng::Ref<eng::Component> owner;
    CloudSave::RestoreHandlers handlers;
    bool reported = false;
    bool ended = false;
    bool setsLoaded = false;
    bool dataGiven = false;

    // Reached from the last load step, an empty report and the time-out watch; the flag is set
    // before the handler runs, so a call from inside the handler does nothing.
    void End() {
        if (ended) return;
        ended = true;
        if (handlers.ended) handlers.ended();
    }
    // Called after each of the two flags is set, because either half may finish last; the earlier
    // call finds the other flag still false and does nothing.
    void RefreshWhenRestored() const {
        if (setsLoaded && dataGiven && owner && handlers.restored) handlers.restored();
    }
};

// The read gives up after its time-out without a report; the screen must not keep waiting.
eng::Routine EndWhenReadEndsUnreported(eng::RoutineHandle read,
                                       std::shared_ptr<RestoreState> state) {
    co_await read;
    if (state->reported) co_return;
    Log::Debug("####> cloud read ended without a report");
    // A report that comes after this still restores the data; it merely finds `ended` set and does
    // not run that handler again.
    state->End();
}

} // namespace

void CloudSave::ReadCloudData() {
    StartRoutine(ProceedCloudData());
}

eng::Routine CloudSave::ProceedCloudData() {
    auto* property = QorvLib::QorvGameProperty::instance();
    bool fresh = !property->GetBool(CloudFlags::did_checked_cloud_data, false);
    Log::Debug(std::string("####> ProceedCloudData : ") + (fresh ? "True" : "False"));
    // Shared with the read's callback, which can still be called after this routine has timed out
    // and gone.
    auto complete = std::make_shared<std::atomic<bool>>(false);
    if (fresh) {
        eng::Ref<CloudSave> self(this);
        ReadSavedGame([self, complete](std::optional<CloudData> restored, bool answered) {
            *complete = true;
            if (!self) return;
            // The report runs before the flag is stored, so code called from it still sees the
            // read as unspent. An answer without a saved game reports nothing, yet spends the
            // read.
            if (self->OnReadCloudDataCompleted) self->OnReadCloudDataCompleted(std::move(restored));
            // Only a real answer spends the one read; a failed one may be tried again.
            if (answered)
                QorvLib::QorvGameProperty::instance()->SetBool(CloudFlags::did_checked_cloud_data,
                                                               true, true);
        });
    } else {
        if (OnReadCloudDataCompleted) OnReadCloudDataCompleted(std::nullopt);
        *complete = true;
    }
    co_await util::WaitForFlag(complete, GameUtils::Timeout);
}

void CloudSave::Restore(eng::Component& owner, bool traceSteps, RestoreHandlers handlers) {
    Log::Debug("####> OnBtnCloud");
    // Leaves before `started`, so no handler runs and the callback slot keeps what it held.
    if (!QorvLib::QorvGameCenter::instance()->DidGameCenterAuthenticationComplete()) return;
    Log::Debug("####> AuthenticationComplete: True");
    if (handlers.started) handlers.started();
    if (traceSteps) Log::Debug("####> Here1");

    auto state = std::make_shared<RestoreState>();
    state->owner = &owner;
    state->handlers = std::move(handlers);
    // Stored before the read is started, since a read already spent reports nothing straight from
    // its routine.
    OnReadCloudDataCompleted = [this, state, traceSteps](std::optional<CloudData> data) {
        state->reported = true;
        if (!data) {
            if (traceSteps) Log::Debug("####> Here3");
            state->End();
            if (state->owner && state->handlers.nothingSaved) state->handlers.nothingSaved();
            return;
        }
        if (traceSteps) Log::Debug("####> Here2");
        Log::Debug("####> OnRead Bin data");
        PlayerprefSaveKeys::Load();
        auto subscription = PlayerprefSaveKeys::IsLoadFinished->Subscribe(
            [state](PlayerprefSaveKeys::StepLoad step) {
                // Earlier steps are passed over: the sets count as loaded only at the last one,
                // which also ends the screen's wait.
                if (step != PlayerprefSaveKeys::StepLoad::third_end) return;
                state->setsLoaded = true;
                state->End();
                state->RefreshWhenRestored();
            });
        if (state->owner) subscription.AddTo(state->owner->gameObject());
        // Merges and stores the entries before `dataGiven` is set, so `restored` cannot run on
        // half-restored data, even if the sets finish first.
        SetUserPropertyData(*data);
        state->dataGiven = true;
        state->RefreshWhenRestored();
    };
    // The read runs on the cloud save and so does not depend on the screen; only the watch for an
    // unreported end runs on `owner`.
    eng::RoutineHandle read = StartRoutine(ProceedCloudData());
    owner.StartRoutine(EndWhenReadEndsUnreported(read, state));
}
