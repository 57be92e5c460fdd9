/*
 * Exercises the typed getters and setters of SecurityPlayerPrefs and looks underneath them through
 * the plain PlayerPrefs store that they share. A value becomes text, gets its digest appended, is
 * encrypted and Base64 encoded, and is stored under a hashed name; a getter undoes those steps and
 * returns the caller's default if one fails. The tests therefore write through one layer and read
 * or damage through the other. The protection settings are process-wide, so a test that changes
 * them must put the defaults back before it relies on Name.
 */
#include "StorageTestSupport.h"
#include "engine/core/Log.h"

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>

namespace {

using eng::PlayerPrefs;
using Prefs = SecurityPlayerPrefs;

class SecurityPlayerPrefsTest : public PrefsFixture {
protected:
    // Uses the default settings, so it finds entries only if they were written while those were
    // configured.
    static std::string Name(std::string_view key) { return ExpectedName({}, key); }
    // The decrypted content of `key`'s entry: the value's text form followed by its digest.
    static std::string StoredPlain(std::string_view key) {
        // The fallback cannot be mistaken for real content: at 12 characters it is shorter than
        // the 32-digit digest that ends each expected text.
        return Prefs::Decrypt(std::string_view(PlayerPrefs::GetString(Name(key), "")))
            .value_or("<unreadable>");
    }
    // For "120" this is 35 characters: the three digits, then 32 hexadecimal digits of their
    // digest.
    static std::string WithDigest(const std::string& text) { return text + Prefs::MakeHash(text); }
};

TEST_F(SecurityPlayerPrefsTest, ValuesRoundTripUnderHashedNames) {
    // The default 7 passed to the getters is not among the values, so a read that fell back to it
    // would fail the comparison.
    for (const int value :
         {0, -1, 42, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        Prefs::SetInt("count", value);
        EXPECT_EQ(Prefs::GetInt("count", 7), value);
    }
    for (const float value : {1.0f, 0.5f, -3.25f, 1e-10f, 0.0f}) {
        Prefs::SetFloat("BestScore", value);
        EXPECT_EQ(Prefs::GetFloat("BestScore", 7.0f), value);
    }
    // The third string has the shape of a digest itself, so it reads back whole only if the digest
    // is split off by its position at the end.
    for (const std::string value :
         {"hello", "상어 🦈", "0123456789abcdef0123456789abcdef", " "}) {
        Prefs::SetString("nickname", value);
        EXPECT_EQ(Prefs::GetString("nickname", "x"), value);
    }
    EXPECT_FALSE(PlayerPrefs::HasKey("count"));
    EXPECT_FALSE(PlayerPrefs::HasKey("BestScore"));
    EXPECT_EQ(Name("count").size(), 32u);
    EXPECT_TRUE(PlayerPrefs::HasKey(Name("nickname")));
}

// Key and IV come from the settings alone and nothing random is mixed in, so writing 120 again
// after 5 must reproduce the first stored text exactly.
TEST_F(SecurityPlayerPrefsTest, SameKeyAndValueGiveTheSameNameAndContent) {
    Prefs::SetInt("BestScore", 120);
    const std::string first = PlayerPrefs::GetString(Name("BestScore"), "");
    Prefs::SetInt("BestScore", 5);
    Prefs::SetInt("BestScore", 120);
    EXPECT_EQ(PlayerPrefs::GetString(Name("BestScore"), ""), first);
    EXPECT_EQ(first.size() % 4, 0u);
    EXPECT_EQ(StoredPlain("BestScore"), WithDigest("120"));
    EXPECT_NE(Name("BestScore"), Name("BestScoreInCrazyMode"));
}

TEST_F(SecurityPlayerPrefsTest, FloatsAreStoredInGeneralFormWithSevenDigits) {
    // Seven significant digits decide the form. 1234567 fits and stays plain, while 10000000 needs
    // an eighth digit and becomes 1E+07. On the small side 0.0001 is still plain and 0.00001
    // switches to an exponent, which has at least two digits.
    const std::pair<float, const char*> cases[] = {
        {1.0f, "1"},
        {0.5f, "0.5"},
        {120.0f, "120"},
        {12345678.0f, "1.234568E+07"},
        {1234567.0f, "1234567"},
        {10000000.0f, "1E+07"},
        {0.0001f, "0.0001"},
        {-0.00001f, "-1E-05"},
        {1e20f, "1E+20"},
        {3.14159265f, "3.141593"},
        {-0.0f, "-0"},
        {std::numeric_limits<float>::infinity(), "INF"},
    };
    for (const auto& [value, text] : cases) {
        Prefs::SetFloat("f", value);
        EXPECT_EQ(StoredPlain("f"), WithDigest(text)) << text;
    }
    // Seven digits can lose precision: 12345678 is stored as 1.234568E+07 and reads back as
    // 12345680.
    Prefs::SetFloat("f", 12345678.0f);
    EXPECT_EQ(Prefs::GetFloat("f", 0.0f), 12345680.0f);
    Prefs::SetFloat("f", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(StoredPlain("f"), WithDigest("NAN"));
    // NaN is unequal even to itself, so EXPECT_EQ could not confirm this read.
    EXPECT_TRUE(std::isnan(Prefs::GetFloat("f", 0.0f)));
    Prefs::SetInt("i", -2147483647);
    EXPECT_EQ(StoredPlain("i"), WithDigest("-2147483647"));
}

TEST_F(SecurityPlayerPrefsTest, NumbersParseWholeTextsOnly) {
    // 2147483648 is one above the largest int and must give the default rather than wrap around.
    const std::pair<const char*, int> ints[] = {
        {"42", 42},         {"-42", -42},  {"2147483647", 2147483647},
        {"2147483648", -7}, {"42abc", -7}, {" 42", -7},
        {"42 ", -7},        {"+42", -7},   {"4.2", -7},
        {"1E+03", -7},      {"0x10", -7},  {"-", -7},
    };
    for (const auto& [text, expected] : ints) {
        // The entry does not record which setter wrote it, so SetString can plant any text, with a
        // valid digest, for the number getters to parse.
        Prefs::SetString("n", text);
        EXPECT_EQ(Prefs::GetInt("n", -7), expected) << text;
    }
    // Either case of the exponent letter is accepted. 1E+39 is well formed but beyond the range of
    // float, so it counts as unreadable instead of becoming infinity.
    const std::pair<const char*, float> floats[] = {
        {"0.5", 0.5f},    {"1.234568E+07", 12345680.0f},
        {"1e3", 1000.0f}, {"-1E-05", -1e-5f},
        {"0,5", -7.0f},   {"1.5x", -7.0f},
        {"1E+39", -7.0f}, {" 1", -7.0f},
        {"+1", -7.0f},    {"abc", -7.0f},
        {"0x1p3", -7.0f},
    };
    for (const auto& [text, expected] : floats) {
        Prefs::SetString("n", text);
        EXPECT_EQ(Prefs::GetFloat("n", -7.0f), expected) << text;
    }
}

// Numbers must not follow the process locale; runs where a comma-decimal locale is installed.
TEST_F(SecurityPlayerPrefsTest, NumberTextIgnoresACommaDecimalLocale) {
    // Copied into a string because the buffer setlocale returns may be overwritten by the calls
    // that follow.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* found = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
        if (std::setlocale(LC_ALL, name) && *std::localeconv()->decimal_point == ',') {
            found = name;
            break;
        }
    }
    if (!found) {
        // A tried locale may have been set and then rejected for its decimal point, and GTEST_SKIP
        // returns from the test, so the locale has to be restored first.
        std::setlocale(LC_ALL, previous.c_str());
        GTEST_SKIP() << "no comma-decimal locale installed";
    }
    // The results are gathered while the comma locale is active and compared after it is restored,
    // so the checks and their messages run under the previous locale.
    Prefs::SetFloat("f", 0.5f);
    const std::string stored = StoredPlain("f");
    const float read = Prefs::GetFloat("f", 0.0f);
    Prefs::SetString("s", "0,5");
    const float comma = Prefs::GetFloat("s", -7.0f);
    std::setlocale(LC_ALL, previous.c_str());

    EXPECT_EQ(stored, WithDigest("0.5")) << found;
    EXPECT_EQ(read, 0.5f);
    EXPECT_EQ(comma, -7.0f);
}

TEST_F(SecurityPlayerPrefsTest, EmptyStringReadsAsTheDefault) {
    // The entry is written, yet its content is a digest with no text before it, which the getters
    // treat as absent. Existence in the store and readability are thus separate things.
    Prefs::SetString("nickname", "");
    EXPECT_TRUE(PlayerPrefs::HasKey(Name("nickname")));
    EXPECT_EQ(Prefs::GetString("nickname", "x"), "x");
    EXPECT_EQ(Prefs::GetInt("nickname", 3), 3);
}

// Everything that does not read back is absent, and nothing is logged for it.
TEST_F(SecurityPlayerPrefsTest, ContentThatDoesNotReadBackIsAbsent) {
    const auto validContent = [] {
        Prefs::SetFloat("BestScore", 120.0f);
        return PlayerPrefs::GetString(Name("BestScore"), "");
    };
    // "120" with its digest is 35 bytes and encrypts to 48, so indexes 0 and 47 are the first and
    // last cipher bytes. Flipping a bit at 0 garbles the block holding "120"; flipping one at 47
    // garbles the last digest digits and the padding.
    const auto editedByte = [&](std::size_t at) {
        auto bytes = *SecurityCrypto::Base64Decode(validContent());
        bytes.at(at) ^= 0x01;
        return SecurityCrypto::Base64Encode(bytes);
    };
    const auto otherPasswordB = [] {
        auto settings = SecurityPlayerPrefs::Settings{};
        // Only password B changes. Names depend on password A and the salt, so the entry is still
        // found under its usual name and it is the decryption that has to fail.
        settings.passwordB = OtherSettings().passwordB;
        Prefs::Configure(settings);
        const std::string content =
            Prefs::Encrypt(std::string_view(std::string("120") + Prefs::MakeHash("120")));
        // The defaults must be back before the content is read, or it would decrypt normally.
        Prefs::Configure({});
        return content;
    };
    const std::pair<const char*, std::function<std::string()>> cases[] = {
        {"digest of another text",
         [] { return Prefs::Encrypt(std::string_view("120" + Prefs::MakeHash("121"))); }},
        {"edited first block", [&] { return editedByte(0); }},
        {"edited last block", [&] { return editedByte(47); }},
        {"shorter than a digest", [] { return Prefs::Encrypt(std::string_view("120")); }},
        {"a digest of the empty text only",
         [] { return Prefs::Encrypt(std::string_view(Prefs::MakeHash(""))); }},
        {"not Base64", [] { return std::string("not base64!"); }},
        {"Base64 with bad padding", [] { return std::string("Zg="); }},
        {"Base64 with a line break", [&] { return validContent() + "\n"; }},
        {"not a whole cipher block", [] { return std::string("YWJj"); }},
        {"bad PKCS7 padding",
         [] {
             // Sixteen characters encrypt to two blocks, the second being pure padding. The first
             // block alone decrypts to text ending in 'a', or 97, which is no valid padding
             // length.
             const auto cipher = Prefs::Encrypt(SecurityCrypto::View("aaaaaaaaaaaaaaaa"));
             return SecurityCrypto::Base64Encode(
                 SecurityCrypto::ByteView(cipher).first(SecurityCrypto::aesBlockBytes));
         }},
        {"written with another password B", otherPasswordB},
        {"empty", [] { return std::string(); }},
    };
    for (const auto& [what, content] : cases) {
        // Built before the capture starts and before the entry is replaced, because some of these
        // functions write to the same entry or reconfigure the class themselves.
        const std::string stored = content();
        eng::LogCapture log;
        PlayerPrefs::SetString(Name("BestScore"), stored);
        EXPECT_EQ(Prefs::GetFloat("BestScore", 0.0f), 0.0f) << what;
        EXPECT_EQ(Prefs::GetString("BestScore", "d"), "d") << what;
        EXPECT_TRUE(log.Lines().empty()) << what;
    }

    PlayerPrefs::SetFloat(Name("BestScore"), 120.0f); // not a text entry at all
    EXPECT_EQ(Prefs::GetFloat("BestScore", 0.0f), 0.0f);
}

TEST_F(SecurityPlayerPrefsTest, EntriesWrittenUnderOtherSettingsReadAsAbsent) {
    ASSERT_TRUE(Prefs::Configure(OtherSettings()));
    Prefs::SetFloat("BestScore", 5.0f);
    // A change of settings changes names as well as keys, so the entry is neither found nor
    // overwritten here, and it reads again once its own settings return.
    ASSERT_TRUE(Prefs::Configure({}));
    EXPECT_EQ(Prefs::GetFloat("BestScore", 0.0f), 0.0f);
    ASSERT_TRUE(Prefs::Configure(OtherSettings()));
    EXPECT_EQ(Prefs::GetFloat("BestScore", 0.0f), 5.0f);
}

TEST_F(SecurityPlayerPrefsTest, ConfigureRefusesPasswordsOfTheWrongFormWithoutLoggingThem) {
    Prefs::SetInt("BestScore", 9);
    auto shortA = OtherSettings();
    shortA.passwordA = "abc123";
    auto notHexB = OtherSettings();
    // Has the right length of 32 but ends in 'g', so the digits are checked and not just the
    // count.
    notHexB.passwordB = "0123456789abcdef0123456789abcdeg";
    for (const auto& settings : {shortA, notHexB}) {
        eng::LogCapture log;
        EXPECT_FALSE(Prefs::Configure(settings));
        EXPECT_EQ(log.Count("32 hexadecimal digits", eng::Log::Level::Error), 1);
        EXPECT_FALSE(log.Contains(settings.passwordA));
        EXPECT_FALSE(log.Contains(settings.passwordB));
        // A refused Configure leaves the previous settings in force; otherwise the entry written
        // at the start would no longer be readable.
        EXPECT_EQ(Prefs::GetInt("BestScore", 0), 9);
    }
}

// Legacy plain values are moved into the protected form by the getter of their own kind only.
TEST_F(SecurityPlayerPrefsTest, LegacyPlainValueOfTheGettersKindIsMoved) {
    PlayerPrefs::SetFloat("BestScore", 120.0f);
    EXPECT_EQ(Prefs::GetFloat("BestScore", 0.0f), 120.0f);
    EXPECT_FALSE(PlayerPrefs::HasKey("BestScore"));
    EXPECT_EQ(StoredPlain("BestScore"), WithDigest("120"));
    // The plain entry is gone by now, so this second read can only come from the protected one.
    EXPECT_EQ(Prefs::GetFloat("BestScore", 0.0f), 120.0f);

    // Zero is a real legacy value: it must be moved because the key exists, not dropped as if it
    // were unset.
    PlayerPrefs::SetInt("PlayCount", 0);
    EXPECT_EQ(Prefs::GetInt("PlayCount", 5), 0);
    EXPECT_FALSE(PlayerPrefs::HasKey("PlayCount"));
    EXPECT_EQ(StoredPlain("PlayCount"), WithDigest("0"));

    PlayerPrefs::SetString("nickname", "fin");
    EXPECT_EQ(Prefs::GetString("nickname", "x"), "fin");
    EXPECT_FALSE(PlayerPrefs::HasKey("nickname"));
    EXPECT_EQ(Prefs::GetString("nickname", "x"), "fin");
}

TEST_F(SecurityPlayerPrefsTest, LegacyPlainValueOfAnotherKindIsLeftAlone) {
    const std::pair<const char*, std::function<void()>> plain[] = {
        {"int", [] { PlayerPrefs::SetInt("legacy", 7); }},
        {"float", [] { PlayerPrefs::SetFloat("legacy", 7.5f); }},
        {"string", [] { PlayerPrefs::SetString("legacy", "7"); }},
    };
    const std::pair<const char*, std::function<bool()>> readsDefault[] = {
        {"int", [] { return Prefs::GetInt("legacy", -1) == -1; }},
        {"float", [] { return Prefs::GetFloat("legacy", -1.0f) == -1.0f; }},
        {"string", [] { return Prefs::GetString("legacy", "d") == "d"; }},
    };
    for (const auto& [stored, write] : plain) {
        for (const auto& [getter, read] : readsDefault) {
            if (std::string_view(stored) == getter) continue;
            // Each pair starts without a plain entry, so a value left by the previous pair cannot
            // affect the result.
            PlayerPrefs::DeleteKey("legacy");
            write();
            EXPECT_TRUE(read()) << stored << " read by " << getter;
            EXPECT_TRUE(PlayerPrefs::HasKey("legacy")) << stored << " read by " << getter;
            EXPECT_FALSE(PlayerPrefs::HasKey(Name("legacy"))) << stored << " read by " << getter;
        }
    }
    // The last pair run is the string read by the float getter, so "7" must still be there,
    // although it would parse as a number.
    EXPECT_EQ(PlayerPrefs::GetString("legacy", ""), "7");
}

TEST_F(SecurityPlayerPrefsTest, SavedValuesSurviveAReopen) {
    Prefs::SetFloat("BestScore", 88.0f);
    Prefs::Save();
    PlayerPrefs::Close();
    // Configure is not called again, so the settings have to outlast closing the store.
    PlayerPrefs::Open(StoreFile());
    EXPECT_EQ(Prefs::GetFloat("BestScore", 0.0f), 88.0f);
}

} // namespace
