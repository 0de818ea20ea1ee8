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

constexpr TColor KGreen = 0x008000;      // clGreen
constexpr TColor KLightBlue = 0xF0CAA6;  // clSkyBlue

}  // namespace

TPageConfigBasic::TPageConfigBasic(QObject* AOwner, bool AutoCreateView)
    : TEngineDrivenPage(AOwner, AutoCreateView,
                        {"PageConfigBasic", "PageConfigBasic", &TPageConfigBasic::BuildLayout, false}) {
    LinkActions();
}

void TPageConfigBasic::LinkActions() {
    // The page's own buttons run the controller's actions.
    const auto button = [this](const char* Name) {
        return PnlPage()->findChild<QAbstractButton*>(QLatin1String(Name));
    };
    LinkAction(button("BtnConfGasInjectorsBanks"), "ActDlgConfigBanks");
    LinkAction(button("BtBReadConfigFromFile"), "ActReadConfigFromFile");
    LinkAction(button("BtnDetermineCamshaftDiv"), "ActConfigDetermineCamshaftDivider");
    LinkAction(button("BtnDetermineCamshaftDivFromObd"), "ActConfigDetermineCamshaftDividerObd");
    LinkAction(button("BtnDIDetectIgnitionSeq"), "ActConfigDetectIgnitionSeq");
    LinkAction(PnlPage()->findChild<TAdvGlowButton*>(QStringLiteral("AdvGwBCylindersBreaker")),
               "ActDlgBreaker");
}

void TPageConfigBasic::BuildLayout(QWidget* Parent) {
    using namespace PageLayout;
    // --- installation
    QWidget* g = Group(Parent, "GrBConfBasicParameters", QStringLiteral("Installation"), 8, 4, 480, 336);
    Label(g, "LblConfFuelType", QStringLiteral("Fuel type"), 10, 24, 156);
    Glow(g, "GwBConfFuelType", 170, 22, 180);
    MultiStatus(g, "PnlEmergencyStart", "StIEmergencyStart", KGreen, 358, 24);
    Label(g, "LblConfGasInjectors", QStringLiteral("Gas injectors"), 10, 54, 156);
    Glow(g, "GwBConfGasInjectors", 170, 52, 180);
    SpeedButton(g, "SpBConfPhotoInj", 354, 52);
    Button(g, "BtnConfGasInjectorsBanks", QStringLiteral("Banks..."), 382, 52, 90);
    Label(g, "LblConfCylindersCount", QStringLiteral("Number of cylinders"), 10, 84, 156);
    Glow(g, "GwBConfCylindersCount", 170, 82, 180);
    Glow(g, "AdvGwBCylindersBreaker", 354, 82, 118, 24, QStringLiteral("Cylinders breaker..."));
    QWidget* injection = Plain(g, "OptionInjectionSystem", 4, 110, 470, 30);
    Label(injection, "LblConfInjectionSystem", QStringLiteral("Injection system type"), 6, 4, 156);
    Glow(injection, "GwBConfInjectionSystem", 166, 2, 180);
    Label(g, "LblConfRpmSource", QStringLiteral("RPM wire connection"), 10, 144, 156);
    Glow(g, "GwBConfRpmSource", 170, 142, 180);

    TRWNotebook* rpm = Notebook(g, "NtBRpmConfiguration", 4, 170, 470, 62, 3);
    QWidget* divider = rpm->Page(0);
    Label(divider, "LblConfIgnitionSystemDivider", QStringLiteral("RPM divider"), 6, 4, 156);
    Glow(divider, "GwBConfIgnitionSystemDivider", 166, 2, 180);
    Label(divider, "LblIgnSysDivObdRpmCaption", QStringLiteral("OBD RPM:"), 352, 4, 64);
    Label(divider, "LblIgnSysDivObdRpm", QString(), 416, 4, 50);
    QWidget* ignition = rpm->Page(1);
    Label(ignition, "LblConfIgnitionSystem", QStringLiteral("Ignition system"), 6, 4, 156);
    Glow(ignition, "GwBConfIgnitionSystem", 166, 2, 180);
    Label(ignition, "LblIgnSysObdRpmCaption", QStringLiteral("OBD RPM:"), 352, 4, 64);
    Label(ignition, "LblIgnSysObdRpm", QString(), 416, 4, 50);
    QWidget* camshaft = rpm->Page(2);
    Label(camshaft, "LblRpmCamshaftDivider", QStringLiteral("Divider"), 6, 4, 60);
    Edit(camshaft, "YedRpmCamshaftDividerVal", 68, 2, 48);
    Label(camshaft, "LblActualRpmValue", QStringLiteral("Actual RPM"), 124, 4, 76);
    Edit(camshaft, "YedActualRpmValue", 200, 2, 60);
    Button(camshaft, "BtnDetermineCamshaftDiv", QStringLiteral("Determine divider"), 266, 0, 130);
    Button(camshaft, "BtnDetermineCamshaftDivFromObd", QStringLiteral("Detect from OBD"), 266, 30, 130);
    CircularProgress(camshaft, "AdvCirProgressCamshDivider", 402, 0);
    Label(camshaft, "LblObdRpm", QString(), 402, 32, 60);

    Label(g, "LblConfWorkingPressure", QStringLiteral("Working pressure [bar]"), 10, 240, 156);
    Glow(g, "GwBConfWorkingPressure", 170, 238, 100);
    QWidget* filter = Group(g, "GrBRpmAvgSamplesCount", QStringLiteral("RPM filter"), 4, 266, 270, 60);
    Glow(filter, "GwBRpmAvgSamplesCount", 10, 26, 100);
    Glow(filter, "AdvGwBRestoreRpmFilter", 116, 26, 90, 24, QStringLiteral("Restore"));
    QWidget* flags = Plain(g, "PnlRpmFlags", 282, 272, 190, 54);
    Label(flags, "LblEngineStarted", QStringLiteral("Engine started"), 0, 2, 150);
    MultiStatus(flags, "PnlEngineStarted", "StIEngineStarted", KGreen, 160, 2);
    Label(flags, "LblRpmPresent", QStringLiteral("RPM present"), 0, 28, 150);
    MultiStatus(flags, "PnlRpmPresent", "StIRpmPresent", KGreen, 160, 28);

    // --- engine options
    QWidget* o = Group(Parent, "GrBConfEngineOptions", QStringLiteral("Engine options"), 496, 4, 480, 336);
    QWidget* micro = Plain(o, "OptionMicroInjectionTime", 4, 20, 470, 30);
    Label(micro, "LblConfMicroInjectionTime", QStringLiteral("Cutting of petrol micro-injection [ms]"), 6, 4,
          250);
    Glow(micro, "GwBConfMicroInjectionTime", 260, 2, 110);
    SimpleStatus(micro, "PnlWasIgnoredMicroInjMPI", "StIWasIgnoredMicroInjMPI", 380, 4);
    SimpleStatus(micro, "PnlDetectedMicroinjMPI", "StIDetectedMicroinjMPI", 406, 4);
    QWidget* plus = Group(o, "OptionPetrolInjPlusControl", QString(), 4, 54, 470, 34);
    Check(plus, "ChBConfPetrolInjPlusControl", QStringLiteral("Petrol injectors PLUS controlled"), 8, 8, 320);
    QWidget* options =
        Group(o, "PnlEngineOptions", QStringLiteral("Engine options - RPM wire connection recommended"), 4,
              94, 470, 130);
    Check(options, "ChBConfEngineTurbo", QStringLiteral("TURBO"), 10, 24, 170);
    Check(options, "ChBConfEngineHemi", QStringLiteral("HEMI / ECO"), 10, 48, 170);
    QWidget* valvetronic = Panel(options, "PnlValvetronic", 6, 70, 176, 24);
    Check(valvetronic, "ChBConfEngineValvetronic", QStringLiteral("Valvetronic"), 4, 2, 168);
    Check(options, "ChBConfEngineMazda", QStringLiteral("MAZDA"), 10, 98, 170);
    Check(options, "ChBConfEngineStartStop", QStringLiteral("Start&&Stop"), 240, 24, 170);
    MultiStatus(options, "PnlStartStopActive", "StIStartStopActive", KGreen, 420, 24);
    Check(options, "ChBOptionHybrid", QStringLiteral("HYBRID"), 240, 48, 170);
    MultiStatus(options, "PnlHybridActive", "StIHybridActive", KLightBlue, 420, 48);
    TAdvGroupBox* hybrid = Group(o, "GrBHybridOfficial", QString(), 4, 230, 232, 44);
    Label(hybrid, "LblHybridOfficial", QStringLiteral("Smart gas valve"), 8, 14, 216);
    hybrid->hide();
    TAdvGroupBox* teng = Group(o, "GrBTengMonitorOfficial", QString(), 242, 230, 232, 44);
    Label(teng, "LblTengMonitorOfficial", QStringLiteral("TengMonitor"), 8, 14, 216);
    teng->hide();

    // --- sensors
    QWidget* s = Group(Parent, "GrBConfigSensors", QStringLiteral("Sensors"), 8, 346, 480, 154);
    Label(s, "LblConfPressureSensor", QStringLiteral("Pressure sensor"), 10, 24, 156);
    Glow(s, "GwBConfPressureSensor", 170, 22, 180);
    SpeedButton(s, "SpBConfPhotoPressureSensor", 354, 22);
    QWidget* input = Plain(s, "PnlPressureSensorInputType", 4, 50, 470, 30);
    Label(input, "LblPressureSensorInputType", QStringLiteral("Input type"), 6, 4, 156);
    Glow(input, "GwBPressureSensorInputType", 166, 2, 180);
    Label(input, "LblPressureSensorInput", QString(), 354, 4, 100);
    Label(s, "LblConfReducerTempSensor", QStringLiteral("Reducer temperature sensor"), 10, 88, 156);
    Glow(s, "GwBConfReducerTempSensor", 170, 86, 180);
    QWidget* gasTemp = Plain(s, "OptionGasTempSensor", 4, 114, 470, 30);
    Label(gasTemp, "LblConfGasTempSensor", QStringLiteral("Gas temperature sensor"), 6, 4, 156);
    Glow(gasTemp, "GwBConfGasTempSensor", 166, 2, 180);

    // --- direct injection: the ignition sequence (detection wired by the DI engine)
    QWidget* seq =
        Group(Parent, "GrBDIIgnitionSequence", QStringLiteral("Ignition sequence"), 496, 346, 480, 60);
    Label(seq, "LblIgnitionSequence", QString(), 10, 26, 330);
    Button(seq, "BtnDIDetectIgnitionSeq", QStringLiteral("Detect"), 350, 24, 120);
    Button(Parent, "BtBReadConfigFromFile", QStringLiteral("Read configuration from file..."), 496, 416, 260,
           28);
}
