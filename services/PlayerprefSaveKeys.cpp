/*
 * Mirrors preference values in three maps, one per type, so that they can be sent to the player
 * service and restored from it. Setters and getters feed the maps as the game uses its
 * preferences, and Save sends each map that is not empty as a JSON object. Load asks for the three
 * sets separately; each reply is decoded, stripped of keys the game owns, put in its map and
 * written to the protected store. The maps hold keys in their "@" form, the store in their "."
 * form, and IsLoadFinished counts the replies.
 */
#include "services/PlayerprefSaveKeys.h"

#include "data/UserDataSource.h"
#include "engine/core/AsciiText.h"
#include "engine/core/Log.h"
#include "services/CloudFlags.h"
#include "services/CloudSave.h"
#include "services/LoginManager.h"
#include "services/SaveReply.h"
#include "storage/SecurityPlayerPrefs.h"
#include "util/NumberText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

using eng::Log;

namespace {

using Progress = eng::ReactiveProperty<PlayerprefSaveKeys::StepLoad>;
using IntSet = std::map<std::string, std::int32_t>;
using FloatSet = std::map<std::string, float>;
using TextSet = std::map<std::string, std::string>;

std::string Replaced(std::string_view key, char from, char to) {
    std::string text(key);
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

// Keys a restored set may not write: the protected store holds the user data under its entry
// names and the player id under "user_id"; the plain flags are listed for good measure, so a
// server copy can never speak for the game's own bookkeeping.
bool IsGameOwnedKey(std::string_view key) {
    // Case is ignored, so "USER_ID" is refused just like "user_id".
    for (const auto& entry : Dovr::UserDataEntries) {
        if (eng::EqualsNoCase(key, entry.name)) return true;
    }
    static constexpr std::array<std::string_view, 5> kOwned = {
        "user_id", CloudFlags::did_checked_cloud_data, CloudFlags::wrote_userinfo,
        "permission_check", "CheckLocalPush"};
    for (std::string_view owned : kOwned) {
        if (eng::EqualsNoCase(key, owned)) return true;
    }
    return eng::StartsWithNoCase(key, "fn_") || eng::StartsWithNoCase(key, "reach_");
}

template <class Set> Set Admitted(Set restored) {
    std::erase_if(restored, [](const auto& item) {
        // The check uses the "." form because that is the name the restore would write; testing
        // the stored form could let an owned name with a dot slip through.
        if (!IsGameOwnedKey(PlayerprefSaveKeys::GetOriginKey(item.first))) return false;
        Log::Warning("####> Restore ignored key : " + item.first);
        return true;
    });
    return restored;
}

// The shortest text that reads back as the same float, so 0.1f travels as 0.1.
double FloatAsSent(float value) {
    const std::string text = NumberText(value);
    // The starting value is the fallback: from_chars leaves it alone if the text cannot be read.
    // Widening 0.1f directly would send about 0.10000000149.
    double sent = value;
    std::from_chars(text.data(), text.data() + text.size(), sent);
    return sent;
}

std::optional<IntSet> DecodeInts(const nlohmann::json& json) {
    IntSet set;
    for (const auto& [key, value] : json.items()) {
        // One bad value refuses the whole set, so a restore is never applied in part.
        if (!value.is_number_integer()) return std::nullopt;
        constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
        constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
        // The parser keeps non-negative integers as unsigned, and they are compared as such:
        // 18446744073709551615 read as signed would be -1 and seem to fit. 3000000000 is above
        // 2147483647 and refuses the set; -5 takes the signed branch.
        bool fits = value.is_number_unsigned()
                        ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(kMax)
                        : value.get<std::int64_t>() >= kMin && value.get<std::int64_t>() <= kMax;
        if (!fits) return std::nullopt;
        auto number = value.get<std::int64_t>();
        set[key] = static_cast<std::int32_t>(number);
    }
    return set;
}

std::optional<FloatSet> DecodeFloats(const nlohmann::json& json) {
    FloatSet set;
    for (const auto& [key, value] : json.items()) {
        // Whole numbers are accepted as well, so 3 is restored as 3.0f.
        if (!value.is_number()) return std::nullopt;
        double number = value.get<double>();
        // Converting a double beyond the float range is undefined behaviour, so 1e39 is refused
        // before the cast.
        if (std::abs(number) > std::numeric_limits<float>::max()) return std::nullopt;
        set[key] = static_cast<float>(number);
    }
    return set;
}

std::optional<TextSet> DecodeTexts(const nlohmann::json& json) {
    TextSet set;
    for (const auto& [key, value] : json.items()) {
        if (!value.is_string()) return std::nullopt;
        set[key] = value.get<std::string>();
    }
    return set;
}

void Advance(Progress& progress) {
    // The steps count replies in order of arrival and do not say which set came: Ready (0) becomes
    // first_end (1), and the value stops at third_end (3).
    int received = std::min(static_cast<int>(progress.Value()) + 1,
                            static_cast<int>(PlayerprefSaveKeys::StepLoad::third_end));
    progress.SetValue(static_cast<PlayerprefSaveKeys::StepLoad>(received));
}

// Every finished download counts, so a caller waiting for all three is never left waiting;
// only a set that decodes is applied.
template <class Set>
void LoadFromMeta(std::string_view _saveFileName,
                  std::optional<Set> (*decode)(const nlohmann::json&),
                  void (*callback)(std::optional<Set>), std::shared_ptr<Progress> progress) {
    // Copied because the reply may come after the caller's view has ended.
    std::string name(_saveFileName);
    LoginManager::instance()->GetPlayerMeta(
        _saveFileName, CloudSave::instance()->PublicKey,
        [name, decode, callback, progress](const std::string& reply) {
            if (reply.empty()) {
                Log::Debug("####> No " + name + " came back");
            } else {
                Log::Debug("####> Succ." + std::to_string(reply.size()));
                auto json = nlohmann::json::parse(reply, nullptr, false);
                // Text that does not parse is no object either, so broken JSON and a wrong value
                // type both end in the error branch with the local values untouched.
                std::optional<Set> set = json.is_object() ? decode(json) : std::nullopt;
                if (set)
                    callback(std::move(set));
                else
                    Log::Error("####> " + name + " unreadable; the local values stay");
            }
            // Comes after the set is applied, so whoever sees third_end finds the restored values
            // in place.
            Advance(*progress);
        });
}

void SaveSet(std::string_view file, const std::string& payload) {
    LoginManager::instance()->SetPlayerMeta(file, CloudSave::instance()->PrivateKey, payload,
                                            [](const std::string& reply) { LogSaveReply(reply); });
}

} // namespace

void PlayerprefSaveKeys::Save() {
    nlohmann::json floats = nlohmann::json::object();
    for (const auto& [key, value] : _float_keys)
        floats[key] = FloatAsSent(value);
    std::string texts = nlohmann::json(_string_keys).dump();
    std::string ints = nlohmann::json(_int_keys).dump();
    // An empty map sends nothing, so the service's copy of that set is not replaced by an empty
    // one.
    if (!_int_keys.empty()) SaveSet(file_key_int, ints);
    if (!_string_keys.empty()) SaveSet(file_key_string, texts);
    if (!_float_keys.empty()) SaveSet(file_key_float, floats.dump());
}

void PlayerprefSaveKeys::Load() {
    // Each load counts on its own value, so late replies to an earlier Load() cannot push the new
    // one to third_end.
    auto progress = std::make_shared<Progress>(StepLoad::Ready);
    // Published before the requests start, because without a public key the replies run inside the
    // calls below and the count is complete when Load returns.
    IsLoadFinished = progress;
    LoadFromMeta<IntSet>(file_key_int, DecodeInts, LoadFromJsonToIntDictionary, progress);
    LoadFromMeta<FloatSet>(file_key_float, DecodeFloats, LoadFromJsonToFloatDictionary, progress);
    LoadFromMeta<TextSet>(file_key_string, DecodeTexts, LoadFromJsonToStringDictionary, progress);
}

void PlayerprefSaveKeys::LoadFromJsonToIntDictionary(std::optional<IntSet> from_json) {
    // No set changes nothing, whereas an empty set clears the map. Preferences that the set does
    // not name keep their stored values in both cases.
    if (!from_json) return;
    // Filtered before it becomes the map, so a refused key is neither written to the store here
    // nor sent back by the next Save.
    _int_keys = Admitted(std::move(*from_json));
    for (const auto& [key, value] : _int_keys)
        SecurityPlayerPrefs::SetInt(GetOriginKey(key), value);
    SecurityPlayerPrefs::Flush();
}

void PlayerprefSaveKeys::LoadFromJsonToFloatDictionary(std::optional<FloatSet> from_json) {
    if (!from_json) return;
    _float_keys = Admitted(std::move(*from_json));
    for (const auto& [key, value] : _float_keys)
        SecurityPlayerPrefs::SetFloat(GetOriginKey(key), value);
    SecurityPlayerPrefs::Flush();
}

void PlayerprefSaveKeys::LoadFromJsonToStringDictionary(std::optional<TextSet> from_json) {
    if (!from_json) return;
    _string_keys = Admitted(std::move(*from_json));
    for (const auto& [key, value] : _string_keys)
        SecurityPlayerPrefs::SetString(GetOriginKey(key), value);
    SecurityPlayerPrefs::Flush();
}

void PlayerprefSaveKeys::SetInt(std::string_view key, std::int32_t value) {
    SecurityPlayerPrefs::SetInt(key, value);
    SetIntToDictionary(key, value);
}

void PlayerprefSaveKeys::SetFloat(std::string_view key, float value) {
    SetFloatToDictionary(key, value);
    SecurityPlayerPrefs::SetFloat(key, value);
}

void PlayerprefSaveKeys::SetString(std::string_view key, std::string_view value) {
    SecurityPlayerPrefs::SetString(key, value);
    SetStringToDictionary(key, value);
}

std::int32_t PlayerprefSaveKeys::GetInt(std::string_view key, std::int32_t default_value) {
    std::int32_t value = SecurityPlayerPrefs::GetInt(key, default_value);
    // Reading also records: a missing key is written to the store with the default, and a value
    // other than 0 enters the map for the next Save.
    SetInt(key, value);
    return value;
}

float PlayerprefSaveKeys::GetFloat(std::string_view key, float defualt_value) {
    float value = SecurityPlayerPrefs::GetFloat(key, defualt_value);
    // Only the map is updated here; unlike GetInt and GetString, reading a float does not write it
    // back to the store.
    SetFloatToDictionary(key, value);
    return value;
}

std::string PlayerprefSaveKeys::GetString(std::string_view key, std::string_view default_string) {
    std::string value = SecurityPlayerPrefs::GetString(key, default_string);
    // As in GetInt, the default of a missing key is stored; an empty text stays out of the map.
    SetString(key, value);
    return value;
}

void PlayerprefSaveKeys::SetIntToDictionary(std::string_view key, std::int32_t value) {
    if (value != 0) _int_keys[GetReplacedKey(key)] = value;
}

void PlayerprefSaveKeys::SetFloatToDictionary(std::string_view key, float value) {
    if (value != 0) _float_keys[GetReplacedKey(key)] = value;
}

void PlayerprefSaveKeys::SetStringToDictionary(std::string_view key, std::string_view value) {
    if (!value.empty()) _string_keys[GetReplacedKey(key)] = std::string(value);
}

// "opt.sound" becomes "opt@sound", the form used for map keys and in the JSON that Save sends.
std::string PlayerprefSaveKeys::GetReplacedKey(std::string_view key) {
    return Replaced(key, '.', '@');
}

// Turns every "@" into ".", so the round trip is exact only for keys without an "@" of their own:
// "a@b" would come back as "a.b".
std::string PlayerprefSaveKeys::GetOriginKey(std::string_view key) {
    return Replaced(key, '@', '.');
}
