// The configuration engine's advanced page: acceleration and cut-off corrections with their
// restore, the injection-system and shifted-injection rules, injection time limits and the
// cold-engine box, the merge mode option, MASTER-SLAVE with the OBD-safe change, and the
// always-on-petrol cylinders.

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothStatusIndicator.h"
#include "App.Custom.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Modules.Common.h"
#include "Modules.Emul.Module.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "Win.EngineConfiguration.h"
#include "Win.EngineDrivenPage.h"

#include <QCheckBox>
#include <QLabel>
#include <QScopeGuard>
#include <QSlider>
#include <algorithm>
#include <cmath>

namespace {

using EngineMenuValues::Join;
using EngineMenuValues::Range;

// Binds the advanced page's controls to the main module's UI-state variables and handles their
// clicks. DeclareAdvanced wires value menus, sliders, hints, check boxes and status indicators,
// plus handlers that recolour group boxes and enable or disable them from the ignition sequence,
// direct injection, on-line mode and the master mode type. Writes from click handlers go through
// WriteLocked. The MASTER-SLAVE menu and the two OBD check boxes apply their change through
// ObdSafeChange, which uses the hooks that InitObdHooks fills to take OBD down before the change
// and bring it back afterwards. Double-clicking either cut-off label runs CutOffRestore, which
// AssignAdvancedHandlers sets up.
const QString KCrLf = QStringLiteral("\r\n");
const QString KWhole = QStringLiteral("%.0f");
const QString KOne = QStringLiteral("%.1f");
const QString KDisabled = QStringLiteral("Disabled");
constexpr TColor KMaroon = 0x000080;          // RGB 128, 0, 0
constexpr TColor KLightGrey = 0xD6D3D1;       // RGB 209, 211, 214
constexpr TColor KOrangeCylinder = 0x0B93E8;  // RGB 232, 147, 11

// The menu list for the cut-off enrichment. It is used both to build the menu and, in
// EnrichmentClick, to turn a chosen tag back into a value, so both must use this same list. Tag 0
// is the leading 65535, and the Range values follow from tag 1 on.
std::vector<double> EnrichValues() {
    return Join({{65535}, Range(1, 10, 1)});
}

// When OrvexController is null this returns a default-built TUIFlags, so callers can index flags
// without checking the controller.
TUIFlags Flags() {
    return OrvexController ? OrvexController->UIFlags() : TUIFlags{};
}

// True for exactly two rpm sources, RPMS_WIRE_NOT_CONNECTED and RPMS_INJECTORS. In those cases the
// page shows the RpmWireForTgEnrichString warning once Tg enrichment is set.
bool RpmSourceWithoutWire(TModuleTarvo* Tarvo) {
    const int source = Tarvo->UIState()->FConfigRpmSource->IntValue();
    return source == RPMS_WIRE_NOT_CONNECTED || source == RPMS_INJECTORS;
}

// Acts only on TAdvGroupBox controls; any other object, or a null one, is left untouched. The
// style defaults to a single border.
void SetBorder(QObject* Control, TColor Color, TAdvGroupBox::TBorderStyle Style = TAdvGroupBox::bsSingle) {
    if (auto* box = qobject_cast<TAdvGroupBox*>(Control)) {
        box->SetBorderColor(Color);
        box->SetBorderStyle(Style);
    }
}

}  // namespace

void TEngineConfiguration::DeclareAdvanced() {
    TUIStateTarvo* t = FTarvo->UIState();
    TUIStateOBD* obd = FObd->UIState();
    TUIStateEmul* emul = FEmul->UIState();
    TBindingUtils& utils = *BindingUtils;
    const auto glow = [this](const char* Name) { return Ctl<TAdvGlowButton>(Name); };
    const auto any = [this](const char* Name) { return Ctl<QObject>(Name); };
    const auto check = [this](const char* Name) { return Ctl<QCheckBox>(Name); };
    // Every menu shows whole numbers with KWhole and takes the fraction format it is given. With
    // Disabled it also passes the KDisabled caption, otherwise an empty caption. The step 1 and
    // GroupBy go to BindValueMenu as they are.
    const auto menu = [&](TVariable* V, const char* Button, const std::vector<double>& Values,
                          const QString& Fraction, bool Disabled, double GroupBy = 0) {
        return BindValueMenu(V, glow(Button), Values, KWhole, Fraction, Disabled,
                             Disabled ? KDisabled : QString(), 1, GroupBy);
    };

    menu(t->FConfigCutOffPressLettingOff, "GwBConfCutOffPressLettingOff",
         Join({{65535}, Range(1.8, 3.0, 0.1)}), KOne, true);
    // The enrichment choice replaces the default handler with EnrichmentClick, which writes the
    // 65535 entry as an all-0xFF raw value and warns about the rpm wire.
    menu(t->FConfigCutOffEnrichTg, "GwBConfCutOffEnrichTb", EnrichValues(), KOne, true)
        ->OverrideCustomHandler([this](const TVariableChange& C) { EnrichmentClick(C); });
    menu(t->FConfigCutOffEnrichRpm, "GwBConfCutOffEnrichRpm",
         Join({Range(1000, 1500, 100), Range(2000, 6250, 250)}), KWhole, false);
    menu(t->FConfigCutOffPressLettingOffTg, "GwBConfCutOffPressLettingOffTg", Range(1, 10, 1), KWhole, false);
    // One space list shared by the letting-off and the enrichment space menus.
    const std::vector<double> spaces = Join({Range(0, 20, 2), Range(30, 100, 10)});
    menu(t->FConfigCutOffPressLettingOffSpace, "GwBConfCutOffPressLettingOffSpace", spaces, KWhole, false);
    menu(t->FConfigCutOffPressEnrichSpace, "GwBConfCutOffEnrichSpace", spaces, KWhole, false);
    menu(t->FConfigMinInjectionTime, "GwBConfMinInjectionTime", Join({{65535}, Range(0.7, 5.0, 0.1)}), KOne,
         true, 2);
    menu(t->FConfigMaxInjectionTime, "GwBConfMaxInjectionTime",
         Join({{65535}, Range(15, 30, 1), {35, 40, 45, 60}}), KOne, true);
    menu(t->FConfigNumberOfShiftedIgnitions, "GwBNumberOfShiftedInj", {255, 1, 2}, KOne, true);
    menu(t->FConfigColdVagMaxTred, "GwBConfColdVagTred", Join({{65535}, Range(15, 100, 5)}), KOne, true);
    menu(t->FConfigColdVagMaxRpm, "GwBConfColdVagRpm", Range(1500, 8000, 250), KOne, false, 2000);
    menu(t->FConfigColdVagMaxGasTime, "GwBConfColdVagMaxGasTime", Range(10, 30, 1), KOne, false);
    menu(t->FConfigColdVagGasTimeOffset, "GwBConfColdVagGasTimeOffset", Range(3, 10, 1), KOne, false);
    // Hints for the menus above that carry a Disabled entry, plus the rpm menu and the master mode
    // button. That button's menu itself is bound further down by BindChoiceMenu.
    for (const auto& [variable, button] : std::initializer_list<std::pair<TVariable*, const char*>>{
             {t->FConfigCutOffPressLettingOff, "GwBConfCutOffPressLettingOff"},
             {t->FConfigCutOffEnrichTg, "GwBConfCutOffEnrichTb"},
             {t->FConfigCutOffEnrichRpm, "GwBConfCutOffEnrichRpm"},
             {t->FConfigMinInjectionTime, "GwBConfMinInjectionTime"},
             {t->FConfigMaxInjectionTime, "GwBConfMaxInjectionTime"},
             {t->FConfigNumberOfShiftedIgnitions, "GwBNumberOfShiftedInj"},
             {t->FConfigMasterModeType, "GwBMasterModeType"}}) {
        BindHint(variable, any(button));
    }

    // Each slider gets the same four bindings: track position, a hint on the slider, the value
    // text on its label, and the same hint on the label.
    BindTrack(t->FConfigAccelerationCorrect, Ctl<QSlider>("TrBConfAccelerationCorrect"));
    BindHint(t->FConfigAccelerationCorrect, any("TrBConfAccelerationCorrect"));
    BindText(t->FConfigAccelerationCorrect, any("LblConfAccelerationCorrect"));
    BindHint(t->FConfigAccelerationCorrect, any("LblConfAccelerationCorrect"));
    BindTrack(t->FConfigAccelerationAggressiveness, Ctl<QSlider>("TrBConfAccelerationAggressiveness"));
    BindHint(t->FConfigAccelerationAggressiveness, any("TrBConfAccelerationAggressiveness"));
    BindText(t->FConfigAccelerationAggressiveness, any("LblConfAccelerationAggressiveness"));
    BindHint(t->FConfigAccelerationAggressiveness, any("LblConfAccelerationAggressiveness"));
    // One handler shared by the three activity indicators below.
    const TVariableChangeEvent simple = Handler(&TBaseEngineOrvex::ProcessActiveChangedWithOffline);
    BindHandler(t->FRealCarIsAccelerating, any("StIAccelerationCorrActive"), simple);
    BindHandler(t->FRealPreinjectionProcessDuringCutOffStarted, any("StIPressLettingOffActive"), simple);
    BindHandler(t->FPreinjectionsDuringCutOffForLowRpmActive,
                any("StIPreinjectionsDuringCutOffForLowRpmActive"), simple);
    // Red border and the wire tooltip when enrichment is set (raw data not all 0xFF) and the rpm
    // source has no wire; otherwise a silver border and no tooltip. It is bound to both the
    // enrichment variable and the rpm source, so a change to either one re-checks it. For example,
    // source RPMS_INJECTORS with enrichment 3 gives a red border.
    const TVariableChangeEvent wire = [this](const TVariableChange& C) {
        const bool warn = !FTarvo->UIState()->FConfigCutOffEnrichTg->RawDataContainsOnly(0xFF) &&
                          RpmSourceWithoutWire(FTarvo);
        SetBorder(C.Control, warn ? clRed : clSilver);
        if (auto* box = qobject_cast<QWidget*>(C.Control)) {
            box->setToolTip(warn ? TModuleCommon::RpmWireForTgEnrichString() : QString());
        }
    };
    BindHandler(t->FConfigCutOffEnrichTg, any("OptionCutOffEnrich"), wire);
    BindHandler(t->FConfigRpmSource, any("OptionCutOffEnrich"), wire);
    // Both letting-off variables feed the same label, so its hint is rebuilt when either changes.
    // The enrichment label follows only its space variable.
    const TVariableChangeEvent cutOffHint = [this](const TVariableChange& C) { CutOffLabelHintChanged(C); };
    BindHandler(t->FConfigCutOffPressLettingOffTg, any("LblConfCutOffPressLettingOff"), cutOffHint);
    BindHandler(t->FConfigCutOffPressLettingOffSpace, any("LblConfCutOffPressLettingOff"), cutOffHint);
    BindHandler(t->FConfigCutOffPressEnrichSpace, any("LblConfCutOffEnrichTb"), cutOffHint);
    BindTrack(t->FConfigInjectionSystemCorr, Ctl<QSlider>("TrBConfInjectionSystemCorr"));
    BindHint(t->FConfigInjectionSystemCorr, any("TrBConfInjectionSystemCorr"));
    BindText(t->FConfigInjectionSystemCorr, any("LblConfInjectionSystemCorrVal"));
    // Checks run in order. With direct injection the border is gray and the tooltip cleared, and
    // the enabled state is left as it is. With a detected, valid sequence the box is enabled.
    // Otherwise the hint says whether the sequence is invalid or not yet detected, the box is
    // enabled only off-line, and the border turns red.
    BindHandler(t->FLocalIgnitionSequenceChanged, any("OptionInjectionSystemCorr"),
                [this](const TVariableChange& C) {
                    auto* box = qobject_cast<QWidget*>(C.Control);
                    if (!box || !CommonUi) {
                        return;
                    }
                    if (OrvexManager && OrvexManager->GetDirectInjection()) {
                        SetBorder(box, clGray);
                        box->setToolTip(QString());
                        return;
                    }
                    const bool detected = FTarvo->IsIgnitionSeqDetected();
                    if (detected && FTarvo->IsIgnitionSequenceValid()) {
                        CommonUi->EnableControls(box, true, false, QString());
                        SetBorder(box, clGray);
                        box->setToolTip(QString());
                        return;
                    }
                    const QString hint = ::Translate(detected ? "Invalid ignition sequence"
                                                              : "Ignition sequence was not detected yet");
                    const bool online = OrvexManager && OrvexManager->IsApplicationModeActive();
                    CommonUi->EnableControls(box, !online, false, hint);
                    SetBorder(box, clRed);
                    box->setToolTip(hint);
                });
    BindHandler(t->FIgnitionTypeCorrInProgress, any("StIIgnitionTypeCorrActive"), simple);
    BindCheck(t->FOptionSemiSeqGasControl, check("ChBConfSemiSeqGasControl"));
    BindHandler(t->FOptionSemiSeqGasControl, any("GrBOptionSemiSeqGasControl"),
                utils.Handler(&TBindingUtils::AdvGroupBox_ColorWhenEnabled));
    // Min and max gas-time indicators use the state-changed variant of the off-line handler; the
    // cold ones further down use the BindingUtils one.
    BindHandler(t->FRealWasMinGasTime, any("StIMinInjectionTime"),
                Handler(&TBaseEngineOrvex::ProcessActiveStateChangedWithOffline));
    BindHandler(t->FRealWasMaxGasTime, any("StIMaxInjectionTime"),
                Handler(&TBaseEngineOrvex::ProcessActiveStateChangedWithOffline));
    BindHint(t->FRealWasMinGasTime, any("PnlMinInjectionTime"));
    BindHint(t->FRealWasMaxGasTime, any("PnlMaxInjectionTime"));
    BindCheck(t->FOptionColdVagAutoCalcGasTime, check("ChBConfColdVagAutoMaxGasTime"));
    // The cold limit panel is shown only while automatic max gas time is checked.
    BindVisible(t->FOptionColdVagAutoCalcGasTime, any("PnlIsColdVagLimit"));
    BindHandler(t->FRealWasColdVagMaxTime, any("StIIsColdVagMaxGasTime"),
                utils.Handler(&TBindingUtils::ProcessActiveChangedWithOffline));
    BindHandler(t->FRealWasColdVagLimit, any("StIIsColdVagLimit"),
                utils.Handler(&TBindingUtils::ProcessActiveChangedWithOffline));
    // Read side: the check box follows the variable's value, nonzero meaning checked. Write side
    // (on OnClick): the box's state is written as 1 or 0 under the lock. Checking it then runs the
    // ActConfigShowDriveGasInjFromRpmInfo controller action through ExecuteActionOrBeep.
    EventEngine->BindReadWrite(
        t->FOptionAutoConfigDriveGasInjFromRpm, any("ChBAutoConfigDriveGasInjFromRpm"),
        [](const TVariableChange& C) {
            if (auto* box = qobject_cast<QCheckBox*>(C.Control)) {
                TCommonUi::SafeSetChecked(box, C.Variable->IntValue() != 0);
            }
        },
        [](const TVariableChange& C) {
            auto* box = qobject_cast<QCheckBox*>(C.Control);
            if (!box) {
                return;
            }
            const bool checked = box->isChecked();
            WriteLocked([&] { C.Variable->SetIntValue(checked ? 1 : 0); });
            if (checked) {
                TCommonUi::ExecuteActionOrBeep(
                    TEngineDrivenPage::ControllerAction("ActConfigShowDriveGasInjFromRpmInfo"), box);
            }
        },
        QStringLiteral("OnClick"));
    BindHandler(t->FOptionAutoConfigDriveGasInjFromRpm, any("GrBAutoConfigDriveGasInjFromRpm"),
                utils.Handler(&TBindingUtils::AdvGroupBox_ColorWhenEnabled));
    // Order of checks. With direct injection: plain border only. On-line while
    // SystemStateNotWaitOrGas is false: EnableOnPetrolOrIgnitionIfParentEnabled decides enabling,
    // then plain. With a valid detected sequence: disabled while FMapCorrs[4] has corrections
    // enabled, with a hint naming that option, then plain. Otherwise: a red border and a hint,
    // with the box enabled only off-line.
    const TVariableChangeEvent shifted = [this](const TVariableChange& C) {
        auto* box = qobject_cast<QWidget*>(C.Control);
        if (!box || !CommonUi) {
            return;
        }
        const auto plain = [&] {
            SetBorder(box, clGray);
            box->setToolTip(QString());
        };
        if (OrvexManager && OrvexManager->GetDirectInjection()) {
            return plain();
        }
        const bool online = OrvexManager && OrvexManager->IsApplicationModeActive();
        if (online && !FTarvo->SystemStateNotWaitOrGas()) {
            BindingUtils->EnableOnPetrolOrIgnitionIfParentEnabled(C);
            return plain();
        }
        const bool detected = FTarvo->IsIgnitionSeqDetected();
        if (detected && FTarvo->IsIgnitionSequenceValid()) {
            const bool adding = FTarvo->UIState()->FMapCorrs[4]->FCorrsEnabled->IntValue() != 0;
            CommonUi->EnableControls(
                box, !adding, false,
                ::Translate("Adding petrol") + QStringLiteral(" - ") + ::Translate("option enabled"));
            return plain();
        }
        const QString hint =
            ::Translate(detected ? "Invalid ignition sequence" : "Ignition sequence was not detected yet");
        CommonUi->EnableControls(box, !online, false, hint);
        SetBorder(box, clRed);
        box->setToolTip(hint);
    };
    // Bound to system state, sequence change and the FMapCorrs[4] flag, so a change to any of the
    // three re-runs the same rules.
    BindHandler(t->FRealSystemState, any("GrBShiftedInjSystem"), shifted);
    BindHandler(t->FLocalIgnitionSequenceChanged, any("GrBShiftedInjSystem"), shifted);
    BindHandler(t->FMapCorrs[4]->FCorrsEnabled, any("GrBShiftedInjSystem"), shifted);

    BindCheck(t->FOptionMasterSyncTred, check("ChBMasterSyncTred"));
    BindCheck(t->FOptionMasterSyncTgas, check("ChBMasterSyncTgas"));
    // Both sync check boxes are visible only while IsMasterEcu holds, and are re-checked whenever
    // the master mode type changes.
    for (const char* name : {"ChBMasterSyncTred", "ChBMasterSyncTgas"}) {
        BindHandler(t->FConfigMasterModeType, any(name), [this](const TVariableChange& C) {
            if (auto* box = qobject_cast<QWidget*>(C.Control)) {
                box->setVisible(FTarvo->IsMasterEcu());
            }
        });
    }
    BindChoiceMenu(t->FConfigMasterModeType, Custom->FCustomMasterModeTypes, glow("GwBMasterModeType"),
                   [this](const TVariableChange& C) { MasterModeClick(C); });
    // With mmtDisabled the border is a gray single line; any other mode gives a blue double
    // border.
    BindHandler(t->FConfigMasterModeType, any("GrBMasterOptions"), [](const TVariableChange& C) {
        const bool disabled = C.Variable->IntValue() == mmtDisabled;
        SetBorder(C.Control, disabled ? clGray : clBlue,
                  disabled ? TAdvGroupBox::bsSingle : TAdvGroupBox::bsDouble);
    });
    // An OBD flag check box shows the variable via Checkbox_VariableChanged. Its click goes to
    // ObdListenOrBroadcastClick, and so through ObdSafeChange. It is visible only for the matching
    // ECU role (slave or master) with the uiOBD flag, and EnableControlsForVer with FObd and 7
    // sets its enabling.
    const auto obdFlag = [&](TVariable* Flag, const char* Box, bool Slave) {
        EventEngine->BindReadWrite(
            Flag, any(Box), utils.Handler(&TBindingUtils::Checkbox_VariableChanged),
            [this](const TVariableChange& C) { ObdListenOrBroadcastClick(C); }, QStringLiteral("OnClick"));
        BindHandler(t->FConfigMasterModeType, any(Box), [this, Slave](const TVariableChange& C) {
            auto* box = qobject_cast<QWidget*>(C.Control);
            if (!box) {
                return;
            }
            box->setVisible((Slave ? FTarvo->IsSlaveEcu() : FTarvo->IsMasterEcu()) && Flags()[uiOBD]);
            TBindingUtils::EnableControlsForVer(box, FObd, 7);
        });
    };
    obdFlag(obd->FOBDConfig_1_EE_isSlaveListenMode, "ChBOBDListenMode", true);
    obdFlag(obd->FOBDConfig_1_EE_isMasterBroadcast, "ChBOBDMasterBroadcast", false);

    // n runs from 1 to 8 and maps to flag index n-1 and to numbered control names; for example,
    // n=3 gives StIAlwaysOnPetrolMask3 and LblAlwaysOnPetrolCyl3. The QByteArrays outlive the
    // any() calls within each pass.
    for (int n = 1; n <= 8; ++n) {
        TVariable* flag = t->FOptionAlwaysOnPetrolCyl[std::size_t(n - 1)];
        const QByteArray indicator = "StIAlwaysOnPetrolMask" + QByteArray::number(n);
        const QByteArray label = "LblAlwaysOnPetrolCyl" + QByteArray::number(n);
        BindHandler(flag, any(indicator.constData()),
                    [this](const TVariableChange& C) { AlwaysOnPetrolChanged(C); });
        BindHandler(flag, any(label.constData()),
                    [this](const TVariableChange& C) { AlwaysOnPetrolLabelChanged(C); });
    }
    // The emulation label shows only while the variable is nonzero and the uiAnalogOutput flag is
    // set.
    BindHandler(emul->FLocalInjDependentEmulActive, any("LblAlwaysOnPetrolEmulationActive"),
                [](const TVariableChange& C) {
                    if (auto* label = qobject_cast<QWidget*>(C.Control)) {
                        label->setVisible(C.Variable->IntValue() != 0 && Flags()[uiAnalogOutput]);
                    }
                });
}

// A double-click on either cut-off label restores all three cut-off parameters, not only the ones
// that label's hint lists.
void TEngineConfiguration::AssignAdvancedHandlers() {
    SetClick(
        Ctl<QObject>("LblConfCutOffPressLettingOff"), [this](QObject*) { CutOffRestore(); }, "OnDblClick");
    SetClick(
        Ctl<QObject>("LblConfCutOffEnrichTb"), [this](QObject*) { CutOffRestore(); }, "OnDblClick");
}

// Change.Tag is an index into EnrichValues; a tag outside it is ignored. Any value other than
// 65535 shows the wire warning when the rpm source has no wire, but the value is still written.
// Tag 0 (65535) fills the raw bytes with 0xFF, skipping the write when they already are 0xFF.
void TEngineConfiguration::EnrichmentClick(const TVariableChange& Change) {
    const std::vector<double> values = EnrichValues();
    if (Change.Tag < 0 || Change.Tag >= int(values.size())) {
        return;
    }
    const double value = values[std::size_t(Change.Tag)];
    if (value != 65535 && RpmSourceWithoutWire(FTarvo) && Common) {
        Common->WarningMessage(TModuleCommon::RpmWireForTgEnrichString());
    }
    WriteLocked([&] {
        if (value == 65535) {
            if (!Change.Variable->RawDataContainsOnly(0xFF)) {
                Change.Variable->RawDataFillWith(0xFF);
            }
        } else {
            Change.Variable->SetDoubleValue(value);
        }
    });
}

// The label's object name picks the variables. The letting-off label lists two of them in ms; any
// other label lists the enrichment space in that variable's own unit. Only non-default values are
// listed, one per line, each formatted as modified in maroon; %.0f rounds, so 4 shows "Injection
// for letting off = 4 [ms]". If any is listed, the restore line is added, the font is marked and
// the pointing cursor is set; otherwise the cursor is reset.
void TEngineConfiguration::CutOffLabelHintChanged(const TVariableChange& Change) {
    auto* label = qobject_cast<QLabel*>(Change.Control);
    if (!label) {
        return;
    }
    TUIStateTarvo* t = FTarvo->UIState();
    QString hint;
    bool modified = false;
    const auto add = [&](TVariable* V, const char* Text, const QString& Unit) {
        if (V->IsDefaultValue()) {
            return;
        }
        if (!hint.isEmpty()) {
            hint += KCrLf;
        }
        hint += TBindingUtils::FormatModified(
            Format(QStringLiteral("%s = %.0f [%s]"), {::Translate(Text), V->DoubleValue(), Unit}), KMaroon);
        modified = true;
    };
    if (label->objectName() == QLatin1String("LblConfCutOffPressLettingOff")) {
        add(t->FConfigCutOffPressLettingOffTg, "Injection for letting off", ::Translate("ms"));
        add(t->FConfigCutOffPressLettingOffSpace, "Space between injs.", ::Translate("ms"));
    } else {
        add(t->FConfigCutOffPressEnrichSpace, "Space between injs.",
            t->FConfigCutOffPressEnrichSpace->VarUnit());
    }
    if (modified) {
        hint += KCrLf + KCrLf + ::Translate("Double-click to restore default values");
    }
    label->setToolTip(hint);
    TBindingUtils::FontModified(label, modified, KMaroon);
    if (modified) {
        label->setCursor(Qt::PointingHandCursor);
    } else {
        label->unsetCursor();
    }
}

// Returns at once when all three are already default, so no question is asked. Otherwise, after a
// yes, all three are reset within one WriteLocked call.
void TEngineConfiguration::CutOffRestore() {
    TUIStateTarvo* t = FTarvo->UIState();
    TVariable* const values[] = {t->FConfigCutOffPressLettingOffTg, t->FConfigCutOffPressLettingOffSpace,
                                 t->FConfigCutOffPressEnrichSpace};
    if (std::all_of(std::begin(values), std::end(values), [](TVariable* V) { return V->IsDefaultValue(); })) {
        return;
    }
    const QString text = ::Translate("Advanced gas injectors control parameters during cut-off") + KCrLf +
                         KCrLf + ::Translate("You do not have permissions to modify these parameters.") +
                         KCrLf +
                         ::Translate("Continuation will result in setting default values of these options.") +
                         KCrLf + KCrLf + ::Translate("CAUTION") + ::Translate("!!! ") +
                         ::Translate("This operation cannot be reversed in this software.") + KCrLf + KCrLf +
                         ::Translate("Continue?");
    if (!Common || !Common->YesNoQuestion(text)) {
        return;
    }
    WriteLocked([&] {
        for (TVariable* v : values) {
            v->ResetDefault(true);
        }
    });
}

// --- MASTER-SLAVE and the OBD-safe change

void TEngineConfiguration::InitObdHooks() {
    // The hooks capture the OBD module pointer and query it on every call. HasObd reads the uiOBD
    // flag afresh each time.
    TModuleOBD* obd = FObd;
    ObdHooks.HasObd = [] { return Flags()[uiOBD]; };
    ObdHooks.IsCan = [obd] { return obd->UIState()->IsCANprotocol(); };
    ObdHooks.Protocol = [obd] { return obd->UIState()->FOBDProtocol_EE->Formatted(); };
    ObdHooks.Connected = [obd] { return obd->UIState()->OBDSystemConnected(true); };
    ObdHooks.Connecting = [obd] { return obd->UIState()->OBDSystemConnecting(); };
    ObdHooks.Compatible = [obd] { return obd->ModuleCompatible(); };
    ObdHooks.Disconnect = [] {
        TCommonUi::ExecuteActionOrBeep(TEngineDrivenPage::ControllerAction("ActOBDDisconnect"), nullptr);
    };
    ObdHooks.Connect = [] {
        TCommonUi::ExecuteActionOrBeep(TEngineDrivenPage::ControllerAction("ActOBDConnect"), nullptr);
    };
    ObdHooks.Wait = [](std::uint32_t Ms) {
        if (Common) {
            Common->Sleep(Ms, 100, true);
        }
    };
}

// Without OBD (HasObd false) no check or question happens: Change runs and true is returned. With
// OBD, a non-CAN protocol refuses. If OBD is connected, the user is asked, then OBD is
// disconnected and polled up to 13 times 500 ms, about 6.5 s. Every refusal calls
// ForceBindingEvents for Control and returns false. The scope guard clears FObdChangeRunning on
// every exit.
bool TEngineConfiguration::ObdSafeChange(const QString& Title, const QString& Extra,
                                         const std::function<void()>& Change,
                                         const TVariableChange& Control) {
    // The waits below run the event loop: a second change meanwhile would nest the loop.
    if (FObdChangeRunning) {
        if (Common) {
            Common->WarningBeep(QStringLiteral("ObdSafeChange /running"), false);
        }
        if (Binder) {
            Binder->ForceBindingEvents(Control);
        }
        return false;
    }
    FObdChangeRunning = true;
    auto running = qScopeGuard([this] { FObdChangeRunning = false; });
    constexpr int KWaits = 13;
    constexpr std::uint32_t KWaitMs = 500;
    const bool hasObd = ObdHooks.HasObd();
    bool ok = true;
    if (hasObd && !ObdHooks.IsCan()) {
        Common->ErrorMessage(
            Title + KCrLf + KCrLf + ::Translate("This option is available only for OBD CAN protocols") +
            QStringLiteral(".") + KCrLf + ::Translate("Current OBD protocol") + QStringLiteral(": ") +
            ObdHooks.Protocol() + KCrLf + KCrLf + ::Translate("CAUTION") + ::Translate("!!! ") +
            ::Translate("This option will not be modified."));
        ok = false;
    }
    bool wasConnected = false;
    if (ok && hasObd && ObdHooks.Connected()) {
        wasConnected = true;
        ok = Common->YesNoQuestion(
            Title + KCrLf + KCrLf + ::Translate("OBD must be disconnected to change this option") +
            QStringLiteral(".") + KCrLf + KCrLf +
            ::Translate(
                "Program will now disconnect with OBD and will automatically reconnect after modifying this option") +
            QStringLiteral(".") + KCrLf + Extra + ::Translate("Continue?"));
        if (ok) {
            ObdHooks.Disconnect();
            for (int i = 0; i < KWaits && ObdHooks.Connected(); ++i) {
                ObdHooks.Wait(KWaitMs);
            }
        }
    }
    // Catches a disconnect that had not finished within the polls after the user agreed.
    if (ok && hasObd && ObdHooks.Connected()) {
        Common->ErrorMessage(Title + KCrLf + KCrLf +
                             ::Translate("Program could not disconnect with OBD so you must do it manually") +
                             QStringLiteral(".") + KCrLf + KCrLf + ::Translate("CAUTION") +
                             ::Translate("!!! ") + ::Translate("This option will not be modified."));
        ok = false;
    }
    if (!ok) {
        if (Binder) {
            Binder->ForceBindingEvents(Control);
        }
        return false;
    }
    Change();
    // Reconnects only what this call took down, and only for a compatible module. The wait polls
    // while Connecting, again for at most 13 times 500 ms. A failed reconnect shows an error, but
    // true is still returned, because Change has already run.
    if (hasObd && wasConnected && ObdHooks.Compatible() && !ObdHooks.Connected()) {
        ObdHooks.Connect();
        for (int i = 0; i < KWaits && ObdHooks.Connecting(); ++i) {
            ObdHooks.Wait(KWaitMs);
        }
        if (!ObdHooks.Connected()) {
            Common->ErrorMessage(
                Title + KCrLf + KCrLf +
                ::Translate("Program could not reconnect with OBD so you must do it manually") +
                QStringLiteral("."));
        }
    }
    return true;
}

// The change first applies the menu choice. Then, with OBD, it derives the roles from the new
// mode: listen mode is set only for a slave, and broadcast only for a master that is not also a
// slave. For example, a slave mode turns listen on and broadcast off. Change is captured by copy.
void TEngineConfiguration::MasterModeClick(const TVariableChange& Change) {
    const bool hasObd = ObdHooks.HasObd();
    const QString extra = hasObd ? ::Translate("Program will also modify OBD MASTER-SLAVE option") +
                                       QStringLiteral(".") + KCrLf + KCrLf
                                 : KCrLf;
    ObdSafeChange(
        ::Translate("MASTER-SLAVE mode"), extra,
        [this, Change, hasObd] {
            BindingUtils->GlowButtonMenu_MenuClicked(Change);
            if (hasObd) {
                TUIStateOBD* obd = FObd->UIState();
                const bool slave = FTarvo->IsSlaveEcu();
                const bool master = !slave && FTarvo->IsMasterEcu();
                WriteLocked([&] {
                    obd->FOBDConfig_1_EE_isSlaveListenMode->SetEnabled(slave);
                    obd->FOBDConfig_1_EE_isMasterBroadcast->SetEnabled(master);
                });
            }
        },
        Change);
}

// No extra text: only the check box change runs inside the OBD-safe sequence.
void TEngineConfiguration::ObdListenOrBroadcastClick(const TVariableChange& Change) {
    ObdSafeChange(
        ::Translate("OBD MASTER-SLAVE"), QString(),
        [Change] { BindingUtils->Checkbox_ControlChanged(Change); }, Change);
}

// The click hook is set only while OnClick is empty, so repeated calls keep one hook, and each
// click inverts the flag under the lock. A cylinder that IsActiveCylinder rejects, or any cylinder
// when OrvexLogic is null, hides the indicator. Enabled gives light grey with no tooltip; disabled
// gives orange with the tooltip "n: Always on petrol".
void TEngineConfiguration::AlwaysOnPetrolChanged(const TVariableChange& Change) {
    auto* indicator = qobject_cast<TAdvSmoothStatusIndicator*>(Change.Control);
    auto* flag = dynamic_cast<TBoolVariable*>(Change.Variable);
    if (!indicator || !flag) {
        return;
    }
    const int n = TBindingUtils::GetEmulatorMaskNumber(flag);
    // A click on the indicator inverts the flag (hooked once per page indicator).
    if (!indicator->OnClick) {
        indicator->OnClick = [flag](TAdvSmoothStatusIndicator*) {
            WriteLocked([flag] { flag->InvertBoolValue(); });
        };
    }
    if (!OrvexLogic || !OrvexLogic->IsActiveCylinder(n)) {
        indicator->hide();
        return;
    }
    indicator->show();
    indicator->SetFontColor(clBlack);
    if (flag->Enabled()) {
        indicator->SetFillColor(KLightGrey);
        indicator->setToolTip(QString());
    } else {
        indicator->SetFillColor(KOrangeCylinder);
        indicator->setToolTip(Format(QStringLiteral("%d: ") + ::Translate("Always on petrol"), {n}));
    }
}

// Follows the same visibility rule as the indicator; the text is G while the flag is enabled and P
// otherwise.
void TEngineConfiguration::AlwaysOnPetrolLabelChanged(const TVariableChange& Change) {
    auto* label = qobject_cast<QLabel*>(Change.Control);
    auto* flag = dynamic_cast<TBoolVariable*>(Change.Variable);
    if (!label || !flag) {
        return;
    }
    const int n = TBindingUtils::GetEmulatorMaskNumber(flag);
    label->setVisible(OrvexLogic && OrvexLogic->IsActiveCylinder(n));
    label->setText(::Translate(flag->Enabled() ? "G" : "P"));
}
