// The test dialogs that drive the controller and put it back when closed, form part: the
// cylinders breaker, the In/Out breaker and the gas-injector cleaning, each made anew on every
// opening through the modal dialog service. Main thread only.

#include "Lib.OrvexControllerVcl.h"
#include "Win.DlgBreaker.h"
#include "Win.DlgEmulManual.h"
#include "Win.DlgGasInjClean.h"

void TOrvexControllerVcl::InstallBreakerHandlers() {
    InstallActionHandler("ActDlgBreaker", [this](QObject*) {
        QObject* actions = FActionList;
        QWidget* owner = FMainForm;
        ShowDialog([=, this] { return new TDlgBreaker(this, actions, owner); }, FDlgBreaker, false);
    });
    InstallActionHandler("ActDlgCleanGasInj", [this](QObject*) {
        QObject* actions = FActionList;
        QWidget* owner = FMainForm;
        ShowDialog([=, this] { return new TDlgGasInjClean(this, actions, owner); }, FDlgGasInjClean, false);
    });
    // The In/Out breaker's action checks the firmware first (Lib.OrvexControllerVcl.Views.cpp).
    FOnCreateDlgEmulManual = [this] { return new TDlgEmulManual(this, FActionList, FMainForm); };
}
