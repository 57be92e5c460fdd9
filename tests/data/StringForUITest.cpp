/*
 * Checks how a text record chooses between Korean and English and how a lookup by key marks what
 * it cannot show. The fixture installs two records, and the tests change the Language entry of the
 * fake user data between reads. Value returns the stored text as it is, while LoadTextFromKey puts
 * a bang before the key when the text is missing or empty.
 */
#include "data/StringForUI.h"

#include "TableFixture.h"

using Dovr::LocalizedText;
using Dovr::StringForUIData;

namespace {
class Texts : public data_tests::TableTest {
protected:
    Texts() {
        StringForUIData table;
        table.stringForUIs = {{"str.quit", "게임을 종료할까요?", "Quit the game?"},
                              {"str.half", "", "English only"}};
        table.Init();
    }
};
} // namespace

TEST_F(Texts, ValueFollowsLanguageAtEachRead) {
    data_tests::FakeUserData user;
    const Dovr::StringForUI* quit = StringForUIData::Get("str.quit");
    ASSERT_NE(quit, nullptr);
    // The setting is a number that is cut to a whole one: 0.5 becomes 0 and gives English, 1.5
    // becomes 1 and gives Korean. The record is fetched once and read in each round, so a cached
    // language would fail.
    const std::pair<double, const char*> cases[] = {
        {0, "Quit the game?"},   {1, "게임을 종료할까요?"},   {2, "게임을 종료할까요?"},
        {0.5, "Quit the game?"}, {1.5, "게임을 종료할까요?"}, {-1, "Quit the game?"},
    };
    for (const auto& [language, text] : cases) {
        user.values["Language"] = language;
        EXPECT_EQ(quit->Value(), text) << language;
    }
}

TEST_F(Texts, WithoutUserDataTheTextIsEnglish) {
    // No fake user data exists in this test, so the language cannot be read and English is the
    // fallback.
    EXPECT_EQ(StringForUIData::Get("str.quit")->Value(), "Quit the game?");
}

TEST_F(Texts, TheLookupMarksMissingAndEmptyTextsWithABang) {
    data_tests::FakeUserData user;
    EXPECT_EQ(LocalizedText::LoadTextFromKey("str.quit"), "Quit the game?");
    EXPECT_EQ(LocalizedText::LoadTextFromKey("str.none"), "!str.none");
    EXPECT_EQ(LocalizedText::LoadTextFromKey("str.half"), "English only");

    // The same two keys now give other results, since str.half has no Korean text and must not
    // fall back on its English one.
    user.values["Language"] = 1;
    EXPECT_EQ(LocalizedText::LoadTextFromKey("str.quit"), "게임을 종료할까요?");
    EXPECT_EQ(LocalizedText::LoadTextFromKey("str.half"), "!str.half");
    EXPECT_EQ(StringForUIData::Get("str.half")->Value(), ""); // the record itself stays as stored
}
