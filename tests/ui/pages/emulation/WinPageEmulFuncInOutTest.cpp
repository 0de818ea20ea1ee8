// labels: ui
// The emulation output pages and their type panels over the program as the start-up makes it, with
// a fake platform and a manager whose link state the test sets: the ECW point presets, the EZP
// voltage bounds, input types and switch-off values, the parameters calculator of EZP and EOC, the
// type menu's refusal, the chart's display mode, the HP-OBD warning, the EPP chart and the
// predefined-settings lock.

#include "AdvGlowButton.h"
#include "App.Startup.h"
#include "CommunicatorSerial.h"
#include "FakePlatform.h"
#include "HTMLHint.h"
#include "Lib.Binder.h"
#include "Lib.OrvexControllerVcl.h"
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
#include "RActions.h"
#include "TestApplication.h"
#include "UpDown.h"
#include "Win.CtlEmulEcw.h"
#include "Win.CtlEmulEoc.h"
#include "Win.CtlEmulEzp.h"
#include "Win.CtlEmulHpObd.h"
#include "Win.CtlRealInOutChart.h"
#include "Win.EmulParamsCalculator.h"
#include "Win.PageEmulFuncInOut1.h"
#include "Win.PageEmulFuncInOut2.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTextDocument>

namespace {

// Works like the page test's manager, and in addition reports every module compatible exactly
// while the link is up.
class TLinkManager : public TOrvexManager {
public:
    bool OffLine = true;
    bool IsOffLineModeActive() override { return OffLine; }
    bool IsApplicationModeActive() override { return !OffLine; }
    // The module argument is ignored, so every module gets the same answer.
    bool TopModuleGetCompatible(TBaseModule*) override { return !OffLine; }
};

class TPagePlatform : public TFakePlatform {
public:
    // Gives the serial communicator the name CommunicatorSerialComName before it joins the
    // composite.
    void AddPlatformCommunicators(TCommunicatorOrvex* Composite, bool) override {
        auto* serial = new TCommunicatorSerial(Composite);
        serial->setObjectName(CommunicatorSerialComName);
        Composite->AddCommunicator(serial);
    }
};

// Replaces the start-up's platform and manager factories with the test doubles and keeps typed
// pointers to them.
class TPageStartup : public TStartup {
public:
    TPagePlatform* Fake = nullptr;
    TLinkManager* Link = nullptr;

protected:
    void CreatePlatform() override {
        Fake = new TPagePlatform;
        // Own takes the object with its registered class name, while Fake stays a typed pointer to
        // it.
        FPlatform = Own(Fake, "TFakePlatform");
    }
    void CreateManager() override {
        Link = new TLinkManager;
        FManager = Own(Link, "TOrvexManager");
    }
};

// Holds a section lock for the duration of one change, so each call is one locked write; a later
// Cycle delivers it to the bound controls.
void Write(const std::function<void()>& Change) {
    TVariable::TSectionLock lock("test");
    Change();
}

// The start-up and its modules are built once for the suite, so every variable a test writes
// carries into later tests unless the test or the destructor resets it; the two output pages are
// rebuilt for each test.
struct OutputPages : ::testing::Test {
    static void SetUpTestSuite() {
        TestApplication("WinPageEmulFuncInOutTest");
        Startup = new TPageStartup;
        Startup->DataModuleCreate();
        OrvexLogic->ForceRefreshUI();
    }
    static void TearDownTestSuite() {
        Startup->DataModuleDestroy();
        delete Startup;
        Startup = nullptr;
    }
    OutputPages() {
        Page1 = std::make_unique<TPageEmulFuncInOut1>(nullptr, false);
        Page2 = std::make_unique<TPageEmulFuncInOut2>(nullptr, false);
        Page1->show();
        Page2->show();
        // Questions are answered Yes unless a test says otherwise.
        Startup->Fake->MessageBoxResult = mrYes;
        // A first binder cycle settles the new pages before the beep and message-box records are
        // emptied, so each test sees only its own.
        Cycle();
        Startup->Fake->WarningBeeps.clear();
        Startup->Fake->MessageBoxes.clear();
    }
    ~OutputPages() override {
        // Both pages are unbound while they still exist, since members are destroyed only after
        // this body.
        Binder->UnbindControls(Page1.get());
        Binder->UnbindControls(Page2.get());
        Startup->Link->OffLine = true;
        // Puts back the shared state the tests change: the link, the message-box answer, the
        // system state and the emulation module version, the last two in one locked write.
        Startup->Fake->MessageBoxResult = mrOk;
        Write([] {
            Tarvo()->UIState()->FRealSystemState->SetIntValue(SS_OFF_SLEEP);
            Module()->VersionVariable()->SetIntValue(0);
        });
    }
    static TModuleEmul* Module() { return Startup->ModuleEmul(); }
    static TUIStateEmul* Emul() { return Module()->UIState(); }
    // Looked up by type from the manager on each call.
    static TModuleTarvo* Tarvo() { return Startup->Manager()->FindModule<TModuleTarvo>(); }
    static void Cycle() { Binder->ProcessBindingEvents(QString()); }
    // Connected, with the main and OBD modules and their parents compatible.
    static void Connect() {
        Startup->Link->OffLine = false;
        for (TBaseModule* module :
             {static_cast<TBaseModule*>(Tarvo()), static_cast<TBaseModule*>(Startup->ModuleOBD())}) {
            // Walks from each module up through Parent until it is null, so the module and every
            // ancestor are enabled and marked compatible.
            for (; module; module = module->Parent()) {
                module->SetEnabled(true);
                module->SetModuleCompatible(true);
            }
        }
    }
    // Collects the text of every box the fake platform recorded, questions and notices alike, in
    // the order they were shown.
    QStringList Questions() const {
        QStringList texts;
        for (const auto& box : Startup->Fake->MessageBoxes) {
            texts << box.Msg;
        }
        return texts;
    }
    // The output's emulation and the manual preset of one of its types, as the module selects them.
    void SelectManualEzp() {
        // The emulation is selected before its type preset, each in its own locked write, and one
        // cycle follows both.
        Write([] { Module()->SelectEmulation1(EMU_Out1_EZP_ANALOG); });
        Write([] { Module()->SelectEzpType(EZP_MANUAL); });
        Cycle();
    }
    void SelectManualEoc() {
        Write([] { Module()->SelectEmulation2(EMU_Out2_EOC); });
        Write([] { Module()->SelectEocType(EOC_MANUAL); });
        Cycle();
    }
    // Values are taken as X1, Y1, X2, Y2 and written in one locked write, followed by one binder
    // cycle.
    void SetPoints(TDoubleVariable* X1, TDoubleVariable* Y1, TDoubleVariable* X2, TDoubleVariable* Y2,
                   std::array<double, 4> Values) {
        Write([&] {
            X1->SetDoubleValue(Values[0]);
            Y1->SetDoubleValue(Values[1]);
            X2->SetDoubleValue(Values[2]);
            Y2->SetDoubleValue(Values[3]);
        });
        Cycle();
    }
    // The EZP type panel held by page 1.
    TCtlEmulEzp* Ezp() const { return Page1->FCtlEmulEzp; }

    static inline TPageStartup* Startup = nullptr;
    std::unique_ptr<TPageEmulFuncInOut1> Page1;
    std::unique_ptr<TPageEmulFuncInOut2> Page2;
};

// The preset asks first; with the fixture's Yes answer each point's Y becomes its X raised by 40%:
// 1.0 gives 1.4, 3.25 gives 4.55, and 0.32 gives 0.448, held as 0.45.
TEST_F(OutputPages, EcwPresetWritesTheFivePointsAfterItsQuestion) {
    Page1->FCtlEmulEcw->PresetClick(40);
    ASSERT_EQ(Questions(), QStringList{"Do you want to change all emulation points to: 40%?"});
    const double expected[5][2] = {{0.32, 0.45}, {1.0, 1.4}, {2.0, 2.8}, {3.0, 4.2}, {3.25, 4.55}};
    // A reference into the selected ECW's point array, read again after the refused preset.
    const TLinearEmulationPointArray& points = Emul()->FEmulEcwSelected->FPoints;
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(points[std::size_t(i)]->FX->DoubleValue(), expected[i][0], 1e-6) << i;
        EXPECT_NEAR(points[std::size_t(i)]->FY->DoubleValue(), expected[i][1], 1e-6) << i;
    }
    // Answered No: nothing changes.
    Startup->Fake->MessageBoxResult = mrNo;
    Page1->FCtlEmulEcw->PresetClick(10);
    EXPECT_NEAR(points[0]->FX->DoubleValue(), 0.32, 1e-6);
}

// Each bound stops at the other: the minimum cannot rise above the maximum nor the maximum fall
// below the minimum, and each stop beeps.
TEST_F(OutputPages, EzpMinAndMaxVoltageStopAtEachOther) {
    SelectManualEzp();
    TEzp* ezp = Emul()->FEmulEzpSelected;
    // Starts with 0.30 to 4.60 V between the bounds.
    Write([&] {
        ezp->FValueMin->SetDoubleValue(0.30);
        ezp->FValueMax->SetDoubleValue(4.60);
    });
    auto* minArrows = Ezp()->Control<TUpDown>(QStringLiteral("UpdEzpValMin"));
    for (int i = 0; i < 60; ++i) {
        minArrows->Click(btNext);  // 0.01 V a click
    }
    // Sixty steps from 0.30 give 0.90, far below the maximum, so no limit is met.
    EXPECT_NEAR(ezp->FValueMin->DoubleValue(), 0.90, 1e-6);
    Write([&] { ezp->FValueMin->SetDoubleValue(4.55); });
    // From 4.55, ten steps would reach 4.65; the minimum stops at the maximum of 4.60 and beeps.
    for (int i = 0; i < 10; ++i) {
        minArrows->Click(btNext);
    }
    EXPECT_NEAR(ezp->FValueMin->DoubleValue(), 4.60, 1e-6);
    EXPECT_FALSE(Startup->Fake->WarningBeeps.empty());
    // Beeps are cleared so that the maximum's own limit beep is checked on its own.
    Startup->Fake->WarningBeeps.clear();
    Write([&] { ezp->FValueMin->SetDoubleValue(0.30); });
    // The minimum is lowered first, so the new maximum of 0.35 sits above it.
    Write([&] { ezp->FValueMax->SetDoubleValue(0.35); });
    auto* maxArrows = Ezp()->Control<TUpDown>(QStringLiteral("UpdEzpValMax"));
    for (int i = 0; i < 10; ++i) {
        // Ten steps down from 0.35 would reach 0.25; the maximum stops at the minimum of 0.30.
        maxArrows->Click(btPrev);
    }
    EXPECT_NEAR(ezp->FValueMax->DoubleValue(), 0.30, 1e-6);
    EXPECT_FALSE(Startup->Fake->WarningBeeps.empty());
}

// Connected, version 3 refuses PCOLX10 and offers 5.1B r1, while version 4 takes it but refuses
// IN3_MULT_PCOL with 5.1B r2, and version 5 takes IN3_MULT_PCOL; off-line, even version 3 takes
// PCOLX10 without a question.
TEST_F(OutputPages, EzpInputTypeNeedsItsFirmwareOnlyWhenConnected) {
    SelectManualEzp();
    TByteVariable* inputType = Emul()->FEmulEzpSelected->FInputType;
    struct TCase {
        bool OffLine;
        int Version;
        int Code;
        const char* Firmware;  // the update offer's version; nullptr: the type is taken
    };
    const TCase cases[] = {
        {false, 3, EZP_INPUT_TYPE_PCOLX10, "5.1B r1"},
        {true, 3, EZP_INPUT_TYPE_PCOLX10, nullptr},
        {false, 4, EZP_INPUT_TYPE_PCOLX10, nullptr},
        {false, 4, EZP_INPUT_TYPE_IN3_MULT_PCOL, "5.1B r2"},
        {false, 5, EZP_INPUT_TYPE_IN3_MULT_PCOL, nullptr},
    };
    for (const TCase& c : cases) {
        // Packs the case into one number: code times 100, plus the version, plus 1000 when
        // off-line.
        SCOPED_TRACE(c.Code * 100 + c.Version + (c.OffLine ? 1000 : 0));
        Write([&] {
            // Each case starts from IN3, so a refusal shows as the value staying IN3.
            inputType->SetIntValue(EZP_INPUT_TYPE_IN3);
            Module()->VersionVariable()->SetIntValue(c.Version);
        });
        Startup->Link->OffLine = c.OffLine;
        Startup->Fake->MessageBoxes.clear();
        // The update offer is answered No, so a refused type is never taken after the question.
        Startup->Fake->MessageBoxResult = mrNo;
        Ezp()->InputTypeClick(c.Code);
        if (c.Firmware) {
            EXPECT_EQ(inputType->IntValue(), EZP_INPUT_TYPE_IN3);
            ASSERT_EQ(Questions().size(), 1);
            // The refusal is a single question whose text opens with the input-type heading and
            // names the firmware version that allows the type.
            EXPECT_TRUE(Questions()[0].startsWith("Input type\r\n"));
            EXPECT_TRUE(Questions()[0].contains(QLatin1String(c.Firmware)));
        } else {
            EXPECT_EQ(inputType->IntValue(), c.Code);
            EXPECT_TRUE(Questions().isEmpty());
        }
    }
}

TEST_F(OutputPages, EzpSwitchOffValuesMarkTheTypeLabelAndResetOnlyWhenModified) {
    auto* label = Ezp()->Control<QLabel>(QStringLiteral("LblEzpTypeCaption"));
    Cycle();
    // At default values the caption has no hint, and a double-click asks nothing because there is
    // nothing to reset.
    EXPECT_TRUE(label->toolTip().isEmpty());
    QTest::mouseDClick(label, Qt::LeftButton);
    EXPECT_TRUE(Questions().isEmpty());

    TWordVariable* timeout = Emul()->FEmulEzpDisableTimeout;
    // Kept as a double so the expected hint can format old + 100 with QString::arg.
    const double old = timeout->DoubleValue();
    // Raising the timeout by 100 makes it differ from its default.
    Write([&] { timeout->SetIntValue(timeout->IntValue() + 100); });
    Cycle();
    EXPECT_EQ(label->toolTip(), QStringLiteral("<FONT color=\"#800000\">Timeout = %1 [ms]</FONT>\r\n\r\n"
                                               "Double-click to restore default values")
                                    .arg(old + 100));
    // The double-click asks once, is answered Yes by the fixture, and restores the old timeout;
    // the hint empties after the next cycle.
    QTest::mouseDClick(label, Qt::LeftButton);
    ASSERT_EQ(Questions().size(), 1);
    EXPECT_TRUE(Questions()[0].startsWith("EZP advanced parameters\r\n\r\n"));
    EXPECT_DOUBLE_EQ(timeout->DoubleValue(), old);
    Cycle();
    EXPECT_TRUE(label->toolTip().isEmpty());
}

// The expected values fit multiplier = (Y2 - Y1) / (X2 - X1) and offset = Y1 - multiplier × X1;
// for the first case (5.00 - 1.00) / (2.50 - 0.50) = 2.00 and 1.00 - 2.00 × 0.50 = 0.00.
TEST_F(OutputPages, CalculatorFindsMultiplierAndOffsetWithinTheirRanges) {
    SelectManualEzp();
    TUIStateEmul* s = Emul();
    TEmulParamsCalculator* calc = Ezp()->Calculator();
    QWidget* group = Ezp()->Control(QStringLiteral("GrBCalculator"));
    auto* apply = group->findChild<TAdvGlowButton*>(QStringLiteral("AdvGwBEzpCalcApply"));
    auto* multiplier = group->findChild<QLabel*>(QStringLiteral("LblEzpCalcMultiplierValue"));
    auto* offset = group->findChild<QLabel*>(QStringLiteral("LblEzpCalcOffsetValue"));
    struct TCase {
        std::array<double, 4> Points;  // X1, Y1, X2, Y2
        const char *Multiplier, *Offset;
        bool InputValid, CalculationsValid;
    };
    // The input check and the range check are separate: X1 = 0 fails the input yet still computes
    // 1.60 and 1.00, while the range limits are ±50 for the multiplier and ±32 for the offset.
    const TCase cases[] = {
        {{0.50, 1.00, 2.50, 5.00}, "2.00", "0.00", true, true},
        {{1.50, 2.25, 1.50, 4.00}, "0.00", "2.25", true, true},      // X1 = X2: multiplier 0, offset Y1
        {{0.00, 1.00, 2.50, 5.00}, "1.60", "1.00", false, true},     // a coordinate below 0.01
        {{1.00, 0.50, 1.10, 5.00}, "45.00", "-44.50", true, false},  // offset out of range
        {{1.00, 0.10, 1.08, 4.90}, "60.00", "-59.90", true, false},  // multiplier out of range
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Multiplier);
        SetPoints(s->FLocalEzpCalcX1, s->FLocalEzpCalcY1, s->FLocalEzpCalcX2, s->FLocalEzpCalcY2, c.Points);
        // The result labels and validity are checked after the page's cyclic update, not just
        // after the binder cycle in SetPoints.
        Page1->UpdateCyclicValues();
        EXPECT_EQ(multiplier->text(), QLatin1String(c.Multiplier));
        EXPECT_EQ(offset->text(), QLatin1String(c.Offset));
        EXPECT_EQ(calc->InputValid(), c.InputValid);
        EXPECT_EQ(calc->CalculationsValid(), c.CalculationsValid);
        // Apply is enabled only when both checks pass.
        EXPECT_EQ(apply->isEnabled(), c.InputValid && c.CalculationsValid);
    }
    // A coordinate of 0 paints its edit red.
    SetPoints(s->FLocalEzpCalcX1, s->FLocalEzpCalcY1, s->FLocalEzpCalcX2, s->FLocalEzpCalcY2,
              {0.0, 1.0, 2.5, 5.0});
    // The red background appears after the binder cycle alone, without a cyclic update.
    auto* x1 = Page1->findChild<QLineEdit*>(QStringLiteral("EdtEzpCalcP1X"));
    EXPECT_EQ(x1->palette().color(x1->backgroundRole()), QColor(255, 0, 0));
    // Multiplier 60: the hint names both ranges.
    SetPoints(s->FLocalEzpCalcX1, s->FLocalEzpCalcY1, s->FLocalEzpCalcX2, s->FLocalEzpCalcY2,
              {1.0, 0.1, 1.08, 4.9});
    Page1->UpdateCyclicValues();
    // The disabled Apply button carries its hint on an overlay label named after the button with
    // the _DisabledHintLabel suffix.
    auto* cover = group->findChild<QLabel*>(QStringLiteral("AdvGwBEzpCalcApply_DisabledHintLabel"));
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->toolTip(),
              QStringLiteral("Calculated parameters must be in range:\r\nMultiplier: [-50.00 ... 50.00]\r\n"
                             "Offset: [-32.00 ... 32.00]"));
}

TEST_F(OutputPages, CalculatorApplyWritesBothValuesAfterTheQuestion) {
    SelectManualEoc();
    TUIStateEmul* s = Emul();
    // Points (0.5, 1.0) and (2.5, 5.0) give multiplier (5.0 - 1.0) / (2.5 - 0.5) = 2.00 and offset
    // 1.0 - 2.00 × 0.5 = 0.00, the values the question lists.
    SetPoints(s->FLocalEocCalcX1, s->FLocalEocCalcY1, s->FLocalEocCalcX2, s->FLocalEocCalcY2,
              {0.5, 1.0, 2.5, 5.0});
    // The fixture's Yes answer lets the apply write both values into the selected EOC.
    Page2->FCtlEmulEoc->Calculator()->ApplyClick();
    ASSERT_EQ(Questions().size(), 1);
    EXPECT_EQ(Questions()[0],
              QStringLiteral("Parameters calculator\r\n\r\nContinuation will result in applying the "
                             "following values: \r\nMultiplier: 2.00\r\nOffset: 0.00\r\n\r\nContinue?"));
    EXPECT_DOUBLE_EQ(s->FEmulEocSelected->FMultiplier->DoubleValue(), 2.0);
    EXPECT_DOUBLE_EQ(s->FEmulEocSelected->FOffset->DoubleValue(), 0.0);
    // On gas, connected: refused with a beep, nothing asked.
    Connect();
    // Running on gas is written after Connect, so it applies to a compatible main module on a live
    // link.
    Write([] { Tarvo()->UIState()->FRealSystemState->SetIntValue(SS_RUN_GAS); });
    Startup->Fake->MessageBoxes.clear();
    // The cyclic update disables the button; ApplyClick is then called directly to show that the
    // refusal holds even without the button.
    Page2->UpdateCyclicValues();
    EXPECT_FALSE(Page2->findChild<TAdvGlowButton*>(QStringLiteral("AdvGwBEocCalcApply"))->isEnabled());
    Page2->FCtlEmulEoc->Calculator()->ApplyClick();
    EXPECT_TRUE(Questions().isEmpty());
    ASSERT_FALSE(Startup->Fake->WarningBeeps.empty());
    // Each recorded beep is a pair whose first member names the refused action.
    EXPECT_EQ(Startup->Fake->WarningBeeps.back().first, QStringLiteral("AdvGwBEocCalcApplyClick /1"));
}

TEST_F(OutputPages, DetermineOnlyAtIdleOnPetrolAndTakesTheInputOfTheEzpInputType) {
    SelectManualEzp();
    Connect();
    TUIStateTarvo* t = Tarvo()->UIState();
    Write([&] { t->FRealSystemState->SetIntValue(SS_RUN_PETROL); });
    TEmulParamsCalculator* calc = Ezp()->Calculator();
    // With the engine on petrol, Determine is allowed above 450 and below 1000 rpm: 450 and 1000
    // are refused, 451 and 999 allowed.
    for (const auto& c :
         {std::pair{450, false}, std::pair{451, true}, std::pair{999, true}, std::pair{1000, false}}) {
        Write([&] { t->FRealRPM->SetIntValue(c.first); });
        EXPECT_EQ(calc->DetermineAllowed(), c.second) << c.first;
    }
    TUIStateEmul* s = Emul();
    // All inputs are set in one write at 800 rpm, inside the allowed window.
    Write([&] {
        t->FRealRPM->SetIntValue(800);
        t->FRealPcol->SetDoubleValue(0.40);
        s->FRealAnalogInput[1]->SetDoubleValue(1.25);
        s->FRealAnalogInput[3]->SetDoubleValue(2.75);
        s->FEmulEzpSelected->FInputType->SetIntValue(EZP_INPUT_TYPE_PCOLX10);
    });
    // With PCOLX10 as the EZP input type, X1 takes the Pcol reading 0.40 and Y1 takes analog input
    // 1, 1.25.
    calc->DetermineIdlePointClick();
    EXPECT_NEAR(s->FLocalEzpCalcX1->DoubleValue(), 0.40, 1e-6);
    EXPECT_NEAR(s->FLocalEzpCalcY1->DoubleValue(), 1.25, 1e-6);
    Write([&] { s->FEmulEzpSelected->FInputType->SetIntValue(EZP_INPUT_TYPE_IN3); });
    // With IN3, X1 takes analog input 3, 2.75.
    calc->DetermineIdlePointClick();
    EXPECT_NEAR(s->FLocalEzpCalcX1->DoubleValue(), 2.75, 1e-6);
    // Refused at 1000 rpm with the beep.
    Write([&] { t->FRealRPM->SetIntValue(1000); });
    calc->DetermineIdlePointClick();
    ASSERT_FALSE(Startup->Fake->WarningBeeps.empty());
    // The last beep's first member names the determine action.
    EXPECT_EQ(Startup->Fake->WarningBeeps.back().first,
              QStringLiteral("AdvGwBEzpCalcDetermineIdlePointClick"));
}

// The hint passes through HintToHtml and is rendered by QTextDocument, so the less-than sign must
// come out as text and not be taken for the start of a tag.
TEST_F(OutputPages, ThePointOneHintReadsAsLessThan) {
    auto* caption = Page1->findChild<QLabel*>(QStringLiteral("LblEzpCalcP1Caption"));
    QTextDocument shown;
    shown.setHtml(THTMLHint::HintToHtml(caption->toolTip()));
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("EZP point 1: idle (rpm <1000)"));
}

TEST_F(OutputPages, ARefusedTypeLeavesTheOldCaptionAndEzpTypesShowTheValueLabels) {
    // Starts on linear emulation, where the chart shows digitals.
    Write([] { Module()->SelectEmulation1(EMU_Out1_LINEAR); });
    Cycle();
    auto* button = Page1->Control<TAdvGlowButton>(QStringLiteral("GwBEmulationType"));
    const QString before = button->Caption();
    EXPECT_EQ(Page1->FCtlRealInOutChart->DisplayMode(), dmDigitals);
    // The controller's EZP question answered No.
    Startup->Fake->MessageBoxResult = mrNo;
    // The task dialog is answered No as well, so whichever of the two the controller asks with,
    // the answer is No.
    Startup->Fake->TaskDialogResult = mrNo;
    // Called directly, as the type menu would on a choice of EZP reference; the type stays linear
    // and the button keeps its caption.
    Page1->CmBEmulationChanged(EMU_Out1_EZP_REFERENCE);
    Cycle();
    EXPECT_EQ(Emul()->FEmulationTypes[eot1]->IntValue(), EMU_Out1_LINEAR);
    EXPECT_EQ(button->Caption(), before);

    // Selecting EZP analog through the module switches the chart to value labels, with the second
    // real input captioned Input 3.
    Write([] { Module()->SelectEmulation1(EMU_Out1_EZP_ANALOG); });
    Cycle();
    EXPECT_EQ(Page1->FCtlRealInOutChart->DisplayMode(), dmLabels);
    EXPECT_EQ(Page1->FCtlRealInOutChart->PnlChartBack()->findChild<QLabel*>("LblRealInput2Caption")->text(),
              QStringLiteral("Input 3 [V]"));
    // The fixture's destructor resets only the message-box answer, so the task-dialog answer is
    // set to mrYes here.
    Startup->Fake->TaskDialogResult = mrYes;
}

TEST_F(OutputPages, HpObdWarnsWhileThePressureCannotBeRead) {
    auto* obd = Startup->Manager()->FindModule<TModuleOBD>();
    ASSERT_NE(obd, nullptr);
    TCtlEmulHpObd* panel = Page1->FCtlEmulHpObd;
    auto* warning = panel->Control<QLabel>(QStringLiteral("PnlHfpWarningOBD"));
    // After Connect alone the warning reads OBD disconnected.
    Connect();
    panel->UpdateCyclicValues();
    EXPECT_EQ(warning->text(), QStringLiteral("OBD disconnected"));

    // With the main OBD action set to 4, the warning changes to the disabled reading, stays shown,
    // and the diesel rail pressure panel is hidden.
    Write([&] { obd->UIState()->FOBDactionMain->SetIntValue(4); });
    panel->UpdateCyclicValues();
    EXPECT_EQ(warning->text(), QStringLiteral("Read fuel rail pressure (high) from OBD disabled"));
    EXPECT_FALSE(warning->isHidden());
    EXPECT_TRUE(panel->Control(QStringLiteral("PnlOBD_FuelRailPressureDiesel"))->isHidden());
    // Resets the action for the tests that follow.
    Write([&] { obd->UIState()->FOBDactionMain->SetIntValue(0); });
}

TEST_F(OutputPages, EppHidesTheChartOfPageTwoAndPredefinedSettingsLockBothPages) {
    QWidget* chart = Page2->Control(QStringLiteral("PnlEmulationRealTimeChart"));
    // With output 2 on universal EPP the chart of page 2 is hidden; back on linear emulation it
    // returns.
    Write([] { Module()->SelectEmulation2(EMU_Out2_EPP); });
    Write([] { Module()->SelectEppType(EPP_TYPE_UNIVERSAL); });
    Cycle();
    EXPECT_TRUE(chart->isHidden());
    Write([] { Module()->SelectEmulation2(EMU_Out2_LINEAR); });
    Cycle();
    EXPECT_FALSE(chart->isHidden());

    auto* di = Startup->Manager()->FindModule<TModuleDI>();
    // Value 1 disables the PnlPage panel on both pages; 0 enables it again, checked on page 1.
    Write([&] { di->UIState()->FPredefinedSettings->SetIntValue(1); });
    Cycle();
    EXPECT_FALSE(Page1->Control(QStringLiteral("PnlPage"))->isEnabled());
    EXPECT_FALSE(Page2->Control(QStringLiteral("PnlPage"))->isEnabled());
    Write([&] { di->UIState()->FPredefinedSettings->SetIntValue(0); });
    Cycle();
    EXPECT_TRUE(Page1->Control(QStringLiteral("PnlPage"))->isEnabled());
}

TEST_F(OutputPages, CopyToManualSwitchesOutputOneOptionsOnOnlyForEcwAndEzp) {
    TUIStateEmul* s = Emul();
    Write([] { Module()->SelectEmulation2(EMU_Out2_EOC); });
    Write([] { Module()->SelectEocType(EOC_UNIVERSAL); });
    Cycle();
    // Copying the universal EOC preset into the manual one asks one question, lists no options,
    // switches the type to manual with the same multiplier and leaves output 2's independent
    // slow-out off.
    Page2->FCtlEmulEoc->MakeCustomizedClick();
    ASSERT_EQ(Questions().size(), 1);  // the question only, no "has been enabled" warning
    EXPECT_FALSE(Questions()[0].contains(QLatin1String("The following options will be enabled")));
    EXPECT_EQ(s->FEmulEocType->IntValue(), EOC_MANUAL);
    EXPECT_DOUBLE_EQ(s->FEmulEocManual->FMultiplier->DoubleValue(),
                     s->FEmulEocSelected->FMultiplier->DoubleValue());
    EXPECT_FALSE(s->FEmulSlowOutPoints[eot2]->FSlowOutIndependent->Enabled());

    // Cleared so the ECW run counts only its own boxes.
    Startup->Fake->MessageBoxes.clear();
    Write([] { Module()->SelectEmulation1(EMU_Out1_ECW); });
    Write([] { Module()->SelectEcwType(ECW_Renault_Group_12TCe_v1); });
    Cycle();
    // For the ECW preset the question lists Independent modulation and a second box reports the
    // options enabled; both independent options of output 1 end switched on.
    Page1->FCtlEmulEcw->MakeCustomizedClick();
    ASSERT_EQ(Questions().size(), 2);
    EXPECT_TRUE(Questions()[0].contains(QLatin1String("* Independent modulation")));
    EXPECT_TRUE(Questions()[1].startsWith(QLatin1String("The following options has been enabled")));
    EXPECT_EQ(s->FEmulEcwType->IntValue(), ECW_MANUAL);
    EXPECT_TRUE(s->FEmulSlowOutPoints[eot1]->FSlowOutIndependent->Enabled());
    EXPECT_TRUE(s->FEmulModulationPoints[eot1]->FModulationIndependent->Enabled());
    // Switches the two options back off, since the module is shared with later tests.
    Write([&] {
        s->FEmulSlowOutPoints[eot1]->FSlowOutIndependent->SetEnabled(false);
        s->FEmulModulationPoints[eot1]->FModulationIndependent->SetEnabled(false);
    });
}

TEST_F(OutputPages, TheLinearPanelIsLightYellowOnlyOnADirectInjectionController) {
    QWidget* eln = Page1->Control(QStringLiteral("PnlInOut1Eln"));
    // The MPI case runs last, leaving the shared manager on AT_MPI_M48_std; each type change is
    // followed by the page re-reading the hardware.
    for (const auto& [type, yellow] : {std::pair{AT_DI_M48_std, true}, std::pair{AT_MPI_M48_std, false}}) {
        Startup->Manager()->SetSoftwareApplicationType(type);
        Page1->UpdateGUIToHardware();
        // On the DI type the panel fills its own background; on MPI it does not, so its palette is
        // checked only in the DI case.
        EXPECT_EQ(eln->autoFillBackground(), yellow) << type;
        if (yellow) {
            EXPECT_EQ(eln->palette().color(eln->backgroundRole()), QColor(0xFF, 0xFF, 0xD2));
        }
    }
}

}  // namespace
