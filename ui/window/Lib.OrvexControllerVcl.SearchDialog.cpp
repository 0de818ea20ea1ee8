/*
 * Builds the gas ECU search dialog on the main form and routes its progress, init-status and show
 * callbacks to this controller's handlers. It keeps the dialog as the current connection dialog
 * until ExecuteSearchGasEcuDialog runs it modally and deletes it.
 */
#include "Lib.OrvexControllerVcl.h"
#include "Lib.PlatformUtil.h"
#include "Win.DlgConnection.h"

#include <QDialog>

TDlgConnection* TOrvexControllerVcl::PrepareSearchGasEcuDialog() {
    auto* dlg = new TDlgConnection(FMainForm);
    dlg->FOnUpdate = [this](int& Max, int& Step, QString& Port, QString& Name) {
        return OnUpdateSearchDialog(Max, Step, Port, Name);
    };
    dlg->FOnCheckInitStatus = [this](bool& Init, bool& App) { OnCheckGasEcuInitStatus(Init, App); };
    dlg->FOnShow = [this] { SearchDialogShow(); };
    FDlgConnection = dlg;
    return dlg;
}

TDlgConnection* TOrvexControllerVcl::DlgConnection() const {
    return qobject_cast<TDlgConnection*>(FDlgConnection.data());
}

int TOrvexControllerVcl::ExecuteSearchGasEcuDialog() {
    TDlgConnection* dlg = PrepareSearchGasEcuDialog();
    const int result = dlg->exec();
    delete dlg;
    // Any result other than Rejected, a custom code included, counts as mrOk.
    return result == QDialog::Rejected ? mrCancel : mrOk;
}
