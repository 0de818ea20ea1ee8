// The readings windows, form part: the big window shown modally and opened again while it asks for
// it, the small window made once and kept, and the reset of their displays. Main thread only.

#include "Lib.BaseView.h"
#include "Lib.Common.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.Translate.h"
#include "Win.DlgReadings.h"
#include "Win.DlgReadingsSmall.h"

#include <QCoreApplication>

// Both reset actions go through ReadingsResetExecute, and each lambda reads its window pointer
// only when it fires, so a reset before the window exists gets null and does nothing.
void TOrvexControllerVcl::InstallReadingsHandlers() {
    InstallActionHandler("ActReadings", [this](QObject*) { ActReadingsExecute(); });
    InstallActionHandler("ActReadingsSmall", [this](QObject*) { ActReadingsSmallExecute(); });
    InstallActionHandler("ActReadingsReset", [this](QObject*) { ReadingsResetExecute(FDlgReadings); });
    InstallActionHandler("ActReadingsSmallReset",
                         [this](QObject*) { ReadingsResetExecute(FDlgReadingsSmall); });
}

// The big window is shown modally and made again as long as it sets ReopenRequested while open.
// The flag is cleared before each showing, so one request gives exactly one more opening.
void TOrvexControllerVcl::ActReadingsExecute() {
    QObject* actions = FActionList;
    QWidget* owner = FMainForm;
    do {
        TDlgReadings::ReopenRequested = false;
        ShowDialog([actions, owner] { return new TDlgReadings(actions, owner); }, FDlgReadings, false);
        // Queued events run here, before the flag is checked and a new dialog is made.
        QCoreApplication::processEvents();
    } while (TDlgReadings::ReopenRequested);
}

void TOrvexControllerVcl::ActReadingsSmallExecute() {
    // The small window is made, translated, set up by the view switcher and listed in
    // FActiveDialogs only once. Later calls reuse it.
    if (!FDlgReadingsSmall) {
        QObject* actions = FActionList;
        QWidget* owner = FMainForm;
        FDlgReadingsSmall = new TDlgReadingsSmall(actions, owner, owner);
        if (Common) {
            Common->Translate(FDlgReadingsSmall);
        }
        if (ViewSwitcher) {
            ViewSwitcher->InitView(FDlgReadingsSmall, false);
        }
        FActiveDialogs.emplace_back(FDlgReadingsSmall);
    }
    auto* window = qobject_cast<TDlgReadingsSmall*>(FDlgReadingsSmall);
    if (!window) {
        if (Common) {
            Common->WarningMessage(::Translate("Unable to show readings window") + QStringLiteral(" :("));
        }
        return;
    }
    // A click on a window that is already open moves it back to its default position.
    if (window->isVisible()) {
        window->SetDefaultPosition();
    } else {
        window->show();
    }
}

void TOrvexControllerVcl::ReadingsResetExecute(QWidget* Window) {
    if (!Window || !Common || !Common->YesNoQuestion(::Translate("Reset default readings settings?"))) {
        return;
    }
    // The reset is chosen by the window's real type. A window of any other type is left as it is.
    if (auto* big = qobject_cast<TDlgReadings*>(Window)) {
        big->ResetSettings();
    } else if (auto* small = qobject_cast<TDlgReadingsSmall*>(Window)) {
        small->ResetSettings();
    }
}
