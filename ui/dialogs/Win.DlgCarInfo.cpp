/*
 * The modal dialog around one car-info control. The constructor builds a fixed 608×352 form: a
 * content panel, a Close button, and a hidden menu that carries Esc and the main window's
 * short-cuts. It then gets the control from the view switcher, or makes it directly without one,
 * and moves only the control's panel into PnlDialog. Each show sets the resize target once, then
 * FormShow marks the dialog active, recolours it and forces the binding events of the dialog's and
 * the control's categories. closeEvent, done and the destructor all end in FormClose, which tells
 * the switcher about the deactivation only while FActive is set.
 */
#include "Win.DlgCarInfo.h"

#include "AdvStyler.h"
#include "App.Styles.h"
#include "Lib.BaseView.h"
#include "Lib.Binder.h"
#include "Lib.CommonUi.h"
#include "Lib.Translate.h"
#include "Lib.VclCommon.h"
#include "ResizeHelper.h"
#include "Win.CtlCarInfo.h"

#include <QAction>
#include <QFrame>
#include <QMenuBar>
#include <QPushButton>

namespace {

// The dialog's object name and binding category; FormShow forces the bindings of this category.
const QString KCategory = QStringLiteral("DlgCarInfo");

}  // namespace

TDlgCarInfo::TDlgCarInfo(QObject* ActionList, QWidget* Parent)
    : QDialog(Parent),
      ResizeHelperDlg(new TResizeHelper(this)),
      PnlDialog(new QFrame(this)),
      PnlButtons(new QFrame(this)),
      BtBOk(new QPushButton(::Translate("Close"), PnlButtons)),
      MnuDialog(new QMenuBar(this)),
      MnIDialogClose(MnuDialog->addAction(QStringLiteral("Close"))) {
    setObjectName(KCategory);
    setWindowTitle(::Translate("Car and workshop details"));
    PnlDialog->setObjectName(QStringLiteral("PnlDialog"));
    PnlButtons->setObjectName(QStringLiteral("PnlButtons"));
    // The layout to scale is the one complete at the first show, not the first polish's.
    ResizeHelperDlg->setObjectName(QStringLiteral("ResizeHelperDlg"));
    ResizeHelperDlg->SetAutoFormCreate(false);
    // After every user resize the control overlays are laid out again, but only when the common UI
    // exists.
    ResizeHelperDlg->OnAfterResize = [](QObject*) {
        if (CommonUi) {
            CommonUi->ResizeControlOverlays();
        }
    };
    // Each control the helper moves gets the dialog colour again, through UpdateControlSize.
    ResizeHelperDlg->OnUpdateControlLocation = [this](TResizeInfo* Info) {
        UpdateControlSize(Info->FControl);
    };
    BtBOk->setObjectName(QStringLiteral("BtBOk"));
    MnuDialog->setObjectName(QStringLiteral("MnuDialog"));
    MnIDialogClose->setObjectName(QStringLiteral("MnIDialogClose"));
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
    // The 352-pixel height splits into 304 for the contents and 48 for the button strip below
    // them.
    resize(608, 352);
    PnlDialog->setGeometry(0, 0, 608, 304);
    PnlButtons->setGeometry(0, 304, 608, 48);
    BtBOk->setGeometry(508, 10, 90, 28);
    BtBOk->setDefault(true);
    // Close accepts and Esc rejects; both reach done, and so FormClose.
    connect(BtBOk, &QPushButton::clicked, this, &QDialog::accept);

    // The menu only carries short-cuts: Esc and the main window's hidden actions.
    MnuDialog->setVisible(false);
    MnIDialogClose->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(MnIDialogClose);
    connect(MnIDialogClose, &QAction::triggered, this, &QDialog::reject);
    TVclCommon::AddMainWindowShortCuts(this, ActionList, MnuDialog);

    // The embedded details: a registered view of their own, owned by the dialog.
    if (ViewSwitcher) {
        // The switcher creates and registers the control into FCtlInfo; the destructor unregisters
        // it.
        ViewSwitcher->CreateView(FCtlInfo);
    } else {
        FCtlInfo = new TCtlCarInfo;
    }
    // As a plain child widget the control is freed with the dialog; the control itself stays
    // hidden and only its panel is shown.
    FCtlInfo->setParent(this, Qt::Widget);
    FCtlInfo->hide();
    // Only the control's panel moves into the dialog's panel, at offset (4, 4).
    TCommonUi::ChangeControlParent(PnlDialog, FCtlInfo->FPanel);
    FCtlInfo->FPanel->move(4, 4);
    FCtlInfo->FPanel->show();
}

TDlgCarInfo::~TDlgCarInfo() {
    // Deactivating before unregistering lets the switcher hear the change while the view is still
    // registered.
    FormClose();
    if (ViewSwitcher && FCtlInfo) {
        ViewSwitcher->UnregisterView(FCtlInfo);
    }
}

void TDlgCarInfo::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // Only the first show sets the target, so later shows keep the first show's layout as the
    // scaling reference.
    if (!ResizeHelperDlg->Target()) {
        ResizeHelperDlg->SetTarget(this);
        PrepareControls(ResizeHelperDlg);
    }
    FormShow();
}

void TDlgCarInfo::FormShow() {
    // FActive keeps a repeated show from reporting the view active twice.
    if (ViewSwitcher && !FActive) {
        ViewSwitcher->UpdateActiveView(this, true);
        FActive = true;
    }
    UpdateGUIToHardware();
    UpdateControlColors();
    if (Binder) {
        // Forcing the events fills the dialog's and the control's bound controls with the current
        // values now, not at their next change.
        Binder->ForceBindingEvents(KCategory);
        Binder->ForceBindingEvents(FCtlInfo->objectName());
    }
    // One tick straight away, so the details appear before the next main tick.
    FCtlInfo->UpdateCyclicValues();
}

void TDlgCarInfo::closeEvent(QCloseEvent* Event) {
    FormClose();
    QDialog::closeEvent(Event);
}

void TDlgCarInfo::done(int Result) {
    FormClose();
    QDialog::done(Result);
}

void TDlgCarInfo::FormClose() {
    // Reached from closeEvent, done and the destructor; only the first of these calls, while
    // FActive is set, reports the view inactive.
    if (ViewSwitcher && FActive) {
        ViewSwitcher->UpdateActiveView(this, false);
    }
    FActive = false;
}

void TDlgCarInfo::UpdateControlColors() {
    if (!Styles) {
        return;
    }
    QPalette palette = PnlDialog->palette();
    palette.setColor(QPalette::Window, ColorToQColor(Styles->CustomDialogColor()));
    PnlDialog->setPalette(palette);
    PnlDialog->setAutoFillBackground(true);
}

// Every control the resize helper moves gets the dialog colour re-applied.
void TDlgCarInfo::UpdateControlSize(QWidget*) {
    UpdateControlColors();
}
