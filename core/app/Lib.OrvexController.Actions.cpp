// The controller's judgement of the error actions, the function choice of the universal
// corrections with the EZP switching correction, and the firmware-update offer. Main thread.

#include "Lib.Common.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Modules.DI.Module.h"
#include "Modules.Device.Module.h"
#include "Modules.Tarvo.Module.h"

namespace {

template <class T>
T* ModuleOf(TOrvexManager* Manager, const char* Name) {
    return Manager ? dynamic_cast<T*>(Manager->GetModuleByName(QLatin1String(Name))) : nullptr;
}

const QString KCrLf = QStringLiteral("\r\n");

}  // namespace

// Returns true only when the Tarvo module marks the error's action as not recommended and the UI
// flags make the warning relevant to this setup; without a Tarvo module nothing is ever reported.
bool TOrvexController::IsNotRecommendedErrorsAction(int Error) {
    auto* tarvo = ModuleOf<TModuleTarvo>(FManager, "Tarvo");
    if (!tarvo || !tarvo->IsErrorsActionNotRecommended(Error)) {
        return false;
    }
    // Each listed error counts only for its flag state. Injector merge counts when uiDirect is off
    // and the sensor-unit fault when uiAnalogSens is off. The OBD, all-current-source temperature
    // and 5V supply errors count when their flag is on. Any other error counts as soon as Tarvo
    // reports it.
    switch (Error) {
        case ERR_PETROL_INJ_MERGED:
            return !FUIFlags[uiDirect];
        case ERR_SENSORS_UNIT_MALFUNCTION:
            return !FUIFlags[uiAnalogSens];
        case ERR_PROBLEMS_WITH_OBD:
            return FUIFlags[uiOBD];
        case ERR_HIGH_TEMP_CURR_SRC_ALL:
            return FUIFlags[uiDirect];
        case ERR_LOW_SUPPLY_5Von:
            return FUIFlags[uiAnalogSens];
        default:
            return true;
    }
}

// Stops at the first warning found. The petrol and gas injector checks come first, then each error
// code from 17 through 39 in turn through IsNotRecommendedErrorsAction. Returns false without a
// Tarvo module.
bool TOrvexController::CheckNotRecommendedErrorsActions() {
    auto* tarvo = ModuleOf<TModuleTarvo>(FManager, "Tarvo");
    if (!tarvo) {
        return false;
    }
    if (tarvo->IsPetrolInjErrorsActionNotRecommended() || tarvo->IsGasInjErrorsActionNotRecommended()) {
        return true;
    }
    for (int error = 17; error <= 39; ++error) {
        if (IsNotRecommendedErrorsAction(error)) {
            return true;
        }
    }
    return false;
}

// The text is the required version, the connected ECU's full firmware version (empty when no
// DevGasECU module is found) and the update request. It then ends with one of two tails.
QString TOrvexController::MessageUpdateRequiredForThisOption(const QString& Version, bool WillNotBeModified) {
    auto* device = ModuleOf<TModuleDevice>(FManager, "DevGasECU");
    QString text = Common->RequireVer(Version) + KCrLf + ::Translate("Connected gas ECU has version") +
                   QStringLiteral(": ") + (device ? device->GetAppFirmwareVersion(foFull) : QString()) +
                   KCrLf + KCrLf + ::Translate("Please update GAS ECU FIRMWARE first and try again.") + KCrLf;
    // With WillNotBeModified a caution that the option stays unchanged precedes the question;
    // otherwise only a blank line does.
    if (WillNotBeModified) {
        text += ::Translate("CAUTION") + QStringLiteral("!!! ") +
                ::Translate("This option will not be modified.") + KCrLf + KCrLf +
                ::Translate("Show update firmware page?");
    } else {
        text += KCrLf + ::Translate("Show update firmware page?");
    }
    return text;
}

void TOrvexController::ShowUpdateOffer(const QString& Text) {
    if (Common->YesNoQuestion(Text)) {
        ExecuteActUpdateAction();
    }
}

void TOrvexController::ExecuteActUpdateAction() {
    throw EProgrammingError(QStringLiteral("Missing GetActUpdateAction implementation"));
}

// Changes a universal correction's function in a fixed order. It returns early when the value is
// unchanged, blocks EZP on old DI firmware, asks for confirmation, and then sets the function and
// resets the curve's section to standard settings. A null curve or a missing Tarvo module makes it
// return at once.
void TOrvexController::SelectCorrUniverFunc(TLinearCorrs* Curve, int NewValue, bool Ask) {
    auto* tarvo = ModuleOf<TModuleTarvo>(FManager, "Tarvo");
    if (!Curve || !tarvo) {
        return;
    }
    {
        TVariable::TSectionLock lock;
        // Reading under the lock makes re-choosing the current function a no-op with no question
        // and no reset.
        if (Curve->FCorrFunc->IntValue() == NewValue) {
            return;
        }
    }
    // The DI version is checked only in application mode. Elsewhere EZP can be chosen whatever the
    // DI version, and a missing DI module or version variable also lets it through.
    if (NewValue == LinearCorr_FUNC_EzpCorr && FManager->IsApplicationModeActive()) {
        auto* di = ModuleOf<TModuleDI>(FManager, "DI");
        TByteVariable* version = di ? di->VersionVariable() : nullptr;
        if (version && version->LessThan(4, 0.001)) {
            // The text always names curve 1: only it can be the EZP switching correction.
            ShowUpdateOffer(::Translate("Universal correction") + QStringLiteral(" 1") + KCrLf +
                            ::Translate("Functionality") + QStringLiteral(" --> ") +
                            ::Translate("EZP switching corr.") + KCrLf + KCrLf +
                            MessageUpdateRequiredForThisOption(QStringLiteral("5.1B r1"), true));
            return;
        }
    }
    // The description is read under the lock, but the question is asked after the lock is
    // released, so the dialog does not hold it. A No answer leaves the function unchanged.
    if (Ask) {
        QString desc;
        {
            TVariable::TSectionLock lock;
            desc = Curve->FActualCorr ? Curve->FActualCorr->VarDesc() : QString();
        }
        if (!Common->YesNoQuestion(
                desc + KCrLf + KCrLf +
                ::Translate("Continuation will result in deleting all actual settings for this correction.") +
                KCrLf + KCrLf + ::Translate("Continue?"))) {
            return;
        }
    }
    TSectionNames sections;
    {
        TVariable::TSectionLock lock;
        Curve->FCorrFunc->SetIntValue(NewValue);
        // The section comes from the first correction point's range, so a curve without a first
        // point or without a range has its function changed but no settings reset.
        if (TCorrectionPoint* first = Curve->GetCorrPoint(0); first && first->FRange) {
            sections.Include(SectionNameFromText(first->FRange->Section()));
        }
    }
    // An empty set would mean every section: nothing is reset without the curve's own.
    if (!sections.IsEmpty()) {
        tarvo->SetStandardSettings(sections);
    }
}

// Sets universal correction 1 to EZP without asking. The active option is enabled only if the
// re-read function really is EZP, so a change blocked by old DI firmware leaves the option
// untouched.
void TOrvexController::EnableEzpSwitchingCorr() {
    auto* tarvo = ModuleOf<TModuleTarvo>(FManager, "Tarvo");
    if (!tarvo) {
        return;
    }
    TLinearCorrs* curve = tarvo->UIState()->FLinearCorrs[ctUniver1];
    if (curve->GetCorrFunc() != LinearCorr_FUNC_EzpCorr) {
        SelectCorrUniverFunc(curve, LinearCorr_FUNC_EzpCorr, false);
    }
    // This lock is held until the method returns and covers both the re-read and the enabling.
    TVariable::TSectionLock lock;
    if (curve->GetCorrFunc() == LinearCorr_FUNC_EzpCorr) {
        tarvo->UIState()->FOptionUniver1CorrActive->SetEnabled(true);
    }
}

void TOrvexController::DisableEzpSwitchingCorr() {
    auto* tarvo = ModuleOf<TModuleTarvo>(FManager, "Tarvo");
    if (!tarvo) {
        return;
    }
    TVariable::TSectionLock lock;
    tarvo->UIState()->FOptionUniver1CorrActive->SetEnabled(false);
}

// bConnected puts the wrong-controller hint first and bAction appends the manual-reconnect advice
// and the question. The STFT/LTFT line is present in every combination.
QString TOrvexController::GetOBDUnavailableTrimsMessage(bool bConnected, bool bAction) {
    QString text;
    if (bConnected) {
        text += ::Translate("Probably connected to wrong OBD controller (automatic gearbox).") + KCrLf;
    }
    text += ::Translate("Parameters STFT and LTFT are not available.") + KCrLf;
    if (bAction) {
        text +=
            KCrLf +
            ::Translate("Disconnect manually with OBD, set address of engine controller and connect again.") +
            KCrLf + KCrLf + ::Translate("Open OBD configuration?");
    }
    return text;
}
