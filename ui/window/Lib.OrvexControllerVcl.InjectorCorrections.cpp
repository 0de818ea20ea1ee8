// The gas-injector corrections, form part: the banks dialog, made anew on every opening through
// the modal dialog service, and the direct-injection further-injections correction window, which
// its check action opens and closes. Main thread only.

#include "Lib.OrvexControllerVcl.h"
#include "Lib.WarningsVcl.h"
#include "RActions.h"
#include "Win.DlgConfigBanks.h"
#include "Win.DlgDISubstTimeCorr.h"

void TOrvexControllerVcl::InstallInjectorCorrectionHandlers() {
    InstallActionHandler("ActDlgConfigBanks", [this](QObject*) {
        QObject* actions = FActionList;
        QWidget* owner = FMainForm;
        TWarnings* warnings = FWarnings;
        ShowDialog([=, this] { return new TDlgConfigBanks(this, warnings, actions, owner); }, FDlgConfigBanks,
                   false);
    });
    // The action is the activator whatever ran it, so a page's button toggles the same window.
    InstallActionHandler("ActDlgSubstractValDI", [this](QObject*) {
        TDlgDISubstTimeCorr::ShowToolWindow(Action("ActDlgSubstractValDI"), FMainForm);
    });
}
