#pragma once

#include "engine/scene/Component.h"
#include "engine/ui/Text.h"

#include <string>
#include <string_view>

// Shows the text of a fixed string-table key in a text widget. Texts do not follow a language
// change by themselves: screens that switch the language call ReLoad().
class StringSetter : public eng::Component {
public:
    std::string StringKey;
    eng::Text* txt = nullptr; // the text on the same object when not set

    void Awake() override { LoadTextFromKey(); }

    void LoadTextFromKey();
    // The text of `key` in the current language, or "!" + key when missing or empty.
    static std::string LoadTextFromKey(std::string_view key);
    void ReLoad() { LoadTextFromKey(); }
    // The widget keeps its text until the next ReLoad().
    void ChangeKey(std::string key) { StringKey = std::move(key); }
};
