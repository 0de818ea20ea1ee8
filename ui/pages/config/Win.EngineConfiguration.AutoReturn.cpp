// The configuration engine's automatic-return page: the conditions' menus, their borders and live
// indicators, the master switch, and the four errors whose buttons open the error-actions dialog.

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "Lib.BindingUtils.h"
#include "Lib.CommonUi.h"
#include "Lib.Rtl.h"
#include "Lib.Variables.h"
#include "Modules.DI.Module.h"
#include "Modules.Tarvo.Module.h"
#include "Win.EngineConfiguration.h"
#include "Win.EngineDrivenPage.h"

#include <QCheckBox>
#include <cmath>

namespace {

using EngineMenuValues::Join;
using EngineMenuValues::Range;

const QString KWhole = QStringLiteral("%.0f");
const QString KDisabled = QStringLiteral("Disabled");

// The errors whose action may be the automatic return: button, box, code.
struct TErrorButton {
    const char* Button;
    const char* Box;
    int Code;
};
constexpr TErrorButton KErrorButtons[] = {
    {"GwBPetrolInjMerge", "GrBPetrolInjMerge", ERR_PETROL_INJ_MERGED},
    {"GwBGasInjMerge", "GrBGasInjMerge", ERR_GAS_INJ_MERGED},
    {"GwBOBDProblems", "GrBOBDProblems", ERR_PROBLEMS_WITH_OBD},
    {"GwBHighCurrSrcTemp", "GrBHighCurrSrcTemp", ERR_HIGH_TEMP_CURR_SRC_ALL},
};

}  // namespace

// Registers every binding on the page: the threshold menus, the two load-type menus, the master
// switch, the border and indicator handlers, and the error-action boxes. It reads both the Tarvo
// and the DI UI states, so both modules must exist before it is called.
void TEngineConfiguration::DeclareAutoReturn() {
    TUIStateTarvo* t = FTarvo->UIState();
    TUIStateDI* di = FDi->UIState();
    const auto glow = [this](const char* Name) { return Ctl<TAdvGlowButton>(Name); };
    const auto any = [this](const char* Name) { return Ctl<QObject>(Name); };
    // Describes one value menu: the variable, its button name, the values offered, a fraction
    // format, whether a disabled entry is labelled, a display factor, a grouping step, and whether
    // a hint is also bound.
    struct TMenu {
        TVariable* Variable;
        const char* Button;
        std::vector<double> Values;
        const char* Fraction;
        bool Disabled;
        double Factor;
        double GroupBy;
        bool Hint;
    };
    // Every row with Disabled true starts its value list with 65535 or 255. Rows with Disabled
    // false (the load values, cold temperature, cylinder cut-off time, ACDelco input, and the
    // time-only delay and hysteresis) have no such leading entry.
    const std::vector<TMenu> menus = {
        {t->FConfigAutoRetRpmMin, "GwBConfAutoRetRpmMin", Join({{65535}, Range(400, 2000, 25)}), "%.0f", true,
         1, 500, true},
        {t->FConfigAutoRetRpmMax, "GwBConfAutoRetRpmMax", Join({{65535}, Range(3000, 8000, 250)}), "%.0f",
         true, 1, 0, true},
        {t->FConfigAutoRetTbMax, "GwBConfAutoRetTbMax", Join({{65535}, Range(10, 30, 1)}), "%.0f", true, 1, 0,
         true},
        {t->FConfigAutoRetLoadTbMax, "GwBConfAutoRetLoadTbMax", Join({{255}, Range(50, 95, 5)}), "%.0f", true,
         1, 0, true},
        {t->FConfigAutoRetLoadEngineMax, "GwBConfAutoRetLoadEngineMax", Join({{255}, Range(50, 95, 5)}),
         "%.0f", true, 1, 0, true},
        {t->FConfigAutoRetPcolMin, "GwBConfAutoRetPcolMin",
         Join({{255, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5}, Range(0.6, 1.1, 0.1)}), "%.2f", true, 1, 0, true},
        {t->FConfigAutoRetTgasMin, "GwBConfAutoRetTgasMin", Join({{65535}, Range(-10, 10, 1)}), "%.0f", true,
         1, 0, true},
        {t->FConfigAutoRetTgasLoadValue, "GwBConfAutoRetTgasLoadValue", Range(20, 95, 5), "%.0f", false, 1, 0,
         true},
        {t->FConfigAutoRetTredMin, "GwBConfAutoRetTredMin", Join({{65535}, Range(15, 60, 5)}), "%.0f", true,
         1, 0, true},
        {t->FConfigAutoRetTredLoadValue, "GwBConfAutoRetTredLoadValue", Range(20, 95, 5), "%.0f", false, 1, 0,
         true},
        {t->FConfigAutoRetLongCutOffTime, "GwBConfAutoRetLongCutOffTime",
         Join({{65535}, Range(1000, 10000, 1000)}), "%.0f", true, 0.001, 0, true},
        {t->FConfigAutoRetLongCutOffCylTime, "GwBConfAutoRetLongCutOffCylTime",
         Join({{0}, Range(100, 1000, 100), Range(2000, 5000, 1000)}), "%.1f", false, 0.001, 0, true},
        {t->FConfigAutoRetColdEngRpm, "GwBConfAutoRetRpmMinCold",
         Join({{65535},
               Range(600, 1500, 25),
               Range(1600, 2500, 100),
               Range(2750, 4000, 250),
               Range(4500, 8000, 500)}),
         "%.0f", true, 1, 1000, false},
        {t->FConfigAutoRetColdEngTemper, "GwBConfAutoRetRpmMinColdTeng",
         Join({{35}, Range(40, 60, 1), Range(62, 90, 2)}), "%.0f", false, 1, 10, false},
        {di->FDIConfigAutoRetACDelcoRpm, "GwBAutoRetRpmMinACDelco", Join({{65535}, Range(600, 1500, 25)}),
         "%.0f", true, 1, 250, false},
        {di->FDIConfigAutoRetACDelcoInput1, "GwBAutoRetRpmMinACDelcoInput1",
         Join({Range(0.58, 0.80, 0.01), Range(0.82, 1.00, 0.02), Range(1.05, 1.50, 0.05)}), "%.2f", false, 1,
         0.2, false},
        {t->FConfigAutoRetRpmMinTimeOnlyRpm, "GwBConfAutoRetRpmMinTimeOnlyRpm",
         Join({{65535}, Range(400, 2000, 25)}), "%.0f", true, 1, 500, false},
        {t->FConfigAutoRetRpmMinTimeOnlyDelay, "GwBConfAutoRetRpmMinTimeOnlyDelay", Range(0.5, 10, 0.5),
         "%.1f", false, 1, 0, false},
        {t->FConfigAutoRetRpmMinTimeOnlyHysteresis, "GwBConfAutoRetRpmMinTimeOnlyHysteresis",
         Range(25, 500, 25), "%.0f", false, 1, 0, false},
    };
    // Each menu gets the shared whole-number format and its own fraction format. Only rows with
    // Disabled true pass the "Disabled" label; the others pass an empty string. Only the first
    // twelve rows have Hint set, so the cold-engine, ACDelco and time-only menus get no hint.
    for (const TMenu& m : menus) {
        BindValueMenu(m.Variable, glow(m.Button), m.Values, KWhole, QLatin1String(m.Fraction), m.Disabled,
                      m.Disabled ? KDisabled : QString(), m.Factor, m.GroupBy);
        if (m.Hint) {
            BindHint(m.Variable, glow(m.Button));
        }
    }
    // Both load-type menus share these two labels, so the stored index means the same thing for
    // the gas and the reducer conditions.
    const QStringList loadTypes = {QStringLiteral("and load (petrol) >"),
                                   QStringLiteral("and engine load >")};
    BindIndexMenu(t->FConfigAutoRetTgasLoadType, glow("GwBConfAutoRetTgasLoadType"), loadTypes, true);
    BindHint(t->FConfigAutoRetTgasLoadType, glow("GwBConfAutoRetTgasLoadType"));
    BindIndexMenu(t->FConfigAutoRetTredLoadType, glow("GwBConfAutoRetTredLoadType"), loadTypes, true);
    BindHint(t->FConfigAutoRetTredLoadType, glow("GwBConfAutoRetTredLoadType"));

    // The master switch drives the checkbox and the visibility of both auto-return group boxes.
    // Its label gets a click handler in AssignAutoReturnHandlers that inverts the same variable.
    BindCheck(t->FOptionStrategiesActive, Ctl<QCheckBox>("ChBConfStrategiesActive"));
    BindHint(t->FOptionStrategiesActive, any("ChBConfStrategiesActive"));
    BindHint(t->FOptionStrategiesActive, any("LblStrategiesActive"));
    BindVisible(t->FOptionStrategiesActive, any("GrBConfPetrolAutoRet"));
    BindVisible(t->FOptionStrategiesActive, any("GrBConfPetrolAutoRetAdvanced"));

    // One handler serves all twelve threshold boxes; AutoRetBorderChanged works out the border
    // from whichever variable fired.
    const TVariableChangeEvent border = [this](const TVariableChange& C) { AutoRetBorderChanged(C); };
    // Each variable here is one whose menu has a disabled entry. The border therefore shows
    // whether the condition is switched on.
    const std::pair<const char*, TVariable*> boxes[] = {
        {"OptionAutoRetRpmMin", t->FConfigAutoRetRpmMin},
        {"OptionAutoRetRpmMax", t->FConfigAutoRetRpmMax},
        {"OptionAutoRetTbMax", t->FConfigAutoRetTbMax},
        {"OptionAutoRetLoadTbMax", t->FConfigAutoRetLoadTbMax},
        {"OptionAutoRetLoadEngineMax", t->FConfigAutoRetLoadEngineMax},
        {"OptionAutoRetPcolMin", t->FConfigAutoRetPcolMin},
        {"OptionAutoRetTgasMin", t->FConfigAutoRetTgasMin},
        {"OptionAutoRetTredMin", t->FConfigAutoRetTredMin},
        {"OptionAutoRetLongCutOffTime", t->FConfigAutoRetLongCutOffTime},
        {"OptionAutoRetRpmMinCold", t->FConfigAutoRetColdEngRpm},
        {"OptionAutoRetRpmMinTimeOnly", t->FConfigAutoRetRpmMinTimeOnlyRpm},
        {"OptionAutoRetRpmMinACDelco", di->FDIConfigAutoRetACDelcoRpm},
    };
    for (std::size_t i = 0; i < std::size(boxes); ++i) {
        BindHandler(boxes[i].second, any(boxes[i].first), border);
        // Only the first nine boxes, through the long cut-off time, get hints. The cold-engine,
        // time-only and ACDelco boxes do not, which matches their menus. Inserting a row before
        // index 9 changes which boxes are hinted.
        if (i < 9) {
            BindHint(boxes[i].second, any(boxes[i].first));
        }
    }
    const std::pair<const char*, TVariable*> indicators[] = {
        {"StILowRPMModeActive", t->FLowRPMModeInProgress},
        {"StIHighRPMModeActive", t->FHighRPMModeInProgress},
        {"StIRealAutoRetTbMaxActive", t->FRealAutoRetTbMaxModeInProgress},
        {"StIHighLoadPetrolActive", t->FHighLoadPetrolModeInProgress},
        {"StIRealHighEngineLoadActive", t->FRealHighEngineLoadModeInProgress},
        {"StILowPcolActive", t->FLowPcolModeInProgress},
        {"StILowTgasAndHighLoadPetrolActive", t->FLowTgasAndHighLoadPetrolModeInProgress},
        {"StILowTredAndHighLoadPetrolActive", t->FLowTredAndHighLoadPetrolModeInProgress},
        {"StILongCutOffActive", t->FCutOffModeInProgress},
        {"StIRealAutoRetRpmMinColdActive", t->FColdEngineModeInProg},
        {"StIRealAutoRetRpmMinACDelcoActive", t->FACDelcoModeInProg},
        {"StIAutoRetRpmMinTimeOnlyActive", t->FLowRpmTimeOnlyInProg},
        {"StIAutoReturnModeOccured", t->FRealAutoReturnModeActive},
        {"StIPetrolInjMerge", t->FPetrolMergeModeInProgress},
        {"StIGasInjMerge", t->FGasMergeModeInProgress},
        {"StIOBDProblems", t->FRealProblemsWithOBD},
        {"StIHighCurrSrcTemp", t->FRealHighCurrSrcTempModeInProg},
    };
    // Every indicator uses the same shared handler for active-state changes, so indicators differ
    // only by the variable bound to them.
    for (const auto& [indicator, variable] : indicators) {
        BindHandler(variable, any(indicator), Handler(&TBaseEngineOrvex::ProcessActiveChangedWithOffline));
    }
    // These panels wrap the last five indicators above and reuse their variables, so the hint
    // follows the same state as the light.
    const std::pair<const char*, TVariable*> hinted[] = {
        {"PnlAutoReturnModeOccured", t->FRealAutoReturnModeActive},
        {"PnlStIPetrolInjMerge", t->FPetrolMergeModeInProgress},
        {"PnlStIGasInjMerge", t->FGasMergeModeInProgress},
        {"PnlStIOBDProblems", t->FRealProblemsWithOBD},
        {"PnlStIHighCurrSrcTemp", t->FRealHighCurrSrcTempModeInProg},
    };
    for (const auto& [panel, variable] : hinted) {
        BindHint(variable, any(panel));
    }
    // Error codes are 1-based while FEepromErrors is 0-based: code 1 reads element 0. A code of 0
    // converts to a huge size_t, so at() throws instead of indexing.
    for (const TErrorButton& error : KErrorButtons) {
        BindHandler(t->FEepromErrors.at(std::size_t(error.Code - 1))->FAction, any(error.Box),
                    [](const TVariableChange& C) {
                        // If the bound control is not a TAdvGroupBox, the change is ignored.
                        // Otherwise the border is blue when the error's action counts as an
                        // automatic return, and silver when it does not.
                        if (auto* box = qobject_cast<TAdvGroupBox*>(C.Control)) {
                            box->SetBorderColor(TModuleTarvo::CheckActiveErrorAutoRet(C.Variable) ? clBlue
                                                                                                  : clSilver);
                        }
                    });
    }
    BindCheck(t->FOptionCloseGasValveOnAutoRet, Ctl<QCheckBox>("ChBCloaseGasValveOnAutoRet"));
}

// Sets up click behaviour only; the values these clicks change are bound in DeclareAutoReturn.
void TEngineConfiguration::AssignAutoReturnHandlers() {
    SetClick(Ctl<QObject>("LblStrategiesActive"), [this](QObject*) {
        // The inversion happens inside WriteLocked, so the bound checkbox and both group boxes
        // update from the variable rather than from the label.
        WriteLocked([this] { FTarvo->UIState()->FOptionStrategiesActive->InvertBoolValue(); });
    });
    for (const TErrorButton& error : KErrorButtons) {
        // The code is copied into each lambda, so each of the four buttons passes its own error
        // code to ErrorActionClick.
        const int code = error.Code;
        SetClick(Ctl<QObject>(error.Button),
                 [this, code](QObject* Sender) { ErrorActionClick(code, Sender); });
    }
}

// Stores which error is being edited and then runs the dialog action for that error's button.
void TEngineConfiguration::ErrorActionClick(int Code, QObject* Sender) {
    // This write comes before the action runs, so anything the action reads from
    // FLocalEditErrorAction already holds this code.
    WriteLocked([&] { FTarvo->UIState()->FLocalEditErrorAction->SetIntValue(Code); });
    TCommonUi::ExecuteActionOrBeep(TEngineDrivenPage::ControllerAction("ActDlgErrorsActions"), Sender);
}

// Colours a threshold box by whether its variable holds the off value. Controls that are not
// TAdvGroupBox are ignored.
void TEngineConfiguration::AutoRetBorderChanged(const TVariableChange& Change) {
    auto* box = qobject_cast<TAdvGroupBox*>(Change.Control);
    if (!box) {
        return;
    }
    TVariable* threshold = Change.Variable;
    bool active = false;
    {
        // The lock covers both the length check and the raw-data read, so both see the same data.
        // It is released before the border is painted.
        TVariable::TSectionLock lock("EngineConfiguration.AutoRetBorder");
        const int width = threshold->DataLength();
        // Only 1-byte and 2-byte thresholds are handled. Any other width raises EProgrammingError
        // and leaves the border unchanged.
        if (width != 1 && width != 2) {
            throw EProgrammingError(QStringLiteral("Unhandled AutoRet variable %s"), {threshold->Name()});
        }
        // The controller's "off" value is every raw byte 0xFF, whatever the variable's conversion.
        active = !threshold->RawDataContainsOnly(0xFF);
    }
    // Raw bytes FF FF give silver because the condition is off. Raw bytes FF 00 contain a byte
    // other than 0xFF, so they give blue.
    box->SetBorderColor(active ? clBlue : clSilver);
}
