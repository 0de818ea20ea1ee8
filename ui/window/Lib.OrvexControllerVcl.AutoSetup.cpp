// Automatic setup, form part: the car and workshop details dialog, made anew on each opening
// through the modal dialog service. Main thread only.

#include "Lib.OrvexControllerVcl.h"
#include "Win.DlgCarInfo.h"

void TOrvexControllerVcl::InstallAutoSetupHandlers() {
    InstallActionHandler("ActDlgCarInfo", [this](QObject*) {
        QObject* actions = FActionList;
        QWidget* owner = FMainForm;
        ShowDialog([=] { return new TDlgCarInfo(actions, owner); }, FDlgCarInfo, false);
    });
}
