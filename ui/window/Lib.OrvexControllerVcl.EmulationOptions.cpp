// The controller's emulation options dialog, form part: the emulation view helper's options
// button in debug mode shows it modally for that output. Main thread only.

#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Modules.Emul.Module.h"
#include "Modules.Emul.ViewHelper.h"
#include "Win.DlgEmulationOptions.h"

void TOrvexControllerVcl::InstallEmulationOptionsDialog() {
    if (!EmulViewHelper) {
        return;
    }
    EmulViewHelper->OnShowOptionsDialog = [this](TEmulOutputNumber Num) {
        TModuleEmul* module = OrvexManager ? OrvexManager->FindModule<TModuleEmul>() : nullptr;
        if (!module) {
            return;
        }
        QWidget* owner = FMainForm;
        QObject* actions = ActionManagerMain();
        ShowDialog(
            [module, Num, actions, owner] { return new TDlgEmulationOptions(module, Num, actions, owner); },
            FDlgEmulationOptions, false);
    };
}
