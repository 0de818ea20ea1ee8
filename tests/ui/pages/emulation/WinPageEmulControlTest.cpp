// labels: ui
// The In/Out Control page over the program as the start-up makes it, with a fake platform and a
// manager whose link state the test sets: the rows of a controller without analog outputs, the
// invert boxes by the emulation firmware, the output-2 indicator under EPP, the high-load
// correction's range, the emulation panels' captions and colours, which of them open an output's
// page, and the debug-mode hints.

#include "AdvSmoothPanel.h"
#include "AdvStyler.h"
#include "App.Startup.h"
#include "CommunicatorSerial.h"
#include "FakePlatform.h"
#include "Lib.Binder.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Platform.SerialPorts.h"
#include "RActions.h"
#include "TestApplication.h"
#include "Win.PageEmulControl.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace {

// The link state as the test sets it; everything else is the program's manager.
class TLinkManager : public TOrvexManager {
public:
    // Every test starts off-line; the fixture's destructor sets the flag back to true after any
    // test that connects.
    bool OffLine = true;
    // The two overrides always return opposite values, so the page sees exactly one of the
    // off-line and application modes at a time.
    bool IsOffLineModeActive() override { return OffLine; }
    bool IsApplicationModeActive() override { return !OffLine; }
};

// The fake platform with the serial link the start-up expects.
class TPagePlatform : public TFakePlatform {
public:
    // Gives the serial communicator the object name CommunicatorSerialComName before adding it to
    // the composite; the bool argument is ignored.
    void AddPlatformCommunicators(TCommunicatorOrvex* Composite, bool) override {
        auto* serial = new TCommunicatorSerial(Composite);
        serial->setObjectName(CommunicatorSerialComName);
        Composite->AddCommunicator(serial);
    }
};

// Swaps the start-up's platform and manager factories for the test doubles and keeps typed
// pointers to them, so the tests can reach the fake's beep records and the link flag.
class TPageStartup : public TStartup {
public:
    // Both pointers stay null until the start-up calls the hooks below; the tests read them only
    // after DataModuleCreate.
    TPagePlatform* Fake = nullptr;
    TLinkManager* Link = nullptr;

protected:
    void CreatePlatform() override {
        Fake = new TPagePlatform;
        // Own receives the object with the class name it is registered under, while Fake keeps a
        // typed pointer to the same object.
        FPlatform = Own(Fake, "TFakePlatform");
    }
    void CreateManager() override {
        Link = new TLinkManager;
        FManager = Own(Link, "TOrvexManager");
    }
};

// One start-up, built in SetUpTestSuite and torn down in TearDownTestSuite, serves every test, so
// a variable a test changes persists into the next test unless it is put back; each test gets its
// own page.
struct EmulControlPage : ::testing::Test {
    static void SetUpTestSuite() {
        TestApplication("WinPageEmulControlTest");
        // Startup is static so it outlives each fixture object; every test reaches Fake and Link
        // through it.
        Startup = new TPageStartup;
        Startup->DataModuleCreate();
        // The binder hears the UI state's changes from the first refresh on.
        OrvexLogic->ForceRefreshUI();
    }
    static void TearDownTestSuite() {
        // Destroys the data module before deleting the start-up object, the reverse of their
        // creation.
        Startup->DataModuleDestroy();
        delete Startup;
        Startup = nullptr;
    }
    // The page is shown so that isVisible and mouse clicks work on it, and the beep list is
    // cleared so the counts a test checks begin at zero.
    EmulControlPage() {
        Page = std::make_unique<TPageEmulControl>(nullptr, false);
        Page->show();
        Startup->Fake->WarningBeeps.clear();
    }
    ~EmulControlPage() override {
        // Unbinds the page's controls while the page still exists, since the member is destroyed
        // only after this body, then restores the off-line flag and the M48 standard type that the
        // tests which set no type run with.
        Binder->UnbindControls(Page.get());
        Startup->Link->OffLine = true;
        SetType(AT_MPI_M48_std);
    }
    static TModuleEmul* Module() { return Startup->ModuleEmul(); }
    static TUIStateEmul* Emul() { return Module()->UIState(); }
    static void SetType(TApplicationType Type) {
        // After the type changes, RefreshUIFlags lets the controller recompute its UI flags before
        // the page reads them.
        Startup->Manager()->SetSoftwareApplicationType(Type);
        OrvexControllerVcl->RefreshUIFlags();
    }
    // Delivers the binder's pending events, so bound controls take up values that were written
    // under a section lock.
    static void Cycle() { Binder->ProcessBindingEvents(QString()); }
    template <class T = QWidget>
    T* C(const char* Name) const {
        T* control = Page->Control<T>(QLatin1String(Name));
        EXPECT_NE(control, nullptr) << Name;
        return control;
    }
    // Judges visibility relative to the page, so a widget hidden by its own flag or by a hidden
    // parent inside the page counts as not shown.
    bool Shown(const char* Name) const { return C(Name)->isVisibleTo(Page.get()); }

    // Static inline lets the suite set-up and every test share the start-up without an
    // out-of-class definition.
    static inline TPageStartup* Startup = nullptr;
    std::unique_ptr<TPageEmulControl> Page;
};

// The basic type gives Input captions and hides all five output widgets; the standard M48 type
// gives In / Out captions and shows them.
TEST_F(EmulControlPage, WithoutAnalogOutputsTheRowsAreInputsAndTheOutputColumnGoes) {
    struct TCase {
        TApplicationType Type;
        const char *Row1, *Row2;
        bool Outputs;
    };
    const TCase cases[] = {
        {AT_MPI_M32M32_basic, "Input1", "Input2", false},
        {AT_MPI_M48_std, "In / Out 1", "In / Out 2", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Row1);
        SetType(c.Type);
        // The page re-reads the hardware after each type change, before its labels are checked.
        Page->UpdateGUIToHardware();
        EXPECT_EQ(C<QLabel>("LblEmulInOut1")->text(), QLatin1String(c.Row1));
        EXPECT_EQ(C<QLabel>("LblEmulInOut2")->text(), QLatin1String(c.Row2));
        // All five output widgets follow the same flag: shown exactly when the rows are In / Out
        // rows.
        for (const char* name : {"PnlDigitalOut1", "PnlDigitalOut2", "PnlEmulOut1Active", "PnlEmulOut2Active",
                                 "LblInOutOutputValue"}) {
            EXPECT_EQ(Shown(name), c.Outputs) << name;
        }
    }
}

// The three cases show that the firmware check binds only on a live link: connected with version 4
// disables both boxes, connected with version 5 enables them, and off-line even version 4 leaves
// them enabled.
TEST_F(EmulControlPage, InvertBoxesNeedEmulationFirmwareFiveOnlyWhenConnected) {
    // Application type 2: emulation module version 5 came with firmware "5.2B r2".
    SetType(AT_MPI_M48_std);
    TByteVariable* version = Module()->VersionVariable();
    ASSERT_NE(version, nullptr);
    // The module is shared by all tests, so its version is saved here and written back at the end.
    const int before = version->IntValue();
    struct TCase {
        bool OffLine;
        int Version;
        bool Enabled;
    };
    const TCase cases[] = {{false, 4, false}, {false, 5, true}, {true, 4, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "off-line " << c.OffLine << ", version " << c.Version);
        Startup->Link->OffLine = c.OffLine;
        {
            // The braces end the section lock before the page reads the version.
            TVariable::TSectionLock lock("test");
            version->SetIntValue(c.Version);
        }
        Page->UpdateGUIToHardware();
        for (const char* name : {"PnlAnalog1Invert", "PnlAnalog5Invert"}) {
            EXPECT_EQ(C(name)->isEnabled(), c.Enabled) << name;
        }
        if (!c.Enabled) {
            // A disabled box carries its hint on a separate overlay label named after the box with
            // the _DisabledHintLabel suffix.
            auto* overlay = Page->findChild<QLabel*>(QStringLiteral("PnlAnalog1Invert_DisabledHintLabel"));
            ASSERT_NE(overlay, nullptr);
            EXPECT_EQ(overlay->toolTip(), QStringLiteral("This option requires gas ECU version: >= 5.2B r2"))
                << overlay->toolTip().toStdString();
        }
    }
    // Restores the saved version under a lock that lasts to the end of the test.
    TVariable::TSectionLock lock("test");
    version->SetIntValue(before);
}

TEST_F(EmulControlPage, TheOutputTwoIndicatorHidesWhileFuelLevelEmulationRuns) {
    SetType(AT_MPI_M48_std);
    Page->UpdateGUIToHardware();
    // Each selection runs under its own lock, then one binder cycle lets the page react before the
    // next check.
    const auto select = [](const std::function<void()>& Selection) {
        {
            TVariable::TSectionLock lock("test");
            Selection();
        }
        Cycle();
    };
    // Starts from EPP disabled, because the EPP type persists in the shared module from any
    // earlier test.
    select([] { Module()->SelectEppType(EPP_TYPE_DISABLED); });
    select([] { Module()->SelectEmulation2(EMU_Out2_EPP); });
    // The output drives no fuel level until its preset is chosen, a change of its own.
    EXPECT_TRUE(Shown("StIEmulOut2Active"));
    select([] { Module()->SelectEppType(EPP_TYPE_UNIVERSAL); });
    // With output 2 on EPP and the universal EPP type chosen, the indicator is hidden; choosing
    // linear emulation brings it back.
    EXPECT_FALSE(Shown("StIEmulOut2Active"));
    select([] { Module()->SelectEmulation2(EMU_Out2_LINEAR); });
    EXPECT_TRUE(Shown("StIEmulOut2Active"));
    // Leaves the EPP type disabled for the tests that follow.
    select([] { Module()->SelectEppType(EPP_TYPE_DISABLED); });
}

TEST_F(EmulControlPage, TheHighLoadCorrectionStopsAtEightyEitherWayWithABeep) {
    // Works on the correction of output 1, indexed by eot1.
    TVariable* corr = Emul()->FOut12vHighLoadCorr[eot1];
    const auto set = [corr](int Value) {
        TVariable::TSectionLock lock("test");
        corr->SetIntValue(Value);
    };
    set(78);
    // Called directly because a mouse click on the arrow carries no Shift modifier; from 78 the
    // value ends at 80 with one beep, so the upper limit holds.
    Page->UpdEmul12VOutLoadCorrClick(1, true, Qt::ShiftModifier);
    EXPECT_EQ(corr->IntValue(), 80);
    EXPECT_EQ(Startup->Fake->WarningBeeps.size(), 1u);
    // A plain click on the up arrow at the limit leaves 80 and adds a second beep.
    QTest::mouseClick(C<QToolButton>("UpdEmul12VOut1LoadCorrUp"), Qt::LeftButton);
    EXPECT_EQ(corr->IntValue(), 80);
    EXPECT_EQ(Startup->Fake->WarningBeeps.size(), 2u);
    set(-79);
    // From -79 a plain click down reaches -80 exactly, and the beep count stays at two.
    QTest::mouseClick(C<QToolButton>("UpdEmul12VOut1LoadCorrDown"), Qt::LeftButton);
    EXPECT_EQ(corr->IntValue(), -80);
    EXPECT_EQ(Startup->Fake->WarningBeeps.size(), 2u);
    // At -80 the Shift step downward is refused with a third beep, so the lower limit holds as
    // well.
    Page->UpdEmul12VOutLoadCorrClick(1, false, Qt::ShiftModifier);
    EXPECT_EQ(corr->IntValue(), -80);
    EXPECT_EQ(Startup->Fake->WarningBeeps.size(), 3u);
    set(0);
}

TEST_F(EmulControlPage, AnEmulationPanelOpensItsOutputsPageAndNoOtherPanelDoes) {
    // The actions are shared across tests; they are enabled here because a disabled QAction does
    // not emit triggered.
    QAction* out1 = OrvexControllerVcl->Action("ActEmulFuncInOut1");
    QAction* out2 = OrvexControllerVcl->Action("ActEmulFuncInOut2");
    ASSERT_TRUE(out1 && out2);
    QStringList opened;
    for (QAction* action : {out1, out2}) {
        action->setEnabled(true);
        // The page is the connection's context, so the lambda, which holds a reference to the
        // local list, is disconnected when the page is destroyed at the end of the test.
        QObject::connect(action, &QAction::triggered, Page.get(),
                         [&opened, action] { opened << action->objectName(); });
    }
    struct TCase {
        const char* Notebook;
        int PageIndex;
        const char* Panel;
        const char* Opens;
    };
    const TCase cases[] = {
        {"RwNtBInOut1", 4, "PnlInOut1Ecw", "ActEmulFuncInOut1"},
        {"RwNtBInput3", 3, "PnlInput3Ezp", "ActEmulFuncInOut1"},
        {"RwNtBInput4", 3, "PnlInput4Epp", "ActEmulFuncInOut2"},
        {"RwNtBEmul12VOut1", 4, "Pnl12VOut1EzpRef", "ActEmulFuncInOut1"},
        {"RwNtBEmul12VOut2", 3, "Pnl12VOut2Ezp", ""},
        {"RwNtBInput5", 0, "PnlInput5Unknown", ""},
        // The no-emulation page holds the input's own menu.
        {"RwNtBInOut1", 2, "PnlInOut1None", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Panel);
        opened.clear();
        // Switching the notebook's page makes the case's panel the visible one, which the
        // assertion confirms before clicking.
        C(c.Notebook)->setProperty("PageIndex", c.PageIndex);
        QWidget* panel = C(c.Panel);
        ASSERT_TRUE(panel->isVisible());
        // The left click lands three pixels inside the bottom-right corner, away from the centre
        // QTest would use by default.
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(panel->width() - 3, panel->height() - 3));
        // Opens names the one action the panel should trigger; when it holds no characters,
        // nothing may be triggered.
        EXPECT_EQ(opened, *c.Opens ? QStringList{QLatin1String(c.Opens)} : QStringList{});
        // A right click must add nothing, so the list keeps the size the left click left.
        QTest::mouseClick(panel, Qt::RightButton, {}, QPoint(3, 3));
        EXPECT_EQ(opened.size(), *c.Opens ? 1 : 0);
    }
    // Pressed on the panel, released beside it: no click.
    opened.clear();
    C("RwNtBInOut1")->setProperty("PageIndex", 4);
    QWidget* ecw = C("PnlInOut1Ecw");
    // Press and release are sent separately; the release lands 20 pixels to the right of the
    // panel, and no action may fire.
    QTest::mousePress(ecw, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseRelease(ecw, Qt::LeftButton, {}, QPoint(ecw->width() + 20, 3));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(EmulControlPage, InDebugModeTheRowCaptionsHintTheirSettingsAndTheComputedInputsShow) {
    // On the fixture's page, built without debug mode, the custom panel is hidden and the caption
    // has no hint.
    EXPECT_FALSE(Shown("PnlIn4Custom"));
    EXPECT_TRUE(C("LblEmulIn5")->toolTip().isEmpty());
    // Debug mode is on only while the second page is constructed; that page keeps its hints after
    // the mode is switched off again.
    Module()->SetDebug(true);
    auto debugPage = std::make_unique<TPageEmulControl>(nullptr, false);
    Module()->SetDebug(false);
    const auto hint = [&](const char* Name) {
        return debugPage->Control<QWidget>(QLatin1String(Name))->toolTip();
    };
    struct TCase {
        int Type;
        const char* Hint;
    };
    // Type 9 has no name, so its hint shows the raw number in brackets.
    const TCase cases[] = {
        {5, ".(Trusted) Lambda 0.8 - 1.6 V"}, {9, "Unknown [9]"}, {1, ".(Trusted) Analog 0 - 20 V"}};
    for (const TCase& c : cases) {
        {
            TVariable::TSectionLock lock("test");
            // Index 5 is the input whose caption LblEmulIn5 shows.
            Emul()->FAnalogInputType[5]->SetIntValue(c.Type);
        }
        Cycle();
        EXPECT_EQ(hint("LblEmulIn5"), QLatin1String(c.Hint));
    }
    {
        TVariable::TSectionLock lock("test");
        // Output type 30 has no name either, so the output-2 caption reads Unknown [30].
        Emul()->FOut12vType[eot2]->SetIntValue(30);
    }
    Cycle();
    EXPECT_EQ(hint("LblEmul12VOut2"), QStringLiteral("Unknown [30]"));
    EXPECT_TRUE(debugPage->Control<QWidget>(QStringLiteral("PnlIn4Custom"))->isVisibleTo(debugPage.get()));
    // The fixture unbinds only Page, so the debug page is unbound here before it is destroyed.
    Binder->UnbindControls(debugPage.get());
    TVariable::TSectionLock lock("test");
    // Restores the output type under a lock held to the end of the test.
    Emul()->FOut12vType[eot2]->SetIntValue(EMUL_12Vout_DISABLED);
}

// Captions and fills are checked straight after the page is built, with no emulation selected by
// this test.
TEST_F(EmulControlPage, EachEmulationPanelShowsItsEmulationInItsColour) {
    struct TCase {
        const char* Panel;
        const char* Caption;
        QRgb Colour;
    };
    // The QRgb literals are 0xRRGGBB, which QColor reads as opaque; ColorToQColor brings the
    // panel's fill colour into the same type.
    const TCase cases[] = {
        {"PnlInOut1Eln", "ELN - linear emulation", 0xF7F491},
        {"PnlInOut2Eln", "ELN - linear emulation", 0xF7F491},
        {"PnlInOut1Ecw", "ECW - high pressure emulation", 0xFFCA95},
        {"Pnl12VOut1Ezp", "EZP - pump valve emulation", 0xA6CAF0},
        {"PnlInput4Epp", "EPP - fuel level emulation", 0xC0DCC0},
        {"PnlInOut2Ecn", "ECN - low pressure emulation (VAG-DUAL)", 0x50E49A},
        {"PnlInOut2Eoc", "EOC - inverted sensor emulation", 0xCC88AA},
        {"PnlInput3EzpRef", "EZPadv - advanced PV and HFP emulation", 0xAAF2E2},
        {"PnlInOut1HpObd", "CWO - high fuel pressure from OBD", 0x9595FF},
        {"PnlInput5Unknown", "Unknown emulation", 0xFF0000},
        {"Pnl12VOut2Unavailable", "Unavailable emulation", 0xFF00FF},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Panel);
        // C is typed to TAdvSmoothPanel, whose Caption and Fill the checks read.
        auto* panel = C<TAdvSmoothPanel>(c.Panel);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->Caption(), QLatin1String(c.Caption));
        EXPECT_EQ(ColorToQColor(panel->Fill().Color), QColor(c.Colour));
    }
}

}  // namespace
