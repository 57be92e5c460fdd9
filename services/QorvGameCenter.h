#pragma once

#include "engine/routine/Routine.h"
#include "util/QorvSingleton.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace QorvLib {

// The platform's game services: sign-in and a leaderboard. On the desktop a local provider
// stands in: a player is signed in when the deployment settings or --signed-in name one.
class QorvGameCenter : public QorvSingleton<QorvGameCenter> {
public:
    // The local provider's player; empty means nobody signs in.
    static void SetLocalPlayer(std::string name);
    static const std::string& LocalPlayer();

    static inline bool EnableSavedGame = true;
    std::function<void(bool)> SetOnLoginResult;
    bool mAuthenticationCompleted = false;

    void Awake() override {}
    void Login();
    bool DidGameCenterAuthenticationComplete() const;
    std::string GetUserId() const { return {}; }
    std::string GetAccessToken() const { return {}; }
    void SetLeaderboardScore(std::string_view leaderboardId, std::int64_t score);
    void ReportAchievementProgress(std::string_view, double) {}
    void Logout() {}

private:
    // Platforms answer a sign-in later; the local provider answers on the next frame.
    eng::Routine AnswerLogin();
    bool _signedIn = false;
};

} // namespace QorvLib
