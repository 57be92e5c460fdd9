/*
 * Passes typed reads and writes on to PlayerPrefs and remembers in one shared flag whether a
 * change still awaits saving. Setters go through Changed, which either saves at once or leaves the
 * change for a later Save.
 */
#include "storage/QorvGameProperty.h"

#include "engine/prefs/PlayerPrefs.h"

using eng::PlayerPrefs;

namespace QorvLib {

void QorvGameProperty::Changed(bool autoSave) {
    // The mark must come before the call, since Save does nothing while it is unset.
    needSave = true;
    if (autoSave) Save();
}

bool QorvGameProperty::GetBool(std::string_view k, bool defVal) {
    // Only a stored 1 reads as true; any other stored number is false, even if the default is
    // true.
    return PlayerPrefs::GetInt(k, defVal ? 1 : 0) == 1;
}

void QorvGameProperty::SetBool(std::string_view k, bool val, bool autoSave) {
    PlayerPrefs::SetInt(k, val ? 1 : 0);
    Changed(autoSave);
}

int QorvGameProperty::GetInt(std::string_view k, int defVal) {
    return PlayerPrefs::GetInt(k, defVal);
}

void QorvGameProperty::SetInt(std::string_view k, int val, bool autoSave) {
    PlayerPrefs::SetInt(k, val);
    Changed(autoSave);
}

float QorvGameProperty::GetFloat(std::string_view k, float defVal) {
    return PlayerPrefs::GetFloat(k, defVal);
}

void QorvGameProperty::SetFloat(std::string_view k, float val, bool autoSave) {
    PlayerPrefs::SetFloat(k, val);
    Changed(autoSave);
}

double QorvGameProperty::GetDouble(std::string_view k, double defVal) {
    // The default is narrowed too, so an absent key with default 0.1 returns about 0.1000000015.
    return PlayerPrefs::GetFloat(k, static_cast<float>(defVal));
}

void QorvGameProperty::SetDouble(std::string_view k, double val, bool autoSave) {
    PlayerPrefs::SetFloat(k, static_cast<float>(val));
    Changed(autoSave);
}

std::string QorvGameProperty::GetString(std::string_view k, std::string_view defVal) {
    return PlayerPrefs::GetString(k, defVal);
}

void QorvGameProperty::SetString(std::string_view k, std::string_view val, bool autoSave) {
    PlayerPrefs::SetString(k, val);
    Changed(autoSave);
}

void QorvGameProperty::Delete(std::string_view k) {
    PlayerPrefs::DeleteKey(k);
    // A deletion has no autoSave choice; it waits for the next Save.
    needSave = true;
}

void QorvGameProperty::Save() {
    if (needSave) PlayerPrefs::Save();
    needSave = false;
}

} // namespace QorvLib
