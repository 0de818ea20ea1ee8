// labels: ui
// The Model page and its chart over the program's device side (the real main and DI modules) with
// the controller's model actions and preferences, on the fixture model (1; 2), (3; 4), (5; 6),
// (8; 9) as (Tb; Tg) in ms: mouse, key and button editing, the storing rule OFF-LINE and on-line,
// the blinks on a fake clock, move and tilt, the idle points, the visible range, the verification
// lock, the show/hide strip between two pages, and how often the chart replots.

#include "AdvGlowButton.h"
#include "AdvSmoothStatusIndicator.h"
#include "App.ActionCatalogue.h"
#include "App.Preferences.h"
#include "ConnectionRig.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Clock.h"
#include "Lib.ControlRttiWidgets.h"
#include "Lib.Images.h"
#include "Lib.MenuBinding.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexControllerVcl.h"
#include "Modules.Tarvo.Maps.h"
#include "Platform.IniFiles.h"
#include "RActions.h"
#include "SimDi.h"
#include "SimTarvo.h"
#include "UpDown.h"
#include "WaitFor.h"
#include "Win.CtlModelChart.h"
#include "Win.PageModel.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSlider>
#include <QTest>

namespace {

void App() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "WinPageModelTest";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

std::uint64_t FakeNow = 100000;
std::uint64_t FakeTick() {
    return FakeNow;
}

using TPoints = std::vector<std::pair<double, double>>;
// A point placed with the mouse: within a pixel of the aim (about 0.05 ms at this size).
constexpr double KPixel = 0.1;
const TPoints KFixture = {{1, 2}, {3, 4}, {5, 6}, {8, 9}};

struct PageModel : ::testing::Test {
    PageModel() {
        Config.SetPreventSaveIniFile(true);
        Rig.Logic.OnProgramStart();
        Rig.Common.InitGnuGetText(QStringLiteral("Darudedo"), QStringLiteral("en"), nullptr);
        Binder.AttachLogic(&Rig.Logic);
        // As the start-up wires it: a change of a UI-state variable marks its bindings.
        Rig.UIState.SetOnVariableChange(
            [this](TVariable* Variable) { Rig.Logic.OnLogicMarkBindingsWhenVariableChanges(Variable); });
        RegisterWidgetRtti();
        InstallMenuBindings();
        Actions.setObjectName(QStringLiteral("ActionManagerMain"));
        const TAction::TExecuteEvent none = [](QObject*) {};
        BuildActionCatalogue(&Actions, {{QString::fromLatin1(ActDummyExecute), none}});
        Ctl = std::make_unique<TOrvexControllerVcl>(Rig.Manager.get(), &Rig.Logic, &Binder, nullptr, &Config,
                                                    &Queue);
        Ctl->AttachActionList(&Actions);
        Ctl->InstallDeviceHandlers();
        Ctl->InstallPreferenceHandlers();
        Ctl->RegisterMainForm(&Host);
        ModuleCommon->SetLogic(&Rig.Logic);
        SetTickSource(&FakeTick);
        Page = MakePage(&OwnerA);
    }
    ~PageModel() override {
        delete Page2;
        delete Page;
        SetTickSource(nullptr);
        ModuleCommon->SetLogic(nullptr);
        Ctl.reset();
    }

    TPageModel* MakePage(QWidget* Owner) {
        TPageModel* page = TBaseView::Create<TPageModel>(Owner, false);
        page->show();
        page->resize(940, 480);
        page->PnlView()->parentWidget()->resize(940, 480);
        page->InitDependencies();
        // As the view switcher marks it when the page is shown: the keys reach only an active page.
        page->FIsActive = true;
        page->UpdateControlSize(nullptr);
        page->UpdateModel(true);
        page->CtlModel()->Chart()->replot();
        return page;
    }
    TCtlModelChart* Chart() const { return Page->CtlModel(); }
    TUIStateTarvo* Ui() const { return Rig.TarvoModule->UIState(); }

    void Offline() {
        Ctl->MarkGasEcuOffline(true, false, false);
        ASSERT_TRUE(Rig.Manager->IsOffLineModeActive());
    }
    void Online() {
        TSimIdentity identity;
        Rig.Sim.SetIdentity(identity);
        Tarvo = std::make_unique<TSimTarvo>(Rig.Sim, identity.Record.AppMainModuleVersion);
        Rig.Di = std::make_unique<TSimDi>(Rig.Sim, identity.Record.AppExt1ModuleVersion);
        Rig.Connect();
        ASSERT_TRUE(Rig.Manager->IsApplicationModeActive());
        ASSERT_TRUE(Rig.Logic.AuthorizedAction());
        // As the controller does after connecting: the UI state from the device state, every
        // binding run, and from then on the bindings follow their variables.
        Rig.Logic.ForceRefreshUI();
    }
    void Check(const char* Action, bool Value) {
        Actions.findChild<TAction*>(QLatin1String(Action))->SetChecked(Value);
    }
    // Both the model and its local copy; the rest of the 15 points unused.
    void SetModel(const TPoints& Points) {
        {
            TVariable::TSectionLock lock;
            for (std::size_t i = 0; i < 15; ++i) {
                const bool used = i < Points.size();
                for (TModelPoint* p : {Ui()->FModelPoints[i], Ui()->FLocalModelPoints[i]}) {
                    p->FTb->SetDoubleValue(used ? Points[i].first : 65535);
                    p->FTg->SetDoubleValue(used ? Points[i].second : 65535);
                }
            }
            Ui()->FLocalModelManualChange->SetIntValue(0);
        }
        Tick();
    }
    static TPoints Read(const std::array<TModelPoint*, 15>& Points) {
        TVariable::TSectionLock lock;
        TPoints read;
        for (TModelPoint* p : Points) {
            if (p->FTb->DoubleValue() > 65534 && p->FTg->DoubleValue() > 65534) {
                break;
            }
            read.emplace_back(p->FTb->DoubleValue(), p->FTg->DoubleValue());
        }
        return read;
    }
    TPoints Local() const { return Read(Ui()->FLocalModelPoints); }
    TPoints Model() const { return Read(Ui()->FModelPoints); }
    // One main tick: the binder's pass, then the page's cyclic refresh.
    void Tick() {
        Binder.ProcessBindingEvents(QString());
        Page->UpdateCyclicValues();
        Queue.TimerMessagesTimer();
    }
    QStringList Beeps() {
        QStringList tags;
        for (const auto& [tag, comm] : Rig.Platform.WarningBeeps) {
            tags << tag;
        }
        Rig.Platform.WarningBeeps.clear();
        return tags;
    }
    void Press(Qt::MouseButton Button, double Tb, double Tg, Qt::KeyboardModifiers Mods = {}) {
        QTest::mousePress(Chart()->Chart(), Button, Mods, Chart()->PixelOf(Tb, Tg));
    }
    void Click(Qt::MouseButton Button, double Tb, double Tg, Qt::KeyboardModifiers Mods = {}) {
        QTest::mouseClick(Chart()->Chart(), Button, Mods, Chart()->PixelOf(Tb, Tg));
    }
    void Drag(double FromTb, double FromTg, double ToTb, double ToTg) {
        QWidget* plot = Chart()->Chart();
        const QPoint from = Chart()->PixelOf(FromTb, FromTg);
        const QPoint to = Chart()->PixelOf(ToTb, ToTg);
        QTest::mousePress(plot, Qt::LeftButton, {}, from);
        for (const QPoint& p : {from + QPoint(12, 0), to}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(plot->mapToGlobal(p)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(plot, &move);
        }
        QTest::mouseRelease(plot, Qt::LeftButton, {}, to);
    }
    // A key as the application's short-cut handler hands it to the page.
    bool Key(int QtKey, Qt::KeyboardModifiers Mods = {}) {
        QKeyEvent event(QEvent::KeyPress, QtKey, Mods);
        return Page->OnAppShortCut(&event);
    }
    void Select(int Index) {
        const auto& p = Chart()->Points()[std::size_t(Index)];
        Click(Qt::LeftButton, p.Tb, p.Tg);
        ASSERT_EQ(Chart()->SelectedPoint(), Index);
    }

    bool appReady = (App(), true);
    TConnectionRig Rig{60, false, true};
    std::unique_ptr<TSimTarvo> Tarvo;
    TConfig Config;
    TMessageQueue Queue;
    TBinder Binder;
    TBindingUtils Utils;
    QWidget Host;
    QObject Actions;
    std::unique_ptr<TOrvexControllerVcl> Ctl;
    QWidget OwnerA;
    QWidget OwnerB;
    TPageModel* Page = nullptr;
    TPageModel* Page2 = nullptr;
};

// Times as stored: two decimals. A point placed by the mouse lands within a pixel of the aim
// (Tolerance).
void ExpectPoints(const TPoints& Actual, const TPoints& Expected, const char* What,
                  double Tolerance = 0.006) {
    ASSERT_EQ(Actual.size(), Expected.size()) << What;
    for (std::size_t i = 0; i < Actual.size(); ++i) {
        EXPECT_NEAR(Actual[i].first, Expected[i].first, Tolerance) << What << " Tb of point " << i;
        EXPECT_NEAR(Actual[i].second, Expected[i].second, Tolerance) << What << " Tg of point " << i;
    }
}

// Right clicks add a point on the model's line, never at the clicked gas time; too close to a
// point, or with 15 points, they beep.
TEST_F(PageModel, RightClicksAddOnTheLineOrBeep) {
    Offline();
    struct TRow {
        const char* Case;
        TPoints Model;
        double Tb, Tg;  // the click
        TPoints Expected;
        const char* Beep;
    } rows[] = {
        {"before the first point", KFixture, 0.4, 5, {{0.4, 0}, {1, 2}, {3, 4}, {5, 6}, {8, 9}}, nullptr},
        {"between two points", KFixture, 4.0, 10, {{1, 2}, {3, 4}, {4, 5}, {5, 6}, {8, 9}}, nullptr},
        {"0.3 ms from a point", KFixture, 3.3, 10, KFixture, "ChtModelMouseDown /mbRight"},
        {"past the last point: the last segment goes on",
         KFixture,
         10,
         1,
         {{1, 2}, {3, 4}, {5, 6}, {8, 9}, {10, 11}},
         nullptr},
        {"past the last point, clamped to 60",
         {{1, 2}, {3, 40}},
         24,
         1,
         {{1, 2}, {3, 40}, {24, 60}},
         nullptr},
    };
    for (const TRow& row : rows) {
        SetModel(row.Model);
        Beeps();
        Click(Qt::RightButton, row.Tb, row.Tg);
        ExpectPoints(Local(), row.Expected, row.Case, KPixel);
        ExpectPoints(Model(), row.Expected, row.Case, KPixel);
        EXPECT_EQ(Beeps(), row.Beep ? QStringList{row.Beep} : QStringList()) << row.Case;
    }
    TPoints full;
    for (int i = 0; i < 15; ++i) {
        full.emplace_back(i + 1, i + 2);
    }
    SetModel(full);
    Click(Qt::RightButton, 1.5, 2);
    EXPECT_EQ(Beeps(), QStringList{"ChtModelMouseDown /mbRight"});
    EXPECT_EQ(Local().size(), 15u);
}

TEST_F(PageModel, CtrlClickDeletesAnInnerPointAndMovesTheSelection) {
    Offline();
    SetModel({{1, 2}, {3, 4}, {5, 6}});
    Click(Qt::LeftButton, 3, 4, Qt::ControlModifier);
    ExpectPoints(Local(), {{1, 2}, {5, 6}}, "three points");
    EXPECT_EQ(Chart()->SelectedPoint(), 0);

    SetModel(KFixture);
    Click(Qt::LeftButton, 3, 4, Qt::ControlModifier);
    ExpectPoints(Model(), {{1, 2}, {5, 6}, {8, 9}}, "four points");
    EXPECT_EQ(Chart()->SelectedPoint(), 1);

    Beeps();
    Click(Qt::LeftButton, 1, 2, Qt::ControlModifier);
    EXPECT_EQ(Beeps(), QStringList{"ChtModelMouseDown /mbLeft"});
    EXPECT_EQ(Local().size(), 3u);
}

TEST_F(PageModel, DragsStopHalfAMillisecondFromTheNeighboursAndEndPointsMoveOnlyInGasTime) {
    Offline();
    SetModel(KFixture);
    Drag(3, 4, 12, 7);
    ExpectPoints(Model(), {{1, 2}, {4.5, 7}, {5, 6}, {8, 9}}, "dragged right", KPixel);
    EXPECT_DOUBLE_EQ(Chart()->Points()[1].Tb, 4.5);
    Drag(4.5, 7, 0.2, 4);
    ExpectPoints(Model(), {{1, 2}, {1.5, 4}, {5, 6}, {8, 9}}, "dragged left", KPixel);
    EXPECT_DOUBLE_EQ(Chart()->Points()[1].Tb, 1.5);
    Drag(8, 9, 3, 12);
    ExpectPoints(Model(), {{1, 2}, {1.5, 4}, {5, 6}, {8, 12}}, "last point", KPixel);
    EXPECT_DOUBLE_EQ(Chart()->Points()[3].Tb, 8);
    Drag(1, 2, 6, -3);
    ExpectPoints(Model(), {{1, 0}, {1.5, 4}, {5, 6}, {8, 12}}, "first point, below the axis", KPixel);
    EXPECT_DOUBLE_EQ(Chart()->Points()[0].Tg, 0);
}

// The keys on a selected point: Ctrl+Left/Right choose, Left/Right move inner points by 0.1 ms (0.5
// with Shift) to a multiple of 0.1 rounded half to even, Up/Down scale the gas time; Insert and
// Delete add and remove or beep.
TEST_F(PageModel, KeysStepTheSelectedPoint) {
    Offline();
    struct TRow {
        const char* Case;
        TPoints Model;
        int Selected;
        int Key;
        Qt::KeyboardModifiers Mods;
        TPoints Expected;
        int SelectedAfter;
        const char* Beep;
    } rows[] = {
        {"Right", KFixture, 1, Qt::Key_Right, {}, {{1, 2}, {3.1, 4}, {5, 6}, {8, 9}}, 1, nullptr},
        {"Shift+Right",
         KFixture,
         1,
         Qt::Key_Right,
         Qt::ShiftModifier,
         {{1, 2}, {3.5, 4}, {5, 6}, {8, 9}},
         1,
         nullptr},
        {"Right to a half rounds to even",
         {{1, 2}, {2.35, 4}, {5, 6}},
         1,
         Qt::Key_Right,
         {},
         {{1, 2}, {2.4, 4}, {5, 6}},
         1,
         nullptr},
        {"Shift+Left stops 0.5 ms from the neighbour",
         {{1, 2}, {1.8, 4}, {5, 6}},
         1,
         Qt::Key_Left,
         Qt::ShiftModifier,
         {{1, 2}, {1.5, 4}, {5, 6}},
         1,
         nullptr},
        {"Right on the first point", KFixture, 0, Qt::Key_Right, {}, KFixture, 0, nullptr},
        {"Left on the last point", KFixture, 3, Qt::Key_Left, {}, KFixture, 3, nullptr},
        {"Up", KFixture, 2, Qt::Key_Up, {}, {{1, 2}, {3, 4}, {5, 6.06}, {8, 9}}, 2, nullptr},
        {"Shift+Down",
         KFixture,
         2,
         Qt::Key_Down,
         Qt::ShiftModifier,
         {{1, 2}, {3, 4}, {5, 6 / 1.05}, {8, 9}},
         2,
         nullptr},
        {"Up at gas time 0", {{1, 0}, {3, 4}}, 0, Qt::Key_Up, {}, {{1, 0}, {3, 4}}, 0, nullptr},
        {"Up near 60", {{1, 2}, {3, 59.9}}, 1, Qt::Key_Up, Qt::ShiftModifier, {{1, 2}, {3, 60}}, 1, nullptr},
        {"Ctrl+Right", KFixture, 1, Qt::Key_Right, Qt::ControlModifier, KFixture, 2, nullptr},
        {"Ctrl+Left", KFixture, 1, Qt::Key_Left, Qt::ControlModifier, KFixture, 0, nullptr},
        {"Insert", KFixture, 1, Qt::Key_Insert, {}, {{1, 2}, {3, 4}, {4, 5}, {5, 6}, {8, 9}}, 2, nullptr},
        {"Insert, gap under 0.9 ms",
         {{1, 2}, {1.8, 3}, {5, 6}},
         0,
         Qt::Key_Insert,
         {},
         {{1, 2}, {1.8, 3}, {5, 6}},
         0,
         "EdtChtModelKeyboardKeyDown /INSERT"},
        {"Insert on the last point",
         KFixture,
         3,
         Qt::Key_Insert,
         {},
         KFixture,
         3,
         "EdtChtModelKeyboardKeyDown /INSERT"},
        {"Delete", KFixture, 2, Qt::Key_Delete, {}, {{1, 2}, {3, 4}, {8, 9}}, 1, nullptr},
        {"Delete on an end point",
         KFixture,
         0,
         Qt::Key_Delete,
         {},
         KFixture,
         0,
         "EdtChtModelKeyboardKeyDown /DELETE"},
    };
    for (const TRow& row : rows) {
        SetModel(row.Model);
        Select(row.Selected);
        Beeps();
        EXPECT_TRUE(Key(row.Key, row.Mods)) << row.Case;
        ExpectPoints(Model(), row.Expected, row.Case);
        EXPECT_EQ(Chart()->SelectedPoint(), row.SelectedAfter) << row.Case;
        EXPECT_EQ(Beeps(), row.Beep ? QStringList{row.Beep} : QStringList()) << row.Case;
    }
    // Without a selection no key is taken; Insert is ignored while the right button is held.
    SetModel(KFixture);
    Chart()->SetEditMode(false);
    EXPECT_FALSE(Key(Qt::Key_Up));
    Select(1);
    bool handled = false;
    Chart()->ChartKeyboardEvent(VK_INSERT, handled, {ssRight});
    ExpectPoints(Model(), KFixture, "Insert with the right button held");
    Chart()->ChartKeyboardEvent(VK_DELETE, handled, {ssLeft});
    ExpectPoints(Model(), KFixture, "Delete with the left button held");
}

TEST_F(PageModel, AClickPastTheLastPointSelectsTheLastPoint) {
    Offline();
    SetModel(KFixture);
    Chart()->SetEditMode(false);
    Click(Qt::LeftButton, 11, 20);
    EXPECT_EQ(Chart()->SelectedPoint(), 3);
    Click(Qt::LeftButton, 3.9, 20);
    EXPECT_EQ(Chart()->SelectedPoint(), 1);
}

// A model whose points come unsorted is edited at the point the user sees.
TEST_F(PageModel, AnUnsortedModelIsEditedAtTheRightPoint) {
    Offline();
    SetModel({{5, 6}, {1, 2}, {3, 4}});
    Select(0);
    ASSERT_TRUE(Key(Qt::Key_Up, Qt::ShiftModifier));
    ExpectPoints(Local(), {{5, 6}, {1, 2.1}, {3, 4}}, "the point at Tb 1 is local point 1");
    ExpectPoints(Model(), {{5, 6}, {1, 2.1}, {3, 4}}, "stored OFF-LINE");
}

// OFF-LINE every step is in the model at once, the on-screen buttons' steps included.
TEST_F(PageModel, OfflineEveryChangeIsInTheModelAtOnce) {
    Offline();
    SetModel(KFixture);
    Select(1);
    Key(Qt::Key_Up);
    ExpectPoints(Model(), {{1, 2}, {3, 4.04}, {5, 6}, {8, 9}}, "key");
    static_cast<TAdvGlowButton*>(Chart()->Control("BtBModelManualRight"))->click();
    ExpectPoints(Model(), {{1, 2}, {3.1, 4.04}, {5, 6}, {8, 9}}, "button");
    static_cast<TAdvGlowButton*>(Chart()->Control("BtBEditManualNext"))->click();
    EXPECT_EQ(Chart()->SelectedPoint(), 2);
    static_cast<TAdvGlowButton*>(Chart()->Control("BtBEditManualRemove"))->click();
    ExpectPoints(Model(), {{1, 2}, {3.1, 4.04}, {8, 9}}, "remove button");
}

// On-line without automatic save only the local copy changes; the Write/Cancel panel shows, the
// marker blinks at 400 ms and the gas-map warning at 500 ms. Automatic save stores at once.
TEST_F(PageModel, OnlineWithoutAutoSaveOnlyTheLocalCopyChangesAndBlinks) {
    Online();
    Check("ActPreferenceModelAutoSave", false);
    SetModel(KFixture);
    Select(1);
    Key(Qt::Key_Up);
    ExpectPoints(Local(), {{1, 2}, {3, 4.04}, {5, 6}, {8, 9}}, "local");
    ExpectPoints(Model(), KFixture, "model unchanged");
    Tick();
    EXPECT_TRUE(Chart()->Control("AdvPanelModelManualEdit")->isVisibleTo(Page));
    EXPECT_TRUE(Chart()->Control("AdvPanelGasMapInvalid")->isVisibleTo(Page));

    auto* caption = static_cast<QLabel*>(Chart()->Control("LblGasMapInvalidCaption"));
    std::vector<TColor> brushes;
    QStringList captions;
    // 0, 300, 600, 900, 1200 ms after the last blinks.
    for (int step = 0; step < 5; ++step) {
        Tick();
        brushes.push_back(Chart()->SeriesBrush(smChange));
        captions << caption->text();
        FakeNow += 300;
    }
    // The marker turns at 600 ms (> 400 after 0) and 1200 ms; the warning at 600 and 1200 too
    // (> 500 after 0, then > 500 after 600).
    EXPECT_EQ(brushes, (std::vector<TColor>{brushes[0], brushes[0], brushes[2], brushes[2], brushes[0]}));
    EXPECT_NE(brushes[0], brushes[2]);
    EXPECT_EQ(captions[0], captions[1]);
    EXPECT_NE(captions[1], captions[2]);
    EXPECT_EQ(captions[2], captions[3]);
    EXPECT_EQ(captions[4], captions[0]);
    EXPECT_TRUE(captions.contains(QStringLiteral("Warning!")));

    Check("ActPreferenceModelAutoSave", true);
    {
        TVariable::TSectionLock lock;
        Ui()->FLocalModelManualChange->SetIntValue(0);
    }
    Key(Qt::Key_Up);
    ExpectPoints(Model(), {{1, 2}, {3, 4.04 * 1.01}, {5, 6}, {8, 9}}, "automatic save");
}

TEST_F(PageModel, MoveAndTiltTheWholeModel) {
    Offline();
    struct TRow {
        const char* Case;
        TPoints Model;
        int Key;
        Qt::KeyboardModifiers Mods;
        TPoints Expected;
    } rows[] = {
        {"Ctrl+PageUp moves up 0.1",
         KFixture,
         Qt::Key_PageUp,
         Qt::ControlModifier,
         {{1, 2.1}, {3, 4.1}, {5, 6.1}, {8, 9.1}}},
        {"Shift+Ctrl+PageUp moves up 1",
         KFixture,
         Qt::Key_PageUp,
         Qt::ControlModifier | Qt::ShiftModifier,
         {{1, 3}, {3, 5}, {5, 7}, {8, 10}}},
        {"Ctrl+PageDown stops at 0",
         {{1, 0}, {3, 0.05}},
         Qt::Key_PageDown,
         Qt::ControlModifier,
         {{1, 0}, {3, 0}}},
        {"Shift+Ctrl+PageUp stops at 60",
         {{1, 59.5}, {3, 60}},
         Qt::Key_PageUp,
         Qt::ControlModifier | Qt::ShiftModifier,
         {{1, 60}, {3, 60}}},
        {"PageUp tilts by 1.01 around point 0",
         KFixture,
         Qt::Key_PageUp,
         {},
         {{1, 2}, {3, 4.04}, {5, 6.06}, {8, 9.09}}},
        {"Shift+PageDown tilts by 1/1.1",
         KFixture,
         Qt::Key_PageDown,
         Qt::ShiftModifier,
         {{1, 2}, {3, 4 / 1.1}, {5, 6 / 1.1}, {8, 9 / 1.1}}},
        {"tilt stops at 60", {{1, 2}, {3, 58}}, Qt::Key_PageUp, Qt::ShiftModifier, {{1, 2}, {3, 60}}},
    };
    for (const TRow& row : rows) {
        SetModel(row.Model);
        Select(0);
        EXPECT_TRUE(Key(row.Key, row.Mods)) << row.Case;
        ExpectPoints(Model(), row.Expected, row.Case);
    }
    // A click on the tilt up-down reads the keyboard: nothing held 1.01, Shift and Ctrl held 1.3.
    SetModel({{1, 2}, {3, 4}});
    Chart()->SetEditMode(false);
    auto* tilt = Page->Ctl<TUpDown>("UpDModelTilt");
    tilt->Click(btNext);
    ExpectPoints(Model(), {{1, 2}, {3, 4.04}}, "up-down click");
    QTest::keyPress(Page->windowHandle(), Qt::Key_Control, Qt::ShiftModifier | Qt::ControlModifier);
    tilt->Click(btNext);
    QTest::keyRelease(Page->windowHandle(), Qt::Key_Control, {});
    ExpectPoints(Model(), {{1, 2}, {3, 4.04 * 1.3}}, "Shift+Ctrl up-down click");

    // Points 0 and 4 at (1; 1.2) and (5; 6.0): tilt 20.0 %, move 1.2 ms.
    SetModel({{1, 1.2}, {2, 2}, {3, 3}, {4, 4}, {5, 6}, {7, 7}});
    Page->UpdateModel(true);
    EXPECT_EQ(Page->Ctl<QLineEdit>("EdtModelTilt")->text(), QStringLiteral("20.0"));
    EXPECT_EQ(Page->Ctl<QLineEdit>("EdtModelMove")->text(), QStringLiteral("1.2"));
}

TEST_F(PageModel, MoveAndTiltWithoutAuthorisationBeepAndChangeNothing) {
    SetModel(KFixture);
    Select(1);
    Beeps();
    Key(Qt::Key_PageUp, Qt::ControlModifier);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(Beeps(), (QStringList{"UpDModelMoveClick", "UpDModelTiltClick"}));
    ExpectPoints(Local(), KFixture, "unchanged");
}

TEST_F(PageModel, IdlePointsKeepTheirGapAndTheTrackBarWidensTheChart) {
    Offline();
    {
        TVariable::TSectionLock lock;
        Ui()->FIdlePoints[0]->FTb->SetDoubleValue(1.6);
        Ui()->FIdlePoints[1]->FTb->SetDoubleValue(2.0);
        Ui()->FIdlePoints[1]->FTg->SetDoubleValue(0);
    }
    Tick();
    auto* p1 = Page->Ctl<TUpDown>("UpDConfCalIdlePointX1");
    auto* p2 = Page->Ctl<TUpDown>("UpDConfCalIdlePointX2");
    ASSERT_EQ(p1->Position(), 16);
    p1->Click(btNext);  // 1.7 = 2.0 - 0.3: allowed
    EXPECT_NEAR(Ui()->FIdlePoints[0]->FTb->DoubleValue(), 1.7, 0.001);
    Beeps();
    p1->Click(btNext);  // 1.8: within 0.3 ms of P2
    EXPECT_EQ(Beeps(), QStringList{"UpDIdlePointTb1Changed"});
    EXPECT_NEAR(Ui()->FIdlePoints[0]->FTb->DoubleValue(), 1.7, 0.001);
    EXPECT_EQ(p1->Position(), 17);
    p2->Click(btPrev);  // 1.9 for P2: within 0.3 ms of P1
    EXPECT_EQ(Beeps(), QStringList{"UpDIdlePointTb1Changed"});
    EXPECT_EQ(p2->Position(), 20);
    Page->Ctl<TUpDown>("UpDConfCalIdlePointY2")->Click(btNext);
    EXPECT_NEAR(Ui()->FIdlePoints[1]->FTg->DoubleValue(), 0.1, 0.001);

    auto* track = Page->Ctl<QSlider>("TrBModelChartMaxX");
    const int box = Chart()->ScrollBox()->viewport()->width();
    ASSERT_GT(box, 100);
    track->setValue(10);
    EXPECT_NEAR(Chart()->Chart()->width(), box * 2.5, 0.5);
    track->setValue(25);
    EXPECT_EQ(Chart()->Chart()->width(), box);
}

// While the auto-setup verification runs the local copy is the model and no edit gets through.
TEST_F(PageModel, TheVerificationLockKeepsTheModelAndRefusesEdits) {
    Online();
    Check("ActPreferenceModelMultiplier", true);
    SetModel(KFixture);
    {
        TVariable::TSectionLock lock;
        Ui()->FLocalModelPoints[1]->FTg->SetDoubleValue(7);
        Ui()->FIdlePointIsReady->SetIntValue(1);
        Ui()->FOptionAutoVerifyEnabled->SetEnabled(true);
    }
    Tick();
    Tick();
    ExpectPoints(Local(), KFixture, "local copy back to the model");
    EXPECT_TRUE(Chart()->PreventModelChanges());
    for (TModelSeries hidden : {smPoints, smMults, smTrendPetrol, smIdle, smTemplate}) {
        EXPECT_FALSE(Chart()->SeriesActive(hidden)) << hidden;
    }
    EXPECT_TRUE(Chart()->SeriesActive(smActual));
    EXPECT_FALSE(Page->Ctl<QWidget>("PnlModelCalibration")->isEnabled());
    Click(Qt::LeftButton, 3, 4);
    EXPECT_FALSE(Key(Qt::Key_Up));
    Click(Qt::RightButton, 4, 5);
    ExpectPoints(Local(), KFixture, "no edit");
}

// The overlay captions' font follows their height: Round(h x 7/17 + 4) for the axis captions,
// Round(h x 8/28 + 4) for Enter/Esc, Round(h x 21/129 + 4) for the warning text.
TEST_F(PageModel, OverlayCaptionFontsFollowTheirHeight) {
    struct Case {
        const char* Label;
        int Height;
        int Pixels;
    };
    for (const Case& c :
         {Case{"LblLeftAxis", 17, 11}, Case{"LblBottomAxis", 34, 18}, Case{"LblAutoJumpWarning", 10, 8},
          Case{"LblModelManualEnter", 28, 12}, Case{"LblModelManualEsc", 56, 20},
          Case{"LblGasMapInvalidText", 40, 11}, Case{"LblGasMapInvalidText", 129, 25}}) {
        auto* label = Page->findChild<QLabel*>(QLatin1String(c.Label));
        ASSERT_NE(label, nullptr) << c.Label;
        // Shown with its panel: a hidden widget gets its resize event when it is shown.
        for (QWidget* w = label; w && w != Page; w = w->parentWidget()) {
            w->show();
        }
        label->resize(label->width(), c.Height);
        EXPECT_EQ(label->font().pixelSize(), c.Pixels) << c.Label << " at " << c.Height;
    }
}

// While the verification panel shows, its progress indicator turns.
TEST_F(PageModel, TheVerificationPanelTurnsItsIndicator) {
    Online();
    Ui()->FLocalModelPanelAutoVerifyVisible->SetIntValue(1);
    Tick();
    auto* panel = Page->findChild<QWidget*>(QStringLiteral("AdvPanelAutoverify"));
    auto* indicator = Page->findChild<TAdvCircularProgress*>(QStringLiteral("AdvCirAutoverify"));
    ASSERT_NE(indicator, nullptr);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(indicator->Interval(), 150);
    const int start = indicator->Position();
    EXPECT_TRUE(WaitFor([&] { return indicator->Position() != start; }, std::chrono::seconds(5)));
}

// A model up to 100 ms of gas in a short chart: both value scales keep their labels a line and a
// half apart (the right one one step per left step), and the verification panel shown over the
// chart stays above the "G [msec]" caption.
TEST_F(PageModel, AShortChartThinsItsValueLabelsAndPanelsStayAboveTheCaptions) {
    Online();
    SetModel({{1, 2}, {5, 40}, {10, 100}});
    QCustomPlot* plot = Chart()->Chart();
    plot->resize(400, 170);
    Ui()->FLocalModelPanelAutoVerifyVisible->SetIntValue(1);
    Tick();
    plot->replot();
    QCoreApplication::processEvents();  // a replot the thinning queued
    plot->replot();
    for (QCPAxis* axis : {plot->yAxis, plot->yAxis2}) {
        const QVector<double> ticks = axis->tickVector();
        ASSERT_GE(ticks.size(), 2);
        double closest = plot->height();
        for (int i = 1; i < ticks.size(); ++i) {
            closest =
                std::min(closest, std::abs(axis->coordToPixel(ticks[i]) - axis->coordToPixel(ticks[i - 1])));
        }
        EXPECT_GE(closest, 1.5 * QFontMetrics(axis->tickLabelFont()).height())
            << (axis == plot->yAxis ? "left" : "right");
    }
    EXPECT_DOUBLE_EQ(plot->yAxis->tickVector()[1] / 3,
                     plot->yAxis2->tickVector()[1] - plot->yAxis2->tickVector()[0]);
    auto* caption = Page->findChild<QWidget*>(QStringLiteral("LblLeftAxis"));
    auto* panel = Page->findChild<QWidget*>(QStringLiteral("AdvPanelAutoverify"));
    ASSERT_TRUE(panel->isVisible());
    ASSERT_TRUE(caption->geometry().intersects(panel->geometry()));
    EXPECT_GT(plot->children().indexOf(panel), plot->children().indexOf(caption));
}

// The Options button takes the small settings pictures under 33 pixels of height, the large ones
// from there.
TEST_F(PageModel, TheOptionsButtonPicturesFollowItsHeight) {
    TImages images;
    auto* options = Page->Ctl<TAdvGlowButton>("AdvGwBModelOptions");
    options->resize(options->width(), 32);
    Page->UpdateControlSize(nullptr);
    EXPECT_EQ(options->iconSize(), QSize(16, 16));
    EXPECT_FALSE(options->Picture().isNull());
    options->resize(options->width(), 33);
    Page->UpdateControlSize(nullptr);
    EXPECT_EQ(options->iconSize(), QSize(24, 24));
}

// One chart's strip hides the other page's control column through the message; the key
// round-trips through the INI file.
TEST_F(PageModel, TheShowHideStripFollowsAcrossChartsAndItsKeyRoundTrips) {
    OwnerA.setObjectName(QStringLiteral("SplitPageModel"));
    OwnerB.setObjectName(QStringLiteral("SplitPageMap"));
    delete Page;
    Page = MakePage(&OwnerA);
    Page2 = MakePage(&OwnerB);
    auto* strip = Chart()->Control("PnlShowHide");
    QTest::mouseClick(strip, Qt::LeftButton);
    Queue.TimerMessagesTimer();
    EXPECT_FALSE(Page->Ctl<QWidget>("PnlControls")->isVisibleTo(Page));
    EXPECT_FALSE(Page2->Ctl<QWidget>("PnlControls")->isVisibleTo(Page2));
    EXPECT_FALSE(Config.ShowHide()->GetShowHideSetting(QStringLiteral("CtlModelChart_SplitPageMap")));

    TMemIniFile ini(QString{});
    Config.ShowHide()->Save(ini);
    EXPECT_FALSE(
        ini.ReadBool(QStringLiteral("ShowHide"), QStringLiteral("CtlModelChart_SplitPageModel"), true));
    QTest::mouseClick(strip, Qt::LeftButton);
    Queue.TimerMessagesTimer();
    EXPECT_TRUE(Page2->Ctl<QWidget>("PnlControls")->isVisibleTo(Page2));
    Config.ShowHide()->Load(ini);
    EXPECT_FALSE(Page->Ctl<QWidget>("PnlControls")->isVisibleTo(Page)) << "loading applies the stored value";
}

// Thirty point notifications in one tick draw once; ticks with only live changes repaint the live
// layer alone.
TEST_F(PageModel, TheChartReplotsAtMostOncePerTickAndLiveChangesRepaintOnlyTheirLayer) {
    Offline();
    SetModel(KFixture);
    Tick();
    const int before = Chart()->FullReplotCount();
    {
        TVariable::TSectionLock lock;
        for (int n = 0; n < 30; ++n) {
            Ui()->FLocalModelPoints[std::size_t(n % 4)]->FTg->SetDoubleValue(3 + n * 0.1);
        }
    }
    Tick();
    EXPECT_EQ(Chart()->FullReplotCount(), before + 1);

    const int full = Chart()->FullReplotCount();
    const int live = Chart()->LiveReplotCount();
    for (int n = 0; n < 20; ++n) {
        {
            TVariable::TSectionLock lock;
            Ui()->FRealAvgTb->SetDoubleValue(2 + n * 0.1);
            Ui()->FRealAvgTg->SetDoubleValue(3 + n * 0.1);
        }
        Tick();
    }
    EXPECT_EQ(Chart()->FullReplotCount(), full);
    EXPECT_EQ(Chart()->LiveReplotCount(), live + 20);
    EXPECT_NEAR(Chart()->SeriesData(smActual).at(0).first, 3.9, 0.01);
}

// Each marking adds the live point at its moment to the chart's markings, in order, also when a
// file's markings arrive one after another; clearing the markings empties them.
TEST_F(PageModel, MarkingsAddTheLivePointsInOrderAndClearEmptiesThem) {
    Offline();
    SetModel(KFixture);
    Tick();
    const TPoints expected = {{2.5, 3.1}, {4.25, 5.5}, {6, 7.75}};
    for (const auto& [tb, tg] : expected) {
        {
            TVariable::TSectionLock lock;
            Ui()->FRealAvgTb->SetDoubleValue(tb);
            Ui()->FRealAvgTg->SetDoubleValue(tg);
        }
        Queue.Publish(nullptr, QStringLiteral("MARKINGS_ADD"));
        Queue.TimerMessagesTimer();
    }
    ExpectPoints(Chart()->SeriesData(smMarkings), expected, "markings");
    Queue.Publish(nullptr, QStringLiteral("MARKINGS_CLEAR"));
    Queue.TimerMessagesTimer();
    EXPECT_TRUE(Chart()->SeriesData(smMarkings).empty());
}

// A model point under the warning panel can still be grabbed through it.
TEST_F(PageModel, TheWarningPanelLetsAGrabThroughWhereAPointLiesUnderIt) {
    Online();
    Check("ActPreferenceModelAutoSave", false);
    SetModel(KFixture);
    Select(1);
    Key(Qt::Key_Up);
    Tick();
    Chart()->SetEditMode(false);
    QWidget* panel = Chart()->Control("AdvPanelGasMapInvalid");
    ASSERT_TRUE(panel->isVisibleTo(Page));
    const QPoint point = Chart()->PixelOf(5, 6);
    panel->move(point - QPoint(panel->width() / 2, panel->height() / 2));
    QTest::mouseClick(panel, Qt::LeftButton, {}, panel->mapFrom(Chart()->Chart(), point));
    EXPECT_EQ(Chart()->SelectedPoint(), 2);
    EXPECT_EQ(panel->pos(), point - QPoint(panel->width() / 2, panel->height() / 2));
}

// Auto-jump follows the live petrol time only on a chart that allows it (the model split page's
// own), on-line with the preference on; past the last point it selects the last point.
TEST_F(PageModel, AutoJumpSelectsTheNearestPointOnlyWhereAllowed) {
    Online();
    Check("ActPreferencePointAutoJump", true);
    SetModel(KFixture);
    Chart()->SetEditMode(false);
    const auto live = [this](double Tb) {
        {
            TVariable::TSectionLock lock;
            Ui()->FRealAvgTb->SetDoubleValue(Tb);
        }
        Tick();
        return Chart()->SelectedPoint();
    };
    EXPECT_EQ(live(7), -1) << "not allowed on this chart";
    Chart()->SetAllowAutoJumpForView(true);
    EXPECT_EQ(live(7), 3);
    EXPECT_EQ(live(3.9), 1);
    EXPECT_EQ(live(12), 3) << "past the last point";
    EXPECT_TRUE(Chart()->Control("LblAutoJumpWarning")->isVisibleTo(Page));
    Check("ActPreferencePointAutoJump", false);
    EXPECT_EQ(live(1), 3);
}

// The controller's model messages reach the page: a re-read or a standard model ends editing, the
// multiplier preference shows or hides the multiplier and the trends.
TEST_F(PageModel, TheModelMessagesReachThePage) {
    Offline();
    SetModel(KFixture);
    for (const char* message : {"READ_MODEL", "STANDARD_MODEL"}) {
        Select(1);
        Queue.Publish(nullptr, QLatin1String(message));
        Queue.TimerMessagesTimer();
        EXPECT_FALSE(Chart()->EditMode()) << message;
    }
    for (const bool on : {false, true}) {
        Check("ActPreferenceModelMultiplier", on);
        Queue.Publish(nullptr, QStringLiteral("MODEL_MULTIPLIER"));
        Queue.TimerMessagesTimer();
        EXPECT_EQ(Chart()->SeriesActive(smMults), on);
        EXPECT_EQ(Chart()->SeriesActive(smTrendGas), on);
    }
}

// The page polls the map readings while it is active; a second active view that polls the maps
// keeps them when the page goes.
TEST_F(PageModel, ThePagePollsTheMapsWhileActive) {
    TOrvexManager& m = *Rig.Manager;
    const TThreadOptions base = m.GetThreadOptions();
    int mapView = 0;
    const TThreadOptions maps{optMapPetrol, optMapGas};
    Page->SetThreadOptions(true);
    EXPECT_EQ(m.GetThreadOptions(), base + maps + TThreadOptions{optRealVarsMaps});
    m.RequestThreadOptions(&mapView, maps);
    Page->SetThreadOptions(false);
    EXPECT_EQ(m.GetThreadOptions(), base + maps);
    m.ReleaseThreadOptions(&mapView);
    EXPECT_EQ(m.GetThreadOptions(), base);
}

}  // namespace
