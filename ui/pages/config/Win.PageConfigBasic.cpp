/*
 * Builds the basic configuration page as a fixed-coordinate widget tree and connects its buttons
 * to named controller actions. The constructor gives the engine-driven base a descriptor that
 * holds the static BuildLayout, then calls LinkActions. LinkActions finds widgets by the object
 * names that BuildLayout gives them, so a renamed widget in one place must be renamed in the
 * other. BuildLayout and BuildRpmConfiguration are static and touch only the Parent they receive,
 * so another page can build the same controls.
 */
#include "Win.PageConfigBasic.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothStatusIndicator.h"
#include "RwNotebook.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

namespace {

// Colour of the status indicators for emergency start, engine started, RPM present and Start&Stop
// active.
constexpr TColor KGreen = 0x008000;      // clGreen
// Used only by the indicator for hybrid active.
constexpr TColor KLightBlue = 0xF0CAA6;  // clSkyBlue

}  // namespace

// AutoCreateView is passed through to the base along with the descriptor, which carries
// BuildLayout as the page's builder.
TPageConfigBasic::TPageConfigBasic(QObject* AOwner, bool AutoCreateView)
    : TEngineDrivenPage(AOwner, AutoCreateView,
                        {"PageConfigBasic", "PageConfigBasic", &TPageConfigBasic::BuildLayout, false}) {
    // Runs after the base constructor, because the lookups find buttons only if PnlPage() already
    // holds the widgets that BuildLayout made.
    LinkActions();
}

void TPageConfigBasic::LinkActions() {
    // The page's own buttons run the controller's actions.
    const auto button = [this](const char* Name) {
        // findChild searches all descendants, so it also finds buttons inside groups and notebook
        // pages, such as BtnDetermineCamshaftDiv on page 2 of the RPM notebook. It returns null
        // when the name or the type does not match.
        return PnlPage()->findChild<QAbstractButton*>(QLatin1String(Name));
    };
    LinkAction(button("BtnConfGasInjectorsBanks"), "ActDlgConfigBanks");
    LinkAction(button("BtBReadConfigFromFile"), "ActReadConfigFromFile");
    LinkAction(button("BtnDetermineCamshaftDiv"), "ActConfigDetermineCamshaftDivider");
    LinkAction(button("BtnDetermineCamshaftDivFromObd"), "ActConfigDetermineCamshaftDividerObd");
    LinkAction(button("BtnDIDetectIgnitionSeq"), "ActConfigDetectIgnitionSeq");
    // Looked up as a TAdvGlowButton rather than through the button lambda, because it was created
    // with Glow.
    LinkAction(PnlPage()->findChild<TAdvGlowButton*>(QStringLiteral("AdvGwBCylindersBreaker")),
               "ActDlgBreaker");
}

// Coordinates are relative to each widget's parent. The left column spans x 4..388. The right
// column spans x 394..786 and stacks engine options (y 2..202), sensors (204..334) and ignition
// sequence (338..390).
void TPageConfigBasic::BuildLayout(QWidget* Parent) {
    using namespace PageLayout;
    // Two columns that fit the main window's page area at its designed size (about 790 x 400).
    // --- installation
    QWidget* g = Group(Parent, "GrBConfBasicParameters", QStringLiteral("Installation"), 4, 2, 384, 396);
    // Labels sit at x 8 and their choices at x 158. Nested panels offset their own children so
    // that the two columns still line up.
    Label(g, "LblConfFuelType", QStringLiteral("Fuel type"), 8, 20, 150);
    Glow(g, "GwBConfFuelType", 158, 18, 140);
    // Placed just right of the fuel glow, which ends at 158 + 140 = 298.
    MultiStatus(g, "PnlEmergencyStart", "StIEmergencyStart", KGreen, 304, 20);
    Label(g, "LblConfGasInjectors", QStringLiteral("Gas injectors"), 8, 48, 150);
    Glow(g, "GwBConfGasInjectors", 158, 46, 140);
    SpeedButton(g, "SpBConfPhotoInj", 302, 46);
    // The button spans 324..382, inside the group's width of 384. It runs ActDlgConfigBanks
    // through LinkActions.
    Button(g, "BtnConfGasInjectorsBanks", QStringLiteral("Banks..."), 324, 46, 58);
    Label(g, "LblConfCylindersCount", QStringLiteral("Number of cylinders"), 8, 76, 150);
    Glow(g, "GwBConfCylindersCount", 158, 74, 70);
    // Runs ActDlgBreaker through LinkActions.
    Glow(g, "AdvGwBCylindersBreaker", 232, 74, 148, 24, QStringLiteral("Cylinders breaker..."));
    // The panel sits at x 4, so its label at 4 lands at 8 and its glow at 154 lands at 158, the
    // same columns as the rows above and below.
    QWidget* injection = Plain(g, "OptionInjectionSystem", 4, 100, 376, 28);
    Label(injection, "LblConfInjectionSystem", QStringLiteral("Injection system type"), 4, 4, 150);
    Glow(injection, "GwBConfInjectionSystem", 154, 2, 140);
    Label(g, "LblConfRpmSource", QStringLiteral("RPM wire connection"), 8, 132, 150);
    Glow(g, "GwBConfRpmSource", 158, 130, 140);

    // The notebook covers y 156..214, which is why the working pressure row starts at 222. Passing
    // true adds the camshaft progress ring.
    BuildRpmConfiguration(g, 4, 156, true);

    Label(g, "LblConfWorkingPressure", QStringLiteral("Working pressure [bar]"), 8, 222, 150);
    Glow(g, "GwBConfWorkingPressure", 158, 220, 80);
    // The filter group spans x 4..188. The flags panel starts at 196 and ends at 380.
    QWidget* filter = Group(g, "GrBRpmAvgSamplesCount", QStringLiteral("RPM filter"), 4, 250, 184, 56);
    Glow(filter, "GwBRpmAvgSamplesCount", 8, 22, 70);
    Glow(filter, "AdvGwBRestoreRpmFilter", 82, 22, 90, 24, QStringLiteral("Restore"));
    QWidget* flags = Plain(g, "PnlRpmFlags", 196, 258, 184, 48);
    Label(flags, "LblEngineStarted", QStringLiteral("Engine started"), 0, 0, 150);
    MultiStatus(flags, "PnlEngineStarted", "StIEngineStarted", KGreen, 156, 0);
    Label(flags, "LblRpmPresent", QStringLiteral("RPM present"), 0, 24, 150);
    MultiStatus(flags, "PnlRpmPresent", "StIRpmPresent", KGreen, 156, 24);
    // Runs ActReadConfigFromFile through LinkActions.
    Button(g, "BtBReadConfigFromFile", QStringLiteral("Read configuration from file..."), 8, 318, 240, 26);

    // --- engine options
    QWidget* o = Group(Parent, "GrBConfEngineOptions", QStringLiteral("Engine options"), 394, 2, 392, 200);
    // The 236-wide caption ends where the glow starts, at 240. The glow ends at 324, and the two
    // status indicators follow at 332 and 358.
    QWidget* micro = Plain(o, "OptionMicroInjectionTime", 4, 16, 384, 26);
    Label(micro, "LblConfMicroInjectionTime", QStringLiteral("Cutting of petrol micro-injection [ms]"), 4, 4,
          236);
    Glow(micro, "GwBConfMicroInjectionTime", 240, 2, 84);
    SimpleStatus(micro, "PnlWasIgnoredMicroInjMPI", "StIWasIgnoredMicroInjMPI", 332, 4);
    SimpleStatus(micro, "PnlDetectedMicroinjMPI", "StIDetectedMicroinjMPI", 358, 4);
    // A group with an empty caption draws only a frame around the check box.
    QWidget* plus = Group(o, "OptionPetrolInjPlusControl", QString(), 4, 42, 384, 30);
    Check(plus, "ChBConfPetrolInjPlusControl", QStringLiteral("Petrol injectors PLUS controlled"), 6, 6, 300);
    QWidget* options =
        Group(o, "PnlEngineOptions", QStringLiteral("Engine options - RPM wire connection recommended"), 4,
              74, 384, 98);
    Check(options, "ChBConfEngineTurbo", QStringLiteral("TURBO"), 8, 18, 150);
    Check(options, "ChBConfEngineHemi", QStringLiteral("HEMI / ECO"), 8, 38, 150);
    QWidget* valvetronic = Panel(options, "PnlValvetronic", 4, 56, 156, 22);
    Check(valvetronic, "ChBConfEngineValvetronic", QStringLiteral("Valvetronic"), 4, 1, 148);
    Check(options, "ChBConfEngineMazda", QStringLiteral("MAZDA"), 8, 76, 150);
    // In Qt button text, "&&" shows one literal ampersand, while a single "&" would mark a
    // mnemonic.
    Check(options, "ChBConfEngineStartStop", QStringLiteral("Start&&Stop"), 190, 18, 150);
    MultiStatus(options, "PnlStartStopActive", "StIStartStopActive", KGreen, 350, 18);
    Check(options, "ChBOptionHybrid", QStringLiteral("HYBRID"), 190, 38, 150);
    MultiStatus(options, "PnlHybridActive", "StIHybridActive", KLightBlue, 350, 38);
    // The two boxes share row 172, just below the options group (74 + 98). They span x 4..192 and
    // 198..388, and both start hidden.
    TAdvGroupBox* hybrid = Group(o, "GrBHybridOfficial", QString(), 4, 172, 188, 26);
    Label(hybrid, "LblHybridOfficial", QStringLiteral("Smart gas valve"), 6, 4, 176, 18);
    hybrid->hide();
    TAdvGroupBox* teng = Group(o, "GrBTengMonitorOfficial", QString(), 198, 172, 190, 26);
    Label(teng, "LblTengMonitorOfficial", QStringLiteral("TengMonitor"), 6, 4, 178, 18);
    teng->hide();

    // --- sensors
    QWidget* s = Group(Parent, "GrBConfigSensors", QStringLiteral("Sensors"), 394, 204, 392, 130);
    Label(s, "LblConfPressureSensor", QStringLiteral("Pressure sensor"), 8, 20, 150);
    Glow(s, "GwBConfPressureSensor", 158, 18, 140);
    SpeedButton(s, "SpBConfPhotoPressureSensor", 302, 18);
    QWidget* input = Plain(s, "PnlPressureSensorInputType", 4, 44, 384, 26);
    Label(input, "LblPressureSensorInputType", QStringLiteral("Input type"), 4, 4, 150);
    Glow(input, "GwBPressureSensorInputType", 154, 2, 140);
    // Starts with no text.
    Label(input, "LblPressureSensorInput", QString(), 300, 4, 80);
    // The temperature sensors' captions are the longest: their choices stand further right.
    Label(s, "LblConfReducerTempSensor", QStringLiteral("Reducer temperature sensor"), 8, 74, 212);
    // The glow stands at 222 to clear the 212-wide caption. The gas temperature panel's glow at
    // 218 plus the panel's offset of 4 lands in the same column.
    Glow(s, "GwBConfReducerTempSensor", 222, 72, 108);
    QWidget* gasTemp = Plain(s, "OptionGasTempSensor", 4, 96, 384, 28);
    Label(gasTemp, "LblConfGasTempSensor", QStringLiteral("Gas temperature sensor"), 4, 4, 212);
    Glow(gasTemp, "GwBConfGasTempSensor", 218, 2, 108);

    // --- direct injection: the ignition sequence (detection wired by the DI engine)
    QWidget* seq =
        Group(Parent, "GrBDIIgnitionSequence", QStringLiteral("Ignition sequence"), 394, 338, 392, 52);
    Label(seq, "LblIgnitionSequence", QString(), 8, 22, 260);
    // Runs ActConfigDetectIgnitionSeq through LinkActions.
    Button(seq, "BtnDIDetectIgnitionSeq", QStringLiteral("Detect"), 272, 18, 112);
}

// Builds a 376 x 58 notebook with three pages. Page 0 holds the divider, page 1 the ignition
// system, and page 2 the camshaft divider with its two detection buttons.
void TPageConfigBasic::BuildRpmConfiguration(QWidget* Parent, int X, int Y, bool WithProgress) {
    using namespace PageLayout;
    TRWNotebook* rpm = Notebook(Parent, "NtBRpmConfiguration", X, Y, 376, 58, 3);
    // Page indices are 0-based, and the contents of each page are placed relative to that page.
    QWidget* divider = rpm->Page(0);
    Label(divider, "LblConfIgnitionSystemDivider", QStringLiteral("RPM divider"), 4, 4, 150);
    Glow(divider, "GwBConfIgnitionSystemDivider", 154, 2, 140);
    Label(divider, "LblIgnSysDivObdRpmCaption", QStringLiteral("OBD RPM:"), 4, 32, 150);
    Label(divider, "LblIgnSysDivObdRpm", QString(), 154, 32, 80);
    QWidget* ignition = rpm->Page(1);
    Label(ignition, "LblConfIgnitionSystem", QStringLiteral("Ignition system"), 4, 4, 150);
    Glow(ignition, "GwBConfIgnitionSystem", 154, 2, 210);
    Label(ignition, "LblIgnSysObdRpmCaption", QStringLiteral("OBD RPM:"), 4, 32, 150);
    Label(ignition, "LblIgnSysObdRpm", QString(), 154, 32, 80);
    QWidget* camshaft = rpm->Page(2);
    Label(camshaft, "LblRpmCamshaftDivider", QStringLiteral("Divider"), 4, 4, 50);
    Edit(camshaft, "YedRpmCamshaftDividerVal", 56, 2, 40);
    Label(camshaft, "LblActualRpmValue", QStringLiteral("Actual RPM"), 102, 4, 66);
    Edit(camshaft, "YedActualRpmValue", 168, 2, 50);
    Button(camshaft, "BtnDetermineCamshaftDiv", QStringLiteral("Determine divider"), 222, 0, 122);
    // Both buttons are linked by name in LinkActions, so they keep working wherever this notebook
    // is built.
    Button(camshaft, "BtnDetermineCamshaftDivFromObd", QStringLiteral("Detect from OBD"), 222, 28, 122);
    // Without the ring, its slot at (348, 0) stays empty. LblObdRpm below it is created in both
    // cases.
    if (WithProgress) {
        CircularProgress(camshaft, "AdvCirProgressCamshDivider", 348, 0);
    }
    Label(camshaft, "LblObdRpm", QString(), 348, 30, 28);
}
