/*
 * Runs the single modal wait window. ShowWaitDialog creates the global DlgWait, stores the
 * caller's handlers in it and blocks in exec(). While it is shown, TimerWait fires every KTickMs,
 * and Tick asks the stop handler first and then refreshes status, progress and elapsed time. Every
 * close goes through Finish, which sets FModalResult before done(). A tick that throws stores its
 * exception and finishes with mrAbort, and ShowWaitDialog raises it again only after the form is
 * closed.
 */
#include "Win.DlgWait.h"

#include "Lib.Common.h"
#include "Lib.PlatformUtil.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"

#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QTimer>

// Set through Common->CreateForm in ShowWaitDialog and cleared by the destructor. Non-null means a
// wait dialog is running.
TDlgWait* DlgWait = nullptr;

namespace {

// Poll period for the owner's handlers.
constexpr int KTickMs = 50;
// Result when the owner's stop handler returns true, kept apart from mrCancel and mrAbort.
constexpr int KModalStop = 8;

}  // namespace

// With CustomizeWindowHint only the title bar hint is kept, so the window has no close button. It
// closes only through Finish.
TDlgWait::TDlgWait(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      PnlDIalog(new QFrame(this)),
      PnlProgress(new QFrame(PnlDIalog)),
      LblProgress(new QLabel(QStringLiteral("(0%)"), PnlProgress)),
      LblElapsedTimeCaption(new QLabel(QStringLiteral("Elapsed time:"), PnlProgress)),
      AdvSmPrBProgress(new QProgressBar(PnlProgress)),
      PnlCancel(new QFrame(PnlDIalog)),
      BtnCancel(new QPushButton(QStringLiteral("Cancel"), PnlCancel)),
      PnlStatus(new QFrame(PnlDIalog)),
      AdvCpStatus(new QProgressBar(PnlStatus)),
      LblStatus(new QLabel(QStringLiteral("..."), PnlStatus)),
      TimerWait(new QTimer(this)),
      MnuDialog(new QMenuBar(this)),
      MnIDialogClose(MnuDialog->addAction(QStringLiteral("Close"))) {
    setObjectName(QStringLiteral("DlgWait"));
    setWindowTitle(QStringLiteral("Waiting"));
    const struct {
        QObject* Object;
        const char* Name;
    } names[] = {{PnlDIalog, "PnlDIalog"},
                 {PnlProgress, "PnlProgress"},
                 {LblProgress, "LblProgress"},
                 {LblElapsedTimeCaption, "LblElapsedTimeCaption"},
                 {AdvSmPrBProgress, "AdvSmPrBProgress"},
                 {PnlCancel, "PnlCancel"},
                 {BtnCancel, "BtnCancel"},
                 {PnlStatus, "PnlStatus"},
                 {AdvCpStatus, "AdvCpStatus"},
                 {LblStatus, "LblStatus"},
                 {TimerWait, "TimerWait"},
                 {MnuDialog, "MnuDialog"},
                 {MnIDialogClose, "MnIDialogClose"}};
    for (const auto& n : names) {
        n.Object->setObjectName(QString::fromLatin1(n.Name));
    }

    // FormCreate: bold Tahoma 9, progress at 0.
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(9);
    font.setBold(true);
    setFont(font);
    // The 354 × 183 panel sits below the menu bar, whose height is added to the fixed window
    // height.
    setFixedSize(354, 183 + MnuDialog->sizeHint().height());
    const int top = MnuDialog->sizeHint().height();
    PnlDIalog->setGeometry(0, top, 354, 183);
    PnlStatus->setGeometry(0, 0, 354, 64);
    AdvCpStatus->setGeometry(16, 16, 32, 32);
    AdvCpStatus->setRange(0, 0);  // turns by itself
    AdvCpStatus->setTextVisible(false);
    LblStatus->setGeometry(60, 16, 280, 32);
    PnlProgress->setGeometry(0, 64, 354, 72);
    LblElapsedTimeCaption->setGeometry(16, 8, 220, 20);
    LblProgress->setGeometry(240, 8, 98, 20);
    LblProgress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    AdvSmPrBProgress->setGeometry(16, 36, 322, 22);
    AdvSmPrBProgress->setRange(0, 100);
    AdvSmPrBProgress->setValue(0);
    AdvSmPrBProgress->setTextVisible(false);
    PnlCancel->setGeometry(0, 136, 354, 47);
    BtnCancel->setGeometry(139, 8, 76, 28);

    TimerWait->setInterval(KTickMs);
    connect(TimerWait, &QTimer::timeout, this, [this] { TimerWaitTimer(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
    // Close from the menu takes the same path as the Cancel button, including the question or the
    // cancel handler.
    connect(MnIDialogClose, &QAction::triggered, this, [this] { BtnCancelClick(); });
}

TDlgWait::~TDlgWait() {
    // Only this object clears the global, so destroying another instance leaves a running dialog
    // registered.
    if (DlgWait == this) {
        DlgWait = nullptr;
    }
}

int TDlgWait::ShowWaitDialog(const QString& CancelText, const TNotifyEvent& OnCancel,
                             const TGetStringEvent& OnGetElapsedTime, const TGetIntegerEvent& OnGetProgress,
                             const TGetStringEvent& OnGetStatus, const TGetBooleanEvent& OnStop) {
    // A second call while one runs is a programming error, raised before anything is created.
    if (DlgWait) {
        throw EProgrammingError(QStringLiteral("DlgWait already exists"));
    }
    Common->CreateForm(DlgWait);
    // Closes the form if anything throws between creation and the normal close below.
    auto close = qScopeGuard([] {
        if (DlgWait) {
            Common->CloseForm(DlgWait);
        }
    });
    TDlgWait* dialog = DlgWait;
    dialog->FOnCancel = OnCancel;
    dialog->FOnGetElapsedTime = OnGetElapsedTime;
    dialog->FOnGetProgress = OnGetProgress;
    dialog->FOnGetStatus = OnGetStatus;
    dialog->FOnStop = OnStop;
    dialog->FCancelQuestion = CancelText;
    // Without a cancel handler or question text the user cannot cancel, and only OnStop ends the
    // wait.
    dialog->PnlCancel->setVisible(OnCancel || !CancelText.isEmpty());
    dialog->exec();
    // The result and the stored error are copied out before CloseForm; dialog is not used after
    // it.
    const int result = dialog->FModalResult;
    const std::exception_ptr error = dialog->FTickError;
    // The guard is dismissed so the form is closed once, by the next line.
    close.dismiss();
    Common->CloseForm(DlgWait);
    if (error) {
        std::rethrow_exception(error);
    }
    return result;
}

void TDlgWait::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // Resetting to 0 lets the timer ticks run again for this showing.
    FModalResult = 0;
    const bool progress = static_cast<bool>(FOnGetProgress);
    AdvSmPrBProgress->setVisible(progress);
    LblProgress->setVisible(progress);
    // The "..." is appended once, even if the same dialog is shown again.
    if (!windowTitle().endsWith(QStringLiteral("..."))) {
        setWindowTitle(windowTitle() + QStringLiteral("..."));
    }
    TimerWait->start();
}

void TDlgWait::hideEvent(QHideEvent* Event) {
    // The timer stops before hiding, so no tick runs against a closing dialog.
    TimerWait->stop();
    QDialog::hideEvent(Event);
}

void TDlgWait::Finish(int ModalResult) {
    // Set before done(), so a tick still queued sees a non-zero result and returns.
    FModalResult = ModalResult;
    done(ModalResult);
}

void TDlgWait::BtnCancelClick() {
    if (FOnCancel) {
        // With a cancel handler the owner decides what cancelling means. The dialog stays open
        // until OnStop reports true.
        FOnCancel(this);
        return;
    }
    // An empty question cancels at once; otherwise only a Yes closes with mrCancel.
    if (FCancelQuestion.isEmpty() || Common->YesNoQuestion(FCancelQuestion, QString(), true)) {
        Finish(mrCancel);
    }
}

void TDlgWait::TimerWaitTimer() {
    // Nothing runs after Finish, even if the timer fires once more before hideEvent.
    if (FModalResult != 0) {
        return;
    }
    try {
        Tick();
    } catch (...) {
        // The exception is kept rather than let through the event loop of exec().
        FTickError = std::current_exception();
        Finish(mrAbort);
    }
}

void TDlgWait::Tick() {
    if (!FOnStop) {
        // A missing stop handler raises on the first tick. TimerWaitTimer turns that into mrAbort,
        // and ShowWaitDialog raises it to the caller.
        throw EProgrammingError(QStringLiteral("OnStop not assigned in wait dialog"));
    }
    // Checked first, so a tick that ends the wait updates no labels.
    if (FOnStop()) {
        Finish(KModalStop);
        return;
    }
    if (FOnGetStatus) {
        LblStatus->setText(FOnGetStatus());
    }
    if (FOnGetProgress) {
        const int progress = FOnGetProgress();
        AdvSmPrBProgress->setValue(progress);
        // "%%" prints a percent sign, so 42 shows as "(42 %)".
        LblProgress->setText(Format(QStringLiteral("(%d %%)"), {progress}));
    }
    if (FOnGetElapsedTime) {
        LblElapsedTimeCaption->setText(Translate(QStringLiteral("Elapsed time:")) + QLatin1Char(' ') +
                                       FOnGetElapsedTime());
    }
    // Not set by ShowWaitDialog; it runs only when assigned to the field directly.
    if (FOnCyclicUpdate) {
        FOnCyclicUpdate();
    }
}
