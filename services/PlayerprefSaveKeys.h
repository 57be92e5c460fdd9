#pragma once

#include "engine/reactive/ReactiveProperty.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Preference values recorded for the cloud, by type, and their restore. Class-wide only.
class PlayerprefSaveKeys {
public:
    enum class StepLoad { Ready = 0, first_end = 1, second_end = 2, third_end = 3 };

    static inline std::map<std::string, std::int32_t> _int_keys;
    static inline std::map<std::string, float> _float_keys;
    static inline std::map<std::string, std::string> _string_keys;
    // A fresh value per Load(); earlier subscribers keep the old one.
    static inline std::shared_ptr<eng::ReactiveProperty<StepLoad>> IsLoadFinished =
        std::make_shared<eng::ReactiveProperty<StepLoad>>(StepLoad::Ready);
    static constexpr std::string_view file_key_int = "int_data";
    static constexpr std::string_view file_key_float = "float_data";
    static constexpr std::string_view file_key_string = "string_data";

    static void Save();
    static void Load();

    static void SetInt(std::string_view key, std::int32_t value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static std::int32_t GetInt(std::string_view key, std::int32_t default_value);
    static float GetFloat(std::string_view key, float defualt_value);
    static std::string GetString(std::string_view key, std::string_view default_string);

    // A value of 0 or an empty text leaves the set unchanged.
    static void SetIntToDictionary(std::string_view key, std::int32_t value);
    static void SetFloatToDictionary(std::string_view key, float value);
    static void SetStringToDictionary(std::string_view key, std::string_view value);

    // A restored set replaces the map and is written to the protected preferences, except
    // keys the game keeps for itself (user-data entries, "user_id", its own flags).
    static void
    LoadFromJsonToIntDictionary(std::optional<std::map<std::string, std::int32_t>> from_json);
    static void
    LoadFromJsonToFloatDictionary(std::optional<std::map<std::string, float>> from_json);
    static void
    LoadFromJsonToStringDictionary(std::optional<std::map<std::string, std::string>> from_json);

    // "." in a preference key is "@" in its stored form.
    static std::string GetReplacedKey(std::string_view key);
    static std::string GetOriginKey(std::string_view key);
};
