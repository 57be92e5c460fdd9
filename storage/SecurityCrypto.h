#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Thin wrappers over libcrypto for the protected preferences. Every failure of a decoding step
// is an empty optional, never an exception or a log line: callers treat it as an absent value.
// Only a libcrypto that cannot run an algorithm at all (a broken installation) throws.
class SecurityCrypto {
public:
    using Bytes = std::vector<std::uint8_t>;
    using ByteView = std::span<const std::uint8_t>;
    static constexpr std::size_t aesKeyBytes = 32;
    static constexpr std::size_t aesBlockBytes = 16;
    using AesKey = std::array<std::uint8_t, aesKeyBytes>;
    using AesIv = std::array<std::uint8_t, aesBlockBytes>;

    SecurityCrypto() = delete;

    static ByteView View(std::string_view text);

    // PBKDF2 (RFC 2898) with HMAC-SHA1, filling all of `out`.
    static void Pbkdf2HmacSha1(ByteView password, ByteView salt, int iterations,
                               std::span<std::uint8_t> out);
    // AES-256-CBC with PKCS7 padding over the whole input in one call.
    static Bytes Aes256CbcEncrypt(const AesKey& key, const AesIv& iv, ByteView plain);
    static std::optional<Bytes> Aes256CbcDecrypt(const AesKey& key, const AesIv& iv,
                                                 ByteView cipher);
    static std::array<std::uint8_t, 16> Md5(ByteView data);
    // Standard alphabet with '=' padding; decoding accepts nothing else (no whitespace).
    static std::string Base64Encode(ByteView data);
    static std::optional<Bytes> Base64Decode(std::string_view text);
};
