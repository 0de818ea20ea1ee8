// The configuration engine's injectors page: the parameters in manual mode with their up/down
// steps, the PWM duty correction by gas pressure and the petrol-adding dead times and coefficient.

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvTrackBarDropDown.h"
#include "App.Custom.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Modules.Tarvo.Module.h"
#include "UpDown.h"
#include "Win.EngineConfiguration.h"

#include <QCheckBox>
#include <QLabel>
#include <functional>

namespace {

// Placed twice in a row, it leaves an empty line in the question text.
const QString KCrLf = QStringLiteral("\r\n");

// Shows whether a group box's parameters differ from their standard values: blue double border
// when Modified, gray single border when not. A control that is not a TAdvGroupBox is left
// unchanged.
void SetBorder(QObject* Control, bool Modified) {
    if (auto* box = qobject_cast<TAdvGroupBox*>(Control)) {
        box->SetBorderColor(Modified ? clBlue : clGray);
        box->SetBorderStyle(Modified ? TAdvGroupBox::bsDouble : TAdvGroupBox::bsSingle);
    }
}

}  // namespace

// Binds the injectors page: manual gas-injector parameters, the PWM duty correction by pressure,
// and the petrol-adding dead times and coefficient.
void TEngineConfiguration::DeclareInjectors() {
    TUIStateTarvo* t = FTarvo->UIState();
    TBindingUtils& utils = *BindingUtils;
    const auto any = [this](const char* Name) { return Ctl<QObject>(Name); };

    // The Y-edits are bound through their "Text" property, so the variable's formatted value is
    // what the edit shows.
    BindText(t->FConfigGasInjFullOpenTime, any("YeDGasInjFullOpen"), QStringLiteral("Text"));
    BindText(t->FConfigGasInjPwmFrequency, any("YeDGasInjFrequency"), QStringLiteral("Text"));
    BindText(t->FConfigGasInjPwmDuty, any("YeDGasInjDuty"), QStringLiteral("Text"));
    BindText(t->FConfigGasInjMinTime, any("YeDGasInjMinTime"), QStringLiteral("Text"));
    BindText(t->FLocalGasInjPwmFreq, any("LblGasInjFrequencyValue"));
    BindText(t->FLocalGasInjPwmDuty, any("LblGasInjDutyValue"));
    BindHandler(t->FRealWasGasInjMinTime, any("StIMinGasInjTime"),
                Handler(&TBaseEngineOrvex::ProcessActiveStateChangedWithOffline));
    BindDescHint(t->FRealWasGasInjMinTime, any("PnlGasInjMinTime"));
    // The checkbox shows the variable through Checkbox_VariableChanged. Clicks go to
    // GasInjManualClick instead of writing straight away, so that unchecking can first ask before
    // standard values are loaded.
    EventEngine->BindReadWrite(
        t->FOptionGasInjControlManual, any("ChBGasInjParamasManual"),
        utils.Handler(&TBindingUtils::Checkbox_VariableChanged),
        [this](const TVariableChange& C) { GasInjManualClick(C); }, QStringLiteral("OnClick"));
    // The control panel is enabled only while manual mode is non-zero. Otherwise it is disabled
    // with the hint `Available with: "Manual"`.
    BindHandler(t->FOptionGasInjControlManual, any("PnlGasInjControl"), [](const TVariableChange& C) {
        if (auto* panel = qobject_cast<QWidget*>(C.Control); panel && CommonUi) {
            CommonUi->EnableControls(panel, C.Variable->IntValue() != 0, true,
                                     ::Translate("Available with") + QStringLiteral(": \"") +
                                         ::Translate("Manual") + QStringLiteral("\""));
        }
    });
    // The border does not use the value of the variable that changed. It asks the module whether
    // the user modified the parameters; the variable only triggers the refresh.
    BindHandler(t->FLocalGasInjParamsChanged, any("GrBGasInjParams"), [this](const TVariableChange& C) {
        SetBorder(C.Control, FTarvo->CheckGasInjParamsUserModified());
    });
    BindCheck(t->FOptionGasInjPwmDutyCoeffActive, Ctl<QCheckBox>("ChBGasInjPwmDutyCoeffActive"));
    BindVisible(t->FOptionGasInjPwmDutyCoeffActive, any("PnlGasInjPwmDutyCoefficient"));
    // Index 0 is "Psys" and index 1 is "Pred". The Pred panel below needs index 1.
    BindIndexMenu(t->FOptionGasInjPwmDutyCoeffUsePred, Ctl<TAdvGlowButton>("GwBGasInjPwmDutyCoeffPress"),
                  {QStringLiteral("Psys"), QStringLiteral("Pred")}, false);
    // Shown only when the correction is active and Pred is chosen. Because it is bound to both
    // variables, a change to either one re-evaluates the panel. Example: active 1 with Psys (0)
    // hides it.
    const TVariableChangeEvent pred = [this](const TVariableChange& C) {
        if (auto* panel = qobject_cast<QWidget*>(C.Control)) {
            TUIStateTarvo* s = FTarvo->UIState();
            panel->setVisible(s->FOptionGasInjPwmDutyCoeffActive->IntValue() != 0 &&
                              s->FOptionGasInjPwmDutyCoeffUsePred->IntValue() != 0);
        }
    };
    BindHandler(t->FOptionGasInjPwmDutyCoeffActive, any("PnlgasInjPwmDutyPred"), pred);
    BindHandler(t->FOptionGasInjPwmDutyCoeffUsePred, any("PnlgasInjPwmDutyPred"), pred);
    BindText(t->FRealPred, any("LblgasInjPwmDutyPredValue"));
    // Four correction points. Control suffixes 1..4 map to the array indices 0..3.
    for (int n = 1; n <= 4; ++n) {
        const QByteArray number = QByteArray::number(n);
        const std::size_t i = std::size_t(n - 1);
        BindText(t->FGasInjPwmDutyCoeffPress[i], any(("YedGasInjPwmDutyCoeffPress" + number).constData()),
                 QStringLiteral("Text"));
        BindText(t->FGasInjPwmDutyCoeffValue[i], any(("YedGasInjPwmDutyCoeffVal" + number).constData()),
                 QStringLiteral("Text"));
        BindText(t->FLocalGasInjPwmDutyCoeffPerc[i], any(("LblGasInjPwmDutyCoeffPerc" + number).constData()));
    }
    BindText(t->FRealGasInjPwmDutyCoeffVal, any("LblGasInjPwmDutyCoeffActual"));
    // Formats the label as "local (real)" from two variables, and is bound to both so it refreshes
    // when either changes.
    const TVariableChangeEvent actual = [this](const TVariableChange& C) {
        if (auto* label = qobject_cast<QLabel*>(C.Control)) {
            TUIStateTarvo* s = FTarvo->UIState();
            label->setText(Format(QStringLiteral("%s (%s)"), {s->FLocalRealGasInjPwmDuty->Formatted(),
                                                              s->FRealGasInjPwmDuty->Formatted()}));
        }
    };
    BindHandler(t->FRealGasInjPwmDuty, any("LblGasInjPwmDutyActual"), actual);
    BindHandler(t->FLocalRealGasInjPwmDuty, any("LblGasInjPwmDutyActual"), actual);
    // The same modified-border rule as the parameter group, using the PWM coefficient check.
    BindHandler(t->FLocalGasInjPwmDutyCoeffParamsChanged, any("GrBgasInjPwmDutyCoefficient"),
                [this](const TVariableChange& C) {
                    SetBorder(C.Control, FTarvo->CheckGasInjPwnCoeffUserModified());
                });
    BindText(t->FConfigGasInjDeadTime, any("YeDGasInjDeadTime"), QStringLiteral("Text"));
    BindText(t->FConfigPetrolInjDeadTime, any("YeDPetrolInjDeadTime"), QStringLiteral("Text"));
    // The track bar's integer "Position" is read and written directly, with its OnTrackChange
    // event as the trigger.
    EventEngine->Bind(t->FConfigPetrolAddCoefficient, any("AdvTrBCoefficient"), QStringLiteral("Position"),
                      {boReadWrite, boIntValue}, QStringLiteral("OnTrackChange"));
    // Shows the offset from 100 as a percentage: position 115 shows "15%" and position 90 shows
    // "-10%".
    BindHandler(t->FConfigPetrolAddCoefficient, any("LblCoefficientVal"), [](const TVariableChange& C) {
        if (auto* label = qobject_cast<QLabel*>(C.Control)) {
            label->setText(Format(QStringLiteral("%d%%"), {C.Variable->IntValue() - 100}));
        }
    });
    // The modified-border rule again, this time for the petrol-adding parameters.
    BindHandler(t->FLocalAddingPetrolParamsChanged, any("AdvGrBAddingPetrol"),
                [this](const TVariableChange& C) {
                    SetBorder(C.Control, FTarvo->CheckAddingPetrolParamsUserModified());
                });
}

// Gives each up/down arrow control a click handler that steps one variable within limits. The
// limits are either fixed numbers or a neighbouring point's current value.
void TEngineConfiguration::AssignInjectorsHandlers() {
    TUIStateTarvo* t = FTarvo->UIState();
    // Limits of a pressure or deviation point: its neighbours, read at the click.
    using TLimit = std::function<double()>;
    // `fixed` returns a constant. `of` reads the variable when the click happens, so the pressure
    // and value points are limited by their neighbours' values at that moment. Example: with
    // points 2.0, 2.5, 3.0, 3.5, the second point's limits at a click are 2.0 and 3.0.
    const auto fixed = [](double Value) { return TLimit([Value] { return Value; }); };
    const auto of = [](TVariable* V) { return TLimit([V] { return V->DoubleValue(); }); };
    // One row per arrow control: the normal step, the larger step used with Shift, and the lower
    // and upper limits.
    struct TStep {
        const char* Name;
        TVariable* Variable;
        double Step;
        double ShiftStep;
        TLimit Min;
        TLimit Max;
    };
    const auto& p = t->FGasInjPwmDutyCoeffPress;
    const auto& v = t->FGasInjPwmDutyCoeffValue;
    // Example row: the full-open time moves by 0.01, or by 0.1 with Shift, between 0.1 and 10.
    const std::vector<TStep> steps = {
        {"UpDGasInjFullOpen", t->FConfigGasInjFullOpenTime, 0.01, 0.1, fixed(0.1), fixed(10)},
        {"UpDGasInjFrequency", t->FConfigGasInjPwmFrequency, 1, 10, fixed(1), fixed(255)},
        {"UpDGasInjDuty", t->FConfigGasInjPwmDuty, 1, 10, fixed(1), fixed(255)},
        {"UpDGasInjMinTime", t->FConfigGasInjMinTime, 0.01, 0.1, fixed(0.1), fixed(5)},
        {"UpDGasInjDeadTime", t->FConfigGasInjDeadTime, 0.01, 0.1, fixed(0), fixed(3)},
        {"UpDPetrolInjDeadTime", t->FConfigPetrolInjDeadTime, 0.01, 0.1, fixed(0), fixed(3)},
        {"UpdGasInjPwmDutyCoeffPress1", p[0], 0.02, 0.2, fixed(1.5), of(p[1])},
        {"UpdGasInjPwmDutyCoeffPress2", p[1], 0.02, 0.2, of(p[0]), of(p[2])},
        {"UpdGasInjPwmDutyCoeffPress3", p[2], 0.02, 0.2, of(p[1]), of(p[3])},
        {"UpdGasInjPwmDutyCoeffPress4", p[3], 0.02, 0.2, of(p[2]), fixed(4)},
        {"UpdGasInjPwmDutyCoeffVal1", v[0], 1, 10, fixed(0), of(v[1])},
        {"UpdGasInjPwmDutyCoeffVal2", v[1], 1, 10, of(v[0]), of(v[2])},
        {"UpdGasInjPwmDutyCoeffVal3", v[2], 1, 10, of(v[1]), of(v[3])},
        {"UpdGasInjPwmDutyCoeffVal4", v[3], 1, 10, of(v[2]), fixed(100)},
    };
    // `step` is captured by value, functions included, so each handler still works after the local
    // vector is gone.
    for (const TStep& step : steps) {
        SetUDClick(Ctl<QObject>(step.Name), [step](QObject* Sender, TUDBtnType Button) {
            // When the sender is not a TUpDown, no keyboard modifiers are passed and the normal
            // step applies.
            auto* arrows = qobject_cast<TUpDown*>(Sender);
            // Shift and Ctrl together take the Shift step (the third step is 0).
            TBindingUtils::UpDownClick(step.Variable, Button, step.Min(), step.Max(), step.Step,
                                       step.ShiftStep, 0,
                                       arrows ? arrows->ClickModifiers() : Qt::KeyboardModifiers());
        });
    }
}

// Returns the display name for a gas injector code. A code without module data gives the
// translated "Unknown" plus " [code]", for example "Unknown [99]". Without Custom, the code is
// shown as a number.
QString TEngineConfiguration::GasInjectorName(int Code) const {
    if (!TModuleTarvo::GasInjectorData(Code)) {
        return ::Translate("Unknown") + Format(QStringLiteral(" [%d]"), {Code});
    }
    return Custom ? Custom->FCustomGasInjectorTypes->GetParamName(std::uint8_t(Code)) : QString::number(Code);
}

// Checking the box sets manual mode to 1 at once. Unchecking loads the standard parameters of the
// selected injector, and asks first only when the user has modified them.
void TEngineConfiguration::GasInjManualClick(const TVariableChange& Change) {
    auto* box = qobject_cast<QCheckBox*>(Change.Control);
    if (!box) {
        return;
    }
    TUIStateTarvo* t = FTarvo->UIState();
    if (box->isChecked()) {
        WriteLocked([t] { t->FOptionGasInjControlManual->SetIntValue(1); });
        return;
    }
    const int code = t->FConfigGasInjectors->IntValue();
    // Parameters still at their standard values are replaced without a question.
    if (FTarvo->CheckGasInjParamsUserModified()) {
        const QString text = ::Translate("This operation will set standard gas injector parameters for") +
                             QStringLiteral(": ") + GasInjectorName(code) + KCrLf + KCrLf +
                             ::Translate("Continue?");
        // With no Common object the answer counts as No.
        if (!Common || !Common->YesNoQuestion(text)) {
            // The box is checked again; manual mode and the values stay.
            if (Binder) {
                Binder->ForceBindingEvents(Change);
            }
            return;
        }
    }
    // The selected injector's standard parameters are loaded first, and only then is manual mode
    // cleared.
    FTarvo->SelectGasInjectors(code);
    WriteLocked([t] { t->FOptionGasInjControlManual->SetIntValue(0); });
}
