/*
 * Builds the DI correction tool window with the DI configuration page's builders and lets the
 * event engine wire its controls; every view call then goes to the engine's wrapper for this
 * window. FInstance holds the one window. ShowToolWindow makes it through the view switcher and
 * centres it, and the destructor clears it. FClosing marks a window that has begun closing, so
 * that a second close and a new ShowToolWindow leave it alone. A program-made show registers the
 * window as an active view and checks the hardware, and that check may queue the window's own
 * close.
 */
#include "Win.DlgDISubstTimeCorr.h"

#include "AdvStyler.h"
#include "App.Styles.h"
#include "Lib.BaseView.h"
#include "Lib.Binder.h"
#include "Lib.EventEngine.h"
#include "Lib.OrvexController.h"
#include "Win.EngineDrivenPage.h"
#include "Win.PageDIConfig.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

namespace {

const QString KName = QStringLiteral("DlgDISubstTimeCorr");

}  // namespace

TDlgDISubstTimeCorr* TDlgDISubstTimeCorr::FInstance = nullptr;

TDlgDISubstTimeCorr::TDlgDISubstTimeCorr(QWidget* AOwner)
    : TDlgToolWindow(AOwner), PnlDialog(new QFrame(this)) {
    using namespace PageLayout;
    setObjectName(KName);
    // A dialog border with the system menu only, not stay-on-top, centred on the main form.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetPosition(poOwnPlacement);
    SetDialogBorder(true);
    setWindowTitle(QStringLiteral("Correction for another injections in the cycle"));
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    resize(792, 198);
    PnlDialog->setObjectName(QStringLiteral("PnlDialog"));
    PnlDialog->setAutoFillBackground(true);
    PnlDialog->setGeometry(rect());
    // The page's own builder gives these controls the names the DI engine's bindings look for.
    TPageDIConfig::BuildFurtherInjections(PnlDialog, "GrBDITimeWSubstVal", 2, 2);
    QFrame* spike = Panel(PnlDialog, "PnlSpikeWidth", 2, 170, 392, 24);
    // The caption takes room from the value, a few digits.
    Label(spike, "LblDiSpikeWidthCaption", QStringLiteral("High voltage spike width:"), 4, 2, 224);
    Label(spike, "LblDiSpikeWidthValue", QString(), 232, 2, 60);
    Label(spike, "LblDiSpikeWidthUnit", QStringLiteral("[us]"), 296, 2, 40);
    TPageDIConfig::BuildInjectionTimeCheck(PnlDialog, 398, 2);

    // FormCreate: the engines' bindings and handlers, then the debug group by the DI debug mode.
    if (EventEngine) {
        // Without an event engine the controls stay unwired, and every forwarding method below
        // does nothing.
        EventEngine->WireEvents(this);
    }
    InitDependencies();
    // The debug group's visibility is known only after InitDependencies. A hidden group takes its
    // width from the window: for example, 792 with a 390-wide group leaves 402, and the panel
    // follows.
    if (auto* debug = findChild<QWidget*>(QStringLiteral("GrBTrueTimeDebug")); debug && debug->isHidden()) {
        resize(width() - debug->width(), height());
        PnlDialog->setGeometry(rect());
    }
    // A dialog border: the user does not resize the window.
    setFixedSize(size());
}

TDlgDISubstTimeCorr::~TDlgDISubstTimeCorr() {
    // The switcher and the binder drop this window before its widgets go, so neither keeps
    // pointers into freed controls.
    if (ViewSwitcher) {
        ViewSwitcher->UnregisterView(this);
    }
    if (Binder) {
        Binder->UnbindControls(this);
    }
    // Cleared only while this is still the instance: ShowToolWindow may already have forgotten
    // this closing window and made another.
    if (FInstance == this) {
        FInstance = nullptr;
    }
}

void TDlgDISubstTimeCorr::ShowToolWindow(QObject* Activator, QWidget* MainForm) {
    // When this returns false, no new window is made.
    if (!BeforeShowToolWindow(Activator)) {
        return;
    }
    if (FInstance) {
        // An older window still on its way out (closed by the user, freed after this event):
        // forgotten; one still registered goes at once.
        if (FInstance->FClosing) {
            FInstance = nullptr;
        } else if (ViewSwitcher) {
            ViewSwitcher->CloseToolWindow(FInstance, true);
        }
    }
    if (!ViewSwitcher) {
        return;
    }
    // The lines below use FInstance as the window CreateView has just made.
    ViewSwitcher->CreateView(FInstance);
    FInstance->AttachToActivator(Activator);
    const QRect area = MainForm ? MainForm->frameGeometry()
                       : QGuiApplication::primaryScreen()
                           ? QGuiApplication::primaryScreen()->availableGeometry()
                           : QRect();
    FInstance->move(area.center() - FInstance->rect().center());
    FInstance->show();
}

bool TDlgDISubstTimeCorr::CanShowForPage(const QString& PageName) const {
    // PageName must match exactly, case included. On any other page the switcher hides the window
    // and restores it later.
    static const QStringList pages = {QStringLiteral("PageModel"), QStringLiteral("PageMap"),
                                      QStringLiteral("PageCorrsMap"), QStringLiteral("PageLinearCorrs"),
                                      QStringLiteral("PageDIAngle")};
    return pages.contains(PageName);
}

IBaseView* TDlgDISubstTimeCorr::Wrapper() {
    // Null without an event engine, so each forwarding method then does nothing.
    return EventEngine ? EventEngine->Wrapper(this) : nullptr;
}

void TDlgDISubstTimeCorr::InitDependencies() {
    if (IBaseView* wrapper = Wrapper()) {
        wrapper->InitDependencies();
    }
}

void TDlgDISubstTimeCorr::CleanDependencies() {
    if (IBaseView* wrapper = Wrapper()) {
        wrapper->CleanDependencies();
    }
}

void TDlgDISubstTimeCorr::PrepareControls(TResizeHelper* AHelper) {
    if (IBaseView* wrapper = Wrapper()) {
        wrapper->PrepareControls(AHelper);
    }
}

void TDlgDISubstTimeCorr::UpdateControlColors() {
    if (Styles) {
        QPalette palette = PnlDialog->palette();
        palette.setColor(QPalette::Window, ColorToQColor(Styles->CustomDialogColor()));
        PnlDialog->setPalette(palette);
    }
    if (IBaseView* wrapper = Wrapper()) {
        wrapper->UpdateControlColors();
    }
}

void TDlgDISubstTimeCorr::UpdateControlSize(QWidget* AControl) {
    if (IBaseView* wrapper = Wrapper()) {
        wrapper->UpdateControlSize(AControl);
    }
}

void TDlgDISubstTimeCorr::RetranslateUI() {
    if (IBaseView* wrapper = Wrapper()) {
        wrapper->RetranslateUI();
    }
}

void TDlgDISubstTimeCorr::UpdateCyclicValues() {
    if (IBaseView* wrapper = Wrapper()) {
        wrapper->UpdateCyclicValues();
    }
}

void TDlgDISubstTimeCorr::UpdateGUIToHardware() {
    // Having no controller counts the same as having no direct injection.
    if (!OrvexController || !OrvexController->UIFlags()[uiDirect]) {
        // After the current event: this may run inside the window's own showing.
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    if (IBaseView* wrapper = Wrapper()) {
        wrapper->UpdateGUIToHardware();
    }
}

void TDlgDISubstTimeCorr::showEvent(QShowEvent* Event) {
    TDlgToolWindow::showEvent(Event);
    // A spontaneous show, such as a restore by the window system, skips the registration, the
    // hardware check and the forced bindings.
    if (Event->spontaneous()) {
        return;
    }
    if (ViewSwitcher) {
        ViewSwitcher->UpdateActiveView(this, true);
    }
    // Runs after the view is registered, so a close queued here finds it active and closeEvent
    // unregisters it.
    UpdateGUIToHardware();
    // Skipped once closing has begun, so a window on its way out gets no binding events.
    if (Binder && !FClosing) {
        Binder->ForceBindingEvents(KName);
    }
}

void TDlgDISubstTimeCorr::closeEvent(QCloseEvent* Event) {
    // A second close, such as the queued one after the user's, is ignored; the first one has
    // already unregistered the view.
    if (FClosing) {
        Event->ignore();
        return;
    }
    FClosing = true;
    if (ViewSwitcher) {
        ViewSwitcher->UpdateActiveView(this, false);
    }
    TDlgToolWindow::closeEvent(Event);
}
