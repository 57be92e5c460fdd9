/*
 * Exercises the manager's stack: which canvas each dialog hangs on, which one is on top, and what
 * the others go through as dialogs open, close, fail to load or lose their scene. The top dialog
 * belongs on TopCanvas and those under it on Canvas, so opening one moves the previous top down
 * and closing the top lifts the next one back. States and parents change within the call, while a
 * closed dialog's object is destroyed only at the end of the frame, which is why some checks wait
 * for a Step.
 */
#include "DialogFixture.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "util/SceneLoader.h"

using namespace eng;
using State = UIDialog::DialogState;

TEST_F(DialogTest, ADialogThatHidesTheOneBelowGetsNoBackdropAndClosingItBringsThatOneBack) {
    TestDialog* a = Open();
    auto aHidden = CountHides(a);
    auto aStates = Watch(a);
    TestDialog* b = Open("HidingDialog");
    ASSERT_TRUE(a && b);

    EXPECT_FALSE(a->gameObject().activeSelf());
    EXPECT_EQ(*aHidden, 1) << "deactivation raises OnCloseDialog";
    EXPECT_EQ(ParentOf(a), Canvas("Canvas"));
    EXPECT_EQ(ParentOf(b), Canvas("TopCanvas"));
    EXPECT_EQ(FirstChild(b), nullptr) << "no backdrop";
    EXPECT_EQ(manager().GetTopDialog(), b);

    // Moved off the origin so that the check below can tell that returning to the top canvas
    // resets the position.
    a->transform().SetLocalPosition({30, 40, 0});
    b->CloseDialog();
    EXPECT_EQ(b->_DialogState.Value(), State::OnClosed);
    EXPECT_TRUE(a->gameObject().activeSelf());
    EXPECT_EQ(manager().GetTopDialog(), a);
    EXPECT_EQ(ParentOf(a), Canvas("TopCanvas"));
    EXPECT_EQ(a->transform().localPosition(), Vector3());
    // Watch drops the state held at subscription, so the OnTop here is the return to the top and
    // not the first opening.
    EXPECT_EQ(*aStates, (std::vector<State>{State::OnUnder, State::OnTop}));
    // A Ref turns empty when its object is destroyed, so it can still be tested after the Step,
    // when the raw pointer would dangle.
    Ref<TestDialog> closed(b);
    Step(1);
    EXPECT_FALSE(closed) << "destroyed at the end of the frame";
}

TEST_F(DialogTest, APlainDialogKeepsTheOneBelowShownAndGetsTheBackdropAsItsFirstChild) {
    TestDialog* a = Open();
    // A child of the top canvas that is no dialog; a later dialog has to be placed after it.
    SceneObject::Create("content", &Canvas("TopCanvas")->transform());
    TestDialog* b = Open();
    SceneObject::Create("content", &b->transform());
    TestDialog* c = Open("TestDialog");

    EXPECT_TRUE(a->gameObject().activeSelf());
    EXPECT_EQ(a->_DialogState.Value(), State::OnUnder);
    EXPECT_EQ(ParentOf(a), Canvas("Canvas"));
    EXPECT_EQ(ParentOf(b), Canvas("Canvas"));
    EXPECT_LT(a->transform().GetSiblingIndex(), b->transform().GetSiblingIndex()) << "order kept";
    EXPECT_EQ(c->transform().GetSiblingIndex(), Canvas("TopCanvas")->transform().childCount() - 1)
        << "drawn above what else the top canvas holds";
    for (UIDialog* d : {static_cast<UIDialog*>(b), static_cast<UIDialog*>(c)}) {
        SceneObject* backdrop = FirstChild(d);
        ASSERT_NE(backdrop, nullptr);
        EXPECT_EQ(backdrop->name(), "bg_backBtn(Clone)");
        EXPECT_NE(backdrop->GetComponent<Button>(), nullptr);
    }
    // Later siblings are drawn over earlier ones, so the backdrop has to keep index 0 to stay
    // behind.
    EXPECT_EQ(b->transform().GetChild(1)->gameObject().name(), "content") << "behind the content";
}

TEST_F(DialogTest, ClosingADialogInTheMiddleLeavesTheTopOnTop) {
    TestDialog* a = Open();
    TestDialog* b = Open();
    TestDialog* c = Open();
    auto bStates = Watch(b);
    manager().CloseDialog(b);
    EXPECT_EQ(*bStates, (std::vector<State>{State::OnClosed}));
    ASSERT_EQ(manager().dialogs.size(), 2);
    // The list runs from the bottom up: [a, b, c] has become [a, c], so a keeps index 0 and c is
    // still last.
    EXPECT_EQ(manager().dialogs[0].get(), a);
    EXPECT_EQ(manager().GetLastDialog(), c);
    EXPECT_EQ(manager().GetTopDialog(), c);
    EXPECT_TRUE(c->gameObject().activeSelf());
    EXPECT_EQ(c->_DialogState.Value(), State::OnTop);
    EXPECT_EQ(ParentOf(c), Canvas("TopCanvas"));
    EXPECT_EQ(ParentOf(a), Canvas("Canvas"));
}

TEST_F(DialogTest, ClosingTheLastDialogLeavesNoTopAndClosingAgainDoesNothing) {
    TestDialog* a = Open();
    manager().CloseDialog(a);
    EXPECT_EQ(manager().GetTopDialog(), nullptr);
    EXPECT_EQ(manager().GetLastDialog(), nullptr);
    // No frame has passed since the first close, so the object still exists though it has left the
    // stack.
    manager().CloseDialog(a);
    manager().CloseDialog(nullptr);
    Step(1);
    EXPECT_TRUE(manager().dialogs.empty());
}

TEST_F(DialogTest, AMissingOrBrokenPrefabIsLoggedAndGivesNothing) {
    TestDialog* a = Open();
    LogCapture log;
    EXPECT_EQ(Open("Nope"), nullptr);
    EXPECT_EQ(log.Count("dialog prefab none : DialogPrefab/Nope", Log::Level::Error), 1);
    // This template exists but adds no dialog component, so an object is made and has to be
    // removed again.
    EXPECT_EQ(manager().CreateDialog<OtherDialog>("NotADialog"), nullptr);
    Step(1);
    // Canvas is a plain search by name, so it serves to look for any object.
    EXPECT_EQ(Canvas("NotADialog"), nullptr) << "not left on the top canvas";
    ASSERT_EQ(manager().dialogs.size(), 1);
    EXPECT_EQ(manager().GetTopDialog(), a);
    EXPECT_TRUE(a->gameObject().activeSelf());
}

TEST_F(DialogTest, FindAndMoveToDialogWithCloseWalkTheStack) {
    TestDialog* a = Open();
    auto* b = manager().CreateDialog<OtherDialog>();
    manager().CreateDialog<OtherDialog>();
    EXPECT_EQ(manager().Find<OtherDialog>(), b) << "from the bottom";
    // Find compares the exact class: three dialogs derived from UIDialog are open, yet asking for
    // the base finds none.
    EXPECT_EQ(manager().Find<UIDialog>(), nullptr) << "by the class itself";
    // Closes what lies above the dialog it finds: of three entries, both OtherDialogs go and a is
    // left on top.
    EXPECT_EQ(manager().MoveToDialogWithClose<TestDialog>(), a);
    EXPECT_EQ(manager().dialogs.size(), 1);
    EXPECT_EQ(manager().GetTopDialog(), a);
}

TEST_F(DialogTest, ASceneChangeForgetsTheDialogsWithoutClosingThem) {
    // The target name is static, and setting the name it already holds notifies nobody, so it must
    // not be kScene when the first load is asked for.
    SceneLoader::TargetSceneName().SetValue("");
    Ref<TestDialog> a = Open();
    Open();
    auto aStates = Watch(a.get());
    int notified = 0;
    auto subscription = SceneLoader::TargetSceneName().Subscribe([&](auto&) { ++notified; });

    SceneLoader::LoadScene(kScene);
    EXPECT_TRUE(manager().dialogs.empty());
    EXPECT_EQ(manager().GetTopDialog(), nullptr);
    EXPECT_TRUE(aStates->empty()) << "no OnClosed";
    Step(1);
    EXPECT_EQ(world().activeSceneName(), kScene);
    EXPECT_FALSE(a);

    TestDialog* fresh = Open();
    ASSERT_NE(fresh, nullptr) << "the new scene's manager finds the new canvases";
    EXPECT_EQ(ParentOf(fresh), Canvas("TopCanvas"));
    SceneLoader::LoadScene(kScene);
    EXPECT_EQ(manager().GetTopDialog(), fresh) << "the same name again notifies nobody";
    // The handler refers to a local of this test while the target name lives on, so the
    // subscription has to end here.
    subscription.Dispose();
    // One call came on subscribing, with the current value, and one from the first LoadScene; the
    // repeated name added none.
    EXPECT_EQ(notified, 2);
}
