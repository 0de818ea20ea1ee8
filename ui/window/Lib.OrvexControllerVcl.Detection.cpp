// The controller's configuration detection, form part: the detection actions and their two workers,
// which run inside the modal wait dialog (queued before it opens) or at once OFF-LINE. The software
// warnings stay locked while a worker runs. Main thread only.

#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.WarningsVcl.h"
#include "Modules.DI.Module.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"

#include <QScopeGuard>
#include <QWidget>

namespace {

QString IgnitionSequenceStatus() {
    // The status is two lines: the translated "Checking..." and, after the CR-LF, the translated
    // step name in double quotes.
    return ::Translate("Checking") + QStringLiteral("...\r\n\"") + ::Translate("Ignition sequence") +
           QStringLiteral("\"");
}

// Before the detection the controller needs a few ignition cycles of petrol readings: 2 s up to
// four cylinders, half a second per cylinder above.
std::uint32_t WaitBeforeDetectionMs(int Cylinders) {
    // For example, 4 cylinders give 2000 ms, 6 give 3000 ms and 8 give 4000 ms. Any count of 4 or
    // less, including 0 or a negative value, gives 2000 ms.
    return Cylinders <= 4 ? 2000u : 500u * static_cast<std::uint32_t>(Cylinders);
}

}  // namespace

void TOrvexControllerVcl::InstallDetectionHandlers() {
    InstallActionHandler("ActShowAutoSetupInfo", [this](QObject*) { ActShowAutoSetupInfoExecute(); });
    InstallActionHandler("ActConfigShowDriveGasInjFromRpmInfo",
                         [this](QObject*) { ActConfigShowDriveGasInjFromRpmInfoExecute(); });
    InstallActionHandler("ActConfigAutoRetNotifyEnabled",
                         [this](QObject*) { ActConfigAutoRetNotifyEnabledExecute(); });
    InstallActionHandler("ActConfigDetermineCamshaftDivider",
                         [this](QObject*) { ActConfigDetermineCamshaftDividerExecute(false); });
    InstallActionHandler("ActConfigDetermineCamshaftDividerObd",
                         [this](QObject*) { ActConfigDetermineCamshaftDividerObdExecute(); });
    InstallActionHandler("ActConfigDetectIgnitionSeq",
                         [this](QObject*) { ActConfigDetectIgnitionSeqExecute(); });
    InstallActionHandler("ActConfigDetectIgnitionSequenceLater",
                         [this](QObject*) { ActConfigDetectIgnitionSequenceLaterExecute(); });
    InstallActionHandler("ActConfigSelectCylinderCount",
                         [this](QObject*) { ActConfigSelectCylinderCountExecute(); });
    InstallActionHandler("ActConfigSelectCylinderCountLater",
                         [this](QObject*) { ActConfigSelectCylinderCountLaterExecute(); });
}

void TOrvexControllerVcl::ActConfigDetectIgnitionSeqExecute() {
    TModuleTarvo* tarvo = ModuleTarvo();
    // Without a Tarvo module, or without authorisation, the user only hears a warning beep.
    if (!tarvo || !FLogic->AuthorizedAction()) {
        Common->WarningBeep(QStringLiteral("ActConfigDetectIgnitionSeqExecute"), false);
        return;
    }
    if (tarvo->CanDetectIgnitionSequence(true)) {
        StartIgnitionSequenceDetection(true);
    } else {
        // When detection is not possible, the user is told the minimum Tb that the
        // ignition-sequence detection needs.
        Common->InformationMessage(FLogic->FormatMinTbForIgnitionSeqMsg());
    }
}

void TOrvexControllerVcl::StartIgnitionSequenceDetection(bool Ask) {
    TModuleTarvo* tarvo = ModuleTarvo();
    // With Ask false the question is skipped; the cylinder-count worker calls this way from inside
    // its own wait dialog.
    if (!tarvo || (Ask && !QuestionBeforeCylChangeOrDetSequence(false))) {
        return;
    }
    TAction* later = Action("ActConfigDetectIgnitionSequenceLater");
    // When CanDetectIgnitionSequence(true) holds, the worker is queued and the wait dialog opened,
    // and the worker then runs inside that dialog. Otherwise the worker runs at once.
    if (tarvo->CanDetectIgnitionSequence(true)) {
        if (TCommonUi::InvokeLaterOrBeep(FMainForm, later)) {
            ShowWaitDialog({}, {});
            return;
        }
    } else if (TCommonUi::ExecuteActionOrBeep(later, this)) {
        return;
    }
    // The worker never ran: a dialog already open (the cylinder-count worker's) must not wait for it.
    Common->WarningBeep(QStringLiteral("StartIgnitionSequenceDetection"), false);
    RequestWaitDialogClose();
}

void TOrvexControllerVcl::ActConfigDetectIgnitionSequenceLaterExecute() {
    // The warnings are locked before anything else, and the scope guard below unlocks them.
    if (FWarnings) {
        FWarnings->LockWarnings();
    }
    // The guard closes the wait dialog and unlocks the warnings on every way out, including the
    // early return for a missing Tarvo module and any exception.
    auto end = qScopeGuard([this] {
        RequestWaitDialogClose();
        if (FWarnings) {
            FWarnings->UnlockWarnings();
        }
    });
    TModuleTarvo* tarvo = ModuleTarvo();
    if (!tarvo) {
        return;
    }
    const QString caller = QStringLiteral("ActConfigDetectIgnitionSequenceLaterExecute");
    bool detected = false;
    if (tarvo->CanDetectIgnitionSequence(false)) {
        int cylinders = 0;
        {
            // The cylinder count is read under the variables' section lock.
            TVariable::TSectionLock lock;
            cylinders = tarvo->UIState()->FConfigCylindersCount->IntValue();
        }
        WaitDialogSleep(WaitBeforeDetectionMs(cylinders), IgnitionSequenceStatus());
        // The check is repeated after the wait, and the detection runs only if this second check
        // also passes.
        if (tarvo->CanDetectIgnitionSequence(true)) {
            // The timers stay suspended for the detection command and the configuration read that
            // follows, until this block ends.
            TTimersSuspended suspended(this, caller);
            tarvo->FDoAction->Execute(doAct_Tarvo_detectIgnitionSequence);
            // The configuration is read back so the detected sequence is shown.
            tarvo->FReadWriteConfig->Read();
            detected = true;
        }
    }
    if (detected) {
        CheckGasInjectorsTriggering(QString());
    } else if (FManager->IsApplicationModeActive()) {
        CheckGasInjectorsTriggering(FLogic->FormatMinTbForIgnitionSeqMsg());
    } else {
        Common->WarningBeep(caller, false);
        CheckGasInjectorsTriggering(QString());
    }
}

void TOrvexControllerVcl::ActConfigSelectCylinderCountExecute() {
    // Unlike the ignition-sequence action, this one is allowed off-line as well.
    if (!FLogic->AuthorizedOfflineAction()) {
        Common->WarningBeep(QStringLiteral("ActConfigSelectCylinderCountExecute"), false);
        return;
    }
    TAction* later = Action("ActConfigSelectCylinderCountLater");
    // In application mode the worker is queued behind the wait dialog; otherwise it runs at once.
    if (FManager->IsApplicationModeActive()) {
        if (TCommonUi::InvokeLaterOrBeep(FMainForm, later)) {
            ShowWaitDialog({}, {});
        }
    } else {
        TCommonUi::ExecuteActionOrBeep(later, this);
    }
}

void TOrvexControllerVcl::ActConfigSelectCylinderCountLaterExecute() {
    if (FWarnings) {
        FWarnings->LockWarnings();
    }
    auto end = qScopeGuard([this] {
        RequestWaitDialogClose();
        if (FWarnings) {
            FWarnings->UnlockWarnings();
        }
    });
    // The dialog shows "Writing settings..." for 500 ms before the pending settings are written.
    WaitDialogSleep(500, ::Translate("Writing settings..."));
    FManager->WritePendingSettings();
    TModuleDI* di = FManager->FindModule<TModuleDI>();
    // Without a DI module, keepTables stays false, so petrol-injector pairing is always checked.
    bool keepTables = false;
    if (di) {
        TVariable::TSectionLock lock;
        keepTables = di->UIState()->FDILocalNoChangeGasPairsTab->IntValue() != 0;
    }
    if (!keepTables) {
        CheckPetrolInjectorsPairing();
    }
    // Inside the open dialog this only queues the detection, which ends the wait below.
    StartIgnitionSequenceDetection(false);
    // The dialog is closed either by the ignition-sequence worker's guard or, when that worker
    // never ran, by StartIgnitionSequenceDetection itself.
    WaitForWaitDialogClose();
}
