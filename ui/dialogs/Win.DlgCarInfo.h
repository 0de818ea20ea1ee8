#pragma once
// "Car and workshop details": the modal dialog around one TCtlCarInfo, made anew on each opening by
// the controller's modal dialog service and freed after closing. Between showing and closing it is
// an active view (its control gets the main tick). Closing writes nothing: the edits went to the
// variables already. Main thread only.

#include "Lib.Interfaces.h"

#include <QDialog>

class QAction;
class QFrame;
class QMenuBar;
class QPushButton;
class TCtlCarInfo;
class TResizeInfo;

class TDlgCarInfo : public QDialog, public IBaseView {
    Q_OBJECT
public:
    // ActionList (may be nullptr) lends the main window's hidden short-cut actions.
    explicit TDlgCarInfo(QObject* ActionList = nullptr, QWidget* Parent = nullptr);
    ~TDlgCarInfo() override;

    TCtlCarInfo* CtlInfo() const { return FCtlInfo; }

    // --- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget*) override;
    void RetranslateUI() override {}
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override {}
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool) override {}

    // Scales the dialog's contents when the user resizes it, from the layout of its first show.
    TResizeHelper* ResizeHelperDlg;
    QFrame* PnlDialog;
    QFrame* PnlButtons;
    QPushButton* BtBOk;
    QMenuBar* MnuDialog;
    QAction* MnIDialogClose;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void done(int Result) override;

private:
    void FormShow();
    void FormClose();
    TCtlCarInfo* FCtlInfo = nullptr;
    bool FActive = false;
};
