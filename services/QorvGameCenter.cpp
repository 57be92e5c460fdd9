/*
 * Signs in a locally named player and gates score reports on that sign-in. AnswerLogin reads the
 * name one frame after Login, so a name set before then still counts. The private flag it sets,
 * not the public one, opens SetLeaderboardScore.
 */
#include "services/QorvGameCenter.h"

#include "engine/device/Device.h"
#include "services/LocalLeaderboard.h"

namespace QorvLib {
namespace {

std::string& TheLocalPlayer() {
    static std::string name;
    return name;
}

} // namespace

void QorvGameCenter::SetLocalPlayer(std::string name) {
    TheLocalPlayer() = std::move(name);
}

const std::string& QorvGameCenter::LocalPlayer() {
    return TheLocalPlayer();
}

void QorvGameCenter::Login() {
    StartRoutine(AnswerLogin());
}

eng::Routine QorvGameCenter::AnswerLogin() {
    co_await eng::NextFrame{};
    _signedIn = !LocalPlayer().empty();
    mAuthenticationCompleted = _signedIn;
    if (SetOnLoginResult) SetOnLoginResult(mAuthenticationCompleted);
}

bool QorvGameCenter::DidGameCenterAuthenticationComplete() const {
    return _signedIn;
}

void QorvGameCenter::SetLeaderboardScore(std::string_view leaderboardId, std::int64_t score) {
    // A score sent before the sign-in has been answered is dropped, not queued.
    if (!DidGameCenterAuthenticationComplete()) return;
    LocalLeaderboard::Report(eng::Device::DataDirectory(), leaderboardId, score);
}

} // namespace QorvLib
