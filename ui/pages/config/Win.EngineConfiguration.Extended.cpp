// The configuration engine's extended page: the merge and acceleration track bars (the merge
// group disabled while the automatic merge is on), the cut-off state, the ignition-sequence
// editor with its security swap, and the two map-related choices.

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothStatusIndicator.h"
#include "App.Custom.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.CommonUi.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Modules.Tarvo.Module.h"
#include "Win.EngineConfiguration.h"

#include <QCheckBox>
#include <QSlider>

// Binds the extended page's controls to the Tarvo module's UI-state variables. Each control is
// found by its object name through Ctl, so every name here is the one the page layout gives that
// control.
void TEngineConfiguration::DeclareExtended() {
    TUIStateTarvo* t = FTarvo->UIState();
    TBindingUtils& utils = *BindingUtils;
    const auto any = [this](const char* Name) { return Ctl<QObject>(Name); };
    const auto check = [this](const char* Name) { return Ctl<QCheckBox>(Name); };
    // Track bar TrB<Name> and its value label Lbl<Name>.
    const auto track = [&](TVariable* V, const char* Name) {
        // A QByteArray, so that "TrB" + name and "Lbl" + name are byte strings whose constData()
        // lives through the call that uses it.
        const QByteArray name(Name);
        BindTrack(V, Ctl<QSlider>(("TrB" + name).constData()));
        BindText(V, any(("Lbl" + name).constData()));
    };
    track(t->FGasInjFromRpmInterval, "GasInjFromRpmInterval");
    track(t->FGasInjFromRpmHysteresis, "GasInjFromRpmHysteresis");
    track(t->FGasInjFromRpmMaxTime, "GasInjFromRpmMaxTime");
    BindCheck(t->FOptionDriveGasInjFromRpmEnabled, check("ChBDriveGasInjFromRpmEnabled"));
    BindCheck(t->FOptionDriveGasInjFromRpmLastTime, check("ChBDriveGasInjFromRpmLastTime"));
    BindText(t->FLocalDriveGasInjFromRPMonTb, any("LblDriveGasInjFromRPMonTb"));
    BindText(t->FLocalDriveGasInjFromRPMoffTb, any("LblDriveGasInjFromRPMoffTb"));
    // The status indicator is driven by the base class's active/offline handler rather than by a
    // plain text or check binding.
    BindHandler(t->FRealDriveGasInjFromRpm, any("StIRealDriveGasInjFromRpm"),
                Handler(&TBaseEngineOrvex::ProcessActiveChangedWithOffline));
    // Two handlers share the merge group box. This one colours it while the merge option is
    // enabled; the next enables or disables its contents.
    BindHandler(t->FOptionDriveGasInjFromRpmEnabled, any("GrBDriveGasInjFromRPM"),
                utils.Handler(&TBindingUtils::AdvGroupBox_ColorWhenEnabled));
    BindHandler(t->FOptionAutoConfigDriveGasInjFromRpm, any("GrBDriveGasInjFromRPM"),
                [](const TVariableChange& C) {
                    if (auto* box = qobject_cast<QWidget*>(C.Control); box && CommonUi) {
                        // Contents are enabled only while the automatic configuration variable is
                        // 0. Any other value disables them, with a hint that names the merge mode
                        // and says the option is enabled.
                        CommonUi->EnableControls(box, C.Variable->IntValue() == 0, true,
                                                 ::Translate("Petrol injection merge mode") +
                                                     QStringLiteral(" - ") + ::Translate("option enabled"));
                    }
                });
    track(t->FAccelTbInjsAggressiv, "AccelTbInjsAggressiv");
    track(t->FAccelTbInjsCount1, "AccelTbInjsCount1");
    track(t->FAccelTbInjsCount2, "AccelTbInjsCount2");
    track(t->FAccelTbInjsCount3, "AccelTbInjsCount3");
    track(t->FAccelTbInjsPercent1, "AccelTbInjsPercent1");
    track(t->FAccelTbInjsPercent2, "AccelTbInjsPercent2");
    track(t->FAccelTbInjsPercent3, "AccelTbInjsPercent3");
    track(t->FAccelTbInjsCountCutOff, "AccelTbInjsCountCutOff");
    track(t->FAccelTbInjsPercentCutOff, "AccelTbInjsPercentCutOff");
    // Indicators StIIsCarAccelTbInjsCyl1..8 map to the array indices 0..7.
    for (int n = 1; n <= 8; ++n) {
        BindHandler(t->FRealIsCarAccelTbInjsCyl[std::size_t(n - 1)],
                    any(("StIIsCarAccelTbInjsCyl" + QByteArray::number(n)).constData()),
                    Handler(&TBaseEngineOrvex::ProcessActiveChangedWithOffline));
    }
    // Checkbox variables and control names, bound in the loop below instead of one BindCheck call
    // per line.
    const std::pair<TVariable*, const char*> checks[] = {
        {t->FOptionAccelTbInjsCorrectEnabled, "ChBAccelTbInjsCorrectEnabled"},
        {t->FOptionAccelTbInjsAllCyls, "ChBAccelTbInjsAllCyls"},
        {t->FOptionAccelTbInjsAccelPedal, "ChBAccelTbInjsAccelPedal"},
        {t->FOptionAccelTbInjsCutOff, "ChBAccelTbInjsCutOff"},
        {t->FOptionAccelTbInjsOffset, "ChBAccelTbInjsOffset"},
        {t->FOptionAccelTbInjsPercX10, "ChBAccelTbInjsPercentX10"},
        {t->FOptionAccelTbInjsAllCylsCutOff, "ChBAccelTbInjsAllCylsCutOff"},
    };
    for (const auto& [variable, box] : checks) {
        BindCheck(variable, check(box));
    }
    // The group box is coloured from the same variable that the first checkbox in the table edits.
    BindHandler(t->FOptionAccelTbInjsCorrectEnabled, any("GrBConfCarIsAccelTbInjs"),
                utils.Handler(&TBindingUtils::AdvGroupBox_ColorWhenEnabled));
    BindText(t->FRealRpmInt, any("LblRpmInt"));
    BindText(t->FRealAvgTb, any("LblAvgTb"));
    BindHandler(t->FRealCutOffState, any("StIRealCutOffState"),
                Handler(&TBaseEngineOrvex::ProcessActiveStateChangedWithOffline));
    BindHint(t->FRealCutOffState, any("PnlRealCutOffState"));

    // One caption list "1".."8" serves all eight buttons. The menu index 0..7 is the value the
    // sequence variable holds.
    QStringList positions;
    for (int i = 1; i <= 8; ++i) {
        positions << QString::number(i);
    }
    for (int i = 1; i <= 8; ++i) {
        // The override sends each pick to IgnitionSequenceClick with the button's 1-based
        // position, so the security swap can run before the write.
        BindIndexMenu(t->FConfigIgnitionSequence[std::size_t(i - 1)],
                      Ctl<TAdvGlowButton>(("GwBIgnitionSequence" + QByteArray::number(i)).constData()),
                      positions, false)
            ->OverrideCustomHandler([this, i](const TVariableChange& C) { IgnitionSequenceClick(i, C); });
    }
    BindCheck(t->FLocalIgnitionSeqSecurity, check("ChBIgnSeqSecurity"));
    // The group's controls are enabled or disabled as the real system state changes.
    BindHandler(t->FRealSystemState, any("GrBIgnitionSequence"),
                utils.Handler(&TBindingUtils::EnableDetectIgnitionSequenceControls));
    // The averaging filter can be 1 to 8, shown with no decimals.
    BindValueMenu(t->FConfigAvgTbAndTgFilter, Ctl<TAdvGlowButton>("GwBConfigAvgTbAndTgFilter"),
                  {1, 2, 3, 4, 5, 6, 7, 8}, QStringLiteral("%.0f"), QStringLiteral("%.0f"));
    BindHandler(t->FConfigAvgTbAndTgFilter, any("GrBConfigAvgTbAndTgFilter"),
                utils.Handler(&TBindingUtils::AdvGroupBox_ColorWhenNotDefault));
    BindHandler(t->FRealSystemState, any("GrBConfigAvgTbAndTgFilter"),
                utils.Handler(&TBindingUtils::EnableOnPetrolOrIgnitionIfParentEnabled));
    BindChoiceMenu(t->FConfigCalcedPcolType, Custom->FCustomCalcedPcolForMaps,
                   Ctl<TAdvGlowButton>("GwBCalcedPcolForMaps"));
    // Map type CALCED_PCOL_MAP gets a gray single border and any other type a blue double one, the
    // same look SetBorder gives unmodified and modified groups.
    BindHandler(t->FConfigCalcedPcolType, any("GrBCalcedPcolForMaps"), [](const TVariableChange& C) {
        if (auto* box = qobject_cast<TAdvGroupBox*>(C.Control)) {
            const bool map = C.Variable->IntValue() == CALCED_PCOL_MAP;
            box->SetBorderColor(map ? clGray : clBlue);
            box->SetBorderStyle(map ? TAdvGroupBox::bsSingle : TAdvGroupBox::bsDouble);
        }
    });
}

// Handles a pick on the ignition-sequence button at Position (1..8). Change.Tag is the picked
// index 0..7.
void TEngineConfiguration::IgnitionSequenceClick(int Position, const TVariableChange& Change) {
    TUIStateTarvo* t = FTarvo->UIState();
    if (Position < 1 || Position > 8) {
        return;
    }
    TVariable* chosen = t->FConfigIgnitionSequence[std::size_t(Position - 1)];
    const int index = Change.Tag;
    const int old = chosen->IntValue();
    // An out-of-range tag, or a pick of the value already held, changes nothing.
    if (index < 0 || index > 7 || index == old) {
        return;
    }
    // With the security off the value is written as is, so two positions may end up holding the
    // same index.
    if (t->FLocalIgnitionSeqSecurity->IntValue() == 0) {
        WriteLocked([&] { chosen->SetIntValue(index); });
        return;
    }
    // With the security on the sequence stays a permutation: the position that held the index
    // takes this position's old one.
    for (std::size_t j = 0; j < 8; ++j) {
        TVariable* other = t->FConfigIgnitionSequence[j];
        // Example: positions 1..3 hold 0, 1, 2 and position 1 picks 2. Position 3 is found, takes
        // 0, and position 1 takes 2, giving 2, 1, 0. Both writes happen in one locked section.
        if (other->IntValue() == index) {
            WriteLocked([&] {
                other->SetIntValue(old);
                chosen->SetIntValue(index);
            });
            return;
        }
    }
    // No position held the picked index, so nothing was written. Re-running the binding events
    // shows the stored value on the button again.
    if (Binder) {
        Binder->ForceBindingEvents(Change);
    }
}
