// The DI engine's correction groups: the corrections of further injections W2..W6, the
// injection-time check, switching to petrol on cut-off, the cut-out of unexpected injections, the
// second gas injector, the petrol dose coefficient and the notices of the two maker-set features.

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Modules.Common.h"
#include "Modules.DI.Module.h"
#include "Modules.Tarvo.Module.h"
#include "UpDown.h"
#include "Win.EngineDI.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// Line break placed between the paragraphs of every question and tooltip built below; two in a row
// leave an empty line between paragraphs.
const QString KCrLf = QStringLiteral("\r\n");
// Five volts over 256 raw values gives 0.01953125 V per step, so PetrolDosePressClick moves a
// pressure by exactly one raw value, or by ten with the big step.
constexpr double KPressureStep = 5.0 / 256;  // one raw step of a dose point's pressure, V

// Reads the value while holding the "EngineDI" section lock, the same section Write takes, so a
// read never falls in the middle of a change made through Write.
int IntOf(TVariable* V) {
    TVariable::TSectionLock lock("EngineDI");
    return V->IntValue();
}

double DoubleOf(TVariable* V) {
    TVariable::TSectionLock lock("EngineDI");
    return V->DoubleValue();
}

// Runs the whole change inside one "EngineDI" section lock, so several writes in one lambda, such
// as a point's ResetDefault, land as one step for readers using IntOf or DoubleOf.
template <class Fn>
void Write(Fn&& Change) {
    TVariable::TSectionLock lock("EngineDI");
    Change();
}

// Changes only the WindowText role of the control's own palette, the colour a label draws its text
// in; the other roles stay as they were.
void SetFontColor(QWidget* Control, TColor Color) {
    QPalette palette = Control->palette();
    palette.setColor(QPalette::WindowText, ColorToQColor(Color));
    Control->setPalette(palette);
}

// Undoes SetFontColor by copying the parent's WindowText colour; a control without a parent keeps
// its current colour.
void ParentFont(QWidget* Control) {
    const QWidget* parent = Control->parentWidget();
    QPalette palette = Control->palette();
    palette.setColor(QPalette::WindowText,
                     (parent ? parent : Control)->palette().color(QPalette::WindowText));
    Control->setPalette(palette);
}

}  // namespace

// Injections W2..W6 index their arrays by the injection number itself (2..6), not from zero. This
// must run before any of these up-downs is clicked, because SubstClick finds its variable only
// through FUpDownVariableDict.
void TEngineDI::AssignCorrectionsHandlers() {
    TUIStateDI* d = FDi->UIState();
    for (int n = 2; n <= 6; ++n) {
        const QByteArray w = QByteArray::number(n);
        TDISubstPoint* point = d->FDITimeSubst[std::size_t(n)];
        // The keys equal the up-down controls' object names: "UpDDISubstInj3" maps to point 3's
        // multiplier and "UpDDISubstInjOffset3" to its offset. A control named otherwise ends in
        // SubstClick's warning beep.
        FUpDownVariableDict[QStringLiteral("UpDDISubstInj") + QString::number(n)] = point->FMult;
        FUpDownVariableDict[QStringLiteral("UpDDISubstInjOffset") + QString::number(n)] = point->FOffset;
        for (const QByteArray& name : {"UpDDISubstInj" + w, "UpDDISubstInjOffset" + w}) {
            SetUDClick(Ctl<QObject>(name.constData()),
                       [this](QObject* Sender, TUDBtnType Button) { SubstClick(Sender, Button); });
        }
        // The clear button restores the point's defaults inside the section lock, so its
        // multiplier and offset change together.
        SetClick(Ctl<QObject>(("AdvGwBDISubstClear" + w).constData()),
                 [point](QObject*) { Write([point] { point->ResetDefault(); }); });
    }
    // Clicking either maker-set notice label goes through NoticeOffClick, which asks before
    // switching that option off.
    SetClick(Ctl<QObject>("LblPetrolDoseCoefficientOfficial"), [this, d](QObject*) {
        NoticeOffClick(::Translate("Petrol dose coefficient"), d->FDIPetrolDoseCoeffActive);
    });
    SetClick(Ctl<QObject>("LblSecGasInjOfficial"), [this, d](QObject*) {
        NoticeOffClick(::Translate("..Second gas inj"), d->FDISecondGasInjActive);
    });
    // One row per step button: the variable it changes, the signed step, the ShiftFactor and the
    // bounds, all passed unchanged to StepClamped. Big buttons step ten times the small ones: 1
    // and 10 for aggressiveness and multiplier, 0.01 and 0.1 for the threshold.
    struct TStep {
        const char* Name;
        TVariable* Variable;
        double Step;
        double ShiftFactor;
        double Min;
        double Max;
    };
    const TStep steps[] = {
        {"BtBSecondGasInjAggressivDec", d->FDISecondGasInjAggressiv, -1, 5, 1, 100},
        {"BtBSecondGasInjAggressivInc", d->FDISecondGasInjAggressiv, 1, 5, 1, 100},
        {"BtBSecondGasInjAggressivDecBig", d->FDISecondGasInjAggressiv, -10, 5, 1, 100},
        {"BtBSecondGasInjAggressivIncBig", d->FDISecondGasInjAggressiv, 10, 5, 1, 100},
        {"BtBSecondGasInjMultDec", d->FDISecondGasInjMultiplier, -1, 5, 1, 255},
        {"BtBSecondGasInjMultInc", d->FDISecondGasInjMultiplier, 1, 5, 1, 255},
        {"BtBSecondGasInjMultDecBig", d->FDISecondGasInjMultiplier, -10, 5, 1, 255},
        {"BtBSecondGasInjMultIncBig", d->FDISecondGasInjMultiplier, 10, 5, 1, 255},
        {"BtBDISecondGasInjThresholdDec", d->FDISecondGasInjThreshold, -0.01, 2, 0, 1},
        {"BtBDISecondGasInjThresholdInc", d->FDISecondGasInjThreshold, 0.01, 2, 0, 1},
        {"BtBDISecondGasInjThresholdDecBig", d->FDISecondGasInjThreshold, -0.1, 2, 0, 1},
        {"BtBDISecondGasInjThresholdInBig", d->FDISecondGasInjThreshold, 0.1, 2, 0, 1},
    };
    for (const TStep& step : steps) {
        // The caller name given to StepClamped is the button's name plus "Click", e.g.
        // "BtBSecondGasInjMultIncClick".
        const QString caller = QLatin1String(step.Name) + QStringLiteral("Click");
        SetClick(Ctl<QObject>(step.Name), [step, caller](QObject*) {
            StepClamped(step.Variable, step.Step, step.ShiftFactor, step.Min, step.Max, caller);
        });
    }
    // Point numbers 1..5 are captured by value, so each up-down passes its own point to
    // PetrolDosePressClick.
    for (int n = 1; n <= 5; ++n) {
        SetUDClick(Ctl<QObject>(("UpdPetrolDoseCoeffPress" + QByteArray::number(n)).constData()),
                   [this, n](QObject*, TUDBtnType Button) { PetrolDosePressClick(n, Button); });
    }
}

void TEngineDI::DeclareCorrections() {
    TUIStateDI* d = FDi->UIState();
    TUIStateTarvo* t = FTarvo->UIState();
    TBindingUtils& utils = *BindingUtils;
    const auto any = [this](const char* Name) { return Ctl<QObject>(Name); };

    // --- corrections of further injections
    for (int n = 2; n <= 6; ++n) {
        const QByteArray w = QByteArray::number(n);
        TDISubstPoint* point = d->FDITimeSubst[std::size_t(n)];
        BindText(point->FMult, any(("YedDISubstInj" + w).constData()), QStringLiteral("Text"));
        BindText(point->FOffset, any(("YedDISubstInjOffset" + w).constData()), QStringLiteral("Text"));
        TVariable* time = d->FDILocalTrueInjTime[std::size_t(n)];
        EventEngine->Bind(time, any(("LblDISubstCaptionInj" + w).constData()), QStringLiteral("Caption"),
                          {boReadOnly, boVarDesc});
        // Colour per injection: W2..W4 clYellow, W5 TColor(0x0080FF), W6 clFuchsia. The caption
        // takes its colour only while that injection's petrol time is above zero and turns
        // transparent otherwise.
        const TColor colour = n <= 4 ? clYellow : n == 5 ? TColor(0x0080FF) : clFuchsia;
        BindHandler(time, any(("LblDISubstCaptionInj" + w).constData()), [colour](const TVariableChange& C) {
            if (auto* label = qobject_cast<QWidget*>(C.Control)) {
                if (DoubleOf(C.Variable) > 0) {
                    TBindingUtils::SetControlColor(label, colour);
                } else {
                    TBindingUtils::SetControlTransparent(label, true);
                }
            }
        });
    }

    // --- injection-time check
    TVariable* state = t->FRealSystemState;
    // Runs for cylinders 1..6; each gets two checks, the raw gas time label and the calculated
    // dose label.
    for (int n = 1; n <= 6; ++n) {
        const QByteArray w = QByteArray::number(n);
        TVariable* petrol = d->FDILocalTrueInjTime[std::size_t(n)];
        TVariable* gas = d->FDILocalTrueGasInjTime[std::size_t(n)];
        // Shows the gas time and turns it red when the system state is SS_RUN_GAS, the gas time is
        // zero and the petrol time is not. Bound below to all three variables, so a change of any
        // of them re-evaluates the colour.
        const auto raw = [petrol, gas, state](const TVariableChange& C) {
            auto* label = qobject_cast<QLabel*>(C.Control);
            if (!label) {
                return;
            }
            label->setText(gas->Formatted());
            label->setToolTip(TModuleCommon::FormatRecorderHint(gas));
            if (IntOf(state) == SS_RUN_GAS && DoubleOf(gas) == 0 && DoubleOf(petrol) != 0) {
                SetFontColor(label, clRed);
            } else {
                ParentFont(label);
            }
        };
        for (TVariable* v : {petrol, gas, state}) {
            BindHandler(v, any(("LblRawGasInj" + w).constData()), raw);
        }
        TVariable* dose = d->FDIRealCalculatedDose[std::size_t(n)];
        // Each dose is compared with the one before it; the first cylinder has no predecessor, so
        // its label is never marked.
        TVariable* before = n >= 2 ? d->FDIRealCalculatedDose[std::size_t(n - 1)] : nullptr;
        const auto calc = [dose, before, petrol](const TVariableChange& C) {
            auto* label = qobject_cast<QLabel*>(C.Control);
            if (!label) {
                return;
            }
            label->setText(dose->Formatted());
            label->setToolTip(TModuleCommon::FormatRecorderHint(dose));
            // Fuchsia when petrol time is above zero and the dose is not larger than the previous
            // one: a dose of 1.2 after 1.5 turns fuchsia, 1.6 after 1.5 keeps the parent's colour.
            if (before && DoubleOf(petrol) > 0 && DoubleOf(dose) <= DoubleOf(before)) {
                SetFontColor(label, clFuchsia);
            } else {
                ParentFont(label);
            }
        };
        BindHandler(dose, any(("LblCalcDose" + w).constData()), calc);
        BindHandler(petrol, any(("LblCalcDose" + w).constData()), calc);
    }
    // Compares the computed gas time sum with the real gas time of the selected cylinder, whose
    // number 1..8 becomes index 0..7; a selection outside 1..8 skips the comparison. A gap over
    // 0.5 colours the label and extends its hint: a sum of 4.0 against a real 4.6 differs, against
    // 4.4 it does not.
    const auto sum = [d, t](const TVariableChange& C) {
        auto* label = qobject_cast<QLabel*>(C.Control);
        if (!label) {
            return;
        }
        TVariable* total = d->FDILocalGasTimeSum;
        label->setText(total->Formatted());
        QString hint = TModuleCommon::FormatRecorderHint(total);
        const int cylinder = IntOf(d->FDILocalActualSelectedCyl);
        bool differs = false;
        if (cylinder >= 1 && cylinder <= 8) {
            differs = std::abs(DoubleOf(t->FRealTimeGas[std::size_t(cylinder - 1)]) - DoubleOf(total)) > 0.5;
        }
        if (differs) {
            SetFontColor(label, 0x0080FF);
            hint += KCrLf + KCrLf +
                    ::Translate("Calculated gas injection time differs from real gas injector open time");
        } else {
            ParentFont(label);
        }
        label->setToolTip(hint);
    };
    BindHandler(d->FDILocalGasTimeSum, any("LblGasTimeSum"), sum);
    // Also bound to every real gas time, because the selected cylinder's real time can change
    // while the sum stays the same.
    for (TVariable* v : t->FRealTimeGas) {
        BindHandler(v, any("LblGasTimeSum"), sum);
    }
    const auto subbed = [d](const TVariableChange& C) {
        auto* label = qobject_cast<QLabel*>(C.Control);
        if (!label) {
            return;
        }
        label->setText(d->FDIRealAvgSubstTb->Formatted());
        QString hint = TModuleCommon::FormatRecorderHint(d->FDIRealAvgSubstTb);
        // While the skip flag is set, the label is coloured and the flag's own hint is appended
        // under the recorder hint.
        if (IntOf(d->FDISkipSubstractWhenCalcGas) != 0) {
            SetFontColor(label, 0xFF0080);
            hint += KCrLf + d->FDISkipSubstractWhenCalcGas->VarHint();
        } else {
            ParentFont(label);
        }
        label->setToolTip(hint);
    };
    BindHandler(d->FDIRealAvgSubstTb, any("LblSubbedTb"), subbed);
    BindHandler(d->FDISkipSubstractWhenCalcGas, any("LblSubbedTb"), subbed);
    BindHandler(d->FDINoPetrolDoseForCalcGas, any("AdvGrBCalcDoseNotify"), [](const TVariableChange& C) {
        if (auto* box = qobject_cast<TAdvGroupBox*>(C.Control)) {
            const bool set = IntOf(C.Variable) != 0;
            // Border and hint show only while the flag is set; clearing the flag removes both.
            box->SetBorderStyle(set ? TAdvGroupBox::bsSingle : TAdvGroupBox::bsNone);
            box->setToolTip(set ? C.Variable->VarHint() : QString());
        }
    });

    // --- switch to petrol on cut-off, cut-out of unexpected injections
    BindCheck(d->FDIOptionToPetrolOnCutOff, Ctl<QCheckBox>("ChBDIToPetrolOnCutOff"));
    BindHandler(d->FDIOptionToPetrolOnCutOff, any("GrBDISwitchToPetrolOnCutoff"),
                utils.Handler(&TBindingUtils::AdvGroupBoxInfoOptionEnabled));
    BindHandler(d->FDISwitchedToPetrolOnCutOff, any("StIDISwitchedToPetrolOnCutOff"),
                Handler(&TBaseEngineOrvex::ProcessActiveStateChangedWithOffline));
    BindHint(d->FDISwitchedToPetrolOnCutOff, any("StIDISwitchedToPetrolOnCutOff"));
    // Two-way binding: Checkbox_VariableChanged shows the variable on the checkbox, and a click
    // goes to AllowCutNextInjsClick, which may refuse it.
    EventEngine->BindReadWrite(
        d->FDIallowCutNextInjsOnW1, Ctl<QCheckBox>("ChBDIallowCutNextInjsOnW1"),
        utils.Handler(&TBindingUtils::Checkbox_VariableChanged),
        [this](const TVariableChange& C) { AllowCutNextInjsClick(C); }, QStringLiteral("OnClick"));
    BindHandler(d->FDIallowCutNextInjsOnW1, any("PnlDIallowCutNextInjsOnW1"),
                utils.Handler(&TBindingUtils::PanelWarnOptionEnabled));
    // The advice label shows only while the module says the option should be checked and the
    // option is off. It is bound to both the engine type and the option, since the rule reads
    // both.
    const auto advice = [this, d](const TVariableChange& C) {
        if (auto* label = qobject_cast<QWidget*>(C.Control)) {
            label->setVisible(FDi->ShouldCheckAllowCutOutUnexpectedInjs() &&
                              IntOf(d->FDIallowCutNextInjsOnW1) == 0);
        }
    };
    BindHandler(d->FDIEngineType, any("LblDIallowCutNextInjsOnW1"), advice);
    BindHandler(d->FDIallowCutNextInjsOnW1, any("LblDIallowCutNextInjsOnW1"), advice);
}

void TEngineDI::DeclareSecondGasAndDose() {
    TUIStateDI* d = FDi->UIState();
    TBindingUtils& utils = *BindingUtils;
    const auto any = [this](const char* Name) { return Ctl<QObject>(Name); };
    // The notice box shows while the maker-set option is on and the module is not in debug; its
    // double fuchsia border is set again on every change.
    const auto notice = [this](const TVariableChange& C) {
        if (auto* box = qobject_cast<TAdvGroupBox*>(C.Control)) {
            box->setVisible(IntOf(C.Variable) != 0 && !FDi->Debug());
            box->SetBorderStyle(TAdvGroupBox::bsDouble);
            box->SetBorderColor(clFuchsia);
        }
    };

    // --- petrol dose coefficient
    for (int n = 1; n <= 5; ++n) {
        const QByteArray p = QByteArray::number(n);
        // Dose points are indexed 1..5 by their own number.
        TDIPetrolDoseCoeffPoint* point = d->FDIPetrolDoseCoeffPoints[std::size_t(n)];
        BindText(point->FPressure, any(("EdtPetrolDoseCoeffPress" + p).constData()), QStringLiteral("Text"));
        BindEdit(point->FCoefficient, Ctl<QLineEdit>(("EdtPetrolDoseCoeff" + p).constData()),
                 utils.Handler(&TBindingUtils::EdtControlChangedPM99));
    }
    BindCheck(d->FDIPetrolDoseCoeffActive, Ctl<QCheckBox>("ChBPetrolDoseCoefficient"));
    // The editable points show only in debug with the coefficient active, while the
    // actual-coefficient panel follows the flag alone.
    BindHandler(d->FDIPetrolDoseCoeffActive, any("PnlPetrolDoseCoeff"), [this](const TVariableChange& C) {
        if (auto* panel = qobject_cast<QWidget*>(C.Control)) {
            panel->setVisible(FDi->Debug() && IntOf(C.Variable) != 0);
        }
    });
    BindVisible(d->FDIPetrolDoseCoeffActive, any("PnlPetrolDoseCoeffActual"));
    BindText(d->FDIActualPetrolDoseCoeff, any("LblPetrolDoseActualCoefficient"));
    BindHandler(d->FDIPetrolDoseCoeffActive, any("GrbPetrolDoseCoefficientOfficial"), notice);

    // --- second gas injector
    BindCheck(d->FDISecondGasInjActive, Ctl<QCheckBox>("ChBSecondGasInjActive"));
    BindVisible(d->FDISecondGasInjActive, any("PnlSecondGasInj"));
    BindCheck(d->FDISecondGasInjDouble, Ctl<QCheckBox>("ChBSecondGasDouble"));
    // Whenever the gas tab changes while the checkbox's parent is enabled, the checkbox is hidden
    // and disabled.
    BindHandler(d->FDILocalGasTabChanged, any("ChBSecondGasDouble"), [](const TVariableChange& C) {
        auto* box = qobject_cast<QWidget*>(C.Control);
        if (box && box->parentWidget() && box->parentWidget()->isEnabled()) {
            box->hide();
            box->setEnabled(false);
        }
    });
    BindHandler(d->FDISecondGasInjAggressiv, any("LblSecondGasInjAggressiv"), [](const TVariableChange& C) {
        if (auto* label = qobject_cast<QLabel*>(C.Control)) {
            label->setText(Format(QStringLiteral("%d [%%]"), {IntOf(C.Variable)}));
        }
    });
    BindHandler(d->FDISecondGasInjMultiplier, any("LblSecondGasInjMult"), [](const TVariableChange& C) {
        if (auto* label = qobject_cast<QLabel*>(C.Control)) {
            // The multiplier is stored in hundredths: 125 shows as "1.25".
            label->setText(Format(QStringLiteral("%.2f"), {IntOf(C.Variable) / 100.0}));
        }
    });
    BindHandler(d->FDISecondGasInjThreshold, any("LblDISecondGasInjThreshold"), [](const TVariableChange& C) {
        if (auto* label = qobject_cast<QLabel*>(C.Control)) {
            label->setText(Format(QStringLiteral("%.2f [%s]"), {DoubleOf(C.Variable), ::Translate("ms")}));
        }
    });
    for (int n = 1; n <= 8; ++n) {
        const QByteArray c = QByteArray::number(n);
        BindHandler(d->FDIWasSecondGasInjCyl[std::size_t(n)], any(("StIWasSecondGasCyl" + c).constData()),
                    Handler(&TBaseEngineOrvex::ProcessActiveChangedWithOffline));
        BindHandler(d->FDIWasSecondGasInjThresholdSkipCyl[std::size_t(n)],
                    any(("StIWasSecondGasSkipCyl" + c).constData()),
                    Handler(&TBaseEngineOrvex::ProcessActiveChangedWithOffline));
    }
    BindHandler(d->FDISecondGasInjActive, any("GrBSecGasInjOfficial"), notice);
}

// --- handlers

void TEngineDI::SubstClick(QObject* Sender, TUDBtnType Button) {
    // A null sender, or one not registered by AssignCorrectionsHandlers, ends in a warning beep
    // with no change. Values run from -128 to 127 in steps of 1, or 10 for the big step.
    const auto found = FUpDownVariableDict.find(Sender ? Sender->objectName() : QString());
    if (found == FUpDownVariableDict.end()) {
        Common->WarningBeep(QStringLiteral("UpDDISubstInjClick"), false);
        return;
    }
    TBindingUtils::UpDownClick(found->second, Button, -128, 127, 1, 10, 0);
}

void TEngineDI::PetrolDosePressClick(int Point, TUDBtnType Button) {
    TUIStateDI* d = FDi->UIState();
    const auto pressure = [d](int N) {
        return DoubleOf(d->FDIPetrolDoseCoeffPoints[std::size_t(N)]->FPressure);
    };
    // The bounds keep the five pressures rising by at least one raw step. With point 2 at 1.0 V
    // and point 4 at 2.0 V, point 3 may move within 1.01953125 .. 1.98046875 V. Point 1 may fall
    // to 0, and point 5 may rise to 4.98046875, which is 255 × KPressureStep.
    const double min = Point == 1 ? 0 : pressure(Point - 1) + KPressureStep;
    const double max = Point == 5 ? 4.98046875 : pressure(Point + 1) - KPressureStep;
    TBindingUtils::UpDownClick(d->FDIPetrolDoseCoeffPoints[std::size_t(Point)]->FPressure, Button, min, max,
                               KPressureStep, 10 * KPressureStep, 0);
}

void TEngineDI::AllowCutNextInjsClick(const TVariableChange& Change) {
    auto* box = qobject_cast<QCheckBox*>(Change.Control);
    if (!box) {
        return;
    }
    const bool on = box->isChecked();
    // A click that leaves the checkbox matching the variable does nothing.
    if (on == (IntOf(Change.Variable) != 0)) {
        return;
    }
    const bool type49 =
        IntOf(FDi->UIState()->FDIEngineType) == ENGINE_SEAT_ATECA_20TSI_DUAL_140kW_190KM_DKZA_2018;
    // Enabling asks unless the engine type is the one tested in type49; disabling asks only when
    // the module says the option should be checked.
    const bool ask = on ? !type49 : FDi->ShouldCheckAllowCutOutUnexpectedInjs();
    if (ask) {
        const QString text = ::Translate("Cutout unexpected another injections in the cycle") + KCrLf +
                             KCrLf + Common->OptionCutoutUnexpectedInjsString(false) + KCrLf + KCrLf +
                             (on ? ::Translate("Do you want to enable this option?")
                                 : ::Translate("Do you want to disable this option?"));
        if (!Common->YesNoQuestion(text, QString(), false)) {
            // On a refusal, the bindings replay the unchanged value onto the checkbox, undoing the
            // user's tick.
            Binder->ForceBindingEvents(Change.Variable, Change.Control);
            return;
        }
    }
    Write([&] { Change.Variable->SetIntValue(on ? 1 : 0); });
}

// Only a yes disables the option, under the section lock; a no leaves it as it is.
void TEngineDI::NoticeOffClick(const QString& Title, TBoolByteVariable* Option) {
    const QString text = Title + KCrLf + KCrLf +
                         ::Translate("You do not have permissions to modify this parameter.") + KCrLf +
                         ::Translate("Continuation will result in setting default value of this option.") +
                         KCrLf + KCrLf + ::Translate("CAUTION") + ::Translate("!!!") + KCrLf +
                         ::Translate("This operation cannot be reversed in this software.") + KCrLf + KCrLf +
                         ::Translate("Continue?");
    if (Common->YesNoQuestion(text, QString(), false, true)) {
        Write([Option] { Option->SetEnabled(false); });
    }
}
