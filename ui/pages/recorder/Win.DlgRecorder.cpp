#include "Win.DlgRecorder.h"

#include "App.Styles.h"
#include "Lib.Binder.h"
#include "Lib.CommonUi.h"
#include "ResizeHelper.h"
#include "Win.CtlRecorderChart.h"
#include "Win.PageRecorder.h"

#include <QTimer>

namespace {
const QSize KFrame(6, 29);
}  // namespace

TDlgRecorderBase::TDlgRecorderBase(QWidget* AParent, const QString& AName, const QString& ACaption,
                                   QSize AClient, QSize AMinimum)
    : QDialog(AParent),
      FPnlDialog(new QWidget(this)),
      FResizeHelperDlg(new TResizeHelper(this)),
      FSettle(new QTimer(this)) {
    setObjectName(AName);
    setWindowTitle(ACaption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(9);
    f.setBold(true);
    setFont(f);
    // AMinimum is the outer size with the designed frame (6 x 29 pixels); Qt limits the client.
    setMinimumSize(AMinimum - KFrame);
    resize(AClient);
    FPnlDialog->setObjectName(QStringLiteral("PnlDialog"));
    FPnlDialog->setGeometry(rect());
    FResizeHelperDlg->setObjectName(QStringLiteral("ResizeHelperDlg"));
    FResizeHelperDlg->SetAutoFormCreate(false);
    FResizeHelperDlg->SetAutoFormResize(false);
    FResizeHelperDlg->OnAfterResize = [](QObject*) {
        if (CommonUi) {
            CommonUi->ResizeControlOverlays();
        }
    };
    FResizeHelperDlg->OnUpdateControlLocation = [this](TResizeInfo* Info) {
        if (FRecView) {
            FRecView->UpdateControlSize(Info->FControl);
        }
    };
    FSettle->setSingleShot(true);
    FSettle->setInterval(KSettleMs);
    connect(FSettle, &QTimer::timeout, this, [this] { LayOutContent(); });
}

void TDlgRecorderBase::FormCreate() {
    // Owned by the window, not one of the switcher's automatically made pages.
    if (ViewSwitcher) {
        ViewSwitcher->CreateBaseView(GetRecClass(), FRecView, this, false);
    } else {
        FRecView = GetRecClass()(this, false);
    }
    FRecView->hide();
    FRecView->PnlView()->setParent(FPnlDialog);
    FRecView->PnlView()->setGeometry(FPnlDialog->rect());
    FRecView->PnlView()->show();
}

bool TDlgRecorderBase::ResizePending() const {
    return FSettle->isActive();
}

void TDlgRecorderBase::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // The layout to scale is the one complete at the first show: the moved content at the
    // designed size, with the controls the view lays out itself left to it. The content is hidden
    // until then (the first size change hid it), so the view has not laid itself out yet: it does
    // so first, or its panels would be recorded at Qt's default size and its inner views at the
    // size they were made at (a page's), and every rescaling would put those back.
    if (FRecView && !FResizeHelperDlg->Target()) {
        LayOutContent();
        FResizeHelperDlg->SetTarget(FRecView->PnlView());
        FRecView->PrepareControls(FResizeHelperDlg);
    }
    FormShow();
}

void TDlgRecorderBase::FormShow() {
    if (!FRecView) {
        return;
    }
    if (ViewSwitcher) {
        ViewSwitcher->ActivateSingleView(FRecView, true, bvtSplitView);
    }
    FRecView->InitDependencies();
    FRecView->UpdateGUIToHardware();
    if (ViewSwitcher) {
        ViewSwitcher->UpdateActiveView(FRecView, true);
    } else {
        FRecView->UpdateUI(true);
        FRecView->UpdateControlSize(nullptr);
    }
    if (::Binder) {
        ::Binder->ForceBindingEvents(FRecView->objectName());
    }
    if (::Styles) {
        QPalette p = palette();
        p.setColor(QPalette::Window, ColorToQColor(::Styles->CustomWindowColor()));
        setPalette(p);
    }
    LayOutContent();
}

void TDlgRecorderBase::resizeEvent(QResizeEvent* Event) {
    QDialog::resizeEvent(Event);
    // Hidden while the frame is dragged; laid out once when the changes settle.
    FPnlDialog->hide();
    FSettle->start();
}

void TDlgRecorderBase::LayOutContent() {
    FSettle->stop();
    FPnlDialog->setUpdatesEnabled(false);
    FPnlDialog->setGeometry(rect());
    if (FRecView) {
        FRecView->PnlView()->setGeometry(FPnlDialog->rect());
        FResizeHelperDlg->UpdateTarget();
        if (FResizeHelperDlg->OnAfterResize) {
            FResizeHelperDlg->OnAfterResize(FResizeHelperDlg);
        }
        FRecView->UpdateControlSize(nullptr);
    }
    FPnlDialog->setUpdatesEnabled(true);
    FPnlDialog->show();
}

TDlgRecorder::TDlgRecorder(QWidget* AParent)
    : TDlgRecorderBase(AParent, QStringLiteral("DlgRecorder"), QStringLiteral("Big recorder window"),
                       QSize(796, 402), QSize(802, 431)) {
    FormCreate();
}

TBaseViewClass TDlgRecorder::GetRecClass() const {
    return TBaseView::ClassOf<TPageRecorder>();
}

TDlgRecorderSmall::TDlgRecorderSmall(QWidget* AParent)
    : TDlgRecorderBase(AParent, QStringLiteral("DlgRecorderSmall"), QStringLiteral("Small recorder window"),
                       QSize(796, 140), QSize(802, 169)) {
    FormCreate();
}

TBaseViewClass TDlgRecorderSmall::GetRecClass() const {
    return TBaseView::ClassOf<TCtlRecorderChart>();
}
