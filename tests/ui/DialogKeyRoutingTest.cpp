#include "DialogFixture.h"
#include "engine/input/Input.h"

#include <string>
#include <vector>

using namespace eng;

namespace {
// Records every key it hears; "Closer" closes on the back key, "Opener" opens a Closer above
// itself on it, and "Deaf" never registers for keys, as the fever and hurry overlays do.
std::vector<std::string>& Heard() {
    static std::vector<std::string> heard;
    return heard;
}

class Closer : public UIDialog {
public:
    void DoBackButton() override {
        Heard().push_back(gameObject().name() + ":back");
        UIDialog::DoBackButton();
    }
    void OnKeyDown(Key key) override {
        Heard().push_back(gameObject().name() + ":" + std::to_string(static_cast<int>(key)));
    }
};
class Opener : public Closer {
public:
    void DoBackButton() override {
        Heard().push_back(gameObject().name() + ":back");
        UIDialogManager::instance()->CreateDialog<Closer>("Closer");
    }
};
class Deaf : public Closer {
public:
    void Start() override {}
};

class DialogKeyRoutingTest : public DialogTest {
protected:
    DialogKeyRoutingTest() {
        Heard().clear();
        RegisterDialog<Closer>("Closer", false);
        RegisterDialog<Closer>("HidingCloser", true);
        RegisterDialog<Opener>("Opener", false);
        RegisterDialog<Deaf>("Deaf", false);
    }
    ~DialogKeyRoutingTest() override { Heard().clear(); }
};
} // namespace

// The shapes the game's stacks take: a notice over a screen (unlock over results, rating prompt
// over results, quit confirmation over the lobby or the run), a screen hiding the one below
// (options over the lobby), an overlay that ignores keys over the run (fever, hurry), and a
// dialog whose back key opens another (the cheer-up opening the options).
TEST_F(DialogKeyRoutingTest, EachPressReachesTheTopDialogAlone) {
    struct Case {
        const char* below;
        const char* above;
        std::vector<std::string> firstPress, secondPress;
        int openAfter;
    };
    const Case cases[] = {
        {"Closer", "Closer", {"Closer:back"}, {"Closer:back"}, 0},
        {"Closer", "HidingCloser", {"HidingCloser:back"}, {"Closer:back"}, 0},
        {"Closer", "Deaf", {}, {}, 2},
        {"Deaf", "Closer", {"Closer:back"}, {}, 1},
        {"Opener", "Closer", {"Closer:back"}, {"Opener:back"}, 2}, // its new dialog waits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.below) + " under " + c.above);
        Heard().clear();
        manager().CreateDialog<UIDialog>(c.below);
        manager().CreateDialog<UIDialog>(c.above);
        Step(1);
        Input::PushBackKey();
        Step(1);
        EXPECT_EQ(Heard(), c.firstPress);
        Heard().clear();
        Input::PushBackKey();
        Step(1);
        EXPECT_EQ(Heard(), c.secondPress);
        Step(1);
        EXPECT_EQ(static_cast<int>(manager().dialogs.size()), c.openAfter);
        while (UIDialog* last = manager().GetLastDialog())
            manager().CloseDialog(last);
        Step(1);
    }
}

TEST_F(DialogKeyRoutingTest, OtherKeysReachTheTopDialogAloneAndNotOneClosedByTheBackKey) {
    manager().CreateDialog<UIDialog>("Closer");
    manager().CreateDialog<UIDialog>("Closer");
    Step(1);
    Input::PushKey(Key::Right);
    Step(1);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Closer:2"}));

    Heard().clear();
    Input::PushBackKey();
    Input::PushKey(Key::Enter); // in the same frame: the dialog that closed hears no more
    Step(1);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Closer:back"}));
    EXPECT_EQ(manager().dialogs.size(), 1u);
}
