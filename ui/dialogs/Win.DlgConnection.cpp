/*
 * Runs the connection window's polling loop. Showing starts the timer, and each tick pulls the
 * search state from FOnUpdate, fills the status line and the bar, then asks FOnCheckInitStatus
 * whether to switch to the found-device text. FitStatusLine lays out the line's three labels after
 * every tick and whenever the panel asks for layout or is resized, which reaches it through the
 * event filter. Hiding stops the timer. A search that has ended stops it too and closes the dialog
 * with mrClose.
 */
#include "Win.DlgConnection.h"

#include "ControlAlign.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "ResizeHelper.h"

#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace {
constexpr int KTimerMs = 50;
// Names of this length or longer are cut to KShownName characters plus "...". A 40-character name
// shows as 35 characters, while one of 33 to 35 characters stays whole.
constexpr int KLongName = 36;
constexpr int KShownName = 32;
}  // namespace

TDlgConnection::TDlgConnection(QWidget* Parent)
    : QDialog(Parent),
      TimerSearch(new QTimer(this)),
      PnlStatus(new QWidget(this)),
      ResizeHelper(new TResizeHelper(this)) {
    setObjectName(QStringLiteral("DlgConnection"));
    setWindowTitle(::Translate("Device connection"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(420, 112);
    PnlStatus->setObjectName(QStringLiteral("PnlStatus"));
    PnlStatus->setGeometry(8, 8, 404, 24);
    LblStatus = new QLabel(::Translate("Searching for device"), PnlStatus);
    LblPercent = new QLabel(QStringLiteral("(0%)"), PnlStatus);
    LblProgress = new QLabel(QStringLiteral("..."), PnlStatus);
    LblStatus->setObjectName(QStringLiteral("LblStatus"));
    LblPercent->setObjectName(QStringLiteral("LblPercent"));
    LblProgress->setObjectName(QStringLiteral("LblProgress"));
    // Left, right and the rest, as the status line was designed.
    SetAlign(LblStatus, alLeft);
    SetAlign(LblPercent, alRight);
    SetAlign(LblProgress, alClient);
    LblStatus->setProperty("AutoSize", true);
    LblPercent->setProperty("AutoSize", true);
    // A new text or font asks the line for room; the rescaled line has new room to share.
    PnlStatus->installEventFilter(this);
    FitStatusLine();
    PrbSearch = new QProgressBar(this);
    PrbSearch->setObjectName(QStringLiteral("PrbSearch"));
    PrbSearch->setGeometry(8, 38, 404, 18);
    // A smooth bar showing the real value, no text.
    PrbSearch->setTextVisible(false);
    // Never an empty range: Qt shows a bar whose minimum equals its maximum as a busy animation.
    PrbSearch->setRange(0, 1);
    PrbSearch->setStyleSheet(QStringLiteral("QProgressBar::chunk { margin: 0px; }"));
    BtBCancel = new QPushButton(::Translate("CANCEL"), this);
    BtBCancel->setObjectName(QStringLiteral("BtBCancel"));
    BtBCancel->setGeometry(160, 68, 100, 30);
    BtBCancel->setDefault(true);
    TimerSearch->setInterval(KTimerMs);
    connect(TimerSearch, &QTimer::timeout, this, &TDlgConnection::TimerSearchTimer);
    // CANCEL rejects, which the caller can tell apart from mrClose.
    connect(BtBCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    ResizeHelper->SetTarget(this);
    ResizeHelper->SetAutoFormResize(true);
}

void TDlgConnection::showEvent(QShowEvent* Event) {
    // Each showing starts from an empty bar and restarts the polling.
    PrbSearch->setValue(0);
    TimerSearch->start();
    // Centred on the parent's top-level window when there is one; otherwise the window system
    // places it.
    if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
        move(owner->geometry().center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(Event);
    // FOnShow runs after the base handling, so the search begins once the dialog is shown.
    if (FOnShow) {
        FOnShow();
    }
}

void TDlgConnection::hideEvent(QHideEvent* Event) {
    // No tick runs after hiding, so a closed dialog never calls done again.
    TimerSearch->stop();
    QDialog::hideEvent(Event);
}

void TDlgConnection::TimerSearchTimer() {
    int max = 0;
    int step = 0;
    QString portNumber;
    QString portName;
    // Without an FOnUpdate handler, running is false and the first tick closes the dialog. With
    // max 8, step 9 ends the search, while step 8 still shows a full bar.
    const bool running = FOnUpdate && FOnUpdate(max, step, portNumber, portName);
    const bool finished = !running || max < step;
    if (portName.size() >= KLongName) {
        portName = portName.left(KShownName) + QStringLiteral("...");
    }
    LblStatus->setText(!portName.isEmpty()
                           ? Format(QStringLiteral("%s %s"), {::Translate("Searching for device"), portName})
                           : ::Translate("Waiting"));
    // Nothing to search yet (no ports) is an empty bar, not a busy one.
    const int shownMax = std::max(max, 1);
    if (PrbSearch->maximum() != shownMax) {
        PrbSearch->setMaximum(shownMax);
    }
    PrbSearch->setValue(step);
    // 64-bit, so step * 100 cannot overflow. With max 8 and step 3 this gives 300 / 8 = 37%; max 0
    // shows 0%.
    const std::int64_t percent = max != 0 ? std::int64_t(step) * 100 / max : 0;
    LblPercent->setText(Format(QStringLiteral("(%d%%)"), {static_cast<int>(percent)}));
    if (FOnCheckInitStatus) {
        // If the handler sets neither flag, the line stays as it is: initProgress true with
        // appMode false takes neither branch.
        bool initProgress = true;
        bool appMode = false;
        FOnCheckInitStatus(initProgress, appMode);
        if (initProgress && appMode) {
            LblStatus->setText(Format(QStringLiteral("%s: %s"), {::Translate("Device found"), portName}));
            LblPercent->hide();
            QFont bold = LblProgress->font();
            bold.setBold(true);
            LblProgress->setFont(bold);
            LblProgress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            LblProgress->setText(::Translate("Reading settings..."));
        } else if (!initProgress) {
            if (FSearchPortLabel) {
                FSearchPortLabel->setText(
                    Format(QStringLiteral("%s %s"), {::Translate("Searching for device"), portName}));
                FSearchPortLabel->show();
            }
            LblPercent->show();
            LblProgress->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            LblProgress->setText(QStringLiteral("..."));
        }
    }
    FitStatusLine();
    if (finished) {
        TimerSearch->stop();
        // Stopped before done so that no tick runs while the dialog closes.
        done(mrClose);
    }
}

bool TDlgConnection::eventFilter(QObject* Watched, QEvent* Event) {
    // LayoutRequest comes when a label's text or font changes its size hint; Resize comes when the
    // resize helper rescales the panel.
    if (Watched == PnlStatus && (Event->type() == QEvent::LayoutRequest || Event->type() == QEvent::Resize)) {
        FitStatusLine();
    }
    return QDialog::eventFilter(Watched, Event);
}

void TDlgConnection::FitStatusLine() {
    // The percentage is sized first because the status's room depends on it. A 404-wide panel with
    // a 40-wide percentage leaves the status at most 364; a hidden percentage leaves it the whole
    // panel, and the status never goes below 0.
    LblPercent->resize(LblPercent->sizeHint().width(), LblPercent->height());
    const int room = PnlStatus->width() - (LblPercent->isHidden() ? 0 : LblPercent->width());
    LblStatus->resize(std::clamp(LblStatus->sizeHint().width(), 0, std::max(0, room)), LblStatus->height());
    // At once, also before the dialog is first shown (a hidden label's resize is not sent yet).
    Realign(PnlStatus);
}
