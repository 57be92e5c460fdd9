/*
 * Gives the storage tests a temporary store, a second valid set of settings and an independent way
 * to work out entry names. PrefsFixture opens the store before configuring the default protection,
 * and closes it before deleting its directory.
 */
#pragma once

#include "engine/prefs/PlayerPrefs.h"
#include "storage/SecurityCrypto.h"
#include "storage/SecurityPlayerPrefs.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

inline SecurityCrypto::Bytes FromHex(std::string_view hex) {
    SecurityCrypto::Bytes bytes;
    // Takes digits in pairs and ignores an odd one at the end, so "abc" gives the single byte AB.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

inline SecurityPlayerPrefs::Settings OtherSettings() {
    return {"0123456789abcdef0123456789abcdef",
            "fedcba9876543210fedcba9876543210",
            {1, 2, 3, 4, 5, 6, 7, 8}};
}

// The stored name of `key` worked out from the settings with the primitives alone.
inline std::string ExpectedName(const SecurityPlayerPrefs::Settings& settings,
                                std::string_view key) {
    std::array<std::uint8_t, 16> nameSalt{};
    SecurityCrypto::Pbkdf2HmacSha1(SecurityCrypto::View(settings.passwordA), settings.salt, 1000,
                                   nameSalt);
    return SecurityPlayerPrefs::MakeHash(std::string(key) + SecurityCrypto::Base64Encode(nameSalt));
}

// A fresh store file per test, and the built-in protection settings.
class PrefsFixture : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "reefdash-storage-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so the pattern must be a writable string and
        // holds the real path only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        _dir = pattern;
        eng::PlayerPrefs::Open(StoreFile());
        ASSERT_TRUE(SecurityPlayerPrefs::Configure({}));
    }
    void TearDown() override {
        eng::PlayerPrefs::Close();
        // The settings are static and would otherwise carry over into the next test.
        SecurityPlayerPrefs::Configure({});
        std::filesystem::remove_all(_dir);
    }
    std::filesystem::path StoreFile() const { return _dir / "prefs.db"; }

    std::filesystem::path _dir;
};
