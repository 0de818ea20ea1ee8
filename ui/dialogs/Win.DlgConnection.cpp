#include "Win.DlgConnection.h"

#include "Lib.Rtl.h"
#include "Lib.Translate.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int KTimerMs = 50;
constexpr int KLongName = 36;
constexpr int KShownName = 32;
}  // namespace

TDlgConnection::TDlgConnection(QWidget* Parent)
    : QDialog(Parent),
      LblStatus(new QLabel(::Translate("Searching for device"), this)),
      LblPercent(new QLabel(QStringLiteral("(0%)"), this)),
      LblProgress(new QLabel(QStringLiteral("..."), this)),
      PrbSearch(new QProgressBar(this)),
      BtBCancel(new QPushButton(::Translate("CANCEL"), this)),
      TimerSearch(new QTimer(this)) {
    setObjectName(QStringLiteral("DlgConnection"));
    setWindowTitle(::Translate("Device connection"));
    LblStatus->setObjectName(QStringLiteral("LblStatus"));
    LblPercent->setObjectName(QStringLiteral("LblPercent"));
    LblProgress->setObjectName(QStringLiteral("LblProgress"));
    PrbSearch->setObjectName(QStringLiteral("PrbSearch"));
    PrbSearch->setTextVisible(false);
    PrbSearch->setRange(0, 0);
    BtBCancel->setObjectName(QStringLiteral("BtBCancel"));
    BtBCancel->setDefault(true);
    auto* status = new QHBoxLayout;
    status->addWidget(LblStatus);
    status->addWidget(LblProgress, 1);
    status->addWidget(LblPercent);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(status);
    layout->addWidget(PrbSearch);
    layout->addWidget(BtBCancel, 0, Qt::AlignHCenter);
    resize(420, 120);
    TimerSearch->setInterval(KTimerMs);
    connect(TimerSearch, &QTimer::timeout, this, &TDlgConnection::TimerSearchTimer);
    connect(BtBCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

void TDlgConnection::showEvent(QShowEvent* Event) {
    PrbSearch->setValue(0);
    TimerSearch->start();
    QDialog::showEvent(Event);
    if (FOnShow) {
        FOnShow();
    }
}

void TDlgConnection::hideEvent(QHideEvent* Event) {
    TimerSearch->stop();
    QDialog::hideEvent(Event);
}

void TDlgConnection::TimerSearchTimer() {
    int max = 0;
    int step = 0;
    QString portNumber;
    QString portName;
    const bool running = FOnUpdate && FOnUpdate(max, step, portNumber, portName);
    const bool finished = !running || max < step;
    if (portName.size() >= KLongName) {
        portName = portName.left(KShownName) + QStringLiteral("...");
    }
    LblStatus->setText(!portName.isEmpty()
                           ? Format(QStringLiteral("%s %s"), {::Translate("Searching for device"), portName})
                           : ::Translate("Waiting"));
    if (PrbSearch->maximum() != max) {
        PrbSearch->setMaximum(max);
    }
    PrbSearch->setValue(step);
    const std::int64_t percent = max != 0 ? std::int64_t(step) * 100 / max : 0;
    LblPercent->setText(Format(QStringLiteral("(%d%%)"), {static_cast<int>(percent)}));
    if (FOnCheckInitStatus) {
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
    if (finished) {
        TimerSearch->stop();
        done(mrClose);
    }
}
