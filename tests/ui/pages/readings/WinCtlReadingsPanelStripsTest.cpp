// labels: ui
// The readings panel around its grid, over the program's real objects: the groups shown for the
// hardware and the preferences, the injection-time header's text, the speed label's colour, the
// cylinder switches, the stylers, and the blinking injection labels on a fake clock.

#include "AdvSmoothPanel.h"
#include "AdvSmoothStatusIndicator.h"
#include "App.Startup.h"
#include "Lib.Binder.h"
#include "Lib.Clock.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "OrvexReadingsGrid.h"
#include "RActions.h"
#include "TestApplication.h"
#include "Win.CtlReadingsPanelGrid.h"
#include "Win.CtlRecorderPanel.h"
#include "Win.ReadingsGrid.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Tests the readings panel grid over a real start-up with no main form. SetUp installs a recorder
// panel as the global ReadingsRecorderPanel and a fake tick source that reads Now, in milliseconds
// by the blink tests' steps. Each Cycle sets the time, runs a binding pass, then runs the panel's
// cyclic update. Set writes a variable as the polling would and marks its bindings. Tests switch
// the hardware type and preference actions, then read group visibility from the grid data and the
// panel's labels and indicators. TearDown removes the tick source and the global before freeing
// what they point at.
std::uint64_t Now = 0;
std::uint64_t FakeTicks() {
    return Now;
}

// The region of every paint of a widget since the last Clear.
class TPaintSpy : public QObject {
public:
    explicit TPaintSpy(QWidget* Target) { Target->installEventFilter(this); }
    // Returns false so the paint still takes place; the filter only adds its region to the running
    // union.
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Paint) {
            Region += static_cast<QPaintEvent*>(Event)->region();
        }
        return false;
    }
    QRegion Region;
};

class ReadingsPanelStrips : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication("WinCtlReadingsPanelStripsTest");
        ASSERT_TRUE(Home.isValid());
        qputenv("HOME", Home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (Home.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (Home.path() + "/config").toUtf8());
        TOrvexApplication::OnShowException = [this](const QString& Text) { Shown << Text; };
        Startup = std::make_unique<TStartup>();
        Startup->DataModuleCreate();
        Tarvo = Startup->ModuleTarvo()->UIState();
        Values = std::make_unique<TCtlRecorderPanel>();
        Values->SetSelfHandled(true);
        Values->SetWithoutConfigSection(true);
        // The global is set before the panel is built and cleared in TearDown before the recorder
        // panel is freed.
        ReadingsRecorderPanel = Values.get();
        Panel = std::make_unique<TCtlReadingsPanelGrid>();
        Data = Panel->GridData();
        Now = 1000;
        // The fake clock starts at 1000, the first Cycle time the blink tests use.
        SetTickSource(&FakeTicks);
    }
    void TearDown() override {
        // The tick source goes first, so nothing reads Now after the test. Then the panel is freed
        // before the recorder panel and the start-up it was built over.
        SetTickSource(nullptr);
        Panel.reset();
        ReadingsRecorderPanel = nullptr;
        Values.reset();
        Startup.reset();
        TOrvexApplication::OnShowException = nullptr;
        EXPECT_TRUE(Shown.isEmpty()) << Shown.join('\n').toStdString();
    }
    void Hardware(TApplicationType Type) {
        // Sets the application type and refreshes the UI flags. Group visibility changes only when
        // UpdateGUIToHardware runs.
        Startup->Manager()->SetSoftwareApplicationType(Type);
        OrvexController->RefreshUIFlags();
    }
    static void Check(const char* Action, bool Checked) {
        OrvexControllerVcl->Action(Action)->SetChecked(Checked);
    }
    // A change as the polling thread's copy makes it: the variable's bindings marked.
    static void Set(TVariable* Variable, int Value) {
        // No binding pass runs here; the next Cycle or ForceBindingEvents delivers the change.
        TVariable::TSectionLock lock;
        Variable->SetIntValue(Value);
        Binder->MarkBindingsForUpdate(Variable);
    }
    // Assumes the group exists. FVisible is the grid data's own flag, independent of painting.
    bool Visible(const char* Group) const { return Data->FindGroup(QString::fromLatin1(Group))->FVisible; }
    TReadingsInjTimeGroup* Injection() const {
        return dynamic_cast<TReadingsInjTimeGroup*>(
            Data->FindGroup(QStringLiteral("PanelMainInjectionTime")));
    }
    // The petrol labels are drawn marked (0xF28CBF).
    bool PetrolMarked() const {
        // Marked means the blink is running and in its shown phase. Between the marks, the
        // hide-colour flag is set.
        return Injection()->FPetrolInjMicroInjBlinkRunning && !Injection()->FPetrolInjMicroInjBlinkHideColor;
    }
    void Cycle(std::uint64_t At) {
        // The time is set first, so the binding pass and the cyclic update both see the new time.
        Now = At;
        Binder->ProcessBindingEvents(QString());
        Panel->UpdateCyclicValues();
    }

    QTemporaryDir Home;
    QStringList Shown;
    std::unique_ptr<TStartup> Startup;
    TUIStateTarvo* Tarvo = nullptr;
    std::unique_ptr<TCtlRecorderPanel> Values;
    std::unique_ptr<TCtlReadingsPanelGrid> Panel;
    TGridData* Data = nullptr;
};

// Groups whose visibility depends on hardware and preferences. Each case compares the visible
// subset of these with its expected list.
const char* const OptionalGroups[] = {
    "PanelMainReadingsTemp",    "PanelMainReadingsTemp_2", "PanelMainOBDFuelTrim",
    "PanelMainOBDFuelTrim_2",   "PanelMainOBDLambdaUEGO",  "PanelMainOBDLambdaUEGO_ONLY",
    "PanelMainOBDLambda2_UEGO", "PanelMainOBDUEGO_ONLY",   "PanelMainOBDCustom",
    "PanelMainEmulM48",         "PanelMainEmulM48_1_2",    "PanelMainEmulM48_1_3",
    "PanelMainEmulM48_1_2_3",   "PanelMainEmulM48_1_5",    "PanelMainEmulM32M32Basic",
    "PanelMainDITrueTimePetrol"};

TEST_F(ReadingsPanelStrips, TheGroupsFollowTheHardwareAndThePreferences) {
    struct TCase {
        const char* What;
        TApplicationType Type;
        const char* Emulation;  // the checked inputs/outputs preference
        QStringList Shown;
    };
    const TCase cases[] = {
        {"emulation without analog outputs, no OBD",
         AT_MPI_M32M32_basic,
         "ActPreferenceReadingsPanelEmul13",
         {"PanelMainReadingsTemp", "PanelMainEmulM32M32Basic"}},
        {"analog outputs, In1/Out1, In3",
         AT_MPI_M32M32_expert,
         "ActPreferenceReadingsPanelEmul13",
         {"PanelMainOBDFuelTrim", "PanelMainOBDLambdaUEGO", "PanelMainOBDCustom", "PanelMainEmulM48_1_3"}},
        {"analog outputs, all",
         AT_MPI_M32M32_expert,
         "ActPreferenceReadingsPanelEmulFull",
         {"PanelMainOBDFuelTrim", "PanelMainOBDLambdaUEGO", "PanelMainOBDCustom", "PanelMainEmulM48"}},
        {"direct injection",
         AT_DI_M48_std,
         "ActPreferenceReadingsPanelEmul15",
         {"PanelMainOBDFuelTrim", "PanelMainOBDLambdaUEGO", "PanelMainOBDCustom", "PanelMainEmulM48_1_5",
          "PanelMainDITrueTimePetrol"}},
    };
    // The preferences of temperatures, trims and lambdas at their first choices.
    for (const char* action :
         {"ActPreferenceReadingsPanelSimpleTemp", "ActPreferenceReadingsPanelExtendedTemp",
          "ActPreferenceReadingsPanelSimpleTrims", "ActPreferenceReadingsPanelExtendedTrims",
          "ActPreferenceReadingsPanelLamFull", "ActPreferenceReadingsPanelLamOnly",
          "ActPreferenceReadingsPanelLam2AndUego", "ActPreferenceReadingsPanelLamUEGO"}) {
        // All temperature, trim and lambda choices are cleared first, so only the two checked
        // below count.
        Check(action, false);
    }
    Check("ActPreferenceReadingsPanelSimpleTrims", true);
    Check("ActPreferenceReadingsPanelLamFull", true);
    for (const TCase& c : cases) {
        Hardware(c.Type);
        for (const char* action : {"ActPreferenceReadingsPanelEmulFull", "ActPreferenceReadingsPanelEmul12",
                                   "ActPreferenceReadingsPanelEmul13", "ActPreferenceReadingsPanelEmul123",
                                   "ActPreferenceReadingsPanelEmul15"}) {
            // Exactly one emulation preference is checked per case.
            Check(action, qstrcmp(action, c.Emulation) == 0);
        }
        // Visibility is recomputed here, after both the hardware and the preferences are set.
        Panel->UpdateGUIToHardware();
        QStringList shown;
        for (const char* group : OptionalGroups) {
            if (Visible(group)) {
                shown << QString::fromLatin1(group);
            }
        }
        // Both lists are sorted, so the order of OptionalGroups does not matter.
        shown.sort();
        QStringList expected = c.Shown;
        expected.sort();
        EXPECT_EQ(shown, expected) << c.What;
        // Direct-injection hardware renames the injection-time header to also show the dose.
        EXPECT_EQ(Panel->InjTimeLabel()->text(), c.Type == AT_DI_M48_std
                                                     ? QStringLiteral("Dose / Inj. time [ms]")
                                                     : QStringLiteral("Injection time [ms]"))
            << c.What;
    }
}

TEST_F(ReadingsPanelStrips, PetrolLabelsBlinkEveryHalfSecondAndStopWithinOneBlink) {
    Hardware(AT_MPI_M32M32_basic);
    Cycle(1000);
    EXPECT_FALSE(PetrolMarked());
    Set(Tarvo->FRealDetectedMicroInjMPI, 1);
    std::vector<bool> marked;
    // Trace: the condition starts before 1050, which is marked. The phase then toggles about every
    // 500: still marked at 1500, off at 1551 and 1600, and on again at 2052 and 2100.
    for (std::uint64_t t : {1050, 1500, 1551, 1600, 2052, 2100}) {
        Cycle(t);
        marked.push_back(PetrolMarked());
    }
    EXPECT_EQ(marked, (std::vector<bool>{true, true, false, false, true, true}));
    // The condition ends at 2100; the labels are back within 0.6 s and stay so.
    Set(Tarvo->FRealDetectedMicroInjMPI, 0);
    marked.clear();
    // After the condition ends, 2110 is still in a shown phase. The next toggle at 2553 ends the
    // blink and no mark comes back.
    for (std::uint64_t t : {2110, 2553, 2700, 4000}) {
        Cycle(t);
        marked.push_back(PetrolMarked());
    }
    EXPECT_EQ(marked, (std::vector<bool>{true, false, false, false}));
}

TEST_F(ReadingsPanelStrips, TheGasLabelsArePaintedAgainWhenTheirBlinkingEnds) {
    Hardware(AT_MPI_M32M32_basic);
    // Four cylinders give the gas-label cells real entries to paint.
    Set(Tarvo->FConfigCylindersCount, 4);
    Panel->resize(600, 900);
    // The inner panel is sized like the outer one, so the grid lays out cells with real geometry
    // and the cell rectangle below is not empty.
    Panel->Panel()->resize(Panel->size());
    Panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Panel.get()));
    TOrvexReadingsGrid* grid = Panel->GridReadings();
    Cycle(1000);
    // Injector heating starts the gas labels blinking from the next cycles.
    Set(Tarvo->FIsInjectorsHeatingProcessInProgress, 1);
    Cycle(1100);
    Cycle(1700);
    // The toggle's repaints are done before the spy looks.
    Cycle(1710);
    QCoreApplication::processEvents();
    TDescription* gasLabel = Injection()->FGasDescriptions.at(0);
    const QRect cell = grid->CellRect(gasLabel->FColIdx, gasLabel->FRowIdx).ToQRect();
    ASSERT_FALSE(cell.isEmpty());
    // The spy is installed only now, so it records just the repaints after heating ends.
    TPaintSpy spy(grid);
    Set(Tarvo->FIsInjectorsHeatingProcessInProgress, 0);
    // Two cycles and an event pass let the end of the blinking and its repaint go through.
    Cycle(1750);
    Cycle(1760);
    QCoreApplication::processEvents();
    EXPECT_TRUE(spy.Region.intersects(cell)) << "the orange gas labels were not repainted";
}

TEST_F(ReadingsPanelStrips, TheSpeedLabelIsTransparentWithoutAColourOfItsOwn) {
    // Forcing the baud-rate bindings fills the label's text. Without a colour of its own, it must
    // not fill its background.
    Binder->ForceBindingEvents(Tarvo->FLocalBaudRate);
    QLabel* label = Panel->LblBaudRateStatus();
    EXPECT_FALSE(label->text().isEmpty());
    EXPECT_FALSE(label->autoFillBackground());
}

TEST_F(ReadingsPanelStrips, TheCylinderSwitchesFollowTheConfiguredCylinders) {
    Set(Tarvo->FConfigCylindersCount, 4);
    Binder->ForceBindingEvents(QString());
    // With four cylinders, switch 4 is shown and switch 5 hidden. The captions are one-based, as
    // switch 1 shows "1".
    EXPECT_FALSE(Panel->StIGasEmulatorMask(4)->isHidden());
    EXPECT_TRUE(Panel->StIGasEmulatorMask(5)->isHidden());
    EXPECT_EQ(Panel->StIGasEmulatorMask(1)->Caption(), QStringLiteral("1"));
    // The valve closed: olive, its state in the hint.
    EXPECT_EQ(Panel->StIGasValve()->FillColor(), 0x008080u);
    EXPECT_EQ(Panel->StIGasValve()->toolTip(), QStringLiteral("Valve CLOSED"));
}

TEST_F(ReadingsPanelStrips, TheReadingsStylerColoursTheStripsAndTheGrid) {
    TAdvPanelStyler styler;
    // The four colours map in order to Color, ColorTo, ColorMirror and ColorMirrorTo of the
    // cylinder-switch strip.
    styler.Colors = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
    Panel->SetPanelReadingsStyler(&styler);
    EXPECT_EQ(Panel->PanelReadingsStyler(), &styler);
    const TGDIPFill fill = Panel->MainAdvPanelCylSwitch()->Fill();
    EXPECT_EQ(fill.Color, 0x102030u);
    EXPECT_EQ(fill.ColorTo, 0x405060u);
    EXPECT_EQ(fill.ColorMirror, 0x708090u);
    EXPECT_EQ(fill.ColorMirrorTo, 0xA0B0C0u);
    // 0xBBGGRR
    EXPECT_EQ(Panel->GridReadings()->palette().color(QPalette::Window), QColor(0x30, 0x20, 0x10));
    // The baud-rate strip takes the styler's first colour too, converted from 0xBBGGRR like the
    // grid's.
    EXPECT_EQ(Panel->MainPnlBaudRateStatus()->palette().color(QPalette::Window), QColor(0x30, 0x20, 0x10));
}

}  // namespace
