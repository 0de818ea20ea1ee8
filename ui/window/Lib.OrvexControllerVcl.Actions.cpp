// The controller's page-bound short-cuts, form part: the actions that answer keys only while their
// page is shown, and the space bar of the recorder's marker. Main thread only.

#include "Lib.BaseView.h"
#include "Lib.Common.h"
#include "Lib.OrvexControllerVcl.h"
#include "RActions.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// Virtual keys with the modifier bits of the numeric short-cuts.
constexpr int KShortCutEsc = 27;
constexpr int KShortCutEnter = 13;
constexpr int KShortCutAltRight = 32807;
constexpr int KShortCutAltLeft = 32805;
constexpr int KShortCutShiftAltRight = 40999;
constexpr int KShortCutShiftAltLeft = 40997;
constexpr int KShortCutCtrlAltRight = 49191;
constexpr int KShortCutCtrlAltLeft = 49189;
constexpr int KShortCutCtrlF = 16454;
constexpr int KShortCutSpace = 32;

// Enabled as asked, except an action whose behaviour is not built yet, which stays disabled.
void SetEnabledUnlessPending(QAction* Action, bool Value) {
    // The action is enabled only when Value is true and its "PendingHandler" property is false. A
    // missing property converts to false, so it does not block. For example, Value true with the
    // property set to true leaves the action disabled.
    Action->setEnabled(Value && !Action->property("PendingHandler").toBool());
}

// This is false while ViewSwitcher is null, so every page-bound action below stays disabled until
// the view switcher exists.
bool ActiveView(const QString& Caption) {
    return ViewSwitcher && ViewSwitcher->HasActiveView(Caption);
}

// An edit box that takes typed text: a line, text or spin edit that is not read-only.
bool IsEditableEdit(const QWidget* Control) {
    // qobject_cast gives null for a null Control and for any other widget type, so those fall
    // through to false. Each edit type is tried in turn, and a read-only edit also counts as not
    // editable.
    if (const auto* line = qobject_cast<const QLineEdit*>(Control)) {
        return !line->isReadOnly();
    }
    if (const auto* text = qobject_cast<const QTextEdit*>(Control)) {
        return !text->isReadOnly();
    }
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(Control)) {
        return !plain->isReadOnly();
    }
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(Control)) {
        return !spin->isReadOnly();
    }
    return false;
}

}  // namespace

// Twelve actions, "ActCorrsMapShC1" to "ActCorrsMapShC12", are looked up by name, and a missing
// one is skipped.
void TOrvexControllerVcl::EnableHiddenCorrsMapActions(const TKeyDownEvent& KeyHandler) {
    const bool active = ActiveView(QStringLiteral("PageCorrsMap"));
    for (int n = 1; n <= 12; ++n) {
        if (TAction* action = Action(QStringLiteral("ActCorrsMapShC%1").arg(n).toLatin1().constData())) {
            SetEnabledUnlessPending(action, active);
        }
    }
    // The key handler is stored whether or not the map page is active.
    FCorrsMapKeyDown = KeyHandler;
}

void TOrvexControllerVcl::EnableHiddenModelActions() {
    const bool active = ActiveView(QStringLiteral("PageModel"));
    TAction* read = Action("ActHiddenModelManualRead");
    TAction* write = Action("ActHiddenModelManualWrite");
    // If either action is missing, neither its short-cut nor its enabled state changes.
    if (!read || !write) {
        return;
    }
    // On any other page the short-cuts are cleared to 0, so Esc and Enter are not taken by these
    // hidden actions there.
    read->SetShortCut(active ? KShortCutEsc : 0);
    write->SetShortCut(active ? KShortCutEnter : 0);
    SetEnabledUnlessPending(read, active);
    SetEnabledUnlessPending(write, active);
}

void TOrvexControllerVcl::EnableHiddenRecorderActions(const QString&,
                                                      const std::function<void(QObject*)>& PrevSample,
                                                      const std::function<void(QObject*)>& NextSample) {
    TAction* next = Action("ActMarkingNext");
    TAction* prev = Action("ActMarkingPrev");
    TAction* nextSample = Action("ActRecorderNextSample");
    TAction* prevSample = Action("ActRecorderPreviousSample");
    if (!next || !prev || !nextSample || !prevSample) {
        return;
    }
    // Unlike the map and model actions, the recorder's short-cuts are set and enabled without
    // checking which view is active.
    next->SetShortCut(KShortCutAltRight);
    prev->SetShortCut(KShortCutAltLeft);
    nextSample->SetShortCut(KShortCutShiftAltRight);
    prevSample->SetShortCut(KShortCutShiftAltLeft);
    next->AddSecondaryShortCut(KShortCutCtrlAltRight);
    prev->AddSecondaryShortCut(KShortCutCtrlAltLeft);
    // The sample steps go to the view activated last.
    FRecorderPrevSample = PrevSample;
    FRecorderNextSample = NextSample;
    // The handlers are installed after the steps are stored. They read the members on every run,
    // so a later call replaces the steps without installing again.
    InstallRecorderSampleHandlers();
    for (TAction* action : {next, prev, nextSample, prevSample}) {
        SetEnabledUnlessPending(action, true);
    }
    if (TAction* search = Action("ActRecorderSearch")) {
        search->SetShortCut(KShortCutCtrlF);
    }
    if (TAction* synchNext = Action("ActSynchMarkingNext")) {
        // The synchronised marking actions copy the primary short-cuts set just above, so this
        // must stay after those two lines.
        synchNext->SetShortCut(next->ShortCut());
    }
    if (TAction* synchPrev = Action("ActSynchMarkingPrev")) {
        synchPrev->SetShortCut(prev->ShortCut());
    }
}

void TOrvexControllerVcl::InstallRecorderSampleHandlers() {
    // Each handler keeps a pointer to a member std::function and checks it at every run. When it
    // is empty, a warning beep names the caller, but only if Common exists.
    const auto forward = [](const char* Caller, const std::function<void(QObject*)>* Step) {
        return [Caller, Step](QObject* Sender) {
            if (*Step) {
                (*Step)(Sender);
            } else if (Common) {
                Common->WarningBeep(QString::fromLatin1(Caller), false);
            }
        };
    };
    InstallActionHandler("ActRecorderPreviousSample",
                         forward("ActRecorderPreviousSampleExecute", &FRecorderPrevSample));
    InstallActionHandler("ActRecorderNextSample",
                         forward("ActRecorderNextSampleExecute", &FRecorderNextSample));
}

// The page is given by caption, so the same zoom actions follow whichever recorder-like page the
// caller names.
void TOrvexControllerVcl::EnableHiddenZoomActions(const QString& PageCaption) {
    const bool active = ActiveView(PageCaption);
    if (TAction* zoomIn = Action("ActRecorderZoomIn")) {
        SetEnabledUnlessPending(zoomIn, active);
    }
    if (TAction* zoomOut = Action("ActRecorderZoomOut")) {
        SetEnabledUnlessPending(zoomOut, active);
    }
}

void TOrvexControllerVcl::ScreenOnChangeActiveControl(QWidget* Now) {
    // While the controller is being destroyed, focus changes no longer touch the actions.
    if (FDestroying) {
        return;
    }
    if (TAction* add = Action("ActMarkingsAdd")) {
        // In a typed-text edit the space short-cut is cleared so that a space goes into the text;
        // anywhere else, including no focus (null), space adds a marking.
        add->SetShortCut(IsEditableEdit(Now) ? 0 : KShortCutSpace);
    }
}
