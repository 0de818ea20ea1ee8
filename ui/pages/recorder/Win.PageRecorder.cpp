/*
 * Builds the recorder page by moving a recorder view's root panel under a page panel that fills
 * the base view's area. It then sets up the view's values panel, the recording-time display and
 * which recorder sync groups the view sends and accepts. The page filters resize events on both
 * the view area and the page panel, so a size change passes from the view area to PnlPage and then
 * to the recorder panel. The base-view hooks then hand bindings, colours, sizing, translation,
 * cyclic refresh and action enabling to the recorder view.
 */
#include "Win.PageRecorder.h"

#include "AdvStyler.h"
#include "App.Styles.h"
#include "Lib.DataRecorder.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexControllerVcl.h"
#include "RActions.h"
#include "ResizeHelper.h"
#include "Win.CtlRecorderPanel.h"
#include "Win.CtlRecorderView.h"

#include <QEvent>

TPageRecorder::TPageRecorder(QObject* AOwner, bool AutoCreateView, TDataRecorder* ARecorder)
    : TBaseView(AOwner, AutoCreateView), PnlPage(new QWidget(PnlView())), FCtlView(nullptr) {
    // The page's name is its caption: the view switcher files it under it.
    setObjectName(QStringLiteral("PageRecorder"));
    setWindowTitle(QStringLiteral("PageRecorder"));
    PnlPage->setObjectName(QStringLiteral("PnlPage"));
    PnlPage->setGeometry(PnlView()->rect());
    PnlView()->installEventFilter(this);

    FCtlView = new TCtlRecorderView(this, ARecorder);
    // The view object itself stays hidden. Only its root panel is shown, moved under PnlPage so
    // the page hosts it.
    FCtlView->hide();
    FCtlView->Panel()->setParent(PnlPage);
    FCtlView->Panel()->setGeometry(PnlPage->rect());
    FCtlView->Panel()->show();
    PnlPage->installEventFilter(this);

    TCtlRecorderPanel* panel = FCtlView->CtlPanel();
    // Without the controller the config section gets a null reset action.
    QAction* reset = ::OrvexControllerVcl ? ::OrvexControllerVcl->Action("ActRecordReset") : nullptr;
    panel->InitConfigSection(QStringLiteral("RecorderPanel"), reset);
    panel->SetVariablesType(RECORDER_BUFFER_VARIABLES);
    FCtlView->PrepareValuesPanel();
    FCtlView->ShowRecTime(true);
    // The view sends sync data tagged as page recorder but accepts both page and calibration
    // recorder tags, so it follows either.
    FCtlView->SetRecorderParamSend(rspPageRecorder);
    TRecorderSyncParams accept;
    accept.Include(rspPageRecorder);
    accept.Include(rspCalibrationRecorder);
    FCtlView->SetRecorderParamsAccept(accept);
}

bool TPageRecorder::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::Resize) {
        // Resizing runs in two steps: a resize of the view area reshapes PnlPage, whose own resize
        // event then reshapes the recorder panel.
        if (Watched == PnlView()) {
            PnlPage->setGeometry(PnlView()->rect());
        } else if (Watched == PnlPage) {
            FCtlView->Panel()->setGeometry(PnlPage->rect());
        }
    }
    // No event is consumed here; the base filter still sees every event.
    return TBaseView::eventFilter(Watched, Event);
}

void TPageRecorder::InitDependencies() {
    FCtlView->CtlPanel()->SetAllowsBindings(::OrvexController ? ::OrvexController->FAllowsBindings : nullptr);
}

void TPageRecorder::PrepareControls(TResizeHelper* AHelper) {
    // The view lays itself out from its own size: the helper only moves and sizes its root panel.
    if (!AHelper) {
        return;
    }
    // The root panel is added with both flags true, and each descendant that exists at this moment
    // with both flags false; widgets created later are not in the list.
    AHelper->AddIgnoredControl(FCtlView->Panel(), true, true);
    for (QWidget* w : FCtlView->Panel()->findChildren<QWidget*>()) {
        AHelper->AddIgnoredControl(w, false, false);
    }
}

void TPageRecorder::UpdateControlColors() {
    if (!::Styles) {
        return;
    }
    for (QWidget* w : {PnlPage, FCtlView->Panel()->findChild<QWidget*>(QStringLiteral("PnlRecValues")),
                       FCtlView->CtlPanel()->Panel()}) {
        SetPanelColor(w, ::Styles->CustomWindowColor());
    }
}

void TPageRecorder::UpdateControlSize(QWidget* AControl) {
    // A null control means a full pass: both branches run.
    if (!AControl || AControl == FCtlView->Panel()->findChild<QWidget*>(QStringLiteral("ScrBRecView"))) {
        FCtlView->ScrBRecViewResize();
        FCtlView->UpdateFonts();
    }
    if (!AControl || AControl == FCtlView->Panel()) {
        FCtlView->ResizeValuesPanel();
    }
}

void TPageRecorder::RetranslateUI() {
    // The channel names too: they are the variables' texts, translated anew with the language.
    FCtlView->RetranslateSelfAndPanel();
}

void TPageRecorder::UpdateCyclicValues() {
    const TDataRecorder* recorder = ::DataRecorder;
    // With no global recorder the view is refreshed as not recording.
    FCtlView->RefreshView(false, recorder && recorder->Recording());
}

void TPageRecorder::UpdateUI(bool ViewActive) {
    FCtlView->EnableHiddenActions(windowTitle(), ViewActive);
}
