/*
 * Builds the direct-injection configuration page and keeps it in step with the connected hardware.
 * The constructor looks up the DI, Tarvo and device modules and throws if any is missing.
 * FormCreate then builds five tab sheets, assigns click handlers, registers with the event engine
 * and declares the bindings, in that order. The pure rules pair engine types, derive a cut delay
 * from a spike width and find the quick strategy swap. The view operations show debug-only panels
 * and gate controls on the firmware version, set dropdown menus and indicator colours, and refresh
 * translated texts.
 */
#include "Win.EngineDI.h"

#include "AdvGlowButton.h"
#include "AdvMenus.h"
#include "AdvSmoothSlider.h"
#include "AdvSmoothStatusIndicator.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.OrvexMenus.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Modules.DI.Module.h"
#include "Modules.Device.Module.h"
#include "Modules.Tarvo.Module.h"
#include "Win.PageDIConfig.h"
#include "Win.PageDIEmulation.h"
#include "Win.PageDIExtended.h"
#include "Win.PageDIStrategies.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>

// Set by the first page constructed and cleared only by that page's destructor.
TEngineDI* EngineDI = nullptr;

namespace {

// Throws EProgrammingError when there is no manager or the module is absent, so the page never
// holds a null module pointer.
template <class T>
T* Module() {
    T* module = OrvexManager ? OrvexManager->FindModule<T>() : nullptr;
    if (!module) {
        throw EProgrammingError(QStringLiteral("DI engine: module %s not created"),
                                {QString::fromLatin1(typeid(T).name())});
    }
    return module;
}

// The tab sheets in their designed order, each with its page's part.
struct TTabSheet {
    const char* Name;
    TPageLayout Layout;
};

// Shown only while the DI module's debug flag is set.
constexpr const char* KDebugOnly[] = {
    "PnlCustomEngDelayTrans",
    "AdvTrBDIEngineType",
    "PnlCustomEngCutSpike",
    "PnlShowCutSpikePage",
    "PnlCylinderGasTabEdit",
    "PnlCylinderPairsTabEdit",
    "GrBDIPairTab",
    "PnlDICylCntChangeDebug",
    "PnlAngleGasDelayRef",
    "GrBTrueTimeDebug",
    "GrBPetrolDoseCoefficient",
    "LblGasAngleDelayTimeMsDebug",
    "LblGasAngleDelayTimeMs1",
    "LblGasAngleDelayTimeMs2",
    "LblGasAngleDelayTimeMs3",
    "LblGasAngleDelayTimeMs4",
    "PnlPetrolInjSpaceFlags",
    "PnlXgateOptionsDebug",
    "PnlCutSpikeTimeout",
};

}  // namespace

// Built once, on first call, as a function-local static. It holds 8 fixed pairs plus 8 cylinder
// and 8 skip pairs: 24 in all.
const std::vector<TEngineDI::TIndicator>& TEngineDI::Indicators() {
    static const std::vector<TIndicator> indicators = [] {
        std::vector<TIndicator> list = {
            {"PnlDIWasReadingsTimeout", "StIDIWasReadingsTimeout"},
            {"PnlDIWasReadingsTimeoutV2", "StIDIWasReadingsTimeoutV2"},
            {"PnlStIDIEngTypeStdEngine", "StIDIEngTypeStdEngine"},
            {"PnlStILimitingSpike", "StILimitingSpike"},
            {"PnlGasInjOrderedAfterW1", "StIGasInjOrderedAfterW1"},
            {"PnlShortGasInjAfterW1", "StIShortGasInjAfterW1"},
            {"PnlShortGasInjAfterW1_Public", "StIShortGasInjAfterW1_Public"},
            {"PnlDISwitchedToPetrolOnCutOff", "StIDISwitchedToPetrolOnCutOff"},
        };
        // The names are static storage: the cylinder rows are spelled out once here.
        static const char* const cyl[] = {
            "PnlWasSecondGasCyl1", "StIWasSecondGasCyl1", "PnlWasSecondGasCyl2", "StIWasSecondGasCyl2",
            "PnlWasSecondGasCyl3", "StIWasSecondGasCyl3", "PnlWasSecondGasCyl4", "StIWasSecondGasCyl4",
            "PnlWasSecondGasCyl5", "StIWasSecondGasCyl5", "PnlWasSecondGasCyl6", "StIWasSecondGasCyl6",
            "PnlWasSecondGasCyl7", "StIWasSecondGasCyl7", "PnlWasSecondGasCyl8", "StIWasSecondGasCyl8"};
        static const char* const skip[] = {
            "PnlWasSecondGasSkipCyl1", "StIWasSecondGasSkipCyl1", "PnlWasSecondGasSkipCyl2",
            "StIWasSecondGasSkipCyl2", "PnlWasSecondGasSkipCyl3", "StIWasSecondGasSkipCyl3",
            "PnlWasSecondGasSkipCyl4", "StIWasSecondGasSkipCyl4", "PnlWasSecondGasSkipCyl5",
            "StIWasSecondGasSkipCyl5", "PnlWasSecondGasSkipCyl6", "StIWasSecondGasSkipCyl6",
            "PnlWasSecondGasSkipCyl7", "StIWasSecondGasSkipCyl7", "PnlWasSecondGasSkipCyl8",
            "StIWasSecondGasSkipCyl8"};
        // The arrays hold panel and indicator names in alternating order, so each step of 2 makes
        // one pair; each array has 16 names, giving 8 pairs.
        for (std::size_t i = 0; i < std::size(cyl); i += 2) {
            list.push_back({cyl[i], cyl[i + 1]});
        }
        for (std::size_t i = 0; i < std::size(skip); i += 2) {
            list.push_back({skip[i], skip[i + 1]});
        }
        return list;
    }();
    return indicators;
}

// The modules are looked up before FormCreate, because the declarations it runs read FDi and
// FTarvo.
TEngineDI::TEngineDI(QWidget* Parent) : TBaseEngineOrvex(Parent) {
    setObjectName(QStringLiteral("EngineDI"));
    FDi = Module<TModuleDI>();
    FTarvo = Module<TModuleTarvo>();
    FDevice = Module<TModuleDevice>();
    FormCreate();
    if (!EngineDI) {
        EngineDI = this;
    }
}

TEngineDI::~TEngineDI() {
    if (EngineDI == this) {
        EngineDI = nullptr;
    }
}

// The order matters. Widgets must exist before handlers and bindings look them up by name, and the
// event engine must exist because registration and BindReadWrite use it.
void TEngineDI::FormCreate() {
    if (!EventEngine) {
        throw EProgrammingError(QStringLiteral("DI engine made before the event engine"));
    }
    BuildTabSheets();
    AssignEmulationHandlers();
    AssignStrategiesHandlers();
    AssignCorrectionsHandlers();
    EventEngine->RegisterEvents(this);
    DeclareEmulation();
    DeclareStrategies();
    DeclareAngle();
    DeclareCorrections();
    DeclareSecondGasAndDose();
}

// Each sheet gets a tab widget with the sheet's name and a 984x560 child panel named "Pnl" plus
// that name, which the layout function fills. For example, "TbDIAngle" builds "PnlTbDIAngle"
// through BuildAngleLayout.
void TEngineDI::BuildTabSheets() {
    auto* pages = new QWidget(this);
    pages->setObjectName(QStringLiteral("PgCEvents"));
    const TTabSheet sheets[] = {
        {"TbDIStrategies", &TPageDIStrategies::BuildLayout},
        {"TbDIEmulation", &TPageDIEmulation::BuildLayout},
        {"TbDIConfig", &TPageDIConfig::BuildLayout},
        {"TbDIExtended", &TPageDIExtended::BuildLayout},
        {"TbDIAngle", &TEngineDI::BuildAngleLayout},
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

// Reads the modifier state at the moment of the call, not from a stored event.
bool TEngineDI::Shift() {
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

// Adds Step, multiplied by ShiftFactor while Shift is held. The result is clamped with a 1e-9
// slack, with a beep on clamping. For example, 9.5 plus 1 times 10 with Shift gives 19.5, which is
// clamped to a Max of 15. The write is skipped when the new value matches the old one within
// 0.001.
void TEngineDI::StepClamped(TVariable* Variable, double Step, double ShiftFactor, double Min, double Max,
                            const QString& Caller) {
    TVariable::TSectionLock lock("EngineDI.Step");
    double value = Variable->DoubleValue() + Step * (Shift() ? ShiftFactor : 1);
    if (value < Min - 1e-9) {
        value = Min;
        Common->WarningBeep(Caller, false);
    } else if (value > Max + 1e-9) {
        value = Max;
        Common->WarningBeep(Caller, false);
    }
    if (Variable->Diffrent(value, 0.001)) {
        Variable->SetDoubleValue(value);
    }
}

// --- rules

std::optional<int> TEngineDI::LimitingTwin(int Type, bool WithLimiting) {
    // Maps each plain engine type to its spike-limiting twin and back. WithLimiting true turns
    // ENGINE_standard into ENGINE_CutSpike_Standard. A type already in the requested form, or not
    // listed, gives nullopt.
    static constexpr std::pair<int, int> twins[] = {
        {ENGINE_standard, ENGINE_CutSpike_Standard},
        {ENGINE_current_0A, ENGINE_CutSpike_0A},
        {ENGINE_standard_Japan, ENGINE_CutSpike_Japan},
        {ENGINE_standard_Ford_FlexFuel_USA, ENGINE_CutSpike_Ford_FlexFuel_USA}};
    for (const auto& [plain, limited] : twins) {
        if (WithLimiting && Type == plain) {
            return limited;
        }
        if (!WithLimiting && Type == limited) {
            return plain;
        }
    }
    return std::nullopt;
}

int TEngineDI::CutDelayForSpikeWidth(double SpikeWidthUs) {
    // Takes 10 µs per step above 100 µs, clamped to 5 through 100. For example, 400 µs gives 30,
    // 120 µs gives 2 and is raised to 5, and 1200 µs gives 110 and is cut to 100.
    return std::clamp(static_cast<int>(Round((SpikeWidthUs - 100) / 10)), 5, 100);
}

std::optional<TDIIgnitionSequence> TEngineDI::QuickStrategySwap(TDIIgnitionSequence Sequence, bool Minus2) {
    // Only the four 4-cylinder minus-1 and minus-2 sequences swap. Minus2 true steps back to the
    // minus-1 twin; false steps forward. For example, is_1_3_4_2_minus1_4cyl with Minus2 false
    // becomes is_1_3_4_2_minus2_4cyl.
    switch (Sequence) {
        case is_1_3_4_2_minus1_4cyl:
        case is_1_3_4_2_minus2_4cyl:
        case is_1_2_4_3_minus1_4cyl:
        case is_1_2_4_3_minus2_4cyl:
            break;
        default:
            return std::nullopt;
    }
    // The enumeration lists each minus-1 sequence right before its minus-2 twin.
    return static_cast<TDIIgnitionSequence>(static_cast<int>(Sequence) + (Minus2 ? -1 : 1));
}

// --- view operations

void TEngineDI::PageVisible(const char* Name, bool Visible) {
    // A control absent from the pages is ignored, here and in PageGate.
    if (auto* control = PageControl<QWidget>(Name)) {
        control->setVisible(Visible);
    }
}

void TEngineDI::PageGate(const char* Name, int Version) {
    if (auto* control = PageControl<QWidget>(Name)) {
        TBindingUtils::EnableControlsForVer(control, FDi, static_cast<std::uint8_t>(Version));
    }
}

// Applies the debug-only visibility first; the standard-engine panel is hidden in every mode. The
// xgate tooltip lists the descriptions of the four selected-configuration bits, one per line.
void TEngineDI::InitDependencies() {
    const bool debug = FDi->Debug();
    for (const char* name : KDebugOnly) {
        PageVisible(name, debug);
    }
    TEngineConfig* selected = FDi->UIState()->EngineConfigSelected;
    if (auto* xgate = PageControl<QWidget>("PnlXgateOptionsDebug")) {
        QString hint;
        for (TVariable* bit : {static_cast<TVariable*>(selected->FDICutSpikeActive),
                               static_cast<TVariable*>(selected->FDISpikeCurrentEmul),
                               static_cast<TVariable*>(selected->FDIUseCustomCutSpikeDelay),
                               static_cast<TVariable*>(selected->FDIDiffCutOnNextInjs)}) {
            hint += QStringLiteral(" *   ") + bit->VarDesc() + QStringLiteral("\r\n");
        }
        xgate->setToolTip(hint);
    }
    if (auto* timeout = PageControl<QWidget>("PnlCutSpikeTimeout")) {
        timeout->setToolTip(QStringLiteral("* ") + ::Translate("Limiting spike timeout"));
    }
    PageVisible("PnlDIEngTypeStdEngine", false);
    if (auto* slider = PageControl<TAdvSmoothSlider>("AdvSldLimitingSpike")) {
        slider->SetAlwaysToggle(true);
    }
    if (OrvexMenus) {
        const std::pair<const char*, const char*> menus[] = {
            {"AdvGwBPredefinedGasTab", "AdvPopMnPredefinedGasTab"},
            {"AdvGwBPredefinedPairsTab", "AdvPopMnPredefinedPairTab"},
            {"AdvGwBEngineType", "AdvPopMnDIEngType"},
        };
        for (const auto& [button, menu] : menus) {
            if (auto* glow = PageControl<TAdvGlowButton>(button)) {
                glow->SetDropDownMenu(OrvexMenus->Menu(QLatin1String(menu)));
            }
        }
    }
    const std::pair<const char*, TColor> colours[] = {
        {"StIGasInjOrderedAfterW1", clTeal},
        {"StIShortGasInjAfterW1", clAqua},
        {"StIShortGasInjAfterW1_Public", clAqua},
    };
    for (const auto& [name, colour] : colours) {
        if (auto* indicator = PageControl<TAdvSmoothMultiStatusIndicator>(name)) {
            std::vector<TColor> statuses = indicator->Statuses();
            // Pads the status list to at least two entries, then sets the second, leaving any
            // further entries as they were.
            statuses.resize(2, TAdvSmoothMultiStatusIndicator::NoStatusColor);
            statuses[1] = colour;
            indicator->SetStatuses(statuses);
        }
    }
}

void TEngineDI::PrepareControls(TResizeHelper* AHelper) {
    // Each indicator found among this page's children is registered with the resize helper as an
    // ignored control.
    for (const TIndicator& indicator : Indicators()) {
        if (QObject* mine = findChild<QObject*>(QLatin1String(indicator.Indicator))) {
            AddResizerIgnoredControl(AHelper, mine, true, false);
        }
    }
}

void TEngineDI::UpdateControlSize(QWidget* AControl) {
    ResizeStatusIndicators(AControl, Indicators());
}

void TEngineDI::RetranslateUI() {
    if (auto* warning = PageControl<QLabel>("LblCutSpikeWarning")) {
        warning->setText(
            Common->ForVeryAdvancedUsers() + QStringLiteral("\r\n") +
            ::Translate(
                "Remember to check if the petrol consumption is not TOO LOW (<0.8 l/100km) when working on gas") +
            QStringLiteral("."));
    }
    if (auto* v1 = PageControl<QCheckBox>("ChbDIReadingsTimeout")) {
        v1->setText(QStringLiteral("[v1] ") + ::Translate("Readings dependent on RPM"));
    }
    if (auto* v2 = PageControl<QCheckBox>("ChbDIReadingsTimeoutV2")) {
        v2->setText(QStringLiteral("[v2] ") + ::Translate("Readings dependent on RPM"));
    }
    if (auto* cutOut = PageControl<QWidget>("PnlDIallowCutNextInjsOnW1")) {
        cutOut->setToolTip(Common->OptionCutoutUnexpectedInjsString(false));
    }
}

void TEngineDI::UpdateGUIToHardware() {
    TByteVariable* version = FDi->VersionVariable();
    // With no version variable, the version counts as 0, so every version gate below treats the
    // firmware as oldest.
    const int ver = version ? version->IntValue() : 0;
    const bool offline = OrvexManager && OrvexManager->IsOffLineModeActive();
    const bool diConnected = OrvexManager && OrvexManager->IsDirectInjectionConnected();
    PageVisible("PnlNotUseLastTimeBank", FDi->Debug() && ver <= 4);
    PageGate("PnlDISubstInj5", 4);
    PageGate("PnlDISubstInj6", 4);
    if (auto* v1 = PageControl<QWidget>("AdvGrBDIReadingsTimeout")) {
        // The first readings-timeout form appears only with DI connected and firmware 4; otherwise
        // the second form is shown instead and is gated on version 5.
        v1->setVisible(diConnected && ver == 4);
        TBindingUtils::EnableControlsForOneVer(v1, FDi, 4);
    }
    PageVisible("AdvGrBDIReadingsTimeoutV2", !(diConnected && ver == 4));
    PageGate("AdvGrBDIReadingsTimeoutV2", 5);
    PageGate("GrBDIallowCutNextInjsOnW1", 6);
    if (auto* user = PageControl<QWidget>("PnlUserEmulationDelay")) {
        user->setVisible(!FDi->IsUserCutSpikeEmulation());
        CommonUi->EnableControls(user, offline || ver >= 4, false,
                                 Common->RequireVer(QStringLiteral("5.1B r1")));
    }
    PageGate("GrBSecondGasInj", 5);
    PageGate("PnlDISecondGasInjThreshold", 7);
    PageGate("PnlWasSecondGasSkip", 7);
    PageGate("GrBEnableLimitingSpike", 5);
    PageGate("ChBDIUserDiffCutOnNextInjs", 7);
    PageGate("GrBCutSpikeNextInjs", 7);
    // Without a controller the flags stay value-initialised.
    TUIFlags flags{};
    if (OrvexController) {
        flags = OrvexController->UIFlags();
    }
    PageVisible("GrBDISwitchToPetrolOnCutoff", flags[uiDirect]);
}
