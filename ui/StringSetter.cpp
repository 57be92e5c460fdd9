/*
 * Fills a text widget from the string table, for the component's own key or, in the static
 * overload, returns the text of a key passed in.
 */
#include "ui/StringSetter.h"

#include "data/StringForUI.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"

// An empty key or a missing widget is logged and leaves the shown text alone.
void StringSetter::LoadTextFromKey() {
    if (!txt) txt = gameObject().GetComponent<eng::Text>();
    if (StringKey.empty()) {
        eng::Log::Error("####> String Key is Empty!!!");
        return;
    }
    if (!txt) {
        eng::Log::Error("####> StringSetter on '" + gameObject().name() + "' has no text to fill");
        return;
    }
    // Unlike the class-wide lookup, a record whose text is empty shows as empty here.
    const Dovr::StringForUI* record = Dovr::StringForUIData::Get(StringKey);
    txt->text = record ? record->Value() : Dovr::LocalizedText::Missing(StringKey);
}

std::string StringSetter::LoadTextFromKey(std::string_view key) {
    return Dovr::LocalizedText::LoadTextFromKey(key);
}
