/*
 * Keeps preferences as encrypted text under hashed names. A write turns the value into text,
 * appends its MD5 digest, encrypts both and stores the Base64 form; a read goes back the same way
 * and yields nothing if a step fails. Typed getters first move a plain entry of the same name and
 * type into this form, then read it. Names, key and IV come from one shared set of derived
 * secrets, so Configure should run before the first access.
 */
#include "storage/SecurityPlayerPrefs.h"

#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "storage/PrefsNumberText.h"

#include <algorithm>
#include <openssl/crypto.h>

using eng::PlayerPrefs;

namespace {

// Part of what the secrets are derived from: with another count, existing entries could no longer
// be found or decrypted.
constexpr int derivationIterations = 1000;
constexpr std::size_t hexPasswordLength = 32;

// The salt is Base64 text that StoredName appends to each key; the other two feed the cipher.
struct DerivedSecrets {
    std::string _saltForKey;
    SecurityCrypto::AesKey _keys{};
    SecurityCrypto::AesIv _iv{};
};

DerivedSecrets Derive(const SecurityPlayerPrefs::Settings& settings) {
    DerivedSecrets secrets;
    std::array<std::uint8_t, SecurityPlayerPrefs::blockSize / 8> nameSalt{};
    SecurityCrypto::Pbkdf2HmacSha1(SecurityCrypto::View(settings.passwordA), settings.salt,
                                   derivationIterations, nameSalt);
    secrets._saltForKey = SecurityCrypto::Base64Encode(nameSalt);

    // One derivation yields 48 bytes, split into bytes 0 to 31 for the key and 32 to 47 for the
    // IV. Changing the order or sizes would make stored entries unreadable.
    std::array<std::uint8_t, SecurityCrypto::aesKeyBytes + SecurityCrypto::aesBlockBytes>
        keyAndIv{};
    SecurityCrypto::Pbkdf2HmacSha1(SecurityCrypto::View(settings.passwordB), settings.salt,
                                   derivationIterations, keyAndIv);
    std::copy_n(keyAndIv.begin(), secrets._keys.size(), secrets._keys.begin());
    std::copy_n(keyAndIv.begin() + secrets._keys.size(), secrets._iv.size(), secrets._iv.begin());
    // Wipes the joined copy; unlike a plain memset, this call is not optimised away.
    OPENSSL_cleanse(keyAndIv.data(), keyAndIv.size());
    return secrets;
}

// Derived from the default settings on first use and then kept, so the costly derivation is not
// repeated per access. The reference lets Configure replace the contents.
DerivedSecrets& Secrets() {
    static DerivedSecrets secrets = Derive(SecurityPlayerPrefs::Settings{});
    return secrets;
}

bool IsHexPassword(std::string_view password) {
    return password.size() == hexPasswordLength &&
           std::all_of(password.begin(), password.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

} // namespace

bool SecurityPlayerPrefs::Configure(const Settings& settings) {
    // Both passwords are checked before anything changes, so a refusal leaves the secrets whole.
    if (!IsHexPassword(settings.passwordA) || !IsHexPassword(settings.passwordB)) {
        eng::Log::Error("SecurityPlayerPrefs: the passwords must be 32 hexadecimal digits each; "
                        "keeping the previous settings");
        return false;
    }
    // New secrets change the stored names as well as the key, so entries written under other
    // settings are no longer found and read as absent.
    Secrets() = Derive(settings);
    return true;
}

void SecurityPlayerPrefs::SetInt(std::string_view key, int value) {
    SetSecurityValue(key, PrefsNumberText::FormatInt(value));
}

// The text keeps 7 significant digits, so some floats come back rounded: 16777216 is stored as
// "1.677722E+07" and reads as 16777220.
void SecurityPlayerPrefs::SetFloat(std::string_view key, float value) {
    SetSecurityValue(key, PrefsNumberText::FormatFloat(value));
}

void SecurityPlayerPrefs::SetString(std::string_view key, std::string_view value) {
    SetSecurityValue(key, value);
}

// The conversion must come before the read. With a plain 7 under the key, `value` becomes 7, the
// protected entry is written and the read finds it. Without a plain entry `value` stays the
// default, which also serves when the text is missing or not an int.
int SecurityPlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    int value = defaultValue;
    GetDefaultValueWithVersionConvert(key, value);
    const std::string text = GetSecurityValue(key);
    if (text.empty()) return value;
    return PrefsNumberText::ParseInt(text).value_or(value);
}

float SecurityPlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    float value = defaultValue;
    GetDefaultValueWithVersionConvert(key, value);
    const std::string text = GetSecurityValue(key);
    if (text.empty()) return value;
    return PrefsNumberText::ParseFloat(text).value_or(value);
}

std::string SecurityPlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    std::string value(defaultValue);
    GetDefaultValueWithVersionConvert(key, value);
    std::string text = GetSecurityValue(key);
    // Empty text means absent here, so a stored empty string gives the fallback.
    return text.empty() ? value : text;
}

void SecurityPlayerPrefs::Save() {
    PlayerPrefs::Save();
}

void SecurityPlayerPrefs::Flush() {
    PlayerPrefs::Flush();
}

void SecurityPlayerPrefs::GetDefaultValueWithVersionConvert(std::string_view key, int& value) {
    // A plain entry of another kind is left untouched, and `value` keeps the caller's default.
    if (PlayerPrefs::KindOf(key) != PlayerPrefs::Kind::Int) return;
    value = PlayerPrefs::GetInt(key, 0);
    // Written before the plain entry is deleted, so an exception in between does not lose the
    // value. A protected entry already there is overwritten: the plain one wins.
    SetInt(key, value);
    PlayerPrefs::DeleteKey(key);
}

void SecurityPlayerPrefs::GetDefaultValueWithVersionConvert(std::string_view key, float& value) {
    if (PlayerPrefs::KindOf(key) != PlayerPrefs::Kind::Float) return;
    value = PlayerPrefs::GetFloat(key, 0.0f);
    SetFloat(key, value);
    PlayerPrefs::DeleteKey(key);
}

void SecurityPlayerPrefs::GetDefaultValueWithVersionConvert(std::string_view key,
                                                            std::string& value) {
    if (PlayerPrefs::KindOf(key) != PlayerPrefs::Kind::String) return;
    value = PlayerPrefs::GetString(key, "");
    SetString(key, value);
    PlayerPrefs::DeleteKey(key);
}

// Gives two lower-case digits per digest byte, 32 in all; 0x3f becomes "3f". _hashLen has to match
// this length, as GetSecurityValue cuts the digest off by it.
std::string SecurityPlayerPrefs::MakeHash(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(_hashLen);
    for (const std::uint8_t byte : SecurityCrypto::Md5(SecurityCrypto::View(text))) {
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 0x0f]);
    }
    return hex;
}

SecurityCrypto::Bytes SecurityPlayerPrefs::Encrypt(SecurityCrypto::ByteView plain) {
    return SecurityCrypto::Aes256CbcEncrypt(Secrets()._keys, Secrets()._iv, plain);
}

std::optional<SecurityCrypto::Bytes> SecurityPlayerPrefs::Decrypt(SecurityCrypto::ByteView cipher) {
    return SecurityCrypto::Aes256CbcDecrypt(Secrets()._keys, Secrets()._iv, cipher);
}

std::string SecurityPlayerPrefs::Encrypt(std::string_view plain) {
    return SecurityCrypto::Base64Encode(Encrypt(SecurityCrypto::View(plain)));
}

// Empty when either the Base64 or the cipher step refuses the text.
std::optional<std::string> SecurityPlayerPrefs::Decrypt(std::string_view cipher) {
    const auto bytes = SecurityCrypto::Base64Decode(cipher);
    if (!bytes) return std::nullopt;
    auto plain = Decrypt(SecurityCrypto::ByteView(*bytes));
    if (!plain) return std::nullopt;
    return std::string(plain->begin(), plain->end());
}

// The same key and salt must give the same name each time, or a later read would miss the entry.
// The key itself cannot be read back from it.
std::string SecurityPlayerPrefs::StoredName(std::string_view key) {
    std::string salted(key);
    salted += Secrets()._saltForKey;
    return MakeHash(salted);
}

void SecurityPlayerPrefs::SetSecurityValue(std::string_view key, std::string_view value) {
    std::string plain(value);
    // For "7" this makes 33 characters, which pad to 48 bytes of cipher and 64 of Base64. Even an
    // empty value stores its digest, so the entry is never empty.
    plain += MakeHash(value);
    PlayerPrefs::SetString(StoredName(key), Encrypt(std::string_view(plain)));
}

std::string SecurityPlayerPrefs::GetSecurityValue(std::string_view key) {
    const std::string content = PlayerPrefs::GetString(StoredName(key), "");
    if (content.empty()) return {};
    const std::optional<std::string> plain = Decrypt(std::string_view(content));
    // Checked before the subtraction below, which would wrap around for a text shorter than a
    // digest.
    if (!plain || plain->size() < _hashLen) return {};
    const std::string_view body = std::string_view(*plain).substr(0, plain->size() - _hashLen);
    const std::string_view digest = std::string_view(*plain).substr(body.size());
    // The digest is compared with one made from the decrypted body, so damaged content that still
    // decrypts counts as absent.
    if (MakeHash(body) != digest) return {};
    return std::string(body);
}
