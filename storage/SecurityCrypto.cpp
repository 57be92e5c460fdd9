/*
 * Wraps libcrypto's key derivation, cipher, digest and Base64 calls behind byte containers. Both
 * AES directions build a context with NewCipherContext and share RunCipher; they differ in how
 * they report a refusal, since encryption throws and decryption returns an empty optional. Lengths
 * pass through CheckedLength because libcrypto takes them as int. Base64 decoding checks the
 * text's shape itself before libcrypto sees it.
 */
#include "storage/SecurityCrypto.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <openssl/evp.h>
#include <stdexcept>

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Returns an owning context set up for one direction. It is good for a single message, as
// RunCipher finishes it.
CipherContext NewCipherContext(const SecurityCrypto::AesKey& key, const SecurityCrypto::AesIv& iv,
                               bool encrypt) {
    // Owned from the start, so the throw below for a failed setup also frees it.
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context) throw std::bad_alloc();
    if (EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(),
                          encrypt ? 1 : 0) != 1) {
        throw std::runtime_error("AES-256-CBC is not available");
    }
    return context;
}

int CheckedLength(std::size_t size) {
    // Leaves room for one extra block, because the cipher's output can be that much longer than
    // its input and its length must fit an int too.
    if (size > static_cast<std::size_t>(INT_MAX) - SecurityCrypto::aesBlockBytes) {
        throw std::length_error("input too large for one cipher call");
    }
    return static_cast<int>(size);
}

// Runs the whole input through one cipher call; false when the final block is refused (bad
// padding or a length that is not a whole number of blocks).
bool RunCipher(EVP_CIPHER_CTX* context, SecurityCrypto::ByteView input,
               SecurityCrypto::Bytes& output) {
    // Padding adds 1 to 16 bytes, so this is the upper limit. Encrypting 20 bytes reserves 36: the
    // update writes 16, the final call 16 more, and the resize below leaves 32.
    output.resize(input.size() + SecurityCrypto::aesBlockBytes);
    int written = 0;
    if (EVP_CipherUpdate(context, output.data(), &written, input.data(),
                         CheckedLength(input.size())) != 1) {
        return false;
    }
    int last = 0;
    // When encrypting, this writes the padded last block; when decrypting, it checks and strips
    // the padding. It must write right behind the update's bytes.
    if (EVP_CipherFinal_ex(context, output.data() + written, &last) != 1) return false;
    output.resize(static_cast<std::size_t>(written + last));
    return true;
}

bool IsBase64Digit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// EVP_DecodeBlock skips surrounding whitespace and does not check where '=' stands, so the
// canonical shape is checked first. Returns the number of padding characters, or -1.
int CanonicalPadding(std::string_view text) {
    // Empty text passes this and the following checks with 0 padding and decodes to no bytes.
    if (text.size() % 4 != 0) return -1;
    std::size_t digits = text.size();
    while (digits > 0 && text[digits - 1] == '=')
        --digits;
    const std::size_t padding = text.size() - digits;
    // "QQ==" has two digits and padding 2, while "====" would have 4 and is refused.
    if (padding > 2) return -1;
    // An '=' in front of a digit is caught here, as in "Q=Q=".
    if (!std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(digits),
                     IsBase64Digit)) {
        return -1;
    }
    return static_cast<int>(padding);
}

} // namespace

// The view borrows the characters without copying, so the text must outlive it.
SecurityCrypto::ByteView SecurityCrypto::View(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void SecurityCrypto::Pbkdf2HmacSha1(ByteView password, ByteView salt, int iterations,
                                    std::span<std::uint8_t> out) {
    if (PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()),
                          CheckedLength(password.size()), salt.data(), CheckedLength(salt.size()),
                          iterations, EVP_sha1(), CheckedLength(out.size()), out.data()) != 1) {
        throw std::runtime_error("PBKDF2-HMAC-SHA1 failed");
    }
}

SecurityCrypto::Bytes SecurityCrypto::Aes256CbcEncrypt(const AesKey& key, const AesIv& iv,
                                                       ByteView plain) {
    const CipherContext context = NewCipherContext(key, iv, true);
    Bytes cipher;
    if (!RunCipher(context.get(), plain, cipher)) throw std::runtime_error("AES encrypt failed");
    return cipher;
}

std::optional<SecurityCrypto::Bytes>
SecurityCrypto::Aes256CbcDecrypt(const AesKey& key, const AesIv& iv, ByteView cipher) {
    const CipherContext context = NewCipherContext(key, iv, false);
    Bytes plain;
    // A wrong key can by chance leave valid padding, so a result does not prove the content;
    // SecurityPlayerPrefs checks a digest for that.
    if (!RunCipher(context.get(), cipher, plain)) return std::nullopt;
    return plain;
}

std::array<std::uint8_t, 16> SecurityCrypto::Md5(ByteView data) {
    std::array<std::uint8_t, 16> digest{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_md5(), nullptr) != 1 ||
        length != digest.size()) {
        throw std::runtime_error("MD5 is not available");
    }
    return digest;
}

std::string SecurityCrypto::Base64Encode(ByteView data) {
    // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 = 2 groups,
    // hence 8 characters. EVP_EncodeBlock also writes a closing zero, which lands on the string's
    // own terminator.
    std::string text(4 * ((data.size() + 2) / 3), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data.data(),
                                        CheckedLength(data.size()));
    text.resize(static_cast<std::size_t>(written));
    return text;
}

std::optional<SecurityCrypto::Bytes> SecurityCrypto::Base64Decode(std::string_view text) {
    const int padding = CanonicalPadding(text);
    if (padding < 0) return std::nullopt;
    // This is the size before padding is taken off: "QQ==" gets 3 bytes here and ends up with 3 -
    // 2 = 1.
    Bytes bytes(text.size() / 4 * 3);
    const int written =
        EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                        CheckedLength(text.size()));
    if (written < 0) return std::nullopt;
    // EVP_DecodeBlock counts the zero bytes that stand for the padding.
    bytes.resize(static_cast<std::size_t>(written - padding));
    return bytes;
}
