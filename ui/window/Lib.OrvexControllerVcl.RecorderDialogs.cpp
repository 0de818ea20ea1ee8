// The controller's recorder dialogs, form part: the channel colours (modal, made anew at every
// opening) and the recorder map (modeless, made on first use). Main thread only.

#include "Lib.DataRecorder.h"
#include "Lib.OrvexControllerVcl.h"
#include "Win.DlgRecorderColors.h"
#include "Win.DlgRecorderMap.h"

#include <QAction>

int TOrvexControllerVcl::InvokingControlTag(QObject* Sender) {
    QObject* control = Sender ? Sender->property("ActionComponent").value<QObject*>() : nullptr;
    if (!control) {
        return 0;
    }
    if (auto* item = qobject_cast<QAction*>(control); item && item->data().isValid()) {
        return item->data().toInt();
    }
    return control->property("Tag").toInt();
}

void TOrvexControllerVcl::InstallRecorderDialogHandlers() {
    InstallActionHandler("ActRecorderSelectColors", [this](QObject* Sender) {
        RecorderColorsMarkedChannel = InvokingControlTag(Sender);
        QWidget* owner = FMainForm;
        ShowDialog([owner] { return new TDlgRecorderColors(::DataRecorder, owner); }, FDlgRecorderColors,
                   false);
        // Also when the dialog could not be made: the next opening starts unmarked.
        RecorderColorsMarkedChannel = 0;
    });
    InstallActionHandler("ActRecorderMap", [this](QObject*) {
        QWidget* owner = FMainForm;
        ShowModelessDialog([owner] { return new TDlgRecorderMap(owner); }, FDlgRecorderMap, false);
    });
}
