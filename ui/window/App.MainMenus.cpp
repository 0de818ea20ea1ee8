/*
 * Wires the main form's drop-down buttons to shared popup menus by object name, and filters key
 * and wheel events for the whole application through the controller. The filter keeps two records.
 * One is the key last asked at ShortcutOverride, with its answer, so the matching KeyPress is not
 * asked again. The other is the last key or wheel event passed on, so the same event travelling up
 * the parent chain reaches the controller once. Both records match an event by its key and
 * timestamp, and the second also by the event's address.
 */
#include "App.MainMenus.h"

#include "Lib.OrvexControllerVcl.h"

#include "AdvGlowButton.h"
#include "AdvMenus.h"
#include "AdvToolBarPager.h"
#include "Lib.BaseView.h"
#include "Lib.OrvexMenus.h"
#include "Lib.Types.h"
#include "Win.FormMain.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>

void AttachMainWindowMenus(TFormMainOrvex* MainForm, TOrvexMenus* Menus) {
    // With either pointer null nothing is wired and nothing is raised.
    if (!MainForm || !Menus) {
        return;
    }
    const char* const buttons[][2] = {
        {"AdvGwBGasEcuPort", "AdvPopMnPorts"},
        {"AdvGwBLanguageSelect", "AdvPopMnLanguage"},
        {"AdvGwBRecorderOperations", "AdvPopMnRecorderBigOptions"},
        {"AdvGwBDIEngineType", "AdvPopMnDIEngType"},
        {"AdvGwBPredefinedGasTab", "AdvPopMnPredefinedGasTab"},
        {"AdvGwBPredefinedPairsTab", "AdvPopMnPredefinedPairTab"},
        {"AdvGwBOBDProtocol", "AdvPopMnObdProtocol"},
        {"AdvGwBObdAutoConnect", "AdvPopMnObdAutoconnect"},
        {"AdvGwBDebugThreadOptions", "PopMnDebugOpt"},
        {"AdvGwBDebugClearVars", "PopMnClearDebugVars"},
        {"AdvGwBDebugSoft", "PopMnSoftDebug"},
    };
    for (const auto& [buttonName, menuName] : buttons) {
        auto* button = MainForm->findChild<TAdvGlowButton*>(QLatin1String(buttonName));
        TAdvPopupMenu* menu = Menus->Menu(QLatin1String(menuName));
        // A missing button or menu raises EProgrammingError naming the button, so a renamed widget
        // or menu cannot leave a button without its menu unnoticed.
        if (!button || !menu) {
            throw EProgrammingError(QStringLiteral("Menu button not found: %s"),
                                    {QString::fromLatin1(buttonName)});
        }
        button->SetDropDownMenu(menu);
        button->SetDropDownButton(true);
    }
    auto* menuButton = MainForm->findChild<TAdvShapeButton*>(QStringLiteral("MainMenuShapeButton"));
    // A missing MENU button is tolerated, unlike the drop-down buttons above.
    if (menuButton) {
        menuButton->SetPreviewMenu(Menus->AdvRibbonPreviewMenu());
        // The preview menu is refreshed on mouse-down, before it is shown.
        menuButton->OnMouseDown = [Menus](TAdvShapeButton*) { Menus->UpdatePreviewMenu(); };
    }
}

TAppShortCutFilter::TAppShortCutFilter(QObject* AOwner) : QObject(AOwner) {
    // On qApp the filter sees events for every object before their targets do.
    qApp->installEventFilter(this);
}

TAppShortCutFilter::~TAppShortCutFilter() {
    // Guards the case where the filter outlives the application object.
    if (qApp) {
        qApp->removeEventFilter(this);
    }
}

bool TAppShortCutFilter::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::ShortcutOverride && Watched->isWidgetType()) {
        const auto* key = static_cast<QKeyEvent*>(Event);
        // A repeat delivery of the override already asked (same key and timestamp, e.g. on its way
        // to a parent) reuses the stored answer.
        const bool same =
            FOverrideValid && key->key() == FOverrideKey && key->timestamp() == FOverrideTimestamp;
        if (!same) {
            // Not asked while there is no controller or while the application menu is open;
            // returning false lets Qt go on normally.
            if (!OrvexControllerVcl || (FOnRibbonPreviewMenuVisible && FOnRibbonPreviewMenuVisible())) {
                return false;
            }
            FOverrideValid = true;
            FOverrideKey = key->key();
            FOverrideTimestamp = key->timestamp();
            FOverrideHandled = OrvexControllerVcl->AppShortCut(static_cast<QKeyEvent*>(Event));
        }
        if (FOverrideHandled) {
            // Taken: no action runs for it, and its key press is swallowed below.
            Event->accept();
            return true;
        }
        return false;
    }
    if (Event->type() == QEvent::KeyPress && FOverrideValid) {
        const auto* key = static_cast<QKeyEvent*>(Event);
        if (key->key() == FOverrideKey && key->timestamp() == FOverrideTimestamp) {
            // Asked already at its override; the pair is complete.
            FOverrideValid = false;
            if (FOverrideHandled) {
                return true;
            }
            // Recording the declined key press as the last event makes its later deliveries to
            // parents pass the test below, so the controller is not asked a second time.
            if (Event != FLastEvent) {
                FLastEvent = Event;
                FLastTimestamp = key->timestamp();
                FLastKey = key->key();
            }
            return false;
        }
        // A different key press ends the pending pair.
        FOverrideValid = false;
    }
    // A key or wheel event passed on to the parents comes by again: the controller sees it once.
    if (Event->type() == QEvent::KeyPress || Event->type() == QEvent::Wheel) {
        const auto* input = static_cast<const QInputEvent*>(Event);
        // Wheel events carry key 0, so only the address and timestamp tell them apart.
        const int key = Event->type() == QEvent::KeyPress ? static_cast<const QKeyEvent*>(Event)->key() : 0;
        // Example: a key press that a line edit does not take travels to its parent; the filter
        // sees the same event with the same time and key and lets it pass.
        if ((Event == FLastEvent && input->timestamp() == FLastTimestamp && key == FLastKey) ||
            !Watched->isWidgetType()) {
            return false;
        }
        FLastEvent = Event;
        FLastTimestamp = input->timestamp();
        FLastKey = key;
        if (!OrvexControllerVcl) {
            return false;
        }
        const bool handled = Event->type() == QEvent::KeyPress
                                 ? OrvexControllerVcl->AppShortCut(static_cast<QKeyEvent*>(Event))
                                 : OrvexControllerVcl->AppMouseWheel(static_cast<QWheelEvent*>(Event));
        if (handled) {
            Event->accept();
        }
        // Returning true stops delivery of the event.
        return handled;
    } else if (Event->type() == QEvent::Shortcut && FOnRibbonPreviewMenuVisible &&
               FOnRibbonPreviewMenuVisible()) {
        return true;  // keys are the open application menu's
    }
    return false;
}
