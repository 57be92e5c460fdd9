#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "storage/UserDataManager.h"

#include <functional>
#include <utility>

// Runs `refresh` now and after each change of `entry`, for as long as `screen`'s object lives.
// Screens that follow their entries show a change from anywhere (a cloud restore, a dialog
// above) at once, with no call from whoever made it.
inline void FollowUserData(eng::Component& screen, UserDataManager::UserDataType entry,
                           std::function<void()> refresh) {
    UserDataManager::instance()
        ->Get(entry)
        .Subscribe([refresh = std::move(refresh)](double) { refresh(); })
        .AddTo(screen.gameObject());
}
