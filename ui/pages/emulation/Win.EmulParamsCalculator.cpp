/*
 * Computes a straight line's multiplier and offset from two (input, output) voltage points for one
 * of two kinds, Ezp or Eoc; FKind picks the variables used and FTag, the tag in the object names.
 * The four edit boxes bind to that kind's local calculator variables. UpdateCyclicValues, called
 * repeatedly, recalculates while manual mode is active, shows the results in red when out of
 * range, and enables Apply and Determine according to the system state. Determine fills point 1
 * from live measured values at idle; Apply, after a confirmation, writes the rounded results into
 * the selected Ezp or Eoc under the variable lock.
 */
#include "Win.EmulParamsCalculator.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Modules.Common.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"

#include <QLabel>
#include <QLineEdit>
#include <cmath>

namespace {

const QString KCrLf = QStringLiteral("\r\n");
// Tolerance so that a value lying exactly on a limit, after floating-point rounding, still counts
// as inside it.
constexpr double KEpsilon = 1e-9;
constexpr TColor KRed = 0x0000FF;

TModuleEmul* Emul() {
    TModuleEmul* module = OrvexManager ? OrvexManager->FindModule<TModuleEmul>() : nullptr;
    if (!module) {
        throw EProgrammingError(QStringLiteral("EmulParamsCalculator: emulation module not created"));
    }
    return module;
}

// Can return null; each caller either checks it or runs only after DetermineAllowed has found a
// module.
TModuleTarvo* Tarvo() {
    return OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
}

// With no manager at all the program counts as off-line.
bool OffLine() {
    return !OrvexManager || OrvexManager->IsOffLineModeActive();
}

// Example: 1.236 becomes Round(123.6) / 100 = 1.24.
double RoundTo2(double Value) {
    return static_cast<double>(Round(Value * 100.0)) / 100.0;
}

bool Within(double Value, double Min, double Max) {
    return Value >= Min - KEpsilon && Value <= Max + KEpsilon;
}

QString AvailableWith(const QString& What) {
    return ::Translate("Available with") + QStringLiteral(": ") + What;
}

void SetFontRed(QLabel* Label, bool Red) {
    Label->setStyleSheet(Red ? QStringLiteral("color: #FF0000;") : QString());
}

}  // namespace

// Each of the four values is checked against KInputMin .. KInputMax. The line parameters are
// rounded to two decimals before their own range check, so the check, the shown text and Apply all
// use the same numbers. Note that CalculateStraightLineParameters takes both inputs before both
// outputs.
TEmulParamsCalculator::TResult TEmulParamsCalculator::Calculate(double X1, double Y1, double X2, double Y2) {
    TResult result;
    result.InputValid = Within(X1, KInputMin, KInputMax) && Within(X2, KInputMin, KInputMax) &&
                        Within(Y1, KInputMin, KInputMax) && Within(Y2, KInputMin, KInputMax);
    double a = 0;
    double b = 0;
    TCommon::CalculateStraightLineParameters(a, b, X1, X2, Y1, Y2);
    result.Multiplier = RoundTo2(a);
    result.Offset = RoundTo2(b);
    result.CalculationsValid = Within(result.Multiplier, -KMultiplierLimit, KMultiplierLimit) &&
                               Within(result.Offset, -KOffsetLimit, KOffsetLimit);
    return result;
}

// Example: "Edt%1CalcP1X" becomes "EdtEzpCalcP1X" for the Ezp kind.
QString TEmulParamsCalculator::Name(const char* Part) const {
    return QString::fromLatin1(Part).arg(FTag);
}

QLabel* TEmulParamsCalculator::AddLabel(const QString& Name, const QString& Text, int Left, int Top,
                                        int Width) {
    auto* label = new QLabel(Text, FGroup);
    label->setObjectName(Name);
    label->setGeometry(Left, Top, Width, 18);
    return label;
}

// Binding happens only when both Binder and BindingUtils exist. The shown handler first runs the
// standard display update, then colours the box red when the value's magnitude is below 0.001, and
// white otherwise.
QLineEdit* TEmulParamsCalculator::AddEdit(const QString& Name, TDoubleVariable* Variable, int Left, int Top) {
    auto* edit = new QLineEdit(FGroup);
    edit->setObjectName(Name);
    edit->setGeometry(Left, Top, 44, 22);
    edit->setMaxLength(4);
    if (Binder && BindingUtils) {
        const auto shown = BindingUtils->Handler(&TBindingUtils::EdtVariableChangedEx);
        Binder->BindReadWrite(
            Variable, edit,
            [shown](const TVariableChange& Change) {
                shown(Change);
                auto* control = qobject_cast<QWidget*>(Change.Control);
                TBindingUtils::SetControlColor(
                    control, std::abs(Change.Variable->DoubleValue()) < 0.001 ? KRed : clWhite);
            },
            BindingUtils->Handler(&TBindingUtils::EdtControlChangedVolt05Double), QStringLiteral("OnChange"));
    }
    return edit;
}

// FTag is set in the initializer list, so Name already works for every control created in this
// body.
TEmulParamsCalculator::TEmulParamsCalculator(TKind Kind, QWidget* Parent, int Left, int Top)
    : QObject(Parent), FKind(Kind), FTag(Kind == ckEzp ? QStringLiteral("Ezp") : QStringLiteral("Eoc")) {
    TUIStateEmul* s = Emul()->UIState();
    FGroup = new TAdvGroupBox(Parent);
    FGroup->setObjectName(QStringLiteral("GrBCalculator"));
    FGroup->setTitle(QStringLiteral("Parameters calculator"));
    FGroup->setGeometry(Left, Top, 330, 150);

    const bool ezp = Kind == ckEzp;
    // This caption's name is picked per kind rather than built through Name, because the two kinds
    // name this column differently.
    FInputCaption =
        AddLabel(ezp ? QStringLiteral("LblEzpCalcInput3Caption") : QStringLiteral("LblEocCalcInput2Caption"),
                 ezp ? QStringLiteral("Input 3") : QStringLiteral("Output 2"), 80, 20, 90);
    // RetranslateUI looks this label up by its name to set its tooltip.
    AddLabel(Name("Lbl%1CalcInput1Caption"), QStringLiteral("Output 1"), 176, 20, 90);
    FP1Caption = AddLabel(Name("Lbl%1CalcP1Caption"), QStringLiteral("Point 1"), 8, 44, 70);
    FP2Caption = AddLabel(Name("Lbl%1CalcP2Caption"), QStringLiteral("Point 2"), 8, 72, 70);
    TDoubleVariable* x1 = ezp ? s->FLocalEzpCalcX1 : s->FLocalEocCalcX1;
    TDoubleVariable* y1 = ezp ? s->FLocalEzpCalcY1 : s->FLocalEocCalcY1;
    TDoubleVariable* x2 = ezp ? s->FLocalEzpCalcX2 : s->FLocalEocCalcX2;
    TDoubleVariable* y2 = ezp ? s->FLocalEzpCalcY2 : s->FLocalEocCalcY2;
    AddEdit(Name("Edt%1CalcP1X"), x1, 80, 42);
    FP1XUnit = AddLabel(Name("Lbl%1CalcP1XUnit"), QStringLiteral("[V]"), 128, 44, 46);
    AddEdit(Name("Edt%1CalcP1Y"), y1, 176, 42);
    AddLabel(Name("Lbl%1CalcP1YUnit"), QStringLiteral("[V]"), 224, 44, 24);
    AddEdit(Name("Edt%1CalcP2X"), x2, 80, 70);
    FP2XUnit = AddLabel(Name("Lbl%1CalcP2XUnit"), QStringLiteral("[V]"), 128, 72, 46);
    AddEdit(Name("Edt%1CalcP2Y"), y2, 176, 70);
    AddLabel(Name("Lbl%1CalcP2YUnit"), QStringLiteral("[V]"), 224, 72, 24);
    FP2FillManually =
        AddLabel(Name("Lbl%1CalcP2FillManually"), QStringLiteral("You must fill manually"), 80, 94, 180);

    FDetermine = new TAdvGlowButton(FGroup);
    FDetermine->setObjectName(Name("AdvGwB%1CalcDetermineIdlePoint"));
    FDetermine->SetCaption(QStringLiteral("Determine"));
    // Wide enough for its caption: the output column stands 4 px further left.
    FDetermine->setGeometry(248, 40, 78, 24);
    FDetermine->OnClick = [this](QObject*) { DetermineIdlePointClick(); };
    FApply = new TAdvGlowButton(FGroup);
    FApply->setObjectName(Name("AdvGwB%1CalcApply"));
    FApply->SetCaption(QStringLiteral("Apply"));
    FApply->setGeometry(248, 118, 78, 24);
    FApply->OnClick = [this](QObject*) { ApplyClick(); };
    AddLabel(Name("Lbl%1CalcMultiplierCaption"), QStringLiteral("Multiplier"), 8, 122, 70);
    FMultiplierValue = AddLabel(Name("Lbl%1CalcMultiplierValue"), QString(), 80, 122, 50);
    AddLabel(Name("Lbl%1CalcOffsetCaption"), QStringLiteral("Offset"), 136, 122, 50);
    FOffsetValue = AddLabel(Name("Lbl%1CalcOffsetValue"), QString(), 190, 122, 50);
    // Sets the tooltips; for Ezp it also sets the input caption and units that follow the selected
    // input type.
    RetranslateUI();
}

// Unbinds every control in the group, which includes the four edit boxes.
TEmulParamsCalculator::~TEmulParamsCalculator() {
    if (Binder) {
        Binder->UnbindControls(FGroup);
    }
}

void TEmulParamsCalculator::CalculateParameters() {
    TUIStateEmul* s = Emul()->UIState();
    if (FKind == ckEzp) {
        FResult = Calculate(s->FLocalEzpCalcX1->DoubleValue(), s->FLocalEzpCalcY1->DoubleValue(),
                            s->FLocalEzpCalcX2->DoubleValue(), s->FLocalEzpCalcY2->DoubleValue());
    } else {
        FResult = Calculate(s->FLocalEocCalcX1->DoubleValue(), s->FLocalEocCalcY1->DoubleValue(),
                            s->FLocalEocCalcX2->DoubleValue(), s->FLocalEocCalcY2->DoubleValue());
    }
}

// Off-line Apply is always allowed; on-line it needs the Tarvo module and SystemStateNotWaitOrGas.
bool TEmulParamsCalculator::ApplyAllowed() const {
    if (OffLine()) {
        return true;
    }
    TModuleTarvo* tarvo = Tarvo();
    return tarvo && tarvo->SystemStateNotWaitOrGas();
}

// Needs the Tarvo module, the run-petrol state and an rpm strictly between KIdleRpmMin and
// KIdleRpmMax.
bool TEmulParamsCalculator::DetermineAllowed() const {
    TModuleTarvo* tarvo = Tarvo();
    if (!tarvo || !tarvo->SystemStateRunPetrol(false)) {
        return false;
    }
    const int rpm = tarvo->UIState()->FRealRPM->IntValue();
    return rpm > KIdleRpmMin && rpm < KIdleRpmMax;
}

QString TEmulParamsCalculator::InputColumnName() const {
    return FKind == ckEzp ? Emul()->UIState()->FEmulEzpSelected->GetInputTypeCaption()
                          : ::Translate("Output 2");
}

// The results are formatted with the target variables' own display formats, so the text matches
// what Apply would write. A blocking system state disables Apply first, with its own message.
// Otherwise valid results enable it; invalid ones disable it with a hint listing each failed
// check, and two hints are joined by a blank line.
void TEmulParamsCalculator::ShowCalculation() {
    TUIStateEmul* s = Emul()->UIState();
    TDoubleVariable* multiplier =
        FKind == ckEzp ? s->FEmulEzpSelected->FMultiplier : s->FEmulEocSelected->FMultiplier;
    TDoubleVariable* offset = FKind == ckEzp ? s->FEmulEzpSelected->FOffset : s->FEmulEocSelected->FOffset;
    FMultiplierValue->setText(Format(multiplier->DisplayFormat(), {FResult.Multiplier}));
    FOffsetValue->setText(Format(offset->DisplayFormat(), {FResult.Offset}));
    const bool valid = FResult.InputValid && FResult.CalculationsValid;
    SetFontRed(FMultiplierValue, !valid);
    SetFontRed(FOffsetValue, !valid);
    if (!CommonUi) {
        return;
    }
    if (!ApplyAllowed()) {
        CommonUi->EnableControls(
            FApply, false, false,
            TModuleCommon::FormatAvailableWithSystemStatesMessage({SS_IGNITION, SS_RUN_PETROL}));
        return;
    }
    if (valid) {
        CommonUi->EnableControls(FApply, true, false, QStringLiteral("*"));
        return;
    }
    QString hint;
    if (!FResult.InputValid) {
        hint = ::Translate("Input parameters must be in range") + QStringLiteral(":") + KCrLf +
               Format(QStringLiteral("%s: [0.01 ... 5.0]"), {InputColumnName()}) + KCrLf +
               Format(QStringLiteral("%s: [0.01 ... 5.0]"), {::Translate("Output 1")});
    }
    if (!FResult.CalculationsValid) {
        if (!hint.isEmpty()) {
            hint += KCrLf + KCrLf;
        }
        hint += ::Translate("Calculated parameters must be in range") + QStringLiteral(":") + KCrLf +
                Format(QStringLiteral("%s: [%.2f ... %.2f]"),
                       {::Translate("Multiplier"), -KMultiplierLimit, KMultiplierLimit}) +
                KCrLf +
                Format(QStringLiteral("%s: [%.2f ... %.2f]"),
                       {::Translate("Offset"), -KOffsetLimit, KOffsetLimit});
    }
    CommonUi->EnableControls(FApply, false, false, hint);
}

// Outside manual mode CalculationsValid is cleared, so the last results stay shown in red and
// Apply stays disabled; Determine is enabled only at idle in run petrol.
void TEmulParamsCalculator::UpdateCyclicValues() {
    TUIStateEmul* s = Emul()->UIState();
    const bool manual = FKind == ckEzp ? s->IsEzpAnalogManualActive() : s->IsEocManualActive();
    if (manual) {
        CalculateParameters();
    } else {
        FResult.CalculationsValid = false;
    }
    ShowCalculation();
    if (!CommonUi) {
        return;
    }
    if (DetermineAllowed()) {
        CommonUi->EnableControls(FDetermine, true, false, QStringLiteral("*"));
    } else {
        CommonUi->EnableControls(FDetermine, false, false,
                                 TModuleCommon::FormatAvailableWithSystemStatesMessage({SS_RUN_PETROL}) +
                                     KCrLf + AvailableWith(::Translate("working on idle")));
    }
}

// X is taken from the kind's source: the Eoc uses FRealAnalogInput[2], and the Ezp uses the value
// that matches its input type. An unknown type leaves X at 0. Tarvo() cannot be null here because
// DetermineAllowed passed.
void TEmulParamsCalculator::DetermineIdlePointClick() {
    const QString caller = Name("AdvGwB%1CalcDetermineIdlePointClick");
    if (!DetermineAllowed()) {
        if (Common) {
            Common->WarningBeep(caller, false);
        }
        return;
    }
    TUIStateEmul* s = Emul()->UIState();
    double x = 0;
    if (FKind == ckEoc) {
        x = s->FRealAnalogInput[2]->DoubleValue();
    } else {
        switch (s->FEmulEzpSelected->FInputType->IntValue()) {
            case EZP_INPUT_TYPE_IN3:
                x = s->FRealAnalogInput[3]->DoubleValue();
                break;
            case EZP_INPUT_TYPE_PCOLX10:
                x = Tarvo()->UIState()->FRealPcol->DoubleValue();
                break;
            case EZP_INPUT_TYPE_IN3_MULT_PCOL:
                x = s->FEmulRealAnIn3MultPcol->DoubleValue();
                break;
            default:
                break;
        }
    }
    const double y = s->FRealAnalogInput[1]->DoubleValue();
    // Only point 1 is written, and both of its values under one lock; point 2 is left for the user
    // to fill in.
    TVariable::TSectionLock lock("EmulParamsCalculator");
    (FKind == ckEzp ? s->FLocalEzpCalcX1 : s->FLocalEocCalcX1)->SetDoubleValue(x);
    (FKind == ckEzp ? s->FLocalEzpCalcY1 : s->FLocalEocCalcY1)->SetDoubleValue(y);
}

// Recalculates from the current edit values first, so the check holds even outside manual mode.
// The " /1" and " /2" suffixes tell the two refusal reasons apart. The question quotes the shown
// label texts, and both values are written under one lock.
void TEmulParamsCalculator::ApplyClick() {
    const QString caller = Name("AdvGwB%1CalcApplyClick");
    if (!ApplyAllowed()) {
        if (Common) {
            Common->WarningBeep(caller + QStringLiteral(" /1"), false);
        }
        return;
    }
    CalculateParameters();
    ShowCalculation();
    if (!FResult.InputValid || !FResult.CalculationsValid) {
        if (Common) {
            Common->WarningBeep(caller + QStringLiteral(" /2"), false);
        }
        return;
    }
    const QString text =
        ::Translate("Parameters calculator") + KCrLf + KCrLf +
        ::Translate("Continuation will result in applying the following values") + QStringLiteral(": ") +
        KCrLf + Format(QStringLiteral("%s: %s"), {::Translate("Multiplier"), FMultiplierValue->text()}) +
        KCrLf + Format(QStringLiteral("%s: %s"), {::Translate("Offset"), FOffsetValue->text()}) + KCrLf +
        KCrLf + ::Translate("Continue?");
    if (!Common || !Common->YesNoQuestion(text, QString(), true)) {
        return;
    }
    TUIStateEmul* s = Emul()->UIState();
    TVariable::TSectionLock lock("EmulParamsCalculator");
    if (FKind == ckEzp) {
        s->FEmulEzpSelected->FMultiplier->SetDoubleValue(FResult.Multiplier);
        s->FEmulEzpSelected->FOffset->SetDoubleValue(FResult.Offset);
    } else {
        s->FEmulEocSelected->FMultiplier->SetDoubleValue(FResult.Multiplier);
        s->FEmulEocSelected->FOffset->SetDoubleValue(FResult.Offset);
    }
}

// Only the Ezp kind has selectable input types; the caption, its tooltip and both point units
// follow the selected type.
void TEmulParamsCalculator::InputTypeChanged() {
    if (FKind != ckEzp) {
        return;
    }
    TEzp* ezp = Emul()->UIState()->FEmulEzpSelected;
    FInputCaption->setText(ezp->GetInputTypeCaption());
    FInputCaption->setToolTip(ezp->GetInputTypeDesc());
    FP1XUnit->setText(ezp->GetInputTypeUnitBracked());
    FP2XUnit->setText(ezp->GetInputTypeUnitBracked());
    QString hint;
    switch (ezp->FInputType->IntValue()) {
        case EZP_INPUT_TYPE_IN3:
            hint = ::Translate(
                "EZP point 2: minimum value of analog input 3 for the maximum value of analog output 1");
            break;
        case EZP_INPUT_TYPE_PCOLX10:
            hint = ::Translate("EZP point 2: minimum value of MAP for the maximum value of analog output 1");
            break;
        case EZP_INPUT_TYPE_IN3_MULT_PCOL:
            hint = ::Translate(
                "EZP point 2: minimum value of product of MAP and Input 3 for the maximum value of analog output 1");
            break;
        default:
            // An input type not listed here gets a placeholder hint instead of an empty one.
            hint = QStringLiteral("???");
            break;
    }
    FP2FillManually->setToolTip(hint);
    FP2Caption->setToolTip(hint);
}

void TEmulParamsCalculator::RetranslateUI() {
    // In a paragraph the hint is shown as rich text, so the entity reads as "<".
    FP1Caption->setToolTip(
        Format(QStringLiteral("<p>%s (rpm &lt;%d)</p>"),
               {::Translate(FKind == ckEzp ? "EZP point 1: idle" : "EOC point 1: idle"), KIdleRpmMax}));
    if (auto* output1 = FGroup->findChild<QLabel*>(Name("Lbl%1CalcInput1Caption"))) {
        output1->setToolTip(::Translate("High pressure sensor voltage"));
    }
    // The Eoc input column has fixed texts, so only the Ezp kind needs the input-type lookup.
    if (FKind == ckEzp) {
        InputTypeChanged();
    } else {
        FInputCaption->setToolTip(::Translate("High pressure pump valve voltage"));
        const QString hint = ::Translate(
            "EOC point 2: minimum value of analog output 2 for the maximum value of analog output 1");
        FP2FillManually->setToolTip(hint);
        FP2Caption->setToolTip(hint);
    }
}
