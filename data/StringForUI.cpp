/*
 * Picks interface texts by the saved language, which is read anew at each lookup, so a text
 * fetched earlier keeps its old language.
 */
#include "data/StringForUI.h"

#include "data/UserDataSource.h"

#include <cmath>

namespace Dovr {

const std::string& StringForUI::Value() const {
    // The fraction is cut off first, so 0.5 still means English.
    return std::trunc(UserDataSource::Read("Language")) > 0 ? korean : english;
}

SpreadDictinaryTemplete<StringForUI>& StringForUIData::_stringForUIs() {
    static SpreadDictinaryTemplete<StringForUI> index;
    return index;
}

std::string LocalizedText::LoadTextFromKey(std::string_view key) {
    const StringForUI* record = StringForUIData::Get(key);
    if (!record || record->Value().empty()) return Missing(key);
    return record->Value();
}

} // namespace Dovr
