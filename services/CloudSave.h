#pragma once

#include "engine/routine/Routine.h"
#include "storage/UserDataManager.h"
#include "util/SingletonComponent.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

// The user data's copy on the player service: the device's account keys, the "userinfo" write
// the user data schedules, the once-per-installation read and the restore the cloud buttons
// run. One per process, kept across scene loads; its creation installs the user data's cloud
// writer. Nothing the player has made is lost on either side: until this installation has
// taken a saved game in, every write is the merge of it and the local entries, and a write
// waits (for account keys, for a successful read of the service's copy) rather than guess.
class CloudSave : public SingletonComponent<CloudSave> {
public:
    using UserDataType = UserDataManager::UserDataType;
    using CloudData = std::map<UserDataType, std::shared_ptr<UserDataManager::Entry>>;
    // `answered`: the service sent a readable copy (with or without the marker entry).
    using ReadCallback = std::function<void(std::optional<CloudData> restored, bool answered)>;
    // A cloud read's result: nothing, or the restored entries.
    using CloudDataCallback = std::function<void(std::optional<CloudData>)>;

    // What a screen does around a restore. `started` as the read goes out; `ended` once, when
    // the read reports nothing, the preference sets are in, or the read gives up unreported;
    // `restored` once the entries and the preference sets are in, while the owner lives;
    // `nothingSaved` after `ended` when the read reports nothing to restore, while the owner
    // lives.
    struct RestoreHandlers {
        std::function<void()> started, ended, restored;
        std::function<void()> nothingSaved = {}; // may be left out where it is not wanted
    };

    std::string PublicKey, PrivateKey, PlayerId;
    std::string _saveFileName = "userinfo";
    ReadCallback OnReadData;
    // Single slot: storing one replaces the last.
    CloudDataCallback OnReadCloudDataCompleted;

    // "userinfo", then the preference sets; one "userinfo" in flight. Without account keys, or
    // before the service's copy could be read, it waits; the write that finally goes out is
    // built then, so it carries every change made meanwhile.
    void WriteUserInfo();
    void ReadSavedGame(ReadCallback onReadData);
    static CloudData ConvertToUserData(const std::map<UserDataType, double>& deserialized);
    // The restore: the merge of `data` and the local entries is stored; when it kept anything
    // local, it is written back.
    void SetUserPropertyData(const CloudData& data);
    // `succ(keysObtained)` once this attempt ends, also for a reply that is no account. Until
    // keys are obtained, it is tried again while the game runs, after waits of real time that
    // double from 15 s up to 10 min; keys arriving send a write that was waiting for them.
    void RegisterPlayer(std::function<void(bool)> succ);
    std::string GetPlayerUserId();
    std::string GetUserId();

    // The once-per-installation read: reports through OnReadCloudDataCompleted (nothing at
    // once when it was spent) and waits for the report up to the service time-out.
    void ReadCloudData();
    eng::Routine ProceedCloudData();

    // The cloud buttons' restore: nothing at all unless the platform reports a signed-in
    // player; otherwise the read, then the restored entries and the preference sets.
    // `traceSteps` adds the options' step log lines. The read's time-out is watched on
    // `owner`, and the preference sets are followed while it lives. Takes the
    // OnReadCloudDataCompleted slot.
    void Restore(eng::Component& owner, bool traceSteps, RestoreHandlers handlers);

    void Init() override;
    void OnDestroy() override;

protected:
    bool isDontDestroy() const override { return true; }

private:
    // A wait of real time that doubles on every failure, from `first` up to `longest`.
    struct RetryDelay {
        float first, longest, next = first;
        float Take();
        void Reset() { next = first; }
    };

    void OnRegisterReply(const std::string& reply);
    eng::Routine RegisterAgainLater();
    void OnServerCopyRead(bool answered, const std::string& reply);
    eng::Routine ReadServerCopyAgainLater();
    static std::map<UserDataType, double> LocalEntries();
    void SendUserInfo();
    void OnUserInfoWritten(const std::string& reply);
    void EndUserInfoWrite();
    void OnSavedGameRead(const std::string& reply);

    bool _userInfoInFlight = false;
    bool _userInfoPending = false;
    // The service's copy has been read in this process; `_serverCopy` is the saved game it
    // held (with the marker entry), raised by every merged write since.
    bool _serverCopyRead = false;
    std::optional<std::map<UserDataType, double>> _serverCopy;
    std::map<UserDataType, double> _sending;
    bool _registering = false;
    bool _registerRetryScheduled = false;
    RetryDelay _registerDelay{15.0f, 600.0f};
    RetryDelay _readDelay{5.0f, 600.0f};
};
