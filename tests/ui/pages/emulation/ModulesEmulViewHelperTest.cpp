// labels: ui
// The emulation pages' shared helper over the program as the start-up makes it, OFF-LINE, with the
// boxes recorded: the fixed menus as the hardware's steps read, the rich and lean marks of a lambda
// input, the notebook panels' captions and colours, the filter box's warning colour, the options
// panel's visibility, the options button's caption, the options question's two answers, the 12 V
// function choice, the "Renault group" tick while independent modulation is set, the Renault
// group box, the modulation variant's buttons, and the Renault group's and copied options' texts.

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothPanel.h"
#include "AdvSmoothStatusIndicator.h"
#include "App.Startup.h"
#include "DigitalDisplay.h"
#include "FakePlatform.h"
#include "Lib.Binder.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Modules.Emul.ViewHelper.h"
#include "Platform.Qt.h"
#include "RwNotebook.h"
#include "TestApplication.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QWidget>

namespace {

// Exercises the EmulMenus value lists and EmulViewHelper against one start-up that the whole suite
// shares. Its platform records message boxes instead of showing them, and answers each with a
// chosen result. Each test binds throw-away widgets under the fixture's Page, writes UI-state
// variables under a section lock, and forces the binder's events for a variable so the bound
// callbacks run at once; it then reads the widgets' properties. Because the start-up and its
// variables outlive each test, tests put back the values they change. The fixture also clears the
// recorded boxes and unbinds Page's widgets around every test.
TEST(EmulMenus, TheMenusHoldTheHardwaresStepsWithTheDisabledEntryFirst) {
    struct TCase {
        const char* Menu;
        std::vector<double> Values;
        std::size_t Size;
        const char* Format;
        int Index;
        const char* Text;
    };
    const TCase cases[] = {
        {"filter", EmulMenus::Filter(), 6, "%.0f", 4, "8"},
        {"Tred", EmulMenus::Tred(), 11, "%.0f", 10, "70"},
        {"Tb", EmulMenus::Tb(), 45, "%.1f", 33, "19.0"},
        {"Tb after the gap", EmulMenus::Tb(), 45, "%.1f", 34, "20.0"},
        {"Pcol", EmulMenus::Pcol(), 45, "%.2f", 37, "2.10"},
        {"Pcol after the gap", EmulMenus::Pcol(), 45, "%.2f", 38, "2.20"},
        {"Rpm", EmulMenus::Rpm(), 68, "%.0f", 27, "2000"},
        {"Rpm coarse", EmulMenus::Rpm(), 68, "%.0f", 28, "2100"},
        {"analog first", EmulMenus::Analog(), 252, "%.3f", 1, "0.020"},
        {"analog k = 16, a tie", EmulMenus::Analog(), 252, "%.3f", 16, "0.313"},
        {"analog last", EmulMenus::Analog(), 252, "%.3f", 251, "4.902"},
        {"input 5 k = 4, a tie", EmulMenus::AnalogIn5(), 252, "%.3f", 4, "0.313"},
        {"input 5 last", EmulMenus::AnalogIn5(), 252, "%.3f", 251, "19.609"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Menu);
        // Each case checks the menu's size and one formatted entry. The "after the gap" cases sit
        // next to a missing step, which is checked below.
        ASSERT_EQ(c.Values.size(), c.Size);
        EXPECT_EQ(Format(QString::fromLatin1(c.Format), {c.Values[static_cast<std::size_t>(c.Index)]}),
                  QString::fromLatin1(c.Text));
    }
    // Each of these five menus opens with 255, the disabled entry; the filter menu is not part of
    // this check.
    for (const auto& menu : {EmulMenus::Tb(), EmulMenus::Pcol(), EmulMenus::Rpm(), EmulMenus::Analog(),
                             EmulMenus::AnalogIn5()}) {
        EXPECT_EQ(menu.front(), 255);
    }
    // Tb steps from 19.0 straight to 20.0, and below Pcol steps from 2.10 straight to 2.20.
    for (double v : EmulMenus::Tb()) {
        EXPECT_NE(Format(QStringLiteral("%.1f"), {v}), QStringLiteral("19.5"));
    }
    for (double v : EmulMenus::Pcol()) {
        EXPECT_NE(Format(QStringLiteral("%.2f"), {v}), QStringLiteral("2.15"));
    }
    // The type list depends on the input number: input 5 reads up to 20 V and offers five types.
    EXPECT_EQ(EmulMenus::AnalogInputTypes(1).front(), QStringLiteral("Analog 0 - 5 V"));
    EXPECT_EQ(EmulMenus::AnalogInputTypes(5).front(), QStringLiteral("Analog 0 - 20 V"));
    EXPECT_EQ(EmulMenus::AnalogInputTypes(5).size(), 5);
}

// Stands in for the Qt platform's message box: each call is appended to MessageBoxes and answered
// with MessageBoxResult, and no dialog is shown.
class TRecordingPlatform : public TPlatformQt {
public:
    int MessageBoxPos(const QString& Msg, const QString& Caption, TMsgDlgType DlgType,
                      const TMsgDlgButtons& Buttons, std::uint8_t DefaultButton, int Left, int Top) override {
        MessageBoxes.push_back({Msg, Caption, DlgType, Buttons, DefaultButton, Left, Top, 1});
        return MessageBoxResult;
    }
    int MessageBoxResult = mrNo;
    std::vector<TFakePlatform::TMessageBoxCall> MessageBoxes;
};

// A start-up whose platform is the recording one; Fake keeps a typed pointer to it so tests can
// read its records.
class TRecordingStartup : public TStartup {
public:
    TRecordingPlatform* Fake = nullptr;

protected:
    void CreatePlatform() override {
        Fake = new TRecordingPlatform;
        FPlatform = Own(Fake, "TPlatformQt");
    }
};

struct Helper : ::testing::Test {
    // Runs once for the suite, so every test shares this start-up, its variables and the binder.
    static void SetUpTestSuite() {
        TestApplication("ModulesEmulViewHelperTest");
        Startup = new TRecordingStartup;
        Startup->DataModuleCreate();
        // The binder hears the UI state's changes from the first refresh on.
        OrvexLogic->ForceRefreshUI();
    }
    static void TearDownTestSuite() {
        Startup->DataModuleDestroy();
        delete Startup;
        Startup = nullptr;
    }
    // Each test starts with no recorded boxes and No as the answer.
    Helper() {
        Platform().MessageBoxes.clear();
        Platform().MessageBoxResult = mrNo;
    }
    // Page's widgets are its children and are destroyed with it, so their bindings are removed
    // from the shared binder first.
    ~Helper() override { Binder->UnbindControls(&Page); }
    static TRecordingPlatform& Platform() { return *Startup->Fake; }
    static TUIStateEmul* Emul() { return Startup->ModuleEmul()->UIState(); }
    static void Set(TVariable* V, int Value) {
        TVariable::TSectionLock lock("test");
        V->SetIntValue(Value);
    }
    static void Flag(TBoolVariable* V, bool Value) {
        TVariable::TSectionLock lock("test");
        V->SetEnabled(Value);
    }
    // Runs the variable's bindings now instead of waiting for the program's tick.
    static void Update(TVariable* V) {
        TVariable::TSectionLock lock("test");
        Binder->ForceBindingEvents(V);
    }

    static inline TRecordingStartup* Startup = nullptr;
    QWidget Page;
};

TEST_F(Helper, OnlyAStandardFilterLeavesTheFilterBoxTransparent) {
    ASSERT_NE(EmulViewHelper, nullptr);
    auto* type = new TAdvGlowButton(&Page);
    auto* filter = new TAdvGlowButton(&Page);
    auto* box = new QWidget(&Page);
    EmulViewHelper->BindAnalogInputConfig(1, type, filter, box);
    // Values 1 → transparent, 2 and 16 → orange. The final 1 checks that the orange is cleared
    // again.
    for (const auto& [value, orange] :
         {std::pair{1, false}, std::pair{2, true}, std::pair{16, true}, std::pair{1, false}}) {
        SCOPED_TRACE(value);
        Set(Emul()->FAnalogInputAvgSamples[1], value);
        Update(Emul()->FAnalogInputAvgSamples[1]);
        EXPECT_EQ(box->autoFillBackground(), orange);
        if (orange) {
            EXPECT_EQ(box->palette().color(box->backgroundRole()), QColor(0xFF, 0x80, 0x00));
        }
        // The filter button's caption shows the sample count.
        EXPECT_EQ(filter->property("Caption").toString(), QString::number(value));
    }
}

TEST_F(Helper, TheOptionsCaptionCarriesTheHintOnlyWhenThereIsOne) {
    auto* button = new TAdvGlowButton(&Page);
    // The first emulation's options variable: its value becomes the font colour and its hint
    // becomes the caption's suffix.
    TVariable* options = Emul()->FLocalEmulOptionsActive[eot1];
    const QString hint = options->VarHint();
    Binder->BindReadOnly(options, button, [](const TVariableChange& Change) {
        EmulViewHelper->EmulationOptionsChanged(Change);
    });
    Set(options, 0x0000FF);
    for (const auto& [text, caption] :
         {std::pair{"", "Options"}, std::pair{"slow output", "Options: slow output"}}) {
        options->PutVarHint(QString::fromLatin1(text));
        Update(options);
        EXPECT_EQ(button->property("Caption").toString(), QString::fromLatin1(caption));
        EXPECT_EQ(button->property("FontColor").toInt(), 0x0000FF);
    }
    // Restores the original hint, since the variable outlives the test.
    options->PutVarHint(hint);
}

TEST_F(Helper, TheOptionsQuestionResetsOnlyOnYesAndRefreshesTheEmulationEitherWay) {
    TUIStateEmul* s = Emul();
    QObject probe;
    int refreshed = 0;
    // probe counts every refresh of the first emulation's type bindings.
    Binder->BindReadOnly(s->FEmulationTypes[eot1], &probe, [&](const TVariableChange&) { ++refreshed; });
    for (const auto& [answer, kept] : {std::pair{mrNo, true}, std::pair{mrYes, false}}) {
        SCOPED_TRACE(answer);
        Flag(s->FEmulSlowOutPoints[eot1]->FSlowOutIndependent, true);
        Flag(s->FEmulModulationPoints[eot1]->FModulationIndependent, true);
        Flag(s->FEmulModuloUseMinMax, true);
        // Flushes the events the flags just raised, so only the refresh caused by the click is
        // counted.
        Binder->ProcessBindingEvents(QString());
        refreshed = 0;
        Platform().MessageBoxes.clear();
        Platform().MessageBoxResult = answer;
        EmulViewHelper->EmulOptionsButtonClick(eot1);
        // Exactly one question per click, whichever answer is given.
        ASSERT_EQ(Platform().MessageBoxes.size(), 1u);
        const auto& box = Platform().MessageBoxes[0];
        EXPECT_TRUE(box.Msg.startsWith(
            QStringLiteral("Emulation 1\r\n\r\nAdvanced in/out emulation options are enabled.\r\n{ ")))
            << box.Msg.toStdString();
        EXPECT_TRUE(box.Msg.endsWith(QStringLiteral(
            "CAUTION!!!\r\nThis operation cannot be reversed in this software.\r\n\r\nContinue?")));
        EXPECT_EQ(box.DefaultButton, mbNo);
        EXPECT_EQ(box.DlgType, mtWarning);
        // Answering No keeps all three flags; answering Yes clears every one of them.
        EXPECT_EQ(s->FEmulSlowOutPoints[eot1]->FSlowOutIndependent->Enabled(), kept);
        EXPECT_EQ(s->FEmulModulationPoints[eot1]->FModulationIndependent->Enabled(), kept);
        EXPECT_EQ(s->FEmulModuloUseMinMax->Enabled(), kept);
        // The refresh is counted once the binder's events are processed, for either answer.
        Binder->ProcessBindingEvents(QString());
        EXPECT_GE(refreshed, 1);
    }
    Binder->UnbindControls(&probe);
}

TEST_F(Helper, OffLineEveryTwelveVoltFunctionIsTakenAndAnotherVariableOnlyBeeps) {
    TUIStateEmul* s = Emul();
    for (int code : {EMUL_12Vout_VALVE, EMUL_12Vout_HIGH_LOAD, EMUL_12Vout_BELOW_OUTPUT_2}) {
        SCOPED_TRACE(code);
        TVariableChange change;
        // A change record built like a user's pick: the 12 V variable, the chosen code in Tag and
        // crUserChange as the reason.
        change.Variable = s->FOut12vType[eot2];
        change.Tag = code;
        change.Reason = crUserChange;
        EmulViewHelper->Select12vOutType(change);
        // Off-line, each code is written straight to the variable with no question asked.
        EXPECT_EQ(s->FOut12vType[eot2]->IntValue(), code);
    }
    EXPECT_TRUE(Platform().MessageBoxes.empty());
    TVariableChange other;
    other.Variable = s->FAnalogInputType[1];
    other.Tag = 3;
    const int before = s->FAnalogInputType[1]->IntValue();
    // A change that names any other variable leaves that variable's value as it was.
    EmulViewHelper->Select12vOutType(other);
    EXPECT_EQ(s->FAnalogInputType[1]->IntValue(), before);
}

TEST_F(Helper, RenaultGroupIsIgnoredWhileOutputOneModulatesIndependently) {
    TUIStateEmul* s = Emul();
    // With independent modulation set, turning the group on is refused and it stays off; without
    // it, the group turns on.
    for (const auto& [independent, result] : {std::pair{true, false}, std::pair{false, true}}) {
        SCOPED_TRACE(independent);
        Flag(s->FEmulRenaultGroupECW, false);
        Flag(s->FEmulModulationPoints[eot1]->FModulationIndependent, independent);
        EmulViewHelper->ChBRenaultGroupChanged(true, s->FEmulRenaultGroupECW);
        EXPECT_EQ(s->FEmulRenaultGroupECW->Enabled(), result);
    }
    // Turning the group off also clears output one's modulation FActive.
    Flag(s->FEmulModulationPoints[eot1]->FActive, true);
    EmulViewHelper->ChBRenaultGroupChanged(false, s->FEmulRenaultGroupECW);
    EXPECT_FALSE(s->FEmulRenaultGroupECW->Enabled());
    EXPECT_FALSE(s->FEmulModulationPoints[eot1]->FActive->Enabled());
}

TEST_F(Helper, ALambdaInputReadsRichOrLeanInItsColourAndOtherInputsShowNoMark) {
    auto* display = new TDigitalDisplay(&Page);
    auto* shape = new QWidget(&Page);
    auto* label = new QLabel(&Page);
    EmulViewHelper->BindRealInput(5, display, shape, label);
    TUIStateEmul* s = Emul();
    struct TCase {
        int Type;
        double Volts;
        const char* Mark;
        QColor Colour;
    };
    // Type 2 reads rich at 0.80 V and lean at 0.20 V, each in its own colour; type 1 shows no mark
    // and grey.
    const TCase cases[] = {
        {2, 0.80, "RICH", QColor(0xFF, 0x6E, 0x6E)},
        {2, 0.20, "LEAN", QColor(0x44, 0xFF, 0x44)},
        {1, 0.80, "", QColor(0xC0, 0xC0, 0xC0)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Mark);
        Set(s->FAnalogInputType[5], c.Type);
        {
            TVariable::TSectionLock lock("test");
            s->FRealAnalogInput[5]->SetDoubleValue(c.Volts);
        }
        Update(s->FRealAnalogInput[5]);
        EXPECT_EQ(label->text(), QLatin1String(c.Mark));
        // The mark label is visible only when there is a mark to show.
        EXPECT_EQ(label->isVisibleTo(&Page), *c.Mark != 0);
        EXPECT_EQ(ColorToQColor(display->ColorFill()), c.Colour);
        EXPECT_EQ(shape->palette().color(shape->backgroundRole()), c.Colour);
        // The display's caption is the voltage to two decimals, for example "0.80".
        EXPECT_EQ(display->Caption(), Format(QStringLiteral("%.2f"), {c.Volts}));
    }
    // Back to type 1, so later tests start from it.
    Set(s->FAnalogInputType[5], 1);
}

TEST_F(Helper, NotebookPanelsTellUnknownAndUnavailableEmulationsApart) {
    auto* notebook = new TRWNotebook(&Page);
    std::vector<TAdvSmoothPanel*> panels;
    for (int i = 0; i < 4; ++i) {
        panels.push_back(new TAdvSmoothPanel(notebook->AppendPage(QString::number(i))));
    }
    // Ties the notebook's panels to the first emulation's type.
    EmulViewHelper->InitOutputNotebooks(eot1, notebook);
    // Type 9 is unknown to the first panel and unavailable to the second, and each panel gets its
    // own colour.
    Set(Emul()->FEmulationTypes[eot1], 9);
    Update(Emul()->FEmulationTypes[eot1]);
    EXPECT_EQ(panels[0]->Caption(), QStringLiteral("Unknown emulation [9]"));
    EXPECT_EQ(panels[0]->Fill().Color, TColor(0x0000FF));
    EXPECT_EQ(panels[1]->Caption(), QStringLiteral("Unavailable emulation [9]"));
    EXPECT_EQ(panels[1]->Fill().Color, TColor(0xFF00FF));
    EmulViewHelper->SetPanelsCaptionAndColor({panels[2], panels[3]}, 0x91F4F7, QStringLiteral("ELN"));
    EXPECT_EQ(panels[3]->Caption(), QStringLiteral("ELN"));
    // The TColor keeps red in its low byte: 0x91F4F7 becomes red F7, green F4 and blue 91.
    EXPECT_EQ(ColorToQColor(panels[3]->Fill().Color), QColor(0xF7, 0xF4, 0x91));
    EmulViewHelper->SetPanelsCaptionAndColor({panels[3]}, TEmulViewHelper::KParentColor, QStringLiteral("-"));
    // KParentColor leaves the fill as clNone.
    EXPECT_EQ(panels[3]->Fill().Color, clNone);
    Set(Emul()->FEmulationTypes[eot1], EMU_Out1_DISABLED);
}

TEST_F(Helper, TheRenaultGroupBoxFollowsTheManualPresetAndOutputOnesIndependentModulation) {
    TUIStateEmul* s = Emul();
    auto* box = new TAdvGroupBox(&Page);
    struct TCase {
        bool Independent, Manual, Renault;
        bool Enabled;
        TAdvGroupBox::TBorderStyle Border;
        TColor Colour;
    };
    // With Renault off the box is enabled and has no border. With Renault on it gets a 0xA4A0A0
    // border. When not manual it is disabled. With independent modulation it is disabled and the
    // border turns 0xFF00FF.
    const TCase cases[] = {
        {false, true, false, true, TAdvGroupBox::bsNone, 0},
        {false, true, true, true, TAdvGroupBox::bsSingle, 0xA4A0A0},
        {false, false, true, false, TAdvGroupBox::bsSingle, 0xA4A0A0},
        {true, true, true, false, TAdvGroupBox::bsSingle, 0xFF00FF},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Independent << c.Manual << c.Renault);
        Flag(s->FEmulModulationPoints[eot1]->FModulationIndependent, c.Independent);
        Flag(s->FLocalEmulIsEcwManual, c.Manual);
        Flag(s->FEmulRenaultGroupECW, c.Renault);
        EmulViewHelper->RenaultGroupOrModulationIndepChanged(s->FLocalEmulIsEcwManual,
                                                             s->FEmulRenaultGroupECW, box);
        EXPECT_EQ(box->isEnabled(), c.Enabled);
        EXPECT_EQ(box->BorderStyle(), c.Border);
        // The border colour is checked only when the box has a border.
        if (c.Border != TAdvGroupBox::bsNone) {
            EXPECT_EQ(box->BorderColor(), c.Colour);
        }
    }
    // Puts both flags back for later tests.
    Flag(s->FEmulModulationPoints[eot1]->FModulationIndependent, false);
    Flag(s->FEmulRenaultGroupECW, false);
}

TEST_F(Helper, TheModulationButtonsShowOutputOnesVariant) {
    TModulationPoint* point = Emul()->FEmulModulationPoints[eot1];
    // Two speed buttons of one group that may both be up.
    auto* normal = new TAdvGlowButton(&Page);
    auto* fast = new TAdvGlowButton(&Page);
    for (TAdvGlowButton* button : {normal, fast}) {
        button->SetGroupIndex(1);
        button->SetAllowAllUp(true);
    }
    struct TCase {
        const char* Variant;
        int Time;
        double Percent;
        bool NormalDown, FastDown;
        TColor NormalFont, FastFont;
    };
    // Time 300 at 10 % matches the normal button and time 100 at 12 % the fast one; the button
    // that is down gets 0x008000. Time 200 at 10 % matches neither, and both fonts become
    // 0x0000FF.
    const TCase cases[] = {
        {"normal", 300, 10, true, false, 0x008000, clWindowText},
        {"fast", 100, 12, false, true, clWindowText, 0x008000},
        {"unknown", 200, 10, false, false, 0x0000FF, 0x0000FF},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Variant);
        {
            TVariable::TSectionLock lock("test");
            point->FModulationTime->SetIntValue(c.Time);
            point->FModulationPercent->SetDoubleValue(c.Percent);
        }
        // Reads output one's modulation point, set just above, and updates both buttons from it.
        EmulViewHelper->Modulation1TimePercentChanged(normal, fast);
        EXPECT_EQ(normal->Down(), c.NormalDown);
        EXPECT_EQ(fast->Down(), c.FastDown);
        EXPECT_EQ(normal->FontColor(), c.NormalFont);
        EXPECT_EQ(fast->FontColor(), c.FastFont);
    }
}

TEST_F(Helper, TheOptionsPanelShowsOnlyWhileAnOptionIsInUseOrInDebugMode) {
    TUIStateEmul* s = Emul();
    auto* panel = new QWidget(&Page);
    Binder->BindReadOnly(s->FLocalEmulOptionsActive[eot2], panel, [](const TVariableChange& Change) {
        EmulViewHelper->EmulationOptionsChangedPanel(Change);
    });
    struct TCase {
        bool Slow, Modulation, MinMax, Debug;
        bool Shown;
    };
    // The panel shows when any one of the three options is on, or when debug mode is set.
    const TCase cases[] = {
        {false, false, false, false, false}, {true, false, false, false, true},
        {false, true, false, false, true},   {false, false, true, false, true},
        {false, false, false, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Slow << c.Modulation << c.MinMax << c.Debug);
        Flag(s->FEmulSlowOutPoints[eot2]->FSlowOutIndependent, c.Slow);
        Flag(s->FEmulModulationPoints[eot2]->FModulationIndependent, c.Modulation);
        Flag(s->FEmulModuloUseMinMax, c.MinMax);
        // Debug is set on the shared module and reset after the loop.
        Startup->ModuleEmul()->SetDebug(c.Debug);
        Update(s->FLocalEmulOptionsActive[eot2]);
        EXPECT_EQ(panel->isVisibleTo(&Page), c.Shown);
    }
    Startup->ModuleEmul()->SetDebug(false);
}

TEST_F(Helper, TheRenaultGroupAndCopiedOptionsTextsReadAsWritten) {
    QWidget check(&Page), normal(&Page), fast(&Page);
    // Sets the tooltip on each of the three widgets.
    EmulViewHelper->RetranslateRenaultGroup(&check, &normal, &fast);
    EXPECT_EQ(
        check.toolTip(),
        QStringLiteral("This option is required for cars from \"Renault group\":\r\nRENAULT / NISSAN / "
                       "DACIA\r\n\r\nAfter enabling this option, it may be necessary to change the allowed "
                       "value of min. and max. voltage - usually you should increase the min. and decrease "
                       "the max. value."));
    EXPECT_EQ(normal.toolTip(), QStringLiteral("Aggressiveness of advanced emulation options - LOW"));
    EXPECT_EQ(fast.toolTip(), QStringLiteral("Aggressiveness of advanced emulation options - HIGH"));
    // Records a single warning that lists the two options a copy turned on.
    EmulViewHelper->NotifyAfterCopyDoCustomized();
    ASSERT_EQ(Platform().MessageBoxes.size(), 1u);
    EXPECT_EQ(Platform().MessageBoxes[0].DlgType, mtWarning);
    EXPECT_EQ(
        Platform().MessageBoxes[0].Msg,
        QStringLiteral("The following options has been enabled: \r\n* Independent slow output\r\n* "
                       "Independent modulation\r\n\r\n!!! Remember to potentially disable them later."));
}

}  // namespace
