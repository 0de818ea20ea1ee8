// labels: ui
// The linear-corrections page over the program's own objects (start-up data modules, OFF-LINE):
// the universal corrections' caption with its colours, a tab hidden by its function, the named
// messages that bring a tab forward (a hidden tab beeps), the enable box hiding the chart and the
// tab turning silver on the next cycle, the engine-temperature warning by the OBD state, short-cut
// keys only for the active page's enabled correction, and the edit buttons' hints.

#include "AdvGlowButton.h"
#include "App.Startup.h"
#include "Lib.Binder.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexManager.h"
#include "Lib.Variables.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "Platform.Qt.h"
#include "TestApplication.h"
#include "Win.CtlCorrsChart.h"
#include "Win.PageLinearCorrs.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Stands in for the Qt platform so that a warning beep makes no sound and instead appends its
// caller's name to Beeps, which the tests read; the second argument is ignored.
class TBeepPlatform : public TPlatformQt {
public:
    void WarningBeep(const QString& Caller, bool) override { Beeps << Caller; }
    QStringList Beeps;
};

// Start-up whose CreatePlatform installs a TBeepPlatform, so the tests reach the recording
// platform through Fake without a cast.
class TBeepStartup : public TStartup {
public:
    // Stays null until CreatePlatform runs; it points to the same object that FPlatform holds
    // through Own.
    TBeepPlatform* Fake = nullptr;

protected:
    void CreatePlatform() override {
        Fake = new TBeepPlatform;
        FPlatform = Own(Fake, "TPlatformQt");
    }
};

// A caption is "function | range". Both parts known and allowed give black, and an unavailable
// part gives fuchsia. An unknown part gives red, and it outranks fuchsia (last row). Function 1
// reads a plain "Unavailable" in black, while a disallowed known function 2 reads "Unavailable
// [2]" in fuchsia.
TEST(UniverCorrCaption, NamesFunctionAndRangeAndColoursWhatIsUnknownOrUnavailable) {
    struct TCase {
        int F, R;
        bool FuncAllowed, RangeAllowed;
        const char* Caption;
        TColor Color;
    };
    const TCase cases[] = {
        {2, 4, true, true, "Gas correction | R4", clBlack},
        {3, 6, true, true, "EZP switching corr. | R6", clBlack},
        {1, 4, true, true, "Unavailable | R4", clBlack},
        {4, 4, true, true, "Unknown [4] | R4", clRed},
        {0, 4, true, true, "Unknown [0] | R4", clRed},
        {2, 5, true, false, "Gas correction | Unavailable [5]", clFuchsia},
        {2, 34, true, true, "Gas correction | Unknown [34]", clRed},
        {2, 4, false, true, "Unavailable [2] | R4", clFuchsia},
        {4, 5, true, false, "Unknown [4] | Unavailable [5]", clRed},  // unknown outranks unavailable
    };
    for (const TCase& t : cases) {
        // Out-parameter that FormatUniverCorrCaption fills with the caption's colour.
        TColor color = 0;
        // The two predicates ignore their argument and return the row's flags. The range namer
        // turns 4 into "R4", yet range 34 still comes out "Unknown [34]" although its predicate
        // allows it.
        const QString caption = FormatUniverCorrCaption(
            t.F, t.R, [&](int) { return t.FuncAllowed; }, [&](int) { return t.RangeAllowed; },
            [](int R) { return QStringLiteral("R%1").arg(R); }, color);
        EXPECT_EQ(caption, t.Caption);
        EXPECT_EQ(color, t.Color) << t.Caption;
    }
}

// One start-up and one shown page serve the whole suite, so variable values and the current tab
// carry from test to test; only the recorded beeps are reset after each test.
class LinearCorrsPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TestApplication("WinPageLinearCorrsTest");
        Startup = new TBeepStartup;
        Startup->DataModuleCreate();
        // The page is created with its dependencies and shown at a fixed size, so that tab
        // visibility and isVisibleTo checks see real widget state.
        Page = TBaseView::Create<TPageLinearCorrs>(nullptr, false);
        Page->InitDependencies();
        Page->resize(900, 500);
        Page->show();
    }
    static void TearDownTestSuite() {
        // Teardown runs in the reverse order of setup: the page drops its dependencies and is
        // deleted before the data modules it reads are destroyed.
        Page->CleanDependencies();
        delete Page;
        Page = nullptr;
        Startup->DataModuleDestroy();
        delete Startup;
        Startup = nullptr;
    }
    // Clearing the beeps keeps each test's expectation on Beeps limited to its own actions.
    void TearDown() override { Startup->Fake->Beeps.clear(); }

    static TUIStateTarvo* Tarvo() { return Startup->ModuleTarvo()->UIState(); }
    // Runs Change while holding a TVariable section lock named "test", so the writes happen under
    // the same lock other writers take.
    template <class Fn>
    static void Write(Fn&& Change) {
        TVariable::TSectionLock lock("test");
        Change();
    }
    // One main-loop tick: the binder pushes pending variable changes to the controls, then the
    // page runs its cyclic update.
    static void Tick() {
        Binder->ProcessBindingEvents(QString());
        Page->UpdateCyclicValues();
    }
    // Finds a tab by its widget's object name, not its caption; returns -1 when no tab matches.
    static int TabIndex(const char* Sheet) {
        QTabWidget* tabs = Page->AdvPgCLinearCorrs();
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->widget(i)->objectName() == QLatin1String(Sheet)) {
                return i;
            }
        }
        return -1;
    }
    // Object name of the tab currently in front, compared with the sheet names the messages
    // target.
    static QString Current() { return Page->AdvPgCLinearCorrs()->currentWidget()->objectName(); }
    // Publishes a named message and runs the queue's tick that delivers it.
    static void Deliver(const char* Message) {
        MessageQueue->Publish(nullptr, QString::fromLatin1(Message));
        MessageQueue->TimerMessagesTimer();
    }

    static inline TBeepStartup* Startup = nullptr;
    static inline TPageLinearCorrs* Page = nullptr;
};

// Function LinearCorr_FUNC_Unavailable hides the first universal tab, and the unknown function 4
// shows it again with a caption starting "Unknown [4] | " in red. ForceUpdateControl re-runs the
// function button's binding, which also drives the tab's visibility.
TEST_F(LinearCorrsPage, AUniversalCorrectionsTabHidesWithFunctionOneAndItsButtonShowsTheCaption) {
    const int uni1 = TabIndex("AdvTbSUniver1Corr");
    Write([] {
        Tarvo()->FUniver1RangeType->SetIntValue(LinearCorr_Range_Rpm);
        Tarvo()->FUniver1CorrFunc->SetIntValue(LinearCorr_FUNC_Unavailable);
    });
    Binder->ForceUpdateControl(Page->AdvGwBUniver1CorrFunction);
    EXPECT_FALSE(Page->AdvPgCLinearCorrs()->isTabVisible(uni1));
    Write([] { Tarvo()->FUniver1CorrFunc->SetIntValue(4); });
    Binder->ForceUpdateControl(Page->AdvGwBUniver1CorrFunction);
    EXPECT_TRUE(Page->AdvPgCLinearCorrs()->isTabVisible(uni1));
    EXPECT_TRUE(Page->AdvGwBUniver1CorrFunction->Caption().startsWith("Unknown [4] | "))
        << Page->AdvGwBUniver1CorrFunction->Caption().toStdString();
    EXPECT_EQ(Page->AdvGwBUniver1CorrFunction->property("FontColor").toInt(), int(clRed));
}

// A message for a visible tab brings it to the front. The internal-pressure tab is hidden, so its
// message only beeps once from ReceiveLinearCorrMessage and leaves the pressure tab current.
TEST_F(LinearCorrsPage, NamedMessagesBringTheirTabForwardAndAHiddenTabBeeps) {
    Deliver("LINEAR_CORR_TGAS");
    EXPECT_EQ(Current(), "AdvTbSTgasCorr");
    Deliver("LINEAR_CORR_PCOL");
    EXPECT_EQ(Current(), "AdvTbSPcolCorr");
    // The internal-pressure tab is shown only in debug mode.
    ASSERT_FALSE(Page->AdvPgCLinearCorrs()->isTabVisible(TabIndex("AdvTbSPsysIntCorr")));
    Deliver("LINEAR_CORR_PSYSint");
    EXPECT_EQ(Startup->Fake->Beeps, QStringList{"ReceiveLinearCorrMessage"});
    EXPECT_EQ(Current(), "AdvTbSPcolCorr");
}

// Another tab is put in front first, so the RPM tab's colour can be checked while that tab is not
// current.
TEST_F(LinearCorrsPage, UntickingHidesTheChartAndTurnsTheTabSilverOnTheNextCycle) {
    Page->AdvPgCLinearCorrs()->setCurrentIndex(TabIndex("AdvTbSPcolCorr"));
    const int rpm = TabIndex("AdvTbSRpmsCorr");
    auto* box = Page->findChild<QCheckBox*>(QStringLiteral("ChBRpmsCorrect"));
    auto* host = Page->findChild<QWidget*>(QStringLiteral("PnlRpms"));
    ASSERT_TRUE(box && host);
    // Enabling the option and forcing its bindings plus one cycle gives the starting state: box
    // ticked, tab green.
    Write([] { Tarvo()->FOptionRpmCorrActive->SetEnabled(true); });
    Binder->ForceBindingEvents(Tarvo()->FOptionRpmCorrActive);
    Page->UpdateCyclicValues();
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(Page->TabColor(rpm), TColor(0x64DBBD));
    // Clicking the box writes false to the option at once. The forced binding pass hides the chart
    // panel, but the tab colour changes only in the next UpdateCyclicValues.
    box->click();
    EXPECT_FALSE(Tarvo()->FOptionRpmCorrActive->Enabled());
    Binder->ForceBindingEvents(Tarvo()->FOptionRpmCorrActive);
    EXPECT_FALSE(host->isVisibleTo(Page));
    EXPECT_EQ(Page->TabColor(rpm), TColor(0x64DBBD));  // until the next cycle
    Page->UpdateCyclicValues();
    EXPECT_EQ(Page->TabColor(rpm), clSilver);
}

// "OBD disconnected" wins whatever the other two flags are. Once connected, either flag false
// gives the "disabled" text, and the text is empty only when all three are true.
TEST(TengWarning, SaysWhyTheEngineTemperatureIsMissing) {
    struct TCase {
        bool Connected, Pid, Allowed;
        const char* Text;
    };
    const TCase cases[] = {
        {false, true, true, "OBD disconnected"},
        {false, false, false, "OBD disconnected"},
        {true, false, true, "Read temp. engine from OBD disabled"},
        {true, true, false, "Read temp. engine from OBD disabled"},
        {true, true, true, ""},
    };
    for (const TCase& t : cases) {
        EXPECT_EQ(TengWarningText(t.Connected, t.Pid, t.Allowed), t.Text);
    }
}

TEST_F(LinearCorrsPage, TheEngineTemperatureWarningShowsWhileObdIsNotConnected) {
    Page->UpdateCyclicValues();  // OFF-LINE: no OBD system
    EXPECT_FALSE(Page->PnlTengWarningOBD->isHidden());
    EXPECT_EQ(Page->PnlTengWarningOBD->text(), "OBD disconnected");
}

// The RPM correction is reduced to two points (1000, 5) and (3000, 5), and point 0 is selected by
// a mouse click. Each row then sends Up. Only the row with an active page and an enabled
// correction handles it, raising the value from 5 to 6; the others leave it unchanged.
TEST_F(LinearCorrsPage, ShortCutsReachOnlyTheActivePagesEnabledCorrection) {
    TLinearCorrs* corr = Tarvo()->FLinearCorrs[ctRpms];
    Write([&] {
        for (int i = 0; i < corr->FCorrPointCount; ++i) {
            TModuleTarvo::ClearCorrPoint(corr->GetCorrPoint(i));
        }
        corr->GetCorrPoint(0)->FRange->SetDoubleValue(1000);
        corr->GetCorrPoint(0)->FValue->SetDoubleValue(5);
        corr->GetCorrPoint(1)->FRange->SetDoubleValue(3000);
        corr->GetCorrPoint(1)->FValue->SetDoubleValue(5);
    });
    Page->AdvPgCLinearCorrs()->setCurrentIndex(TabIndex("AdvTbSRpmsCorr"));
    TCtlCorrsChart* chart = Page->Chart(ctRpms);
    chart->UpdateChart(true);
    // The chart is sized and replotted first, so ValueToPixel maps (1000, 5) onto the pixel where
    // point 0 is drawn.
    chart->Chart()->resize(560, 360);
    chart->Chart()->replot();
    QTest::mouseClick(chart->Chart(), Qt::LeftButton, {}, chart->ValueToPixel(1000, 5));
    ASSERT_EQ(chart->SelectedPoint(), 0);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    struct TCase {
        bool Active;
        bool Enabled;
        bool Handled;
    };
    const TCase cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
    double value = 5;
    for (const TCase& t : cases) {
        // FIsActive is set directly and put back to false after the loop, because the page is
        // shared with later tests.
        Page->FIsActive = t.Active;
        Write([&] { Tarvo()->FOptionRpmCorrActive->SetEnabled(t.Enabled); });
        EXPECT_EQ(Page->OnAppShortCut(&up), t.Handled);
        value += t.Handled ? 1 : 0;
        EXPECT_EQ(corr->GetCorrPoint(0)->FValue->DoubleValue(), value);
    }
    Page->FIsActive = false;
}

// After RetranslateUI, charts of two different correction types must both carry the same edit
// hints, key names included.
TEST_F(LinearCorrsPage, EveryChartsEditButtonsGetTheirHints) {
    Page->RetranslateUI();
    for (TCorrType type : {ctPsys, ctUniver2}) {
        TCtlCorrsChart* chart = Page->Chart(type);
        EXPECT_EQ(chart->BtBEditManualPrev->toolTip(), "Previous point (Ctrl+Left)");
        EXPECT_EQ(chart->BtBEditManualNext->toolTip(), "Next point (Ctrl+Right)");
        EXPECT_EQ(chart->BtBEditManualUp->toolTip(), "Move up (Up)");
        EXPECT_EQ(chart->BtBEditManualAdd->toolTip(), "Add point (Insert)");
        EXPECT_EQ(chart->BtBEditManualRemove->toolTip(), "Remove point (Delete)");
    }
}

}  // namespace
