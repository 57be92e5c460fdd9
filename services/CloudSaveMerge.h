#pragma once

#include "storage/UserDataManager.h"

#include <map>

// How a saved game on the service and this installation's entries come together. Progress
// only grows, so the larger value wins whichever side holds it; settings are the player's
// choice from the saved game; which entry is which, the user data says
// (UserDataManager::Grows).
namespace CloudSaveMerge {

using Type = UserDataManager::UserDataType;
using Values = std::map<Type, double>;

struct Result {
    Values values;
    // Some merged value differs from the saved game: the service should get the merge.
    bool keptLocal = false;
};
// An entry on one side only keeps its value; an entry missing from the saved game counts as 0
// there, so a local 0 adds nothing to write back.
Result Merge(const Values& cloud, const Values& local);

} // namespace CloudSaveMerge
