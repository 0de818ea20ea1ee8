// labels: ui
// The widget side of the common services: hint overlays and lock covers that lie on their controls,
// follow them and go with them; menus built and walked as the menus module does; actions refused
// with a beep; combo boxes filled in the language's notation; layout, focus and file-dialog helpers.

#include "FakePlatform.h"
#include "Lib.CommonUi.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// One QApplication per process, created on first use, because every test here builds widgets.
QApplication& App() {
    static int argc = 1;
    static char name[] = "LibCommonUiTest";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Members are built in declaration order, so the fake platform exists before TCommon and TCommonUi
// and outlives them. Its recorded beeps and message boxes are what the tests check.
class CommonUiTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }
    // Restores the invariant notation so a test that changes the decimal separator cannot affect
    // later tests.
    void TearDown() override { SetProcessFormatSettings(TFormatSettings::Invariant()); }

    TFakePlatform Platform;
    TCommon Common;
    TCommonUi Ui;
};

// A page with a panel of controls, as the pages build them.
struct TPage {
    // TPage owns Form and deletes it in its destructor; Panel and Option are children and go with
    // it, which is why copying is forbidden.
    QWidget* Form = new QWidget;
    QFrame* Panel = new QFrame(Form);
    QCheckBox* Option = new QCheckBox(QStringLiteral("Option"), Panel);
    TPage() {
        Form->setObjectName(QStringLiteral("frmPage"));
        Panel->setObjectName(QStringLiteral("pnlMap"));
        Form->resize(400, 300);
        Panel->setGeometry(10, 20, 200, 100);
        // The form is shown so that isVisible and childAt reflect real on-screen state.
        Form->show();
    }
    ~TPage() { delete Form; }
    TPage(const TPage&) = delete;
    TPage& operator=(const TPage&) = delete;
    // Covers are found by the panel's object name plus a suffix; each lookup gives null when no
    // such cover exists.
    QLabel* Overlay() const { return Form->findChild<QLabel*>(QStringLiteral("pnlMap_DisabledHintLabel")); }
    QLabel* Lock() const { return Form->findChild<QLabel*>(QStringLiteral("pnlMap_DynamicPanelLock")); }
};

TEST_F(CommonUiTest, OverlayShowsTheHintOverItsDisabledControlAndFollowsIt) {
    TPage page;
    Ui.EnableControls(page.Panel, false, false, QStringLiteral("Connect first"));
    QLabel* overlay = page.Overlay();
    ASSERT_NE(overlay, nullptr);
    // ControlOverlays lists every overlay that is still alive, here just this one.
    EXPECT_EQ(Ui.ControlOverlays(), QList<QLabel*>{overlay});
    EXPECT_FALSE(page.Panel->isEnabled());
    EXPECT_FALSE(page.Option->isEnabled());  // a hint was given: the children follow
    EXPECT_EQ(overlay->toolTip(), QStringLiteral("Connect first"));
    EXPECT_EQ(overlay->cursor().shape(), Qt::ForbiddenCursor);
    EXPECT_TRUE(overlay->isVisible() && overlay->isEnabled() && overlay->text().isEmpty());
    // The overlay is a sibling of the panel inside the form and has exactly the panel's geometry.
    EXPECT_EQ(overlay->geometry(), page.Panel->geometry());
    // The overlay is what the mouse finds over the disabled panel, so its hint shows.
    EXPECT_EQ(page.Form->childAt(page.Panel->geometry().center()), overlay);

    // Disabled again with another hint: still one overlay, with the new hint.
    Ui.EnableControls(page.Panel, false, false, QStringLiteral("Read the settings first"));
    // The second call reuses the existing label and changes only its tool tip.
    EXPECT_EQ(Ui.ControlOverlays().size(), 1);
    EXPECT_EQ(page.Overlay()->toolTip(), QStringLiteral("Read the settings first"));

    page.Panel->setGeometry(30, 40, 250, 120);
    // Overlays do not follow their control by themselves; ResizeControlOverlays copies each
    // control's current geometry.
    Ui.ResizeControlOverlays();
    EXPECT_EQ(overlay->geometry(), QRect(30, 40, 250, 120));
    page.Panel->hide();
    // RefreshDisabledControl matches the overlay's visibility to its control's, in both
    // directions.
    Ui.RefreshDisabledControl(page.Panel);
    EXPECT_FALSE(overlay->isVisible());
    page.Panel->show();
    Ui.RefreshDisabledControl(page.Panel);
    EXPECT_TRUE(overlay->isVisible());

    // Enabled with its children: the overlay stays; without: it goes.
    Ui.EnableControls(page.Panel, true, true, QString());
    EXPECT_EQ(page.Overlay(), overlay);
    Ui.EnableControls(page.Panel, false, false, QString());
    // The first call makes an overlay again; enabling without the children then removes it.
    Ui.EnableControls(page.Panel, true, false, QString());
    EXPECT_EQ(page.Overlay(), nullptr);
    EXPECT_TRUE(Ui.ControlOverlays().isEmpty());

    // Without a hint the children keep their state; with EnableChildren no overlay is made.
    Ui.EnableControls(page.Panel, false, false, QString());
    // Option is disabled anyway through its parent; WA_ForceDisabled shows whether it was disabled
    // itself, which without a hint it is not.
    EXPECT_TRUE(page.Option->testAttribute(Qt::WA_ForceDisabled) == false);
    ASSERT_NE(page.Overlay(), nullptr);
    EXPECT_TRUE(page.Overlay()->toolTip().isEmpty());
    Ui.EnableControls(page.Panel, true, false, QString());
    // Here the third argument disables the children themselves, so Option carries
    // WA_ForceDisabled, and no overlay is made.
    Ui.EnableControls(page.Panel, false, true, QString());
    EXPECT_EQ(page.Overlay(), nullptr);
    EXPECT_TRUE(page.Option->testAttribute(Qt::WA_ForceDisabled));
}

TEST_F(CommonUiTest, CoversGoWithTheirFormOrControl) {
    TPage page;
    auto* second = new QFrame(page.Form);
    second->setObjectName(QStringLiteral("pnlOther"));
    Ui.EnableControls(page.Panel, false, false, QStringLiteral("hint"));
    Ui.EnableControls(second, false, false, QStringLiteral("hint"));
    // Locks are kept in their own list, apart from the overlays.
    Ui.LockControls(page.Panel, true, QStringLiteral("Locked"));
    EXPECT_EQ(Ui.ControlOverlays().size(), 2);
    EXPECT_EQ(Ui.ControlLocks().size(), 1);

    // A control freed alone takes its overlay along.
    delete second;
    EXPECT_EQ(Ui.ControlOverlays().size(), 1);
    EXPECT_EQ(page.Form->findChild<QLabel*>(QStringLiteral("pnlOther_DisabledHintLabel")), nullptr);

    // The form goes: every cover leaves its list; resizing afterwards touches nothing freed.
    delete page.Form;
    // Clearing Form keeps ~TPage from deleting it again, since deleting a null pointer does
    // nothing.
    page.Form = nullptr;
    EXPECT_TRUE(Ui.ControlOverlays().isEmpty());
    EXPECT_TRUE(Ui.ControlLocks().isEmpty());
    // This would touch freed labels if the lists still held them.
    Ui.ResizeControlOverlays();

    // Covers freed after the services object are no concern of it.
    TPage later;
    {
        // The overlay made here outlives shortLived.
        TCommonUi shortLived;
        shortLived.EnableControls(later.Panel, false, false, QStringLiteral("hint"));
    }
    // Deleting the remaining label must not reach back into the destroyed services object.
    delete later.Overlay();
}

TEST_F(CommonUiTest, LockCoverIsAYellowNoticeOverTheDisabledControl) {
    TPage page;
    Ui.LockControls(page.Panel, false, QString());  // nothing to remove: just enabled
    EXPECT_TRUE(page.Panel->isEnabled());
    Ui.LockControls(page.Panel, true, QStringLiteral("Locked by the installer"));
    // A second lock on the same control replaces the text and keeps one label.
    Ui.LockControls(page.Panel, true, QStringLiteral("Unlock the controller first"));
    QLabel* lock = page.Lock();
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(Ui.ControlLocks(), QList<QLabel*>{lock});
    EXPECT_EQ(lock->text(), QStringLiteral("Unlock the controller first"));
    EXPECT_EQ(lock->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(lock->autoFillBackground());
    // autoFillBackground is what makes the label paint the yellow Window colour from its palette.
    EXPECT_EQ(lock->palette().color(QPalette::Window), QColor(255, 255, 0));
    EXPECT_EQ(lock->geometry(), page.Panel->geometry());
    EXPECT_FALSE(page.Panel->isEnabled());
    EXPECT_EQ(page.Form->childAt(page.Panel->geometry().center()), lock);

    page.Panel->setGeometry(0, 0, 120, 60);
    Ui.ResizeControlOverlays();  // the locks too
    EXPECT_EQ(lock->geometry(), QRect(0, 0, 120, 60));
    // Unlocking removes the label from the form and from the list and enables the panel again.
    Ui.LockControls(page.Panel, false, QString());
    EXPECT_EQ(page.Lock(), nullptr);
    EXPECT_TRUE(Ui.ControlLocks().isEmpty());
    EXPECT_TRUE(page.Panel->isEnabled());
}

TEST_F(CommonUiTest, MenusAreBuiltAndWalkedInOrder) {
    QMenu root;
    int clicked = 0;
    // Items in the same group, here 3, become checkable and exclusive; the trailing 0 in the First
    // call places it at the front.
    QAction* normal = TCommonUi::CreateMenuItem(&root, QStringLiteral("Normal"), 1, [&] { ++clicked; });
    QAction* radioA = TCommonUi::CreateMenuItem(&root, QStringLiteral("A"), 2, nullptr, 3);
    QAction* radioB = TCommonUi::CreateMenuItem(&root, QStringLiteral("B"), 3, nullptr, 3);
    QAction* first = TCommonUi::CreateMenuItem(&root, QStringLiteral("First"), 4, nullptr, 0, 0);
    QAction* separator = TCommonUi::CreateMenuItemSeparator(&root, 1);
    QAction* twin = TCommonUi::CreateMenuItemDoubleSeparator(&root);
    // First was inserted at index 0 and the separator at index 1; every other item was appended.
    EXPECT_EQ(root.actions(), (QList<QAction*>{first, separator, normal, radioA, radioB, twin}));
    EXPECT_FALSE(normal->isCheckable());
    EXPECT_TRUE(radioA->isCheckable());
    EXPECT_EQ(radioA->actionGroup(), radioB->actionGroup());
    EXPECT_TRUE(radioA->actionGroup()->isExclusive());
    EXPECT_EQ(radioA->property("GroupIndex").toInt(), 3);
    EXPECT_TRUE(separator->isSeparator());
    // The double separator is a disabled "=" item that is recognised by its tag.
    EXPECT_EQ(twin->text(), QStringLiteral("="));
    EXPECT_FALSE(twin->isEnabled());
    EXPECT_EQ(TCommonUi::MenuItemTag(twin), DoubleSeparatorTag);
    normal->trigger();
    EXPECT_EQ(clicked, 1);

    // Root > Sub > Leaf (tag 5): the leaf, its parent and the root get checked.
    QMenu* sub = root.addMenu(QStringLiteral("Sub"));
    QAction* leaf = TCommonUi::CreateMenuItem(sub, QStringLiteral("Leaf"), 5, nullptr);
    QAction* hidden = TCommonUi::CreateMenuItem(sub, QStringLiteral("Hidden"), 6, nullptr);
    hidden->setVisible(false);
    // The search starts at the root's own action and marks every menu on the path down to the
    // match.
    TCommonUi::CheckMenuItemWithTag(root.menuAction(), 5, true);
    EXPECT_TRUE(leaf->isChecked());
    EXPECT_TRUE(sub->menuAction()->isChecked());
    EXPECT_TRUE(root.menuAction()->isChecked());
    EXPECT_FALSE(normal->isChecked());
    TCommonUi::CheckMenuItemWithTag(root.menuAction(), 99, true);  // never unchecks
    EXPECT_TRUE(leaf->isChecked());

    QStringList order;
    // The walk is depth-first, starting with the root's own action, which has no text. Each
    // submenu's action comes before its items, and hidden items are included.
    TCommonUi::ForEachMenuItem(root.menuAction(), [&](QAction* Item) { order << Item->text(); });
    EXPECT_EQ(order, (QStringList{"", "First", "-", "Normal", "A", "B", "=", "Sub", "Leaf", "Hidden"}));
    // Only visible items are counted. Sub has Leaf but not Hidden, so 1. The root has First, the
    // separator, Normal, A, B, = and Sub, so 7; the count is not recursive.
    EXPECT_EQ(TCommonUi::MenuVisibleCount(sub->menuAction()), 1);
    EXPECT_EQ(TCommonUi::MenuVisibleCount(root.menuAction()), 7);
    radioA->trigger();
    // B is in the same exclusive group, so checking it unchecks A.
    radioB->trigger();
    EXPECT_FALSE(radioA->isChecked());
    EXPECT_TRUE(radioB->isChecked());

    // An item made from an action shows the action's state and runs it.
    QAction act(QStringLiteral("Connect"));
    int runs = 0;
    QObject::connect(&act, &QAction::triggered, [&] { ++runs; });
    QAction* item = TCommonUi::CreateMenuItemFromAction(&root, &act, false);
    EXPECT_EQ(item->text(), QStringLiteral("Connect"));
    act.setText(QStringLiteral("Disconnect"));
    act.setEnabled(false);
    // The item follows changes made to the action after it was created, both text and enabled
    // state.
    EXPECT_EQ(item->text(), QStringLiteral("Disconnect"));
    EXPECT_FALSE(item->isEnabled());
    act.setEnabled(true);
    item->trigger();
    EXPECT_EQ(runs, 1);
    // The item was appended to the end of the menu.
    EXPECT_EQ(root.actions().last(), item);
}

TEST_F(CommonUiTest, ActionsRunOnlyWhenVisibleEnabledAndHandled) {
    QWidget form;
    QAction handled(&form), hidden(&form), disabled(&form), bare(&form);
    int runs = 0;
    // bare gets no handler, so it counts as unhandled even though it is visible and enabled.
    for (QAction* a : {&handled, &hidden, &disabled}) {
        QObject::connect(a, &QAction::triggered, &form, [&] { ++runs; });
    }
    hidden.setVisible(false);
    disabled.setEnabled(false);
    EXPECT_TRUE(TCommonUi::CanExecuteAction(&handled));
    // A null action, a hidden one, a disabled one and an unhandled one are each refused by both
    // checks.
    for (QAction* refused : {static_cast<QAction*>(nullptr), &hidden, &disabled, &bare}) {
        EXPECT_FALSE(TCommonUi::CanExecuteAction(refused));
        EXPECT_FALSE(TCommonUi::ExecuteActionIfEnabledAndVisible(refused, &form));
    }
    // The refusals above made no sound; only the OrBeep variant beeps.
    EXPECT_TRUE(Platform.WarningBeeps.empty());
    EXPECT_FALSE(TCommonUi::ExecuteActionOrBeep(&hidden, &form));
    EXPECT_EQ(runs, 0);
    ASSERT_EQ(Platform.WarningBeeps.size(), 1u);
    // The beep is recorded with the caller's name and the flag true.
    EXPECT_EQ(Platform.WarningBeeps[0], std::make_pair(QStringLiteral("ExecuteActionOrBeep"), true));
    EXPECT_TRUE(TCommonUi::ExecuteActionOrBeep(&handled, &form));
    EXPECT_EQ(runs, 1);

    EXPECT_FALSE(TCommonUi::InvokeLaterOrBeep(&form, &disabled));
    EXPECT_TRUE(TCommonUi::InvokeLaterOrBeep(&form, &handled));
    // The accepted action is queued and runs only once events are processed.
    EXPECT_EQ(runs, 1);  // after the current event
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(Platform.WarningBeeps.size(), 1u);
}

TEST_F(CommonUiTest, CombosInTheLanguagesNotation) {
    TFormatSettings polish = TFormatSettings::Invariant();
    polish.DecimalSeparator = QLatin1Char(',');
    // The comma separator shows that the combos use the process notation rather than a fixed one.
    SetProcessFormatSettings(polish);
    QComboBox combo;
    int changes = 0;
    // Filling a combo must not emit index changes; see the count checked at the end.
    QObject::connect(&combo, &QComboBox::currentIndexChanged, [&] { ++changes; });
    auto items = [&] {
        QStringList texts;
        for (int i = 0; i < combo.count(); ++i) {
            texts << combo.itemText(i);
        }
        return texts;
    };
    // Each value is multiplied by 0.5: 10 gives 5, shown as "5", and 15 gives 7.5, shown as "7,5".
    TCommonUi::FillComboR(&combo, std::vector<int>{10, 15}, 0.5, "%.1f", "%.0f", -1, "Off");
    EXPECT_EQ(items(), (QStringList{"5", "7,5"}));
    TCommonUi::FillCombo(&combo, std::vector<int>{0, 5, 0}, 0, "Off");
    EXPECT_EQ(items(), (QStringList{"Off", "5", "0"}));  // only the first item is tested
    // 255 is the value replaced by "Disabled"; 3 times 0.1 gives 0.3, shown as "0,3 V".
    TCommonUi::FillCombo(&combo, std::vector<int>{255, 3}, 0.1, "%.1f V", 255, "Disabled");
    EXPECT_EQ(items(), (QStringList{"Disabled", "0,3 V"}));
    // 1.25 is shown with two decimals and a literal percent sign; 2.0 is shown as a plain "2".
    TCommonUi::FillCombo(&combo, std::vector<double>{1.25, 2.0}, "%.2f%%", -1.0, "Off");
    EXPECT_EQ(items(), (QStringList{"1,25%", "2"}));
    TCommonUi::FillCombo(&combo, QStringList{"Petrol", "LPG"}, true);
    EXPECT_EQ(items(), (QStringList{"Petrol", "LPG"}));
    // After filling, no item is selected.
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(changes, 0);
}

TEST_F(CommonUiTest, LayoutAndFocus) {
    QWidget form;
    form.resize(200, 100);
    auto* box = new QWidget(&form);
    box->setGeometry(0, 0, 30, 40);
    // In the 200 by 100 form the box ends up 100 by 100 at x = (200 - 100) / 2 = 50; the false
    // call leaves it there.
    TCommonUi::CenterControlInParent(box, true);
    EXPECT_EQ(box->geometry(), QRect(50, 0, 100, 100));
    TCommonUi::CenterControlInParent(box, false);
    EXPECT_EQ(box->geometry(), QRect(50, 0, 100, 100));

    auto* a = new QWidget(&form);
    auto* b = new QWidget(&form);
    a->setGeometry(10, 5, 20, 10);
    b->setGeometry(40, 5, 30, 10);  // span 10 .. 70
    // The pair spans 10 to 70, 60 wide, so its new start is (200 - 60) / 2 = 70, and b keeps its
    // 30 offset from a, landing at 100.
    TCommonUi::CenterControlsHorizInParent(&form, {a, b});
    EXPECT_EQ(a->x(), 70);  // 100 - 10 - 30 + 10
    EXPECT_EQ(b->x(), 100);

    auto* panel = new QWidget(&form);
    panel->setGeometry(20, 10, 150, 80);
    auto* ref = new QWidget(panel);
    ref->setGeometry(30, 0, 50, 10);
    auto* label = new QWidget(&form);
    label->setGeometry(0, 0, 40, 10);
    // ref's right edge in form coordinates is 20 + 30 + 50 = 100; the label's right edge is placed
    // there.
    TCommonUi::AlignToRightOf(ref, label);
    EXPECT_EQ(label->x(), 20 + 30 + 50 - 40);

    auto* edit = new QCheckBox(panel);
    form.show();
    EXPECT_TRUE(TCommonUi::CanFocusControl(edit));
    panel->hide();
    EXPECT_FALSE(TCommonUi::CanFocusControl(edit));  // visible itself, inside a hidden panel
    panel->show();
    panel->setEnabled(false);
    EXPECT_FALSE(TCommonUi::CanFocusControl(edit));
    // The top-level widget above the control is returned; a top-level widget itself has none.
    EXPECT_EQ(TCommonUi::FindParentForm(edit), &form);
    EXPECT_EQ(TCommonUi::FindParentForm(&form), nullptr);

    int clicks = 0;
    QObject::connect(edit, &QCheckBox::toggled, [&] { ++clicks; });
    // The state changes without emitting toggled, so the handler never runs.
    TCommonUi::SafeSetChecked(edit, true);
    EXPECT_TRUE(edit->isChecked());
    EXPECT_EQ(clicks, 0);

    TCommonUi::PlaceFormOnScreen(&form, 40, 30, 5, 6);
    EXPECT_EQ(form.pos(), QPoint(40, 30));
    // A position far off every screen falls back to the last two arguments.
    TCommonUi::PlaceFormOnScreen(&form, -50000, -50000, 5, 6);
    EXPECT_EQ(form.pos(), QPoint(5, 6));
}

TEST_F(CommonUiTest, ControlsCopiedAndMoved) {
    QWidget form;
    auto* tpl = new QFrame(&form);
    tpl->setObjectName(QStringLiteral("pnlTemplate"));
    tpl->setGeometry(1, 2, 100, 50);
    tpl->setFrameShape(QFrame::Box);
    auto* caption = new QLabel(QStringLiteral("Bank 1"), tpl);
    caption->setObjectName(QStringLiteral("lblTemplate"));
    caption->setGeometry(3, 4, 60, 20);
    auto* button = new QPushButton(QStringLiteral("Read"), tpl);
    button->setObjectName(QStringLiteral("btnTemplate"));

    QWidget target;
    // The callback names each copy after its source, for example pnlTemplate becomes pnlBank2.
    QWidget* copy = TCommonUi::CopyControls(tpl, &target, &target, [](QWidget* Source) {
        return Source->objectName().replace(QStringLiteral("Template"), QStringLiteral("Bank2"));
    });
    ASSERT_NE(qobject_cast<QFrame*>(copy), nullptr);
    EXPECT_EQ(copy->parentWidget(), &target);
    EXPECT_EQ(copy->objectName(), QStringLiteral("pnlBank2"));
    EXPECT_EQ(copy->geometry(), tpl->geometry());
    EXPECT_EQ(static_cast<QFrame*>(copy)->frameShape(), QFrame::Box);
    auto* copiedLabel = copy->findChild<QLabel*>(QStringLiteral("lblBank2"));
    ASSERT_NE(copiedLabel, nullptr);
    EXPECT_EQ(copiedLabel->text(), QStringLiteral("Bank 1"));
    EXPECT_EQ(copiedLabel->geometry(), caption->geometry());
    ASSERT_NE(copy->findChild<QPushButton*>(QStringLiteral("btnBank2")), nullptr);
    // Exactly two widgets are copied, the label and the button, and no extra wrapper is added.
    EXPECT_EQ(copy->findChildren<QWidget*>().size(), 2);

    // A view moves into its container and stays as visible as it was.
    QWidget container;
    auto* view = new QWidget;
    view->show();
    // QWidget::setParent hides a widget, so keeping view shown is the helper's work.
    TCommonUi::ChangeControlParent(&container, view);
    EXPECT_EQ(view->parentWidget(), &container);
    EXPECT_FALSE(view->isHidden());
    EXPECT_FALSE(view->isWindow());
}

TEST_F(CommonUiTest, SaveDialogAndPictures) {
    QTemporaryDir dir;
    QFile existing(dir.filePath(QStringLiteral("car.sdf")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    QFileDialog dialog(nullptr, QString(), dir.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("sdf"));
    // The chosen name has the wrong extension, and car.sdf already exists.
    dialog.selectFile(dir.filePath(QStringLiteral("car.txt")));
    // True means the name was changed. The extension became sdf, and because car.sdf exists the
    // name was numbered "car (1).sdf", with one message box shown.
    EXPECT_TRUE(TCommonUi::VerifySaveFileName(&dialog));
    EXPECT_EQ(dialog.selectedFiles(), QStringList{dir.filePath(QStringLiteral("car (1).sdf"))});
    EXPECT_EQ(Platform.MessageBoxes.size(), 1u);
    EXPECT_FALSE(TCommonUi::VerifySaveFileName(&dialog));  // now it has the extension

    // The neutral picture "__<name>" in the program's resource folder.
    const QString resources = TCommon::AppRelativeResourcesDir();
    // Remembered so that only a folder this test created is removed afterwards.
    const bool existed = QFileInfo(resources).isDir();
    ASSERT_TRUE(QDir().mkpath(resources));
    // The process id keeps parallel test runs from sharing a file.
    const QString name = QStringLiteral("logo%1").arg(QCoreApplication::applicationPid());
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(resources + "__" + name + ".png"));
    QImage loaded;
    EXPECT_TRUE(TCommonUi::LoadNeutralImage(loaded, name, QStringLiteral(".png")));
    EXPECT_EQ(loaded.size(), QSize(4, 3));
    QImage untouched;
    // No language-specific file exists, so loading fails and the image stays null.
    EXPECT_FALSE(TCommonUi::LoadLangImage(untouched, QStringLiteral("pl"), name, QStringLiteral(".png")));
    // A name that climbs out of the folder with "../" is refused.
    EXPECT_FALSE(
        TCommonUi::LoadNeutralImage(untouched, QStringLiteral("../") + name, QStringLiteral(".png")));
    EXPECT_TRUE(untouched.isNull());
    QFile::remove(resources + "__" + name + ".png");
    if (!existed) {
        // rmdir removes only an empty folder, and it is called only when this test created it.
        QDir().rmdir(resources);
    }
}

}  // namespace
