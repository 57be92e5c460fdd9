// SecurityCrypto in the browser: the same algorithms as the desktop's libcrypto, from the
// page's crypto modules (web/host/crypto.js over @noble/hashes and @noble/ciphers), called
// synchronously, so a protected entry written by either build reads back in the other.

#include "storage/SecurityCrypto.h"

#include <algorithm>
#include <cstdlib>
#include <emscripten.h>
#include <stdexcept>

// One operation of the page's crypto on up to three byte strings and two numbers. The result
// comes back in a buffer of malloc's (freed by the caller) with its length; -1, and no buffer,
// when a decoding step refused the input.
// clang-format off
EM_JS(int, rd_crypto, (const char* op, const std::uint8_t* a, int aLength, const std::uint8_t* b,
                       int bLength, const std::uint8_t* c, int cLength, int n1, int n2,
                       std::uint8_t** out), {
    const view = (p, n) => HEAPU8.slice(p, p + n);
    const result = ReefdashHost.crypto.run(UTF8ToString(op), view(a, aLength), view(b, bLength),
                                           view(c, cLength), n1, n2);
    if (!result) return -1;
    const buffer = _malloc(Math.max(result.length, 1));
    HEAPU8.set(result, buffer);
    HEAPU32[out >> 2] = buffer;
    return result.length;
});
// clang-format on

namespace {
using Bytes = SecurityCrypto::Bytes;
using ByteView = SecurityCrypto::ByteView;

struct Call {
    ByteView a, b = {}, c = {};
    int n1 = 0, n2 = 0;
};
Call Of(ByteView a) {
    return {a, {}, {}, 0, 0};
}

std::optional<Bytes> Run(const char* op, const Call& call) {
    std::uint8_t* buffer = nullptr;
    const int length = rd_crypto(op, call.a.data(), static_cast<int>(call.a.size()), call.b.data(),
                                 static_cast<int>(call.b.size()), call.c.data(),
                                 static_cast<int>(call.c.size()), call.n1, call.n2, &buffer);
    if (length < 0) return std::nullopt;
    Bytes bytes(buffer, buffer + length);
    std::free(buffer);
    return bytes;
}

// For the steps that cannot refuse their input: a failure is a page without its crypto.
Bytes Required(const char* op, const Call& call) {
    std::optional<Bytes> result = Run(op, call);
    if (!result) throw std::runtime_error(std::string(op) + " is not available in this page");
    return *std::move(result);
}
} // namespace

ByteView SecurityCrypto::View(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void SecurityCrypto::Pbkdf2HmacSha1(ByteView password, ByteView salt, int iterations,
                                    std::span<std::uint8_t> out) {
    const Bytes key =
        Required("pbkdf2-sha1", {password, salt, {}, iterations, static_cast<int>(out.size())});
    if (key.size() != out.size()) throw std::runtime_error("PBKDF2-HMAC-SHA1 failed");
    std::copy(key.begin(), key.end(), out.begin());
}

SecurityCrypto::Bytes SecurityCrypto::Aes256CbcEncrypt(const AesKey& key, const AesIv& iv,
                                                       ByteView plain) {
    return Required("aes-256-cbc-encrypt", {key, iv, plain, 0, 0});
}

std::optional<SecurityCrypto::Bytes>
SecurityCrypto::Aes256CbcDecrypt(const AesKey& key, const AesIv& iv, ByteView cipher) {
    return Run("aes-256-cbc-decrypt", {key, iv, cipher, 0, 0});
}

std::array<std::uint8_t, 16> SecurityCrypto::Md5(ByteView data) {
    const Bytes digest = Required("md5", Of(data));
    std::array<std::uint8_t, 16> out{};
    if (digest.size() != out.size()) throw std::runtime_error("MD5 failed");
    std::copy(digest.begin(), digest.end(), out.begin());
    return out;
}

std::string SecurityCrypto::Base64Encode(ByteView data) {
    const Bytes text = Required("base64-encode", Of(data));
    return {text.begin(), text.end()};
}

std::optional<SecurityCrypto::Bytes> SecurityCrypto::Base64Decode(std::string_view text) {
    return Run("base64-decode", Of(View(text)));
}
