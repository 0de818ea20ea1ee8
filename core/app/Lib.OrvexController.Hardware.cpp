// The controller's adaptation to the connected hardware, form-free part: the interface flags, the
// adaptation's order, the view modes and the after-connect questions that need no form.

#include "App.ApplicationTypes.h"
#include "App.Custom.h"
#include "App.Preferences.h"
#include "Lib.Common.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.VclCommonCore.h"
#include "Modules.DI.Module.h"
#include "Modules.Device.Module.h"
#include "Modules.Tarvo.Module.h"

#include <QScopeGuard>

namespace {

// Looks the module up by name and casts it to T. The result is nullptr when there is no manager,
// when no module has that name, or when the module is of another type, so every caller checks it.
template <class T>
T* ModuleOf(TOrvexManager* Manager, const char* Name) {
    return Manager ? dynamic_cast<T*>(Manager->GetModuleByName(QLatin1String(Name))) : nullptr;
}

// A missing variable counts as unset, so callers can pass a lookup result without checking it
// first.
bool FlagSet(TVariable* Variable) {
    return Variable && Variable->IntValue() != 0;
}

const QString KCrLf2 = QStringLiteral("\r\n\r\n");

}  // namespace

// The UI flags depend on both the software application type and the Tarvo module's
// "RealDeviceIsLocked" variable. Call this again after either of them changes.
void TOrvexController::RefreshUIFlags() {
    const bool locked =
        FlagSet(FLogic->ModuleUIVariable(QStringLiteral("Tarvo"), QStringLiteral("RealDeviceIsLocked")));
    FUIFlags = UIFlagsForApplicationType(FManager->GetSoftwareApplicationType(), locked);
}

// Runs the adaptation in a fixed order. In off-line mode it stops after the views and actions are
// updated, so no work-type screen is opened. Otherwise the first matching case wins: calibration
// or any auto-setup goes to auto setup, the injector efficiency test goes to the injector test,
// and EEPROM errors go to diagnostics.
void TOrvexController::UpdateSoftwareToHardware(bool JustConnected) {
    UpdateViewModeActions(false);
    RefreshUIFlags();
    DisableAppTypeDependentOptions();
    UpdateViewsAndActionsToHardware(JustConnected);
    if (FManager->IsOffLineModeActive()) {
        return;
    }
    auto* tarvo = ModuleOf<TModuleTarvo>(FManager, "Tarvo");
    if (tarvo && (tarvo->WorkTypeCalibrationActive() || tarvo->WorkTypeAutoSetupActive() ||
                  tarvo->WorkTypeAutoSetupWithCalibrationActive())) {
        UpdateToHardwareGoToAutoSetup();
    } else if (tarvo && tarvo->WorkTypeGasInjsEfficiencyTestActive()) {
        UpdateToHardwareGoToInjTest();
    } else if (JustConnected && FlagSet(FLogic->ModuleUIVariable(QStringLiteral("Tarvo"),
                                                                 QStringLiteral("RealEepromErrorsOccur")))) {
        UpdateToHardwareGoToDiagnErrors();
    }
}

// Without a "DevGasECU" device module the updater extension is silently left as it was.
void TOrvexController::SetUpdateFileExtension(TApplicationType Type) {
    if (auto* device = ModuleOf<TModuleDevice>(FManager, "DevGasECU")) {
        device->SetUpdaterFileExtension(UpdateFileExtensionForApplicationType(Type));
    }
}

void TOrvexController::UpdateGUIToGasEcuInfo() {
    if (auto* device = ModuleOf<TModuleDevice>(FManager, "DevGasECU")) {
        const int type = device->UIState()->FTesterApplicationType->IntValue();
        // A negative value, or one at or above the enum count, leaves the current type unchanged.
        // The GUI is still refreshed below in either case.
        if (type >= 0 && type < EnumCount<TApplicationType>()) {
            FManager->SetSoftwareApplicationType(static_cast<TApplicationType>(type));
        }
    }
    UpdateGUIToSoftwareApplicationType();
}

// The order is: view actions, updater extension, customization, then the hardware adaptation with
// JustConnected false.
void TOrvexController::UpdateGUIToSoftwareApplicationType() {
    UpdateViewModeActions(true);
    SetUpdateFileExtension(FManager->GetSoftwareApplicationType());
    CustomizeApplication(CPV_QUARN_ORVEX);
    UpdateSoftwareToHardware(false);
}

// The scope guard ends the wait cursor on every exit, including when CustomizeParams or
// TranslateUI throws. Each call checks VclCommonCore for null.
void TOrvexController::CustomizeApplication(int ProductCode) {
    if (VclCommonCore) {
        VclCommonCore->BeginWaitCursor();
    }
    auto restore = qScopeGuard([] {
        if (VclCommonCore) {
            VclCommonCore->EndWaitCursor();
        }
    });
    UpdateViewModeActions(false);
    if (Custom) {
        Custom->CustomizeParams(ProductCode);
    }
    TranslateUI();
}

// Only applies to direct injection with a Tarvo module. CheckOptionHemi runs before the UI state
// is read, and the section lock is held to the end of the method. For example, if both pressure
// flags are 0, both become 1; if either is 1, nothing changes.
void TOrvexController::DisableAppTypeDependentOptions() {
    if (!FManager->GetDirectInjection()) {
        return;
    }
    auto* tarvo = ModuleOf<TModuleTarvo>(FManager, "Tarvo");
    if (!tarvo) {
        return;
    }
    tarvo->CheckOptionHemi();
    TUIStateTarvo* ui = tarvo->UIState();
    TVariable::TSectionLock lock;
    // A direct-injection map shows at least one of its pressures. The user's own choice is kept:
    // the adaptation runs at every connect, lock change and view change, and must not undo it.
    if (ui->FLocalShowMapFuelPressure->IntValue() == 0 && ui->FLocalShowMapEmulPressure->IntValue() == 0) {
        ui->FLocalShowMapFuelPressure->SetIntValue(1);
        ui->FLocalShowMapEmulPressure->SetIntValue(1);
    }
}

// Throws if application or bootloader mode is active. When CustomizeAndUpdate is set, the user is
// asked first, and answering No returns false with nothing changed. Without CustomizeAndUpdate,
// only the action, the type and the updater extension change, and no view mode is stored.
bool TOrvexController::SetViewMode(TApplicationType Type, bool CustomizeAndUpdate) {
    if (FManager->IsApplicationModeActive() || FManager->IsBootloaderModeActive()) {
        throw EProgrammingError(
            QStringLiteral("Do not change ViewMode when application or boot mode are active"));
    }
    if (CustomizeAndUpdate) {
        const QString text =
            Format(QStringLiteral("%s: %s -> %s"),
                   {::Translate("Changing view in off-line mode"),
                    ViewModeShortName(FManager->GetSoftwareApplicationType()), ViewModeShortName(Type)}) +
            KCrLf2 + ::Translate("Continuation will result in setting default values for all parameters.") +
            KCrLf2 + ::Translate("Continue?");
        if (!Common->YesNoQuestion(text)) {
            return false;
        }
    }
    CheckViewModeAction(Type);
    FManager->SetSoftwareApplicationType(Type);
    SetUpdateFileExtension(Type);
    if (!CustomizeAndUpdate) {
        return true;
    }
    if (VclCommonCore) {
        VclCommonCore->BeginWaitCursor();
    }
    // The panel flag is set before the panel is shown. The guard clears it, shows the panel again
    // and ends the cursor, even if a later step throws.
    FWaitStatusPanelChangingView = true;
    ShowWaitStatusPanel();
    auto restore = qScopeGuard([this] {
        FWaitStatusPanelChangingView = false;
        ShowWaitStatusPanel();
        if (VclCommonCore) {
            VclCommonCore->EndWaitCursor();
        }
    });
    // The data state is cleared before customizing and adapting. The view mode is stored, and the
    // warnings cleared, only after every step has run without throwing.
    FLogic->ClearDataState();
    CustomizeApplication(CPV_QUARN_ORVEX);
    UpdateSoftwareToHardware(false);
    FLogic->ForceRefreshUI();
    FLogic->SetRefreshStandardSettingsRequired(false);
    if (FConfig) {
        FConfig->Settings()->StoreViewMode(int(Type));
    }
    ClearWarningsList();
    return true;
}

TApplicationType TOrvexController::GetViewModeBasedOnAction() const {
    return FManager->GetSoftwareApplicationType();
}

void TOrvexController::SetConfigViewModeFromAction() {
    if (FConfig && FManager) {
        FConfig->Settings()->StoreViewMode(int(GetViewModeBasedOnAction()));
    }
}

// Relies on the multipoint types lying next to each other in the enum, from AT_MPI_M48_std to
// AT_MPI_M32M32_expert.
TApplicationType TOrvexController::ViewModeFromIniFile() const {
    const int stored = FConfig ? FConfig->Settings()->ViewMode() : 0;
    // Only the multipoint types have a view of their own to start in; anything else starts direct.
    return stored >= int(AT_MPI_M48_std) && stored <= int(AT_MPI_M32M32_expert)
               ? static_cast<TApplicationType>(stored)
               : AT_DI_M48_std;
}

// The unlock question is only asked when the Tarvo lock flag is set.
void TOrvexController::CheckForUnlockDevice() {
    if (!FlagSet(FLogic->ModuleUIVariable(QStringLiteral("Tarvo"), QStringLiteral("RealDeviceIsLocked")))) {
        return;
    }
    if (Common->YesNoQuestion(::Translate("Connected to a locked device.") + KCrLf2 +
                              ::Translate("Would you like to unlock the device now?"))) {
        PerformUnlockDevice();
    }
}

// While FTimerMainSemaphore is set, the call returns and keeps the one-shot flag, so a later call
// can try again. Otherwise the flag is cleared before the predefined check, so the info shows at
// most once per setting. The semaphore stays held during the modal message, so a call made while
// it is open returns at once.
void TOrvexController::ShowPredefinedInfo() {
    if (!FShowPredefinedGasEcuInfo || FTimerMainSemaphore) {
        return;
    }
    FShowPredefinedGasEcuInfo = false;
    if (!FLogic->IsPredefinedSettingsActive()) {
        return;
    }
    QString text = ::Translate("This Gas ECU contains predefined settings") + QStringLiteral(": \r\n") +
                   FLogic->FormatConnectedPredefinedSettingsInfo() + KCrLf2 +
                   ::Translate("It will not be possible to edit some parameters");
    if (FLogic->IsPredefinedSettingsuserMod()) {
        text += KCrLf2 + ::Translate("These settings have been modified by user.");
    }
    FTimerMainSemaphore = true;
    auto release = qScopeGuard([this] { FTimerMainSemaphore = false; });
    Common->InformationMessage(text);
}

// Example: Count 6, session injector count 8, pcb 2, type AT_DI_M48_std. The injector check
// passes, the DI rule is skipped because pcb is not 0 or 1, and 6 <= 4 fails, so the result is
// false. With no device, pcb is 0 and the board rule is off. With no Tarvo module, the injector
// check is skipped.
bool TOrvexController::FilterCylinders(int Count) {
    auto* tarvo = ModuleOf<TModuleTarvo>(FManager, "Tarvo");
    if (tarvo && tarvo->GetSessionInjCntHW() < Count) {
        return false;
    }
    bool result = true;
    auto* device = ModuleOf<TModuleDevice>(FManager, "DevGasECU");
    const int pcb = device ? device->UIState()->FHardwarePCB->IntValue() : 0;
    auto* di = ModuleOf<TModuleDI>(FManager, "DI");
    if (di && di->ModuleCompatible() && (pcb == 0 || pcb == 1)) {
        result = Count != 3;
    }
    // A later board drives at most four; a board without the three-cylinder sequence never three.
    const TApplicationType type = FManager->GetSoftwareApplicationType();
    if ((type == AT_MPI_M48_std || type == AT_DI_M48_std) && pcb != 0) {
        result = result && Count <= 4;
    }
    return result;
}

// With no device module, the default product code is returned.
int TOrvexController::ConnectedProductCode() const {
    auto* device = ModuleOf<TModuleDevice>(FManager, "DevGasECU");
    return device ? device->UIState()->FTesterProductName->IntValue() : int(CPV_QUARN_ORVEX);
}

// Returns false when there is no Tarvo module.
bool TOrvexController::TakeWrongPanelDialogFlag() {
    auto* tarvo = ModuleOf<TModuleTarvo>(FManager, "Tarvo");
    return tarvo && tarvo->TakeShowWrongPanelDialogFlag();
}
