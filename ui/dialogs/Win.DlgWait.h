#pragma once
// The modal "Waiting" window shown while a long operation runs in the background (the firmware
// stream). It never does the work: every 50 ms it asks its owner, through handlers, whether to close
// and what status, progress and elapsed time to show, and lets the user cancel.
//
// Modal results: 8 the owner's stop handler said so, 2 the user cancelled, 3 no stop handler or a
// handler that raised (the error is raised once the dialog has closed). At most one exists at a time. Main
// thread only.

#include "Lib.Types.h"

#include <QDialog>
#include <QString>
#include <exception>
#include <functional>

class QFrame;
class QLabel;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QTimer;

using TGetStringEvent = std::function<QString()>;
using TGetIntegerEvent = std::function<int()>;

class TDlgWait : public QDialog {
    Q_OBJECT
public:
    explicit TDlgWait(QWidget* Parent = nullptr);
    ~TDlgWait() override;

    // The cancel panel shows when OnCancel is set or CancelText (the question asked before
    // cancelling) is not empty. Raises EProgrammingError "DlgWait already exists" while one is
    // shown, and "OnStop not assigned in wait dialog" after a dialog without OnStop closed.
    static int ShowWaitDialog(const QString& CancelText, const TNotifyEvent& OnCancel,
                              const TGetStringEvent& OnGetElapsedTime, const TGetIntegerEvent& OnGetProgress,
                              const TGetStringEvent& OnGetStatus, const TGetBooleanEvent& OnStop);

    void BtnCancelClick();
    void TimerWaitTimer();

    TGetBooleanEvent FOnStop;
    TGetStringEvent FOnGetStatus;
    TGetIntegerEvent FOnGetProgress;
    TGetStringEvent FOnGetElapsedTime;
    TObjectProcedure FOnCyclicUpdate;
    TNotifyEvent FOnCancel;
    QString FCancelQuestion;

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    // Escape does not close it: only the owner, Cancel or the menu's Close do.
    void reject() override {}

private:
    void Finish(int ModalResult);
    void Tick();

    QFrame* PnlDIalog;
    QFrame* PnlProgress;
    QLabel* LblProgress;
    QLabel* LblElapsedTimeCaption;
    QProgressBar* AdvSmPrBProgress;
    QFrame* PnlCancel;
    QPushButton* BtnCancel;
    QFrame* PnlStatus;
    QProgressBar* AdvCpStatus;
    QLabel* LblStatus;
    QTimer* TimerWait;
    QMenuBar* MnuDialog;
    QAction* MnIDialogClose;
    int FModalResult = 0;
    // An error of a tick, raised by ShowWaitDialog once the dialog has closed: an exception must
    // not cross the dialog's event loop.
    std::exception_ptr FTickError;
};

// The shown dialog, nullptr otherwise.
extern TDlgWait* DlgWait;
