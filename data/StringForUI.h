#pragma once

#include "data/ScriptableObjInit.h"
#include "data/SpreadDictinaryTemplete.h"

#include <string>
#include <string_view>
#include <vector>

namespace Dovr {

struct StringForUI {
    static constexpr std::string_view TypeName = "Dovr.StringForUI";
    std::string uid;
    std::string korean;
    std::string english;

    // The text for the user-data entry `Language` as it reads now: Korean from 1 up, else
    // English; returned as stored, empty or not.
    const std::string& Value() const;
};

class StringForUIData : public ScriptableObjInit {
public:
    std::vector<StringForUI> stringForUIs;
    void Init() override { _stringForUIs().AddAll(stringForUIs); }
    static const StringForUI* Get(std::string_view key) { return _stringForUIs().Get(key); }
    static SpreadDictinaryTemplete<StringForUI>& _stringForUIs();
};

// The class-wide text lookup of the interface (text setters and dialogs use it): the text of
// `key` in the current language, or "!" + key when the key is missing or its text is empty,
// so an untranslated text shows on screen.
class LocalizedText {
public:
    static std::string LoadTextFromKey(std::string_view key);
    // What shows for a key without a text: "!" followed by the key.
    static std::string Missing(std::string_view key) { return std::string("!").append(key); }
};

} // namespace Dovr
