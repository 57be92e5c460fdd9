#pragma once

#include "storage/SecurityCrypto.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Named values kept encrypted and digest-checked in the engine's stored preferences, under
// hashed names. Anything that does not read back (absent, not Base64, bad padding, wrong
// digest, written under other settings) is absent: the getters return their default. Reads
// log nothing. Main thread only.
class SecurityPlayerPrefs {
public:
    static constexpr int keySize = 256;
    static constexpr int blockSize = 128;

    // Deployment settings. The member defaults are the built-in ones; the values are secrets
    // and must never be logged or shown.
    struct Settings {
        std::string passwordA = "8773deaf7b7c741f44d5cf95d28e2422"; // 32 hex digits: name salt
        std::string passwordB = "662dc94040d638e78fe7530e4d3b66ea"; // 32 hex digits: key and IV
        std::array<std::uint8_t, 8> salt = {0xfb, 0x2d, 0x8d, 0x41, 0x59, 0xd1, 0xa4, 0x76};
    };

    SecurityPlayerPrefs() = delete;

    // Derives the name salt, key and IV from `settings`; until called, the built-in defaults
    // are used. Passwords that are not 32 hex digits are refused (logged without their value)
    // and the previous settings stay. Entries written under other settings read as absent.
    static bool Configure(const Settings& settings);

    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static int GetInt(std::string_view key, int defaultValue);
    static float GetFloat(std::string_view key, float defaultValue);
    static std::string GetString(std::string_view key, std::string_view defaultValue);
    static void Save();
    // Save(), then waits for the commit: for a write that must outlive a kill at once.
    static void Flush();

    // Moves a plain entry named `key` of the matching kind into the protected form; an entry
    // of another kind is left alone and `value` is unchanged.
    static void GetDefaultValueWithVersionConvert(std::string_view key, int& value);
    static void GetDefaultValueWithVersionConvert(std::string_view key, float& value);
    static void GetDefaultValueWithVersionConvert(std::string_view key, std::string& value);

    // MD5 of the UTF-8 bytes as 32 lower-case hex digits.
    static std::string MakeHash(std::string_view text);
    static SecurityCrypto::Bytes Encrypt(SecurityCrypto::ByteView plain);
    static std::optional<SecurityCrypto::Bytes> Decrypt(SecurityCrypto::ByteView cipher);
    // Base64 of the cipher text; decrypting anything that is not canonical Base64 fails.
    static std::string Encrypt(std::string_view plain);
    static std::optional<std::string> Decrypt(std::string_view cipher);

private:
    static constexpr std::size_t _hashLen = 32;

    static std::string StoredName(std::string_view key);
    static void SetSecurityValue(std::string_view key, std::string_view value);
    static std::string GetSecurityValue(std::string_view key);
};
