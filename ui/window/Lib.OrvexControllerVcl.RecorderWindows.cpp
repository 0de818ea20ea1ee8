// The controller's recorder windows, form part: the big and small recorder windows and the recorder
// search dialog, each modeless, made on first use and then only shown and hidden. Main thread only.

#include "Lib.OrvexControllerVcl.h"
#include "Win.DlgRecorder.h"
#include "Win.DlgRecorderSearch.h"

void TOrvexControllerVcl::InstallRecorderWindowHandlers() {
    InstallActionHandler("ActDlgRecorder", [this](QObject*) {
        QWidget* owner = FMainForm;
        ShowModelessDialog([owner] { return new TDlgRecorder(owner); }, FDlgRecorder, false);
    });
    InstallActionHandler("ActDlgRecorderSmall", [this](QObject*) {
        QWidget* owner = FMainForm;
        ShowModelessDialog([owner] { return new TDlgRecorderSmall(owner); }, FDlgRecorderSmall, false);
    });
    InstallActionHandler("ActRecorderSearch", [this](QObject*) {
        QWidget* owner = FMainForm;
        QObject* actions = ActionManagerMain();
        ShowModelessDialog([owner, actions] { return new TDlgRecorderSearch(owner, nullptr, actions); },
                           FDlgRecorderSearch, false);
    });
}
