/*
 * Checks the digest and the secret comparison against fixed tables. Sha256 returns raw bytes, so
 * its result goes through Hex before it is compared with the known digest in lowercase hex, while
 * SecretsEqual is asked about pairs of strings and must agree with the flag beside them.
 */
#include "server/Secrets.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace player_service {
namespace {

// Gives two lowercase digits per byte, high half first: 0x0a becomes 0a, and a 32-byte digest 64
// characters.
std::string Hex(const std::string& raw) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    // Taken as unsigned, because where char is signed a byte such as 0xe3 would give a negative
    // index.
    for (unsigned char b : raw) {
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 0x0f]);
    }
    return hex;
}

// Known answers, one after another on the same thread and again on a fresh one: a digest
// context that is reused must start clean every time.
TEST(SecretsTest, Sha256GivesTheKnownDigestOnEveryCall) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    };
    auto check_all = [&] {
        for (const auto& [data, digest] : cases)
            EXPECT_EQ(Hex(Sha256(data)), digest) << data.size() << " bytes";
    };
    check_all();
    std::thread(check_all).join();
}

TEST(SecretsTest, SecretsEqualOnlyForTheSameBytes) {
    struct Case {
        std::string a, b;
        bool equal;
    };
    // The pairs holding a zero byte are built with their length, so a comparison that stopped
    // there would wrongly call them equal.
    const Case cases[] = {
        {"0123456789abcdef", "0123456789abcdef", true},
        {"0123456789abcdef", "0123456789abcdee", false},
        {"0123456789abcdef", "0123456789abcde", false},
        {"", "", true},
        {"", "0", false},
        {std::string("a\0b", 3), std::string("a\0c", 3), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SecretsEqual(c.a, c.b), c.equal) << '"' << c.a << "\" vs \"" << c.b << '"';
}

} // namespace
} // namespace player_service
