/*
 * Compares the key derivation, cipher, digest and Base64 helpers with published vectors, then uses
 * those same helpers to rebuild what SecurityPlayerPrefs derives from its settings. The order
 * matters to a reader of failures: the last test takes the primitives as correct, so a failure
 * there means something about the class only when the earlier tests pass. Malformed cipher text
 * and Base64 are expected to come back as std::nullopt, not as an exception or partial output.
 */
#include "StorageTestSupport.h"

#include <string>

namespace {

using Bytes = SecurityCrypto::Bytes;

struct Pbkdf2Vector {
    // Password and salt are std::string rather than const char* because one vector has a NUL
    // inside each; built with explicit lengths 9 and 5, they keep the bytes after it.
    std::string password;
    std::string salt;
    int iterations;
    const char* derivedHex;
};

// RFC 6070 (the 16777216-iteration vector is left out for time).
TEST(SecurityCrypto, Pbkdf2HmacSha1MatchesRfc6070) {
    const Pbkdf2Vector vectors[] = {
        {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096,
         "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const auto& v : vectors) {
        const Bytes expected = FromHex(v.derivedHex);
        // The size of the output buffer is what asks for the derived length. The vectors need 20,
        // 25 and 16 bytes; 25 is more than one 20-byte SHA-1 output, so that case also covers
        // joining a second block and cutting it short.
        Bytes derived(expected.size());
        SecurityCrypto::Pbkdf2HmacSha1(SecurityCrypto::View(v.password),
                                       SecurityCrypto::View(v.salt), v.iterations, derived);
        EXPECT_EQ(derived, expected) << v.password << " / " << v.iterations;
    }
}

// NIST SP 800-38A F.2.5 (CBC-AES256.Encrypt); PKCS7 then adds one whole block of padding.
TEST(SecurityCrypto, Aes256CbcMatchesSp800_38aAndRoundTripsWithPadding) {
    const auto keyBytes =
        FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const auto ivBytes = FromHex("000102030405060708090a0b0c0d0e0f");
    SecurityCrypto::AesKey key{};
    SecurityCrypto::AesIv iv{};
    std::copy(keyBytes.begin(), keyBytes.end(), key.begin());
    std::copy(ivBytes.begin(), ivBytes.end(), iv.begin());
    const Bytes plain = FromHex("6bc1bee22e409f96e93d7e117393172a"
                                "ae2d8a571e03ac9c9eb76fac45af8e51"
                                "30c81c46a35ce411e5fbc1191a0a52ef"
                                "f69f2445df4f9b17ad2b417be66c3710");
    const Bytes expected = FromHex("f58c4c04d6e5f1ba779eabfb5f7bfbd6"
                                   "9cfc4e967edb808d679f777bc6702c7d"
                                   "39f23369a9d9bacfa530e26304231461"
                                   "b2eb05e2c39be9fcda6c19078c6a9d1b");

    const Bytes cipher = SecurityCrypto::Aes256CbcEncrypt(key, iv, plain);
    // The 64 plain bytes already fill four blocks, so padding adds a fifth and the cipher text is
    // 80 bytes. The published vector has no padding, hence only the first 64 bytes are compared
    // with it.
    ASSERT_EQ(cipher.size(), plain.size() + 16);
    EXPECT_EQ(Bytes(cipher.begin(), cipher.begin() + 64), expected);
    EXPECT_EQ(SecurityCrypto::Aes256CbcDecrypt(key, iv, cipher), plain);

    // Without its padding block the last block's padding is invalid; a partial block too.
    EXPECT_EQ(SecurityCrypto::Aes256CbcDecrypt(key, iv, expected), std::nullopt);
    // Dropping one byte leaves 79, which is not a multiple of the 16-byte block.
    EXPECT_EQ(SecurityCrypto::Aes256CbcDecrypt(key, iv, Bytes(cipher.begin(), cipher.end() - 1)),
              std::nullopt);
    // Padded cipher text holds at least one block even for empty input, so zero bytes are a
    // failure and not an empty plain text.
    EXPECT_EQ(SecurityCrypto::Aes256CbcDecrypt(key, iv, Bytes{}), std::nullopt);
}

// RFC 1321 test suite, through the class's own digest.
TEST(SecurityCrypto, MakeHashMatchesRfc1321) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : vectors) {
        EXPECT_EQ(SecurityPlayerPrefs::MakeHash(text), digest) << text;
    }
}

// RFC 4648 section 10, and shapes that standard padded Base64 does not allow.
TEST(SecurityCrypto, Base64IsStandardPaddedAndStrict) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(SecurityCrypto::Base64Encode(SecurityCrypto::View(plain)), encoded);
        const auto decoded = SecurityCrypto::Base64Decode(encoded);
        // An empty input must decode to an engaged optional holding no bytes, which is different
        // from the nullopt of a refusal. The assertion also guards the dereference below.
        ASSERT_TRUE(decoded) << encoded;
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), plain);
    }
    // The bits of FB FF split into 62, 63 and 60, which gives '+', '/' and '8'. None of the
    // vectors above reaches the two symbols in which the standard and URL-safe alphabets differ.
    EXPECT_EQ(SecurityCrypto::Base64Encode(FromHex("fbff")), "+/8=");

    // Covers missing, surplus and misplaced padding, two encodings joined together, the URL-safe
    // alphabet, and whitespace, which is refused rather than skipped.
    for (const char* bad : {"Zg", "Zg=", "Zg===", "Z===", "====", "Zg==Zm8=", "=Zm9",
                            "Zm9v=", "Zm9v!", "Zm-_", " Zm9v", "Zm9v\n", "Zm 9v"}) {
        EXPECT_EQ(SecurityCrypto::Base64Decode(bad), std::nullopt) << '"' << bad << '"';
    }
}

// The class's cipher key, IV and name salt are the documented PBKDF2 derivations.
TEST_F(PrefsFixture, ConfiguredSecretsAreThePbkdf2Derivations) {
    for (const auto& settings : {SecurityPlayerPrefs::Settings{}, OtherSettings()}) {
        ASSERT_TRUE(SecurityPlayerPrefs::Configure(settings));
        // One derivation yields 48 bytes: the first 32 are the AES-256 key and the last 16 the IV.
        // Password B feeds this one, while password A goes into the entry names.
        std::array<std::uint8_t, 48> keyAndIv{};
        SecurityCrypto::Pbkdf2HmacSha1(SecurityCrypto::View(settings.passwordB), settings.salt,
                                       1000, keyAndIv);
        SecurityCrypto::AesKey key{};
        SecurityCrypto::AesIv iv{};
        std::copy_n(keyAndIv.begin(), 32, key.begin());
        std::copy_n(keyAndIv.begin() + 32, 16, iv.begin());

        // These 18 bytes do not fill two blocks, so the comparison also covers padding of a
        // partial block.
        const Bytes plain = FromHex("00112233445566778899aabbccddeeff0011");
        EXPECT_EQ(SecurityPlayerPrefs::Encrypt(SecurityCrypto::ByteView(plain)),
                  SecurityCrypto::Aes256CbcEncrypt(key, iv, plain));

        // The value is irrelevant here; what is checked is that the entry lands under the name
        // worked out independently from password A and the salt.
        SecurityPlayerPrefs::SetInt("BestScore", 3);
        EXPECT_TRUE(eng::PlayerPrefs::HasKey(ExpectedName(settings, "BestScore")));
    }
}

} // namespace
