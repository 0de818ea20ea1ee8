// labels: ui
// The action kinds of the main window's action list: numeric short-cuts as key sequences, radio
// groups and auto-check, two-state actions that show their state's caption, image and hint (also
// when the state comes from a linked action), synchronised actions that follow their link where
// both agreed, and the execution of a synchronised action over an auto-check link. Keys pressed in
// a window: the hidden actions' short-cuts, and one key shared by an action and its synchronised
// twin.

#include "RActions.h"

#include "WaitFor.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "RActionsTest";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the key presses leave input devices that outlive a static application.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

struct Actions : ::testing::Test {
    bool appReady = (App(), true);
    QObject list;
};

// Shows the window and waits until it is the active one.
bool Activate(QWidget& Window) {
    Window.show();
    Window.activateWindow();
    return WaitFor([&] { return QApplication::activeWindow() == &Window; }, std::chrono::milliseconds(2000));
}

// A focusable control that counts the key presses reaching it, modifier keys aside.
struct TKeyCounter : QWidget {
    explicit TKeyCounter(QWidget* Parent) : QWidget(Parent) { setFocusPolicy(Qt::StrongFocus); }
    void keyPressEvent(QKeyEvent* Event) override {
        const int key = Event->key();
        if (key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt && key != Qt::Key_Meta) {
            ++Keys;
        }
        Event->accept();
    }
    int Keys = 0;
};

TEST_F(Actions, NumericShortCutsBecomeKeySequences) {
    const std::vector<std::pair<int, QString>> table = {
        {0, ""},
        {0x4000 | 'O', "Ctrl+O"},      // 16463
        {0x70, "F1"},                  // 112
        {0x4000 | 0x70, "Ctrl+F1"},    // 16496
        {0x2000 | 0x7B, "Shift+F12"},  // 8315
        {0x8000 | 0x72, "Alt+F3"},     // 32882
        {0x8000 | 'R', "Alt+R"},       // 32850
        {0x4000 | 0x2000 | 'Z', "Ctrl+Shift+Z"},
        {0x4000 | 0x2000 | 0x8000 | 'M', "Ctrl+Shift+Alt+M"},
        {0x4000 | '0', "Ctrl+0"},
        {16576, "Ctrl+`"},  // the key left of "1"
        {192, "`"},
        {32807, "Alt+Right"},
        {40997, "Shift+Alt+Left"},
        {49191, "Ctrl+Alt+Right"},
        {32, "Space"},
        {27, "Esc"},
        {13, "Return"},
    };
    for (const auto& [value, text] : table) {
        EXPECT_EQ(ShortCutToKeySequence(value), QKeySequence(text)) << value << " " << text.toStdString();
    }
    TAction action(&list);
    action.SetShortCut(0x4000 | 'S');
    EXPECT_EQ(action.shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(action.ShortCut(), 16467);
}

TEST_F(Actions, CheckingOneOfAGroupUnchecksTheOthersAndACheckedGroupedActionStaysChecked) {
    std::vector<TAction*> languages;
    int runs = 0;
    for (int i = 0; i < 3; ++i) {
        auto* a = new TAction(&list);
        a->SetGroupIndex(99);
        a->SetAutoCheck(true);
        a->SetOnExecute([&](QObject*) { ++runs; });
        languages.push_back(a);
    }
    auto* other = new TAction(&list);  // another group
    other->SetGroupIndex(20);
    other->SetChecked(true);
    languages[0]->SetChecked(true);
    languages[1]->Execute();
    EXPECT_FALSE(languages[0]->isChecked());
    EXPECT_TRUE(languages[1]->isChecked());
    EXPECT_TRUE(other->isChecked());
    languages[1]->Execute();  // checked and grouped: stays checked, the handler still runs
    EXPECT_TRUE(languages[1]->isChecked());
    EXPECT_EQ(runs, 2);
    // A click (trigger) follows the same rules, and a plain action's state does not flip.
    languages[2]->trigger();
    EXPECT_TRUE(languages[2]->isChecked());
    EXPECT_FALSE(languages[1]->isChecked());
    auto* plain = new TAction(&list);
    plain->SetChecked(true);
    plain->trigger();
    EXPECT_TRUE(plain->isChecked());
    // Auto-check without a group toggles.
    auto* toggle = new TAction(&list);
    toggle->SetAutoCheck(true);
    toggle->trigger();
    EXPECT_TRUE(toggle->isChecked());
    toggle->trigger();
    EXPECT_FALSE(toggle->isChecked());
}

TEST_F(Actions, ATwoStateActionShowsItsStateAlsoWhenItsLinkChangesIt) {
    auto* linked = new TAction(&list);
    linked->SetCaption(QStringLiteral("Recorder autostart"));
    linked->SetAutoCheck(true);
    auto* twoState = new TTwoStateAction(&list);
    twoState->SetSynchroniseImageIndex(false);
    twoState->SetImageIndexUnchecked(68);
    twoState->SetImageIndexChecked(69);
    twoState->SetLinkedAction(linked);
    EXPECT_EQ(twoState->ImageIndex(), 68);
    EXPECT_EQ(twoState->Caption(), QStringLiteral("Recorder autostart"));
    linked->SetChecked(true);
    EXPECT_TRUE(twoState->isChecked());
    EXPECT_EQ(twoState->ImageIndex(), 69);
    linked->SetChecked(false);
    EXPECT_EQ(twoState->ImageIndex(), 68);

    // Standalone, with its state captions and hints.
    auto* record = new TTwoStateAction(&list);
    record->SetSynchroniseCaption(false);
    record->SetSynchroniseHint(false);
    record->SetAutoCheck(true);
    record->SetCaptionUnchecked(QStringLiteral("Start"));
    record->SetCaptionChecked(QStringLiteral("Stop"));
    record->SetHintUnchecked(QStringLiteral("Start recording data"));
    record->SetHintChecked(QStringLiteral("Stop recording data"));
    EXPECT_EQ(record->Caption(), QStringLiteral("Start"));
    record->Execute();
    EXPECT_EQ(record->Caption(), QStringLiteral("Stop"));
    EXPECT_EQ(record->Hint(), QStringLiteral("Stop recording data"));

    // Own hint not mirrored and no state hints: empty as soon as the state is applied.
    auto* bare = new TTwoStateAction(&list);
    bare->SetHint(QStringLiteral("form hint"));
    bare->SetSynchroniseHint(false);
    bare->ApplyStateProperties();
    EXPECT_TRUE(bare->Hint().isEmpty());
}

TEST_F(Actions, ASynchronisedActionFollowsItsLinkWhereBothAgreed) {
    auto* linked = new TAction(&list);
    linked->SetCaption(QStringLiteral("Next"));
    linked->SetChecked(true);
    auto* mirror = new TSynchronisedAction(&list);
    mirror->SetLinkedAction(linked);
    EXPECT_TRUE(mirror->isChecked());
    linked->SetChecked(false);
    EXPECT_FALSE(mirror->isChecked());
    linked->setEnabled(false);
    EXPECT_FALSE(mirror->isEnabled());

    // Its own caption differs: a caption change of the link is not passed on.
    mirror->SetCaption(QStringLiteral("Next marker"));
    linked->SetCaption(QStringLiteral("Next!"));
    EXPECT_EQ(mirror->Caption(), QStringLiteral("Next marker"));

    // Not mirroring the checked state: it keeps its own.
    auto* own = new TSynchronisedAction(&list);
    own->SetSynchroniseChecked(false);
    own->SetLinkedAction(linked);
    linked->SetChecked(true);
    EXPECT_FALSE(own->isChecked());

    // Mirroring switched on again copies every mirrored property at once.
    auto* late = new TSynchronisedAction(&list);
    late->SetSynchroniseEnabled(false);
    late->SetLinkedAction(linked);
    late->SetCaption(QStringLiteral("mine"));
    EXPECT_TRUE(late->isEnabled());
    late->SetSynchroniseEnabled(true);
    EXPECT_FALSE(late->isEnabled());
    EXPECT_EQ(late->Caption(), QStringLiteral("Next!"));
}

TEST_F(Actions, ExecutingOverAnAutoCheckLinkTogglesItOnceAndRunsTheHandlerOnce) {
    auto* offline = new TAction(&list);
    offline->SetAutoCheck(true);
    int runs = 0;
    offline->SetOnExecute([&](QObject*) { ++runs; });
    auto* twoState = new TTwoStateAction(&list);
    twoState->SetLinkedAction(offline);
    EXPECT_TRUE(twoState->Execute());
    EXPECT_TRUE(offline->isChecked());
    EXPECT_TRUE(twoState->isChecked());
    EXPECT_EQ(runs, 1);
    twoState->trigger();
    EXPECT_FALSE(offline->isChecked());
    EXPECT_FALSE(twoState->isChecked());
    EXPECT_EQ(runs, 2);
    // Unlinked, it behaves as an ordinary action.
    delete offline;
    EXPECT_EQ(twoState->LinkedAction(), nullptr);
}

TEST_F(Actions, AnEnabledHiddenActionAnswersItsKeyWhileItsWindowIsActive) {
    QWidget window;
    auto* control = new TKeyCounter(&window);
    auto* edit = new QLineEdit(&window);
    edit->move(0, 40);
    int fuel = 0;
    int debug = 0;
    int model = 0;
    int shown = 0;
    const auto action = [&](int ShortCut, int& Runs) {
        auto* a = new TAction(&list);
        a->SetShortCut(ShortCut);
        a->SetOnExecute([&Runs](QObject*) { ++Runs; });
        window.addAction(a);
        return a;
    };
    action(192, fuel)->setVisible(false);  // ` : hidden and enabled
    TAction* off = action(0x6078, debug);  // Ctrl+Shift+F9: hidden and disabled
    off->setEnabled(false);
    off->setVisible(false);
    TAction* later = action(0, model);  // hidden, enabled and given its key afterwards
    later->setVisible(false);
    later->setEnabled(false);
    later->setEnabled(true);
    later->SetShortCut(27);
    action(0x4000 | 'K', shown);  // Ctrl+K: a visible action keeps Qt's path
    new THiddenActionShortCuts(&window, &list);
    ASSERT_TRUE(Activate(window));

    control->setFocus();
    ASSERT_TRUE(
        WaitFor([&] { return QApplication::focusWidget() == control; }, std::chrono::milliseconds(2000)));
    QTest::keyClick(control, Qt::Key_QuoteLeft);
    QTest::keyClick(control, Qt::Key_Escape);
    QTest::keyClick(control, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(fuel, 1);
    EXPECT_EQ(model, 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(control->Keys, 0);
    // A disabled hidden action leaves its key to the control.
    QTest::keyClick(control, Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(debug, 0);
    EXPECT_EQ(control->Keys, 1);

    // A text field keeps the character typed into it.
    edit->setFocus();
    ASSERT_TRUE(
        WaitFor([&] { return QApplication::focusWidget() == edit; }, std::chrono::milliseconds(2000)));
    QTest::keyClick(edit, Qt::Key_QuoteLeft);
    EXPECT_EQ(fuel, 1);
    EXPECT_EQ(edit->text(), QStringLiteral("`"));

    // Another window active: the keys are not the list's.
    QWidget second;
    auto* secondControl = new TKeyCounter(&second);
    ASSERT_TRUE(Activate(second));
    secondControl->setFocus();
    QTest::keyClick(secondControl, Qt::Key_QuoteLeft);
    QTest::keyClick(secondControl, Qt::Key_Escape);
    EXPECT_EQ(fuel, 1);
    EXPECT_EQ(model, 1);
}

TEST_F(Actions, AKeySharedWithTheLinkedActionRunsTheCommandOnce) {
    QWidget window;
    int clears = 0;
    auto* clear = new TAction(&list);
    clear->SetShortCut(0x8000 | 'M');
    clear->SetOnExecute([&](QObject*) { ++clears; });
    // As the list is built: the key first, the link afterwards.
    auto* twin = new TSynchronisedAction(&list);
    twin->SetShortCut(0x8000 | 'M');
    twin->SetLinkedAction(clear);
    window.addAction(clear);
    window.addAction(twin);
    ASSERT_TRUE(Activate(window));

    QTest::keyClick(&window, Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(clears, 1);
    // The link moves to another key: the twin answers its own again.
    clear->SetShortCut(0x8000 | 'N');
    QTest::keyClick(&window, Qt::Key_M, Qt::AltModifier);
    QTest::keyClick(&window, Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(clears, 3);
}

}  // namespace
