/*
 * Builds the configuration engine and wires every tab sheet of it. The constructor finds the
 * Tarvo, OBD, DI and emulation modules. FormCreate then lays out the six pages, assigns click
 * handlers, registers with the event engine and runs each page's Declare method, which binds named
 * controls to module UI-state variables. Handlers fired by those bindings get a TVariableChange
 * (variable, control, tag) and write variables inside a TSectionLock named "EngineConfiguration".
 * UpdateGUIToHardware, InitDependencies and RetranslatePages later show, hide and version-gate
 * page controls by name, and EngineMenuValues builds the value lists of the menus.
 */
#include "Win.EngineConfiguration.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothSlider.h"
#include "AdvSmoothStatusIndicator.h"
#include "AdvTrackBarDropDown.h"
#include "App.Custom.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Modules.Common.h"
#include "Modules.DI.Module.h"
#include "Modules.Device.Module.h"
#include "Modules.Emul.Module.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Module.h"
#include "RwNotebook.h"
#include "Win.DlgPicture.h"
#include "Win.PageConfigAdvanced.h"
#include "Win.PageConfigAutoReturn.h"
#include "Win.PageConfigBasic.h"
#include "Win.PageConfigExtended.h"
#include "Win.PageConfigInjectors.h"
#include "Win.PageConfigSwitching.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <cmath>

// The first TEngineConfiguration that is built. The destructor clears it.
TEngineConfiguration* EngineConfiguration = nullptr;

namespace {

const QString KCrLf = QStringLiteral("\r\n");
constexpr TColor KNoColor = 0x1FFFFFFF;  // a variable that gives no colour of its own

// Returns the manager's module of type T. If there is no manager or no such module, it throws
// EProgrammingError naming the type, so the constructor fails instead of keeping a null module.
template <class T>
T* Module() {
    T* module = OrvexManager ? OrvexManager->FindModule<T>() : nullptr;
    if (!module) {
        throw EProgrammingError(QStringLiteral("Configuration engine: module %s not created"),
                                {QString::fromLatin1(typeid(T).name())});
    }
    return module;
}

// Runs Change while holding the "EngineConfiguration" section lock. The lock lasts exactly as long
// as the call.
template <class Fn>
void Write(Fn&& Change) {
    TVariable::TSectionLock lock("EngineConfiguration");
    Change();
}

// False when there is no OrvexManager.
bool ApplicationModeActive() {
    return OrvexManager && OrvexManager->IsApplicationModeActive();
}

bool DirectInjection() {
    return OrvexManager && OrvexManager->GetDirectInjection();
}

// Changes WindowText on a copy of the palette and assigns the copy back. Editing the palette in
// place would not reach the widget.
void SetFontColor(QWidget* Control, const QColor& Color) {
    QPalette palette = Control->palette();
    palette.setColor(QPalette::WindowText, Color);
    Control->setPalette(palette);
}

// The text colour to restore after red: the parent's colour, or the control's own colour when it
// has no parent.
QColor ParentFontColor(const QWidget* Control) {
    const QWidget* parent = Control->parentWidget();
    return (parent ? parent : Control)->palette().color(QPalette::WindowText);
}

// The three options the controller's maker may have set: a double fuchsia box with a label takes
// the option's place while it is on and its module is not in debug mode.
struct TRestrictedOption {
    const char* Label;
    const char* Group;
    const char* OptionName;  // in the question, translated
};

// AssignHandlers uses Label and OptionName. Each OptionName is passed to Translate as written,
// leading dots included.
constexpr TRestrictedOption KRestrictedOptions[] = {
    {"LblHybridOfficial", "GrBHybridOfficial", ".Smart gas valve"},
    {"LblTengMonitorOfficial", "GrBTengMonitorOfficial", ".TengMonitor"},
    {"LblEmulLowRpmDisableEmulationOfficial", "GrBEmulLowRpmDisableEmulationOfficial",
     "..Disable EZP emulation"},
};

// The step pairs: "-" and "+" buttons (Button + "Less" / "More") and their track bar.
struct TStepPair {
    const char* Button;
    const char* TrackBar;
};

// Example: "BtnConfAccelerationCorrect" gives the buttons BtnConfAccelerationCorrectLess and
// BtnConfAccelerationCorrectMore, both working on TrBConfAccelerationCorrect.
constexpr TStepPair KStepPairs[] = {
    {"BtnConfAccelerationCorrect", "TrBConfAccelerationCorrect"},
    {"BtnConfAccAggressivenes", "TrBConfAccelerationAggressiveness"},
    {"BtnConfInjectionSystemCorr", "TrBConfInjectionSystemCorr"},
    {"BtnGasInjFromRpmInterval", "TrBGasInjFromRpmInterval"},
    {"BtnGasInjFromRpmHysteresis", "TrBGasInjFromRpmHysteresis"},
    {"BtnGasInjFromRpmMaxTime", "TrBGasInjFromRpmMaxTime"},
    {"BtnAccelTbInjsAggressiv", "TrBAccelTbInjsAggressiv"},
    {"BtnAccelTbInjsCount1", "TrBAccelTbInjsCount1"},
    {"BtnAccelTbInjsPercent1", "TrBAccelTbInjsPercent1"},
    {"BtnAccelTbInjsCount2", "TrBAccelTbInjsCount2"},
    {"BtnAccelTbInjsPercent2", "TrBAccelTbInjsPercent2"},
    {"BtnAccelTbInjsCount3", "TrBAccelTbInjsCount3"},
    {"BtnAccelTbInjsPercent3", "TrBAccelTbInjsPercent3"},
    {"BtnAccelTbInjsCountCutOff", "TrBAccelTbInjsCountCutOff"},
    {"BtnAccelTbInjsPercentCutOff", "TrBAccelTbInjsPercentCutOff"},
};

// The tab sheets in page order, each with its page's layout.
struct TTabSheet {
    const char* Name;
    // Called with the new tab's panel, into which it builds that page's controls.
    TPageLayout Layout;
};

// Counts in whole tenths and divides each one, so no error builds up from adding 0.1 again and
// again. Steps(7, 25) gives the 19 values 0.7 to 2.5.
std::vector<double> Steps(int FromTenths, int ToTenths) {
    std::vector<double> values;
    for (int v = FromTenths; v <= ToTenths; ++v) {
        values.push_back(v / 10.0);
    }
    return values;
}

}  // namespace

// Built once, on the first call. PrepareControls and UpdateControlSize both use it, for every
// page's status indicators.
const std::vector<TEngineConfiguration::TIndicator>& TEngineConfiguration::Indicators() {
    // The basic page's; the other pages add theirs with their controls.
    static const std::vector<TIndicator> indicators = {
        {"PnlEmergencyStart", "StIEmergencyStart"},
        {"PnlEngineStarted", "StIEngineStarted"},
        {"PnlRpmPresent", "StIRpmPresent"},
        {"PnlWasIgnoredMicroInjMPI", "StIWasIgnoredMicroInjMPI"},
        {"PnlDetectedMicroinjMPI", "StIDetectedMicroinjMPI"},
        {"PnlStartStopActive", "StIStartStopActive"},
        {"PnlHybridActive", "StIHybridActive"},
        // switch-over
        {"PnlGasInjHeating", "StIGasInjHeating"},
        {"PnlIsHotStart", "StIIsHotStart"},
        {"PnlGrBDIAddPetrolSwitchToGas", "StIGrBDIAddPetrolSwitchToGas"},
        {"PnlEmulLowRpmDisable", "StIEmulLowRpmDisable"},
        // automatic return
        {"PnlAutoReturnModeOccured", "StIAutoReturnModeOccured"},
        {"PnlLowRPMModeActive", "StILowRPMModeActive"},
        {"PnlHighRPMModeActive", "StIHighRPMModeActive"},
        {"PnlRealAutoRetTbMaxActive", "StIRealAutoRetTbMaxActive"},
        {"PnlHighLoadPetrolActive", "StIHighLoadPetrolActive"},
        {"PnlRealHighEngineLoadActive", "StIRealHighEngineLoadActive"},
        {"PnlLowPcolActive", "StILowPcolActive"},
        {"PnlLowTgasAndHighLoadPetrolActive", "StILowTgasAndHighLoadPetrolActive"},
        {"PnlLowTredAndHighLoadPetrolActive", "StILowTredAndHighLoadPetrolActive"},
        {"PnlLongCutOffActive", "StILongCutOffActive"},
        {"PnlRealAutoRetRpmMinColdActive", "StIRealAutoRetRpmMinColdActive"},
        {"PnlRealAutoRetRpmMinACDelcoActive", "StIRealAutoRetRpmMinACDelcoActive"},
        {"PnlAutoRetRpmMinTimeOnlyActive", "StIAutoRetRpmMinTimeOnlyActive"},
        {"PnlStIPetrolInjMerge", "StIPetrolInjMerge"},
        {"PnlStIGasInjMerge", "StIGasInjMerge"},
        {"PnlStIOBDProblems", "StIOBDProblems"},
        {"PnlStIHighCurrSrcTemp", "StIHighCurrSrcTemp"},
        // advanced
        {"PnlAccelerationCorrActive", "StIAccelerationCorrActive"},
        {"PnlPressLettingOffActive", "StIPressLettingOffActive"},
        {"PnlPreinjectionsDuringCutOffForLowRpmActive", "StIPreinjectionsDuringCutOffForLowRpmActive"},
        {"PnlIgnitionTypeCorrActive", "StIIgnitionTypeCorrActive"},
        {"PnlMinInjectionTime", "StIMinInjectionTime"},
        {"PnlMaxInjectionTime", "StIMaxInjectionTime"},
        {"PnlIsColdVagMaxGasTime", "StIIsColdVagMaxGasTime"},
        {"PnlIsColdVagLimit", "StIIsColdVagLimit"},
        {"PnlRealDriveGasInjFromRpm", "StIRealDriveGasInjFromRpm"},
        {"PnlStIAlwaysOnPetrolMask1", "StIAlwaysOnPetrolMask1"},
        {"PnlStIAlwaysOnPetrolMask2", "StIAlwaysOnPetrolMask2"},
        {"PnlStIAlwaysOnPetrolMask3", "StIAlwaysOnPetrolMask3"},
        {"PnlStIAlwaysOnPetrolMask4", "StIAlwaysOnPetrolMask4"},
        {"PnlStIAlwaysOnPetrolMask5", "StIAlwaysOnPetrolMask5"},
        {"PnlStIAlwaysOnPetrolMask6", "StIAlwaysOnPetrolMask6"},
        {"PnlStIAlwaysOnPetrolMask7", "StIAlwaysOnPetrolMask7"},
        {"PnlStIAlwaysOnPetrolMask8", "StIAlwaysOnPetrolMask8"},
        // injectors
        {"PnlGasInjMinTime", "StIMinGasInjTime"},
        // extended
        {"PnlRealCutOffState", "StIRealCutOffState"},
        {"PnlIsCarAccelTbInjsCyl1", "StIIsCarAccelTbInjsCyl1"},
        {"PnlIsCarAccelTbInjsCyl2", "StIIsCarAccelTbInjsCyl2"},
        {"PnlIsCarAccelTbInjsCyl3", "StIIsCarAccelTbInjsCyl3"},
        {"PnlIsCarAccelTbInjsCyl4", "StIIsCarAccelTbInjsCyl4"},
        {"PnlIsCarAccelTbInjsCyl5", "StIIsCarAccelTbInjsCyl5"},
        {"PnlIsCarAccelTbInjsCyl6", "StIIsCarAccelTbInjsCyl6"},
        {"PnlIsCarAccelTbInjsCyl7", "StIIsCarAccelTbInjsCyl7"},
        {"PnlIsCarAccelTbInjsCyl8", "StIIsCarAccelTbInjsCyl8"},
    };
    return indicators;
}

// The modules are fetched before FormCreate because every Declare method reads their UI state. A
// second instance does not replace the global pointer.
TEngineConfiguration::TEngineConfiguration(QWidget* Parent) : TBaseEngineOrvex(Parent) {
    setObjectName(QStringLiteral("EngineConfiguration"));
    FTarvo = Module<TModuleTarvo>();
    FObd = Module<TModuleOBD>();
    FDi = Module<TModuleDI>();
    FEmul = Module<TModuleEmul>();
    FormCreate();
    if (!EngineConfiguration) {
        EngineConfiguration = this;
    }
}

// Clears the global only when it points to this instance.
TEngineConfiguration::~TEngineConfiguration() {
    if (EngineConfiguration == this) {
        EngineConfiguration = nullptr;
    }
}

// Throws when the event engine does not exist yet, because handlers and bindings go through it.
// BuildTabSheets runs first because every later step finds its controls by name inside the pages
// it builds.
void TEngineConfiguration::FormCreate() {
    if (!EventEngine) {
        throw EProgrammingError(QStringLiteral("Configuration engine made before the event engine"));
    }
    BuildTabSheets();
    AssignHandlers();
    EventEngine->RegisterEvents(this);
    DeclareBasic();
    DeclareSwitching();
    DeclareAutoReturn();
    DeclareAdvanced();
    DeclareInjectors();
    DeclareExtended();
    DeclareRestrictedOptions();
    DeclareExtendedShared();
    InitObdHooks();
}

// Uses the same section name as the file-local Write, so member writes and lambda writes take the
// same lock.
void TEngineConfiguration::WriteLocked(const std::function<void()>& Change) {
    TVariable::TSectionLock lock("EngineConfiguration");
    Change();
}

// Puts all six sheets under PgCEvents. Each tab gets a 984 by 560 panel named "Pnl" plus the sheet
// name, for example PnlTbConfigBasic, and the page's layout builds its controls there.
void TEngineConfiguration::BuildTabSheets() {
    auto* pages = new QWidget(this);
    pages->setObjectName(QStringLiteral("PgCEvents"));
    const TTabSheet sheets[] = {
        {"TbConfigBasic", &TPageConfigBasic::BuildLayout},
        {"TbConfigSwitching", &TPageConfigSwitching::BuildLayout},
        {"TbConfigAutoReturm", &TPageConfigAutoReturn::BuildLayout},
        {"TbConfigAdvanced", &TPageConfigAdvanced::BuildLayout},
        {"TbConfigInjectors", &TPageConfigInjectors::BuildLayout},
        {"TbConfigExtended", &TPageConfigExtended::BuildLayout},
    };
    for (const TTabSheet& sheet : sheets) {
        auto* tab = new QWidget(pages);
        tab->setObjectName(QLatin1String(sheet.Name));
        auto* panel = new QWidget(tab);
        panel->setObjectName(QStringLiteral("Pnl") + QLatin1String(sheet.Name));
        panel->resize(984, 560);
        sheet.Layout(panel);
    }
}

// Sets the click handlers: the two photo buttons, each page's own handlers, the restricted-option
// labels and the step buttons.
void TEngineConfiguration::AssignHandlers() {
    SetClick(Ctl<QObject>("SpBConfPhotoInj"), [](QObject* Sender) {
        TDlgPicture::ShowPicture(Custom ? Custom->FCustomGasInjectorTypes : nullptr, Sender);
    });
    SetClick(Ctl<QObject>("SpBConfPhotoPressureSensor"), [](QObject* Sender) {
        TDlgPicture::ShowPicture(Custom ? Custom->FCustomPressureSensorTypes : nullptr, Sender);
    });
    SetClick(Ctl<QObject>("AdvGwBRestoreRpmFilter"), [](QObject*) {});
    AssignSwitchingHandlers();
    AssignAutoReturnHandlers();
    AssignAdvancedHandlers();
    AssignInjectorsHandlers();

    for (const TRestrictedOption& option : KRestrictedOptions) {
        QObject* label = findChild<QLabel*>(QLatin1String(option.Label));
        if (!label) {
            continue;  // its page's controls come with that page
        }
        // The label name is copied into a QString. optionName points to a string literal in a
        // constexpr table, so it stays valid for the lifetime of the handler.
        const QString name = QLatin1String(option.Label);
        const char* optionName = option.OptionName;
        SetClick(label, [this, name, optionName](QObject*) {
            const QString text =
                ::Translate(optionName) + KCrLf + KCrLf +
                ::Translate("You do not have permissions to modify this parameter.") + KCrLf +
                ::Translate("Continuation will result in setting default value of this option.") + KCrLf +
                KCrLf + ::Translate("CAUTION") + ::Translate("!!!") + KCrLf +
                ::Translate("This operation cannot be reversed in this software.") + KCrLf + KCrLf +
                ::Translate("Continue?");
            // With no Common object, or on No, nothing changes.
            if (!Common || !Common->YesNoQuestion(text, QString(), false, true)) {
                return;
            }
            // The label name picks the option. Hybrid and TengMonitor are disabled; the EZP option
            // is set to 65535, the value at which DeclareRestrictedOptions hides its box.
            Write([&] {
                if (name == QLatin1String("LblHybridOfficial")) {
                    FObd->UIState()->FOBDEngineHybrid->SetEnabled(false);
                } else if (name == QLatin1String("LblTengMonitorOfficial")) {
                    FObd->UIState()->FOBDTengMonitor->SetEnabled(false);
                } else {
                    FEmul->UIState()->FEmulLowRpmDisableEmulation->SetIntValue(65535);
                }
            });
        });
    }

    // Each step button runs inside BeginEvent/EndEvent with the button as sender. The track bar is
    // looked up once here and captured.
    for (const TStepPair& pair : KStepPairs) {
        auto* track = findChild<QSlider*>(QLatin1String(pair.TrackBar));
        const QByteArray less = QByteArray(pair.Button) + "Less";
        const QByteArray more = QByteArray(pair.Button) + "More";
        SetClick(Ctl<QObject>(less.constData()), [this, track](QObject* Sender) {
            EventEngine->BeginEvent(this, Sender);
            TrackBarDecrease(track);
            EventEngine->EndEvent(this, Sender);
        });
        SetClick(Ctl<QObject>(more.constData()), [this, track](QObject* Sender) {
            EventEngine->BeginEvent(this, Sender);
            TrackBarIncrease(track);
            EventEngine->EndEvent(this, Sender);
        });
    }
}

// Binds the basic page: fuel, injectors, cylinders, injection and ignition systems, the RPM source
// and divider, pressure, micro-injection, engine options and the sensors.
void TEngineConfiguration::DeclareBasic() {
    TUIStateTarvo* t = FTarvo->UIState();
    TUIStateOBD* obd = FObd->UIState();
    TBindingUtils& utils = *BindingUtils;
    const auto glow = [this](const char* Name) { return Ctl<TAdvGlowButton>(Name); };
    const auto check = [this](const char* Name) { return Ctl<QCheckBox>(Name); };
    const auto any = [this](const char* Name) { return Ctl<QObject>(Name); };
    // Turns a member handler pointer into a TVariableChangeEvent that captures this.
    const auto own = [this](void (TEngineConfiguration::*Method)(const TVariableChange&)) {
        return TVariableChangeEvent([this, Method](const TVariableChange& C) { (this->*Method)(C); });
    };

    // Picks go to FuelTypeClick, which stores Tag + 1, so LPG (index 0) stores 1 and CNG stores 2.
    BindIndexMenu(t->FConfigFuelType, glow("GwBConfFuelType"), {QStringLiteral("LPG"), QStringLiteral("CNG")},
                  true)
        ->OverrideCustomHandler(own(&TEngineConfiguration::FuelTypeClick));
    BindHint(t->FConfigFuelType, glow("GwBConfFuelType"));
    BindHandler(t->FRealEmergencyStart, any("StIEmergencyStart"),
                Handler(&TBaseEngineOrvex::ProcessActiveStateChangedWithOffline));
    BindHint(t->FRealEmergencyStart, any("PnlEmergencyStart"));
    // A pick loads that injector type's parameters through SelectGasInjectors with the picked tag.
    BindChoiceMenu(t->FConfigGasInjectors, Custom->FCustomGasInjectorTypes, glow("GwBConfGasInjectors"),
                   [this](const TVariableChange& C) { FTarvo->SelectGasInjectors(C.Tag); });
    BindHint(t->FConfigGasInjectors, glow("GwBConfGasInjectors"));
    BindHandler(t->FLocalGasInjParamsChanged, Ctl<QLabel>("LblConfGasInjectors"),
                utils.Handler(&TBindingUtils::InjectorsControlChanged));
    BindChoiceMenu(t->FConfigCylindersCount, Custom->FCustomCylinderCount, glow("GwBConfCylindersCount"),
                   own(&TEngineConfiguration::CylindersCountClick));
    BindHandler(t->FRealSystemState, glow("GwBConfCylindersCount"),
                utils.Handler(&TBindingUtils::EnableOnPetrolOrIgnitionIfParentEnabled));
    BindHint(t->FConfigCylindersCount, glow("GwBConfCylindersCount"));
    BindCheck(t->FOptionEngineHemi, check("ChBConfEngineHemi"));
    BindHint(t->FOptionEngineHemi, check("ChBConfEngineHemi"));
    // The HEMI checkbox is enabled or disabled again whenever the cylinder count changes.
    BindHandler(t->FConfigCylindersCount, check("ChBConfEngineHemi"),
                own(&TEngineConfiguration::HemiAllowedChanged));
    BindIndexMenu(t->FConfigInjectionSystem, glow("GwBConfInjectionSystem"),
                  {QStringLiteral("Sequential"), QStringLiteral("Semi-Sequential"),
                   QStringLiteral("Fullgroup"), QStringLiteral("Other")},
                  true);
    BindHint(t->FConfigInjectionSystem, glow("GwBConfInjectionSystem"));
    BindChoiceMenu(t->FConfigRpmSource, Custom->FCustomRpmSourceTypes, glow("GwBConfRpmSource"));
    BindHint(t->FConfigRpmSource, glow("GwBConfRpmSource"));
    BindHandler(t->FConfigRpmSource, any("NtBRpmConfiguration"),
                own(&TEngineConfiguration::RpmConfigurationChanged));
    // Two buttons edit the same variable. Index 0..3 is shown once as a divider and once as a
    // system name.
    BindIndexMenu(
        t->FConfigIgnitionSystem, glow("GwBConfIgnitionSystemDivider"),
        {QStringLiteral("1:1"), QStringLiteral("/2"), QStringLiteral("/cyl"), QStringLiteral("/cyl * 2")},
        true);
    BindHint(t->FConfigIgnitionSystem, glow("GwBConfIgnitionSystemDivider"));
    BindIndexMenu(t->FConfigIgnitionSystem, glow("GwBConfIgnitionSystem"),
                  {QStringLiteral("1 coil per 1 cylinder (1:1)"), QStringLiteral("DIS (/2)"),
                   QStringLiteral("Rev counter"), QStringLiteral("Rev counter 2")},
                  true);
    BindHint(t->FConfigIgnitionSystem, glow("GwBConfIgnitionSystem"));
    // All three labels show the OBD RPM through the same handler.
    for (const char* label : {"LblIgnSysDivObdRpm", "LblIgnSysObdRpm", "LblObdRpm"}) {
        BindHandler(obd->FOBDRPM, any(label), own(&TEngineConfiguration::ObdRpmLabelChanged));
    }
    BindEdit(t->FConfigCamshaftRpmDivider, Ctl<QLineEdit>("YedRpmCamshaftDividerVal"),
             utils.Handler(&TBindingUtils::EdtControlChanged_1_255));
    // The value is read and written as a string, with the edit's OnChange as the trigger.
    EventEngine->Bind(t->FLocalCamshaftRpmValue, any("YedActualRpmValue"), QStringLiteral("Text"),
                      {boReadWrite, boStringValue}, QStringLiteral("OnChange"));
    BindHint(t->FLocalCamshaftRpmValue, any("YedActualRpmValue"));
    BindHandler(obd->FOBDRPM, any("BtnDetermineCamshaftDivFromObd"),
                own(&TEngineConfiguration::CamshaftDividerFromObdChanged));
    BindValueMenu(t->FWorkingPressure, glow("GwBConfWorkingPressure"), Steps(7, 25), QStringLiteral("%.0f"),
                  QStringLiteral("%.1f"));
    BindHint(t->FWorkingPressure, glow("GwBConfWorkingPressure"));
    BindValueMenu(t->FConfigRpmAvgSamplesCount, glow("GwBRpmAvgSamplesCount"), {1, 2, 3, 4, 8, 16},
                  QStringLiteral("%.0f"), QStringLiteral("%.0f"));
    BindHandler(t->FConfigRpmAvgSamplesCount, glow("AdvGwBRestoreRpmFilter"),
                own(&TEngineConfiguration::RestoreRpmFilterChanged));
    BindHandler(t->FRealEngineStarted, any("StIEngineStarted"),
                Handler(&TBaseEngineOrvex::ProcessActiveStateChangedWithOffline));
    BindHandler(t->FRealRpmPresent, any("StIRpmPresent"),
                Handler(&TBaseEngineOrvex::ProcessActiveStateChangedWithOffline));
    BindDescHint(t->FRealEngineStarted, any("PnlEngineStarted"));
    BindDescHint(t->FRealRpmPresent, any("PnlRpmPresent"));
    // The first item, 65535, carries the Disabled caption. It is followed by the 25 values 0.2 to
    // 2.6.
    std::vector<double> micro{65535};
    const std::vector<double> cut = Steps(2, 26);
    micro.insert(micro.end(), cut.begin(), cut.end());
    BindValueMenu(t->FConfigMicroInjectionTime, glow("GwBConfMicroInjectionTime"), micro,
                  QStringLiteral("%.0f"), QStringLiteral("%.1f"), true, QStringLiteral("Disabled"));
    BindHint(t->FConfigMicroInjectionTime, glow("GwBConfMicroInjectionTime"));
    BindHandler(t->FRealWasIgnoredMicroInjMPI, any("StIWasIgnoredMicroInjMPI"),
                Handler(&TBaseEngineOrvex::ProcessActiveChangedWithOffline));
    BindHandler(t->FRealDetectedMicroInjMPI, any("StIDetectedMicroinjMPI"),
                Handler(&TBaseEngineOrvex::ProcessActiveChangedWithOffline));
    BindHint(t->FRealWasIgnoredMicroInjMPI, any("PnlWasIgnoredMicroInjMPI"));
    BindHint(t->FRealDetectedMicroInjMPI, any("PnlDetectedMicroinjMPI"));
    BindCheck(t->FOptionPetrolInjPlusControl, check("ChBConfPetrolInjPlusControl"));
    BindHint(t->FOptionPetrolInjPlusControl, check("ChBConfPetrolInjPlusControl"));
    BindHandler(t->FOptionPetrolInjPlusControl, any("OptionPetrolInjPlusControl"),
                utils.Handler(&TBindingUtils::PanelWarnOptionEnabled));
    BindCheck(t->FOptionEngineTurbo, check("ChBConfEngineTurbo"));
    BindHint(t->FOptionEngineTurbo, check("ChBConfEngineTurbo"));
    // Turbo and Valvetronic act on each other: the Valvetronic option acts on the Turbo checkbox
    // here, and the Turbo option acts on the Valvetronic panel below, both through
    // DisableControlWhenOptionEnabled.
    BindHandler(t->FOptionEngineValvetronic, check("ChBConfEngineTurbo"),
                utils.Handler(&TBindingUtils::DisableControlWhenOptionEnabled));
    BindCheck(t->FOptionEngineValvetronic, check("ChBConfEngineValvetronic"));
    BindHint(t->FOptionEngineValvetronic, check("ChBConfEngineValvetronic"));
    BindHandler(t->FOptionEngineValvetronic, any("PnlValvetronic"),
                utils.Handler(&TBindingUtils::PanelWarnOptionEnabled));
    BindHandler(t->FOptionEngineTurbo, any("PnlValvetronic"),
                utils.Handler(&TBindingUtils::DisableControlWhenOptionEnabled));
    BindCheck(t->FOptionAdvInjSysChangesSensing, check("ChBConfEngineMazda"));
    BindHint(t->FOptionAdvInjSysChangesSensing, check("ChBConfEngineMazda"));
    BindCheck(t->FOptionEngineStartStop, check("ChBConfEngineStartStop"));
    BindHint(t->FOptionEngineStartStop, check("ChBConfEngineStartStop"));
    BindHandler(t->FRealStartStopActive, any("StIStartStopActive"),
                Handler(&TBaseEngineOrvex::ProcessActiveStateChangedWithOffline));
    BindHint(t->FRealStartStopActive, any("PnlStartStopActive"));
    BindCheck(t->FOptionEngineHybrid, check("ChBOptionHybrid"));
    BindHint(t->FOptionEngineHybrid, check("ChBOptionHybrid"));
    BindHandler(t->FRealHybridActive, any("StIHybridActive"),
                Handler(&TBaseEngineOrvex::ProcessActiveStateChangedWithOffline));
    BindChoiceMenu(t->FConfigPressureSensor, Custom->FCustomPressureSensorTypes,
                   glow("GwBConfPressureSensor"), own(&TEngineConfiguration::PressureSensorClick));
    BindHint(t->FConfigPressureSensor, glow("GwBConfPressureSensor"));
    // The module's input type names are copied into a QStringList, which is what BindIndexMenu
    // takes.
    QStringList inputTypes;
    for (const QString& name : TModuleCommon::PressureSensorInputTypeNamesArray()) {
        inputTypes << name;
    }
    BindIndexMenu(t->FConfigPressureSensorInputType, glow("GwBPressureSensorInputType"), inputTypes, false,
                  true);
    BindHandler(t->FRealPressureSensorInputValue, any("LblPressureSensorInput"),
                own(&TEngineConfiguration::PressureSensorInputChanged));
    BindChoiceMenu(t->FConfigReducerTempSensor, Custom->FCustomReducerTempSensorTypes,
                   glow("GwBConfReducerTempSensor"), own(&TEngineConfiguration::ReducerTempSensorClick));
    BindHint(t->FConfigReducerTempSensor, glow("GwBConfReducerTempSensor"));
    BindChoiceMenu(t->FConfigGasTempSensor, Custom->FCustomGasTempSensorTypes, glow("GwBConfGasTempSensor"));
}

// For each restricted option that has a group box on the pages, the box is shown only while its
// predicate holds and its module is not in debug mode. A shown box gets a double fuchsia border;
// otherwise the box is hidden.
void TEngineConfiguration::DeclareRestrictedOptions() {
    struct TGate {
        const char* Group;
        TVariable* Option;
        std::function<bool()> On;
        TBaseModule* Module;
    };
    TUIStateOBD* obd = FObd->UIState();
    TUIStateEmul* emul = FEmul->UIState();
    const TGate gates[] = {
        {"GrBHybridOfficial", obd->FOBDEngineHybrid, [obd] { return obd->FOBDEngineHybrid->Enabled(); },
         FObd},
        {"GrBTengMonitorOfficial", obd->FOBDTengMonitor, [obd] { return obd->FOBDTengMonitor->Enabled(); },
         FObd},
        {"GrBEmulLowRpmDisableEmulationOfficial", emul->FEmulLowRpmDisableEmulation,
         [emul] { return emul->FEmulLowRpmDisableEmulation->IntValue() != 65535; }, FEmul},
    };
    for (const TGate& gate : gates) {
        QObject* group = findChild<TAdvGroupBox*>(QLatin1String(gate.Group));
        if (!group) {
            continue;
        }
        // The predicate is copied into the handler and the module pointer is captured, so the
        // local gates array may go out of scope.
        BindHandler(gate.Option, group, [on = gate.On, module = gate.Module](const TVariableChange& C) {
            auto* box = qobject_cast<TAdvGroupBox*>(C.Control);
            if (!box) {
                return;
            }
            // Example: hybrid enabled and the OBD module not in debug mode shows the box; the same
            // state with debug on hides it.
            const bool shown = on() && !module->Debug();
            if (shown) {
                box->SetBorderStyle(TAdvGroupBox::bsDouble);
                box->SetBorderColor(clFuchsia);
            }
            box->setVisible(shown);
        });
    }
}

// The label is refreshed both when the sequence changes and when the cylinder count changes.
void TEngineConfiguration::DeclareExtendedShared() {
    // The ignition-sequence label stands on the basic page (and the DI strategies page) too.
    QObject* label = Ctl<QObject>("LblIgnitionSequence");
    const TVariableChangeEvent handler = [this](const TVariableChange& C) { IgnitionSequenceChanged(C); };
    BindHandler(FTarvo->UIState()->FLocalIgnitionSequenceChanged, label, handler);
    BindHandler(FTarvo->UIState()->FConfigCylindersCount, label, handler);
}

// --- handlers

void TEngineConfiguration::FuelTypeClick(const TVariableChange& Change) {
    // Stores Tag + 1 and updates the injector offset. Then, for LPG or CNG only, it offers to set
    // the suggested working pressure.
    TVariable* fuel = Change.Variable;
    Write([&] { fuel->SetIntValue(Change.Tag + 1); });
    FTarvo->UpdateAutoSetupInjectorOffset();
    QString name;
    double pressure = 0;
    // LPG suggests 1.0 and CNG 2.0. Any other stored value returns without a question.
    switch (fuel->IntValue()) {
        case 1:
            name = ::Translate("LPG");
            pressure = 1.0;
            break;
        case 2:
            name = ::Translate("CNG");
            pressure = 2.0;
            break;
        default:
            return;
    }
    const QString text = ::Translate("Changing fuel type to") + QStringLiteral(": ") + name + KCrLf + KCrLf +
                         ::Translate("Suggested working pressure is") + QStringLiteral(": ") +
                         Format(QStringLiteral("%.1f"), {pressure}) + KCrLf + KCrLf +
                         ::Translate("Do you want to change working pressure?");
    // The working pressure is written only on Yes.
    if (Common && Common->YesNoQuestion(text)) {
        Write([&] { FTarvo->UIState()->FWorkingPressure->SetDoubleValue(pressure); });
    }
}

void TEngineConfiguration::CylindersCountClick(const TVariableChange& Change) {
    // Under direct injection the question is asked only when the no-extra-detect flag is off.
    // Otherwise it is asked only in application mode.
    const bool ask =
        DirectInjection() ? !FDi->UIState()->FDILocalNoExtraDetect->Enabled() : ApplicationModeActive();
    // A refusal, or a missing controller, writes nothing.
    if (ask && !(OrvexController && OrvexController->QuestionBeforeCylChangeOrDetSequence(true))) {
        // The caption shows the unchanged count again.
        if (Binder) {
            Binder->ForceBindingEvents(Change.Variable, Change.Control);
        }
        return;
    }
    // The module's own after-change hook may already have switched the option off: what counts is
    // whether it was on before the change.
    const bool hemiWasOn = FTarvo->UIState()->FOptionEngineHemi->IntValue() != 0;
    Write([&] { Change.Variable->SetIntValue(Change.Tag); });
    FTarvo->CheckOptionHemi();
    // The warning is shown only when HEMI was on before and the new count does not allow it.
    if (hemiWasOn && !FTarvo->IsHemiAllowed() && Common) {
        Common->WarningMessage(
            ::Translate("Options HEMI/ECO has been disabled due to selected number of cylinders."));
    }
    // After the question has been confirmed, the controller's cylinder-count action runs, or
    // beeps.
    if (ask) {
        TCommonUi::ExecuteActionOrBeep(TEngineDrivenPage::ControllerAction("ActConfigSelectCylinderCount"),
                                       Change.Control);
    }
}

void TEngineConfiguration::SensorClick(const TVariableChange& Change, int Code1, int Code2, int Version,
                                       const QString& Text) {
    const int code = Change.Tag;
    TByteVariable* version = FTarvo->VersionVariable();
    if ((code == Code1 || code == Code2) && ApplicationModeActive() && version &&
        version->LessThan(Version, 0.001) && OrvexController) {
        const QString firmware =
            OrvexLogic ? OrvexLogic->ModVerToFirmwareVer(Version) : QString::number(Version);
        OrvexController->ShowUpdateOffer(
            Text + KCrLf + KCrLf + OrvexController->MessageUpdateRequiredForThisOption(firmware, false));
        return;
    }
    Write([&] { Change.Variable->SetIntValue(code); });
}

void TEngineConfiguration::ReducerTempSensorClick(const TVariableChange& Change) {
    // Both codes are the same here, so only the 3.3k thermistor needs version 2.
    SensorClick(Change, RTS_THERMISTOR_3k3, RTS_THERMISTOR_3k3, 2,
                ::Translate("Reducer temperature sensor") + QStringLiteral(" --> ") + ::Translate("3.3k"));
}

void TEngineConfiguration::PressureSensorClick(const TVariableChange& Change) {
    // Either CCT6 sensor needs version 7.
    SensorClick(Change, PST_CCT6_FXPS, PST_CCT6D_FXPS, 7, ::Translate("Pressure sensor"));
}

void TEngineConfiguration::RpmConfigurationChanged(const TVariableChange& Change) {
    auto* notebook = qobject_cast<TRWNotebook*>(Change.Control);
    if (!notebook) {
        return;
    }
    const int source = Change.Variable->IntValue();
    // RPM signal shows page 1, camshaft shows page 2, and any other source shows page 0.
    notebook->SetPageIndex(source == RPMS_RPM_SIGNAL ? 1 : source == RPMS_CAMSHAFT ? 2 : 0);
}

void TEngineConfiguration::HemiAllowedChanged(const TVariableChange& Change) {
    if (auto* control = qobject_cast<QWidget*>(Change.Control); control && CommonUi) {
        // Enabled only while the module allows HEMI for the current cylinder count; otherwise it
        // shows the "unavailable" hint.
        CommonUi->EnableControls(control, FTarvo->IsHemiAllowed(), false,
                                 ::Translate("Unavailable with this cylinder count"));
    }
}

void TEngineConfiguration::ObdRpmLabelChanged(const TVariableChange& Change) {
    auto* label = qobject_cast<QLabel*>(Change.Control);
    if (!label) {
        return;
    }
    label->setText(Change.Variable->Formatted());
    // When the OBD RPM can be used, the label takes its parent's colour and a plain hint.
    // Otherwise it turns red and shows the forbidden cursor.
    if (FObd->CanUseRpmToDetermineDivider(false)) {
        SetFontColor(label, ParentFontColor(label));
        label->setToolTip(::Translate("Rpm read from OBD"));
        label->unsetCursor();
    } else {
        SetFontColor(label, Qt::red);
        label->setToolTip(::Translate("Required OBD connection.") + KCrLf +
                          ::Translate("Correct RPM reading from OBD is required"));
        label->setCursor(Qt::ForbiddenCursor);
    }
}

void TEngineConfiguration::CamshaftDividerFromObdChanged(const TVariableChange& Change) {
    if (auto* control = qobject_cast<QWidget*>(Change.Control); control && CommonUi) {
        CommonUi->EnableControls(control, FObd->CanUseRpmToDetermineDivider(true), false,
                                 ::Translate("Required OBD connection.") + KCrLf +
                                     ::Translate("Correct RPM reading from OBD is required"));
    }
}

void TEngineConfiguration::PressureSensorInputChanged(const TVariableChange& Change) {
    auto* label = qobject_cast<QLabel*>(Change.Control);
    if (!label) {
        return;
    }
    label->setText(Change.Variable->Formatted());
    label->setToolTip(TModuleCommon::FormatRecorderHint(Change.Variable));
    // A variable that gives no colour of its own makes the label transparent.
    const TColor color = Change.Variable->GetColor(KNoColor);
    if (color == KNoColor) {
        TBindingUtils::SetControlTransparent(label, true);
    } else {
        TBindingUtils::SetControlColor(label, color);
    }
}

void TEngineConfiguration::RestoreRpmFilterChanged(const TVariableChange& Change) {
    // Every change of the samples count hides the button.
    if (auto* control = qobject_cast<QWidget*>(Change.Control)) {
        control->hide();
    }
}

void TEngineConfiguration::IgnitionSequenceChanged(const TVariableChange& Change) {
    auto* label = qobject_cast<QLabel*>(Change.Control);
    if (!label) {
        return;
    }
    // `error` is set by GetIgnitionSequenceString.
    bool error = false;
    label->setText(FTarvo->GetIgnitionSequenceString(error));
    const bool di = DirectInjection();
    QString hint = di ? FTarvo->GetExpectedIgnitionSequences() : QString();
    bool red = error;
    // The unsupported-sequence check runs only when the sequence string had no error. Under direct
    // injection, its error text replaces the hint.
    if (!error && FTarvo->CanShowNotSupportedIgnitionSeq() &&
        FDi->UIState()->FDILocalUnsupportedInjSeq->Enabled()) {
        red = true;
        if (di) {
            hint = FTarvo->GetExpectedIgnitionSequencesErrorString(false);
        }
    }
    label->setToolTip(hint);
    SetFontColor(label, red ? QColor(Qt::red) : ParentFontColor(label));
}

// --- view operations

void TEngineConfiguration::PageVisible(const char* Name, bool Visible) {
    // Looks up this engine's control by name, then its counterpart on the target page. If either
    // is missing, nothing happens.
    if (QWidget* mine = findChild<QWidget*>(QLatin1String(Name))) {
        if (QWidget* control = FindTargetPageControl<QWidget>(mine)) {
            control->setVisible(Visible);
        }
    }
}

void TEngineConfiguration::PageGateModule(const char* Name, TBaseModule* Module, int Version) {
    // Version is cast to uint8 and checked against the given module. PageGate below does the same
    // check against Tarvo.
    if (QWidget* control = PageControl<QWidget>(Name)) {
        TBindingUtils::EnableControlsForVer(control, Module, static_cast<std::uint8_t>(Version));
    }
}

void TEngineConfiguration::PageGate(const char* Name, int Version) {
    if (QWidget* mine = findChild<QWidget*>(QLatin1String(Name))) {
        if (QWidget* control = FindTargetPageControl<QWidget>(mine)) {
            TBindingUtils::EnableControlsForVer(control, FTarvo, static_cast<std::uint8_t>(Version));
        }
    }
}

void TEngineConfiguration::InitDependencies() {
    // The RPM flags panel is shown only in Tarvo debug mode.
    PageVisible("PnlRpmFlags", FTarvo->Debug());
    InitDependenciesPages();
}

void TEngineConfiguration::InitDependenciesPages() {
    // Sets the debug-only visibility, the slider's always-toggle behaviour and the two-status
    // colours of the status indicators.
    PageVisible("GrBSwitchDelta", FEmul->Debug());
    if (auto* slider = PageControl<TAdvSmoothSlider>("AdvSldEzpSwitchCorr")) {
        slider->SetAlwaysToggle(true);
    }
    if (auto* occurred = PageControl<TAdvSmoothMultiStatusIndicator>("StIAutoReturnModeOccured")) {
        occurred->SetStatuses(
            {TAdvSmoothMultiStatusIndicator::NoStatusColor, 0xC4D6FB});  // RGB 251, 214, 196
    }
    PageVisible("LblConfAccelerationAggressiveness", FTarvo->Debug());
    PageVisible("AdvGrBCutOffExtra", FTarvo->Debug());
    if (auto* minTime = PageControl<TAdvSmoothMultiStatusIndicator>("StIMinInjectionTime")) {
        minTime->SetStatuses({TAdvSmoothMultiStatusIndicator::NoStatusColor, 0x0080FF});  // RGB 255, 128, 0
    }
    if (auto* minGas = PageControl<TAdvSmoothMultiStatusIndicator>("StIMinGasInjTime")) {
        minGas->SetStatuses({TAdvSmoothMultiStatusIndicator::NoStatusColor, clOlive});
    }
    if (auto* cutOff = PageControl<TAdvSmoothMultiStatusIndicator>("StIRealCutOffState")) {
        cutOff->SetStatuses({TAdvSmoothMultiStatusIndicator::NoStatusColor, 0xED7931});  // RGB 49, 121, 237
    }
    // Only the program's internal mode shows the averaging filter, and nothing turns it on.
    PageVisible("GrBConfigAvgTbAndTgFilter", false);
}

void TEngineConfiguration::RetranslatePages() {
    // Texts that depend on the language or on the injection type, set again on each retranslation.
    if (auto* label = PageControl<QLabel>("LblEzpDisabled")) {
        label->setText(::Translate("EZP - disabled"));
    }
    if (auto* label = PageControl<QLabel>("LblConfAutoRetTbMax")) {
        label->setText(DirectInjection() ? ::Translate("Petrol dose") + QStringLiteral(" >")
                                         : ::Translate("Petrol time >"));
    }
    if (auto* label = PageControl<QLabel>("LblAlwaysOnPetrolDesc1")) {
        label->setText(
            Format(QStringLiteral("%s - %s"), {::Translate("P"), ::Translate("Always on petrol")}));
    }
    if (auto* label = PageControl<QLabel>("LblAlwaysOnPetrolDesc2")) {
        label->setText(
            Format(QStringLiteral("%s - %s"), {::Translate("G"), ::Translate("Let me work on gas")}));
    }
}

void TEngineConfiguration::HardwarePages(const TUIFlags& Flags) {
    // Flags from the controller choose what each page shows. Visibility and version gating are
    // separate calls, so a group may be both shown and disabled.
    const bool di = Flags[uiDirect];
    // --- switch-over
    if (auto* overlap = PageControl<TRWNotebook>("NtBFuelOverlap")) {
        // Direct injection shows the fuel overlap notebook's page 1, and other systems show page
        // 0.
        overlap->SetPageIndex(di ? 1 : 0);
    }
    PageGateModule("AdvGrBDIAddPetrolSwitchToGas", FDi, 4);
    PageGate("GrBSwitchingMaxPcol", 4);
    PageVisible("GrBEzpSwitchOptions", di);
    PageGateModule("GrBEzpSwitchOptions", FEmul, 4);
    PageGate("GrBHotStartDelay", 7);
    PageVisible("GrBEmulLowRpmDisableEmulation", di && FEmul->Debug());
    PageGateModule("GrBEmulLowRpmDisableEmulation", FEmul, 7);
    // --- automatic return
    PageVisible("OptionAutoRetRpmMinCold", Flags[uiOBD]);
    PageGate("OptionAutoRetRpmMinCold", 4);
    PageVisible("OptionAutoRetRpmMinACDelco", di);
    PageGateModule("OptionAutoRetRpmMinACDelco", FDi, 4);
    PageGate("OptionAutoRetRpmMinTimeOnly", 7);
    PageVisible("GrBPetrolInjMerge", !di);
    PageVisible("GrBOBDProblems", Flags[uiOBD]);
    PageVisible("GrBHighCurrSrcTemp", di);
    PageVisible("PnlCloaseGasValveOnAutoRet", FTarvo->Debug());
    PageGate("PnlCloaseGasValveOnAutoRet", 4);
    // --- advanced
    for (const char* name : {"GrBAutoConfigDriveGasInjFromRpm", "OptionInjectionSystemCorr",
                             "GrBOptionSemiSeqGasControl", "GrBShiftedInjSystem", "GrBColdVag"}) {
        PageVisible(name, !di);
    }
    PageGate("GrBMasterOptions", 5);
    // Disabled when the tester forces master/slave. When the device module exists, the hint adds
    // the forced value in brackets.
    if (auto* master = PageControl<QWidget>("GwBMasterModeType"); master && CommonUi) {
        auto* device = OrvexManager ? OrvexManager->FindModule<TModuleDevice>() : nullptr;
        const bool forced = device && device->IsTesterForceMasterSlave();
        CommonUi->EnableControls(
            master, !forced, false,
            ::Translate("Unavailable for this gas ECU") +
                (device ? Format(QStringLiteral(" [%d]"),
                                 {device->UIState()->FTesterForceMasterSlave->IntValue()})
                        : QString()));
    }
    if (auto* petrol = PageControl<TAdvGroupBox>("GrBAlwaysOnPetrolEmulMask")) {
        // Under direct injection the group shows only in DI debug mode, on an opaque pale yellow
        // background. Otherwise it is transparent.
        petrol->setVisible(!di || FDi->Debug());
        if (di) {
            petrol->SetTransparent(false);
            QPalette palette = petrol->palette();
            palette.setColor(QPalette::Window, QColor(255, 255, 210));
            petrol->setPalette(palette);
        } else {
            petrol->SetTransparent(true);
        }
    }
    // --- extended
    PageVisible("GrBDriveGasInjFromRPM", !di);
    PageVisible("ChBAccelTbInjsAccelPedal", Flags[uiEmul]);
    PageGate("GrBConfigAvgTbAndTgFilter", 5);
    PageGate("GrBCalcedPcolForMaps", 7);
}

void TEngineConfiguration::PrepareControls(TResizeHelper* AHelper) {
    // Indicators that exist on this engine are added as controls the resizer ignores.
    for (const TIndicator& indicator : Indicators()) {
        if (QObject* mine = findChild<QObject*>(QLatin1String(indicator.Indicator))) {
            AddResizerIgnoredControl(AHelper, mine, true, false);
        }
    }
}

void TEngineConfiguration::UpdateControlSize(QWidget* AControl) {
    // A null AControl means all controls. The dropdown is 1.25 times the track bar's width, for
    // example 250 px for a 200 px track bar.
    ResizeStatusIndicators(AControl, Indicators());
    if (auto* coefficient = PageControl<TAdvTrackBarDropDown>("AdvTrBCoefficient");
        coefficient && (!AControl || AControl == coefficient)) {
        coefficient->SetDropDownWidth(int(std::lround(coefficient->width() * 1.25)));
    }
}

void TEngineConfiguration::RetranslateUI() {
    RetranslatePages();
}

void TEngineConfiguration::UpdateCyclicValues() {
    // While the pulses-per-round mode is active, both determine buttons are hidden and the
    // progress circle is shown. The OBD button also needs its action to exist and be visible.
    const bool determining = FTarvo->UIState()->FRealPulsesPerRoundModeActiv->Enabled();
    QAction* fromObd = TEngineDrivenPage::ControllerAction("ActConfigDetermineCamshaftDividerObd");
    PageVisible("BtnDetermineCamshaftDiv", !determining);
    PageVisible("BtnDetermineCamshaftDivFromObd", !determining && fromObd && fromObd->isVisible());
    PageVisible("AdvCirProgressCamshDivider", determining);
}

void TEngineConfiguration::UpdateGUIToHardware() {
    // Without a controller every flag stays false, so the non-DI layout is used.
    TUIFlags flags{};
    if (OrvexController) {
        flags = OrvexController->UIFlags();
    }
    const bool notDi = !flags[uiDirect];
    for (const char* name : {"OptionInjectionSystem", "OptionMicroInjectionTime",
                             "OptionPetrolInjPlusControl", "ChBConfEngineMazda", "PnlEmergencyStart"}) {
        PageVisible(name, notDi);
    }
    PageVisible("PnlPressureSensorInputType", !flags[uiAnalogSens]);
    PageGate("OptionGasTempSensor", 5);
    PageGate("PnlWasIgnoredMicroInjMPI", 6);
    PageGate("PnlDetectedMicroinjMPI", 6);
    for (const char* name : {"LblObdRpm", "LblIgnSysObdRpmCaption", "LblIgnSysObdRpm",
                             "LblIgnSysDivObdRpmCaption", "LblIgnSysDivObdRpm"}) {
        PageVisible(name, flags[uiOBD]);
    }
    for (const char* name : {"ChBOptionHybrid", "PnlHybridActive"}) {
        // The hybrid controls are always hidden, and are still version-gated.
        PageVisible(name, false);
        PageGate(name, 4);
    }
    HardwarePages(flags);
}

// Rounds the step count, so a division such as 0.7 / 0.05 that lands just below 14 still gives 15
// values, 0.3 to 1.0. Each value is rounded to 6 decimals. When To is below From the list is
// empty.
std::vector<double> EngineMenuValues::Range(double From, double To, double Step) {
    std::vector<double> values;
    const int count = int(std::lround((To - From) / Step));
    for (int i = 0; i <= count; ++i) {
        values.push_back(std::round((From + i * Step) * 1e6) / 1e6);
    }
    return values;
}

// Appends the parts in the order given, duplicates included.
std::vector<double> EngineMenuValues::Join(std::initializer_list<std::vector<double>> Parts) {
    std::vector<double> values;
    for (const auto& part : Parts) {
        values.insert(values.end(), part.begin(), part.end());
    }
    return values;
}
