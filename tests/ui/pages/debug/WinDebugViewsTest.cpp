// labels: ui
// The developers' views over the program as the start-up makes it, with a fake platform and a
// manager whose link state the test sets: the debug page's bit boxes and range-checked edits, its
// extended groups, the OBD debug page's 1..255 edits, the smart gas valve's question, the version
// rule and the report refresh, both pages' lock under predefined settings, and the emulation options
// dialog's enabling, marking, steppers, independent switches and closing without analog outputs.

#include "AdvGlowButton.h"
#include "App.Startup.h"
#include "CommunicatorSerial.h"
#include "FakePlatform.h"
#include "Lib.Binder.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Modules.DI.Data.h"
#include "Modules.DI.Module.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Modules.OBD.Data.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "Platform.SerialPorts.h"
#include "TestApplication.h"
#include "UpDown.h"
#include "WaitFor.h"
#include "Win.DlgEmulationOptions.h"
#include "Win.PageDebug.h"
#include "Win.PageDebugObd.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Both mode queries come from the one OffLine flag, so the manager is never reported as offline
// and in application mode at once, and a top module counts as compatible only while the link is
// on.
class TLinkManager : public TOrvexManager {
public:
    // Starts true, and the fixture's destructor sets it back to true, so each test begins offline
    // unless it calls Connect.
    bool OffLine = true;
    bool IsOffLineModeActive() override { return OffLine; }
    bool IsApplicationModeActive() override { return !OffLine; }
    bool TopModuleGetCompatible(TBaseModule*) override { return !OffLine; }
};

class TViewsPlatform : public TFakePlatform {
public:
    // Adds one serial communicator named CommunicatorSerialComName to the composite; the bool
    // argument is ignored.
    void AddPlatformCommunicators(TCommunicatorOrvex* Composite, bool) override {
        auto* serial = new TCommunicatorSerial(Composite);
        serial->setObjectName(CommunicatorSerialComName);
        Composite->AddCommunicator(serial);
    }
};

// Replaces the platform and manager that the start-up would create, and keeps typed pointers to
// them so tests can reach the fake's recorded boxes and beeps and the manager's OffLine flag.
class TViewsStartup : public TStartup {
public:
    TViewsPlatform* Fake = nullptr;
    TLinkManager* Link = nullptr;

protected:
    // Fake is set before being handed to Own, so the typed pointer and FPlatform refer to the same
    // object.
    void CreatePlatform() override {
        Fake = new TViewsPlatform;
        FPlatform = Own(Fake, "TFakePlatform");
    }
    void CreateManager() override {
        Link = new TLinkManager;
        FManager = Own(Link, "TOrvexManager");
    }
};

// Every variable change made by the tests runs inside a TVariable::TSectionLock named "test", held
// only for the duration of Change.
void Write(const std::function<void()>& Change) {
    TVariable::TSectionLock lock("test");
    Change();
}

struct DebugViews : ::testing::Test {
    // One start-up serves the whole suite, so module state carries over between tests; each test
    // therefore writes the values it relies on first and resets version variables to 0 when it is
    // done.
    static void SetUpTestSuite() {
        TestApplication("WinDebugViewsTest");
        Startup = new TViewsStartup;
        Startup->DataModuleCreate();
        OrvexLogic->ForceRefreshUI();
    }
    // DataModuleDestroy runs before the start-up is deleted, and Startup is cleared so no later
    // use can reach a deleted object.
    static void TearDownTestSuite() {
        Startup->DataModuleDestroy();
        delete Startup;
        Startup = nullptr;
    }
    // Clears what earlier tests recorded, so each test sees only its own message boxes and warning
    // beeps.
    DebugViews() {
        Startup->Fake->MessageBoxes.clear();
        Startup->Fake->WarningBeeps.clear();
    }
    // Restores the offline link and the default box answer for the next test, then requires that
    // every box shown was consumed through Boxes(). The streamed message reads element 0 only when
    // the expectation fails, which is exactly when the list is not empty.
    ~DebugViews() override {
        Startup->Link->OffLine = true;
        Startup->Fake->MessageBoxResult = mrOk;
        EXPECT_TRUE(Startup->Fake->MessageBoxes.empty())
            << "unclaimed box: " << Startup->Fake->MessageBoxes[0].Msg.toStdString();
    }
    // Processes pending binding events so typed text reaches its variable and variable changes
    // reach the widgets; tests call it after each edit, click or Write.
    static void Cycle() { Binder->ProcessBindingEvents(QString()); }
    static TUIStateTarvo* Tarvo() { return Startup->Manager()->FindModule<TModuleTarvo>()->UIState(); }
    static TUIStateOBD* Obd() { return Startup->ModuleOBD()->UIState(); }
    static TUIStateEmul* Emul() { return Startup->ModuleEmul()->UIState(); }
    // The texts of the boxes shown since the last call.
    static QStringList Boxes() {
        QStringList texts;
        for (const auto& box : Startup->Fake->MessageBoxes) {
            texts << box.Msg;
        }
        Startup->Fake->MessageBoxes.clear();
        return texts;
    }
    // OffLine is cleared before the application type is set and the UI flags are refreshed, so the
    // refresh already sees application mode and compatible modules. Pages still need
    // UpdateGUIToHardware afterwards.
    static void Connect(TApplicationType Type) {
        Startup->Link->OffLine = false;
        Startup->Manager()->SetSoftwareApplicationType(Type);
        OrvexController->RefreshUIFlags();
    }

    // Shared by the static suite hooks and by every test.
    static inline TViewsStartup* Startup = nullptr;
};

// Typing into a bound edit: what the edit shows then, the variable, and the warning.
struct TEditCase {
    // Object name of the edit; it is looked up on the debug page first and then on the OBD debug
    // page.
    const char* Edit;
    const char* Before;  // accepted first
    const char* Typed;
    const char* Shown;
    // The variable's expected integer value after Typed has been processed.
    int Value;
    const char* Warning;  // nullptr: none
};

// Expected ranges: 8-bit edits take 0..255, 16-bit edits 0..65535, and the OBD edits 1..255.
// Out-of-range or non-numeric text brings back the last accepted number with a warning, while
// empty text becomes the range minimum without one. Example: 17 is accepted, then 300 is typed;
// the edit shows 17, the variable stays 17, and one box reads "Value must be between: 0 - 255".
TEST_F(DebugViews, DebugEditsTakeTheirRangeAndGiveBackTheLastAcceptedNumber) {
    TPageDebug page(nullptr, false);
    TPageDebugObd obd(nullptr, false);
    const auto edit = [&](const char* Name) {
        auto* e = page.PnlPage()->findChild<QLineEdit*>(QLatin1String(Name));
        return e ? e : obd.PnlPage()->findChild<QLineEdit*>(QLatin1String(Name));
    };
    // Maps each case's edit name to its bound variable; any name not listed falls through to the
    // monitor threshold.
    const auto variable = [](const char* Name) -> TVariable* {
        const QString name = QLatin1String(Name);
        if (name == QLatin1String("EdtDebug8bVal1_1"))
            return Tarvo()->FDebug8bValuesTab1[0];
        if (name == QLatin1String("EdtDebug16bVal2_8"))
            return Tarvo()->FDebug16bValuesTab2[7];
        if (name == QLatin1String("EdtHybridIdleTimeout"))
            return Obd()->FOBDHybridIdleTimeout;
        return Obd()->FOBDTengMonitorThreshold;
    };
    const TEditCase cases[] = {
        {.Edit = "EdtDebug8bVal1_1",
         .Before = "17",
         .Typed = "300",
         .Shown = "17",
         .Value = 17,
         .Warning = "Value must be between: 0 - 255"},
        {.Edit = "EdtDebug8bVal1_1",
         .Before = "17",
         .Typed = "",
         .Shown = "0",
         .Value = 0,
         .Warning = nullptr},
        {.Edit = "EdtDebug16bVal2_8",
         .Before = "5",
         .Typed = "65535",
         .Shown = "65535",
         .Value = 65535,
         .Warning = nullptr},
        {.Edit = "EdtDebug16bVal2_8",
         .Before = "5",
         .Typed = "65536",
         .Shown = "5",
         .Value = 5,
         .Warning = "Value must be between: 0 - 65535"},
        {.Edit = "EdtHybridIdleTimeout",
         .Before = "9",
         .Typed = "",
         .Shown = "1",
         .Value = 1,
         .Warning = nullptr},
        {.Edit = "EdtHybridIdleTimeout",
         .Before = "9",
         .Typed = "0",
         .Shown = "9",
         .Value = 9,
         .Warning = "Value must be between: 1 - 255"},
        {.Edit = "EdtTengMonitorThreshold",
         .Before = "90",
         .Typed = "x",
         .Shown = "90",
         .Value = 90,
         .Warning = "Incorrect value format"},
    };
    for (const TEditCase& c : cases) {
        SCOPED_TRACE(std::string(c.Edit) + " <- '" + c.Typed + "'");
        QLineEdit* e = edit(c.Edit);
        ASSERT_TRUE(e);
        // Before is typed and cycled first, so the value the edit falls back to is known no matter
        // what earlier tests left behind.
        e->setText(QLatin1String(c.Before));
        Cycle();
        ASSERT_EQ(variable(c.Edit)->IntValue(), QString::fromLatin1(c.Before).toInt());
        e->setText(QLatin1String(c.Typed));
        Cycle();
        EXPECT_EQ(variable(c.Edit)->IntValue(), c.Value);
        EXPECT_EQ(e->text(), QLatin1String(c.Shown));
        // Reading the boxes also clears them, so a warning from one case never leaks into the next
        // case or into the destructor's check.
        EXPECT_EQ(Boxes(), c.Warning ? QStringList{QLatin1String(c.Warning)} : QStringList{});
    }
}

TEST_F(DebugViews, BitBoxesWriteTheirBitAndExtendedGroupsFollowTheController) {
    TPageDebug page(nullptr, false);
    page.show();
    // Bits are cleared first because the suite's variables are shared between tests.
    Write([] { Tarvo()->FDebug8bBits1->SetIntValue(0); });
    Cycle();
    // Boxes are numbered from 1, so box 3 of group 1 writes bit value 1<<2 = 0x04 and box 8 of
    // group 4 writes 0x80.
    page.BitBox(1, 3)->click();
    EXPECT_EQ(Tarvo()->FDebug8bBits1->IntValue(), 0x04);
    page.BitBox(4, 8)->click();
    EXPECT_EQ(Tarvo()->FDebug8bBits4->IntValue() & 0x80, 0x80);
    Write([] { Tarvo()->FDebug8bBits2->SetIntValue(0x21); });
    // Forces the bindings for "PageDebug" so the variable's value reaches the boxes. 0x21 has bit
    // values 0x01 and 0x20 set, so boxes 1 and 6 are ticked and box 2 is not.
    Binder->ForceBindingEvents(QStringLiteral("PageDebug"));
    EXPECT_TRUE(page.BitBox(2, 1)->isChecked());
    EXPECT_TRUE(page.BitBox(2, 6)->isChecked());
    EXPECT_FALSE(page.BitBox(2, 2)->isChecked());

    // An M32 eco controller hides the extended bit and value groups and keeps the first ones; an
    // M48 std controller shows bits 3-4 again. UpdateGUIToHardware is what applies the new type to
    // the page.
    Connect(AT_MPI_M32_eco);
    page.UpdateGUIToHardware();
    for (QWidget* group :
         {static_cast<QWidget*>(page.GrBDebugBits_3_4), static_cast<QWidget*>(page.GrbDebu8bValues2),
          static_cast<QWidget*>(page.GrbDebu16bValue2)}) {
        EXPECT_FALSE(group->isVisible()) << group->objectName().toStdString();
    }
    EXPECT_TRUE(page.GrBDebugBits_1_2->isVisible());
    EXPECT_TRUE(page.GrbDebu8bValues1->isVisible());
    EXPECT_TRUE(page.GrbDebu16bValues1->isVisible());
    Connect(AT_MPI_M48_std);
    page.UpdateGUIToHardware();
    EXPECT_TRUE(page.GrBDebugBits_3_4->isVisible());
    EXPECT_FALSE(page.GrBMasterSlaveCommon->isVisible()) << "the synchronisation group never shows";
    // Developer captions are not translated; the page asks for the manual-mode polling only while active.
    EXPECT_EQ(page.GrbDebu8bValues1->title(), QStringLiteral("..Debug 8b values 1"));
    // SetThreadOptions adds optEmulManualMode to the manager's thread options on true and removes
    // it on false.
    page.SetThreadOptions(true);
    EXPECT_TRUE(Startup->Manager()->GetThreadOptions().Contains(optEmulManualMode));
    page.SetThreadOptions(false);
    EXPECT_FALSE(Startup->Manager()->GetThreadOptions().Contains(optEmulManualMode));
}

// The fake answers boxes at once with MessageBoxResult, so the answer must be set before the
// click. With No, the variable stays off and the box unticks itself; with Yes, the valve switches
// on after one question.
TEST_F(DebugViews, SmartGasValveAsksBeforeSwitchingOnOnly) {
    TPageDebugObd page(nullptr, false);
    Write([] { Obd()->FOBDEngineHybrid->SetEnabled(false); });
    Cycle();
    Startup->Fake->MessageBoxResult = mrNo;
    page.ChBOptionHybrid->click();
    Cycle();
    const QStringList asked = Boxes();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].endsWith(QStringLiteral("\r\n\r\nContinue?"))) << asked[0].toStdString();
    EXPECT_FALSE(Obd()->FOBDEngineHybrid->Enabled());
    EXPECT_FALSE(page.ChBOptionHybrid->isChecked());

    Startup->Fake->MessageBoxResult = mrYes;
    page.ChBOptionHybrid->click();
    Cycle();
    EXPECT_EQ(Boxes().size(), 1);
    EXPECT_TRUE(Obd()->FOBDEngineHybrid->Enabled());
    page.ChBOptionHybrid->click();
    Cycle();
    EXPECT_TRUE(Boxes().isEmpty()) << "unchecking never asks";
    EXPECT_FALSE(Obd()->FOBDEngineHybrid->Enabled());
}

// Version 6 disables the valve and monitor controls but leaves forced code reading enabled;
// version 7 enables them again. The version is reset to 0 afterwards because the module is shared.
TEST_F(DebugViews, ObdVersionSixDisablesTheValveAndMonitorAndRefreshShowsOneReport) {
    TPageDebugObd page(nullptr, false);
    page.show();
    Connect(AT_MPI_M48_std);
    Write([] { Startup->ModuleOBD()->VersionVariable()->SetIntValue(6); });
    page.UpdateGUIToHardware();
    for (QWidget* control :
         {static_cast<QWidget*>(page.ChBOptionHybrid), static_cast<QWidget*>(page.EdtHybridIdleTimeout),
          static_cast<QWidget*>(page.ChBTengMonitor), static_cast<QWidget*>(page.EdtTengMonitorThreshold)}) {
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    }
    EXPECT_TRUE(page.ChBOBDForceReadCodes->isEnabled());
    Write([] { Startup->ModuleOBD()->VersionVariable()->SetIntValue(7); });
    page.UpdateGUIToHardware();
    EXPECT_TRUE(page.ChBOptionHybrid->isEnabled());
    EXPECT_TRUE(page.EdtTengMonitorThreshold->isEnabled());
    Write([] { Startup->ModuleOBD()->VersionVariable()->SetIntValue(0); });

    // "..ObdSim" works only where the firmware offers the simulation; saving is never offered.
    Write([] { Obd()->FIsOBDSimCompiled->SetEnabled(false); });
    Binder->ForceBindingEvents(QStringLiteral("PageDebugObd"));
    EXPECT_FALSE(page.AdvGwBObdSim->isEnabled());
    EXPECT_FALSE(page.BtBOBDSaveInfo->isEnabled());

    // Two refreshes in a row must leave as many lines as one does, meaning the report is replaced
    // rather than appended to; CleanDependencies empties it.
    page.BtnRefresh->click();
    const QString once = page.MemOBDInfo->toPlainText();
    EXPECT_FALSE(once.isEmpty());
    page.BtnRefresh->click();
    const QString twice = page.MemOBDInfo->toPlainText();
    EXPECT_EQ(twice.count(QLatin1Char('\n')), once.count(QLatin1Char('\n'))) << "one report, not two";
    page.CleanDependencies();
    EXPECT_TRUE(page.MemOBDInfo->toPlainText().isEmpty());
}

// Any nonzero predefined-settings value, 3 here, disables both pages' panels; writing 0 re-enables
// them and also leaves the shared variable clean for later tests.
TEST_F(DebugViews, BothPagesAreLockedWhilePredefinedSettingsAreActive) {
    TPageDebug page(nullptr, false);
    TPageDebugObd obd(nullptr, false);
    TVariable* predefined = Startup->Manager()->FindModule<TModuleDI>()->UIState()->FPredefinedSettings;
    Write([&] { predefined->SetIntValue(3); });
    Cycle();
    for (QWidget* panel : {page.PnlPage(), obd.PnlPage()}) {
        EXPECT_FALSE(panel->isEnabled()) << panel->window()->objectName().toStdString();
    }
    Write([&] { predefined->SetIntValue(0); });
    Cycle();
    for (QWidget* panel : {page.PnlPage(), obd.PnlPage()}) {
        EXPECT_TRUE(panel->isEnabled()) << panel->window()->objectName().toStdString();
    }
}

// With the independent switch off and "Enabled" on, the active box and the options panel are
// disabled, and each gets a sibling label named after it plus "_DisabledHintLabel" whose tooltip
// names the switch it depends on. Ticking the switch enables both and fills the independent panel
// with colour (0xFF, 0x00, 0xFF).
TEST_F(DebugViews, OptionsDialogEnablesAndMarksByTheIndependentSwitches) {
    TSlowOutPoint* slow = Emul()->FEmulSlowOutPoints[eot1];
    Write([&] {
        slow->FSlowOutIndependent->SetEnabled(false);
        slow->FActive->SetEnabled(true);
    });
    TDlgEmulationOptions dlg(Startup->ModuleEmul(), eot1, nullptr);
    Binder->ForceBindingEvents(QStringLiteral("DlgEmulationOptions"));
    const QString hint = QStringLiteral("Available with: Independent emulation");
    for (QWidget* control : {static_cast<QWidget*>(dlg.ChBSlowOutActive), dlg.PnlSlowOutOptions}) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_FALSE(control->isEnabled());
        auto* overlay = control->parentWidget()->findChild<QLabel*>(control->objectName() +
                                                                    QStringLiteral("_DisabledHintLabel"));
        ASSERT_TRUE(overlay);
        EXPECT_EQ(overlay->toolTip(), hint);
    }
    EXPECT_FALSE(dlg.PnlSlowOutIndependent->autoFillBackground());

    dlg.ChBSlowOutIndependent->click();
    Cycle();
    EXPECT_TRUE(slow->FSlowOutIndependent->Enabled());
    EXPECT_TRUE(dlg.ChBSlowOutActive->isEnabled());
    EXPECT_TRUE(dlg.PnlSlowOutOptions->isEnabled());
    EXPECT_TRUE(dlg.PnlSlowOutIndependent->autoFillBackground());
    EXPECT_EQ(dlg.PnlSlowOutIndependent->palette().color(dlg.PnlSlowOutIndependent->backgroundRole()),
              QColor(0xFF, 0x00, 0xFF));
    // Unticking goes through the module, which clears the switch.
    dlg.ChBSlowOutIndependent->click();
    Cycle();
    EXPECT_FALSE(slow->FSlowOutIndependent->Enabled());
    // The options panel hides while "Enabled" is off.
    dlg.show();
    Write([&] { slow->FActive->SetEnabled(false); });
    Cycle();
    EXPECT_FALSE(dlg.PnlSlowOutOptions->isVisible());
    // Closes the modal dialog before it goes out of scope.
    dlg.reject();
}

// One up/down click from a value: where it ends and whether it beeped.
struct TStepCase {
    // Besides labelling the trace, its prefix picks the variable: "interval", "step", or anything
    // else for the modulation percent.
    const char* Name;
    double From;
    TUDBtnType Button;
    Qt::KeyboardModifiers Modifiers;
    double To;
    // Whether the click must record at least one warning beep.
    bool Beep;
};

// Expected steps: the interval moves 0.1, or 0.5 with Shift, and stops at 25.5 with a beep; the
// step moves 0.1 with Shift and stops at 0.01; the percent stops at 0.1 and moves 1.0 with
// Shift+Ctrl. Example: interval 2.0 with Shift up ends at 2.5 and does not beep.
TEST_F(DebugViews, OptionsDialogSteppersClampWithABeep) {
    TDlgEmulationOptions dlg(Startup->ModuleEmul(), eot2, nullptr);
    TSlowOutPoint* slow = Emul()->FEmulSlowOutPoints[eot2];
    TModulationPoint* modulation = Emul()->FEmulModulationPoints[eot2];
    const TStepCase cases[] = {
        {.Name = "interval up", .From = 2.0, .Button = btNext, .Modifiers = {}, .To = 2.1, .Beep = false},
        {.Name = "interval up, Shift",
         .From = 2.0,
         .Button = btNext,
         .Modifiers = Qt::ShiftModifier,
         .To = 2.5,
         .Beep = false},
        {.Name = "interval up from 25.5",
         .From = 25.5,
         .Button = btNext,
         .Modifiers = {},
         .To = 25.5,
         .Beep = true},
        {.Name = "step down from 0.01",
         .From = 0.01,
         .Button = btPrev,
         .Modifiers = {},
         .To = 0.01,
         .Beep = true},
        {.Name = "step down, Shift",
         .From = 0.5,
         .Button = btPrev,
         .Modifiers = Qt::ShiftModifier,
         .To = 0.4,
         .Beep = false},
        {.Name = "percent down from 0.1",
         .From = 0.1,
         .Button = btPrev,
         .Modifiers = {},
         .To = 0.1,
         .Beep = true},
        {.Name = "percent up, Shift+Ctrl",
         .From = 3.0,
         .Button = btNext,
         .Modifiers = Qt::ShiftModifier | Qt::ControlModifier,
         .To = 4.0,
         .Beep = false},
    };
    for (const TStepCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString name = QLatin1String(c.Name);
        TVariable* variable = name.startsWith(QLatin1String("interval")) ? slow->FInterval
                              : name.startsWith(QLatin1String("step"))   ? slow->FStep
                                                                         : modulation->FModulationPercent;
        Write([&] { variable->SetDoubleValue(c.From); });
        // Beeps are cleared for each case so Beep reflects this click alone.
        Startup->Fake->WarningBeeps.clear();
        if (variable == slow->FInterval) {
            dlg.UpDSlowOutIntervalClick(c.Button, c.Modifiers);
        } else if (variable == slow->FStep) {
            dlg.UpDSlowOutStepClick(c.Button, c.Modifiers);
        } else {
            dlg.UpDModulationPercentClick(c.Button, c.Modifiers);
        }
        // Decimal steps such as 2.0 + 0.1 are not exact in binary, so the comparison uses a
        // tolerance.
        EXPECT_NEAR(variable->DoubleValue(), c.To, 1e-6);
        EXPECT_EQ(!Startup->Fake->WarningBeeps.empty(), c.Beep);
    }
}

TEST_F(DebugViews, OptionsDialogClosesWithoutAnalogOutputsAndKeepsChangesOnEsc) {
    // Without analog outputs the shown dialog must close itself, which is why the test waits up to
    // two seconds for it to become invisible.
    Connect(AT_MPI_M32M32_basic);  // no analog outputs
    TDlgEmulationOptions dlg(Startup->ModuleEmul(), eot1, nullptr);
    dlg.show();
    EXPECT_TRUE(WaitFor([&] { return !dlg.isVisible(); }, std::chrono::seconds(2)));

    Connect(AT_MPI_M48_std);
    // Emulation module version 2: the min./max. switch needs "5.1A r3".
    Write([] { Startup->ModuleEmul()->VersionVariable()->SetIntValue(2); });
    TDlgEmulationOptions second(Startup->ModuleEmul(), eot1, nullptr);
    second.show();
    EXPECT_TRUE(second.isVisible());
    // Emulation version 2 keeps the min./max. switch disabled, and version 3 enables it once
    // UpdateGUIToHardware runs.
    EXPECT_FALSE(second.ChBEmulModuloUseMinMax->isEnabled());
    Write([] { Startup->ModuleEmul()->VersionVariable()->SetIntValue(3); });
    second.UpdateGUIToHardware();
    EXPECT_TRUE(second.ChBEmulModuloUseMinMax->isEnabled());
    Write([] { Startup->ModuleEmul()->VersionVariable()->SetIntValue(0); });
    // A typed modulation time stays after Esc.
    TModulationPoint* modulation = Emul()->FEmulModulationPoints[eot1];
    second.EdtModulationTime->setText(QStringLiteral("1234"));
    // The cycle moves the typed 1234 into FModulationTime before Esc closes the dialog, and the
    // value must still be there afterwards.
    Cycle();
    QTest::keyClick(&second, Qt::Key_Escape);
    EXPECT_FALSE(second.isVisible());
    EXPECT_EQ(modulation->FModulationTime->IntValue(), 1234);
}

}  // namespace
