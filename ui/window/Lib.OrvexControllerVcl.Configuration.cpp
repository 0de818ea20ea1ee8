// The configuration pages' dialogs, form part: the error-actions dialog, made anew on each opening
// through the modal dialog service. Main thread only.

#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Modules.Device.Module.h"
#include "Modules.Tarvo.Module.h"
#include "Win.DlgErrorsActions.h"

void TOrvexControllerVcl::InstallConfigurationHandlers() {
    InstallActionHandler("ActDlgErrorsActions", [this](QObject*) { ActDlgErrorsActionsExecute(); });
}

void TOrvexControllerVcl::ActDlgErrorsActionsExecute() {
    TModuleTarvo* tarvo = ModuleTarvo();
    if (!tarvo) {
        return;
    }
    TModuleDevice* device = DeviceModule();
    QObject* actions = FActionList;
    QWidget* owner = FMainForm;
    ShowDialog([=, this] { return new TDlgErrorsActions(tarvo, device, this, actions, owner); },
               FDlgErrorsActions, false);
}
