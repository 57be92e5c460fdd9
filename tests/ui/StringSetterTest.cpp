/*
 * Builds labels that carry a StringSetter and checks what ends up in their Text. The fixture
 * parses a two-row table and installs a data source that answers queries with the language member.
 * Tests then go through Make, or look a key up directly, and compare the result with those rows.
 */
#include "ui/StringSetter.h"

#include "data/TableLoader.h"
#include "data/UserDataSource.h"
#include "engine/core/Log.h"
#include "support/EngineFixture.h"

using namespace eng;
using testing_support::EngineTest;

namespace {
const char* kTable =
    "#table StringForUIData\nuid\tkorean\tenglish\nstr.quit\t종료할까요?\tQuit?\nstr.blank\t\t\n";

class StringSetterTest : public EngineTest {
protected:
    // 0 selects the english column and 1 the korean one; the installed lambda reads this member
    // when asked, so assigning it is enough to switch.
    double language = 0;
    StringSetterTest() {
        Dovr::TableLoader::ClearForTests();
        auto table = Dovr::TableLoader::Parse(kTable, "strings.tsv",
                                              [](const std::string& p) { ADD_FAILURE() << p; });
        table->Init();
        Dovr::UserDataSource::Install([this](std::string_view) { return language; }, nullptr);
    }
    ~StringSetterTest() override {
        // The installed lambda captures this fixture, so it has to go before the fixture does.
        Dovr::UserDataSource::Uninstall();
        Dovr::TableLoader::ClearForTests();
    }
    Text* Make(const std::string& key, const std::string& before = "before") {
        auto* o = SceneObject::Create("label");
        // Kept inactive until the key is assigned, so that activation finds both the old text and
        // the key in place.
        o->SetActive(false);
        auto* text = o->AddComponent<Text>();
        text->text = before;
        o->AddComponent<StringSetter>()->StringKey = key;
        o->SetActive(true);
        return text;
    }
};
} // namespace

TEST_F(StringSetterTest, FillsItsTextWhenCreatedAndShowsMissingKeysWithABang) {
    EXPECT_EQ(Make("str.quit")->text, "Quit?");
    EXPECT_EQ(Make("str.nope")->text, "!str.nope");
    EXPECT_EQ(Make("str.blank")->text, "") << "an empty text stays empty through a setter";
    EXPECT_EQ(StringSetter::LoadTextFromKey("str.blank"), "!str.blank")
        << "but not through the lookup";
    EXPECT_EQ(StringSetter::LoadTextFromKey("str.nope"), "!str.nope");
}

TEST_F(StringSetterTest, EmptyKeyLogsAndLeavesTheText) {
    LogCapture log;
    EXPECT_EQ(Make("")->text, "before");
    EXPECT_EQ(log.Count("####> String Key is Empty!!!", Log::Level::Error), 1);
}

TEST_F(StringSetterTest, LanguageChangeShowsOnlyAfterReLoad) {
    Text* text = Make("str.quit");
    auto* setter = text->gameObject().GetComponent<StringSetter>();
    language = 1;
    EXPECT_EQ(text->text, "Quit?");
    setter->ReLoad();
    EXPECT_EQ(text->text, "종료할까요?");
    setter->ChangeKey("str.nope");
    // Changing the key does not redraw by itself, just as changing the language did not before
    // ReLoad.
    EXPECT_EQ(text->text, "종료할까요?");
}
