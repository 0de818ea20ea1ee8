// The controller's form part for predefined settings: the factory reset, the predefined-settings
// dialog, and the pop-ups of the predefined gas tables and petrol-injector pairings of a
// direct-injection controller. Main thread only.

#include "App.Preferences.h"
#include "App.SettingsFile.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Modules.Common.h"
#include "Modules.DI.Module.h"
#include "Modules.Device.Module.h"
#include "Modules.Tarvo.Module.h"
#include "Win.DlgPredefinedSettings.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScopeGuard>

namespace {

// Passed as the last argument of TCommonUi::CreateMenuItem for each gas-table item, the manual
// item included; the pairing pop-up passes KPairTabGroup instead.
constexpr int KGasTabGroup = 201;
constexpr int KPairTabGroup = 202;
// The tag of items that carry no value (information lines, sub-menus, groups).
constexpr int KNoValueTag = -1;

// Both ends are included: the loop runs while seq <= Last, so {9, 11} yields the items 9, 10 and
// 11.
struct TSeqRange {
    int First;
    int Last;
};

// The cylinder sub-menus, in their order, with the gas-table groups and the pairings each offers.
struct TCylSubMenu {
    // Untranslated text; it goes through Translate, and rows with Dx2 set get " dx2" added after
    // it.
    const char* Caption;
    // Only the two rows with this set are offered online on board 0, and board 0 offers no other
    // 6- or 8-cylinder row.
    bool Dx2;
    // Outside debug mode, the sub-menu is visible only when this equals the configured cylinder
    // count.
    int Count;
    // Exists on a connected controller with this board code.
    bool (*ExistsOnBoard)(int Board);
    // Each range becomes one gas-table group sub-menu, captioned by DIGasTabCaption of its first
    // value. No two ranges in the table overlap, so each sequence value appears at most once.
    std::vector<TSeqRange> Groups;
    // Each value becomes one pairing item tagged with it, captioned from DIPairRow.
    std::vector<int> Pairs;
};

// Built once on first call as a function-local static and shared by both pop-ups, whose cylinder
// sub-menus follow this order. Online, board 0 offers only the 4-cylinder and the two dx2 rows,
// board 2 offers the 3-, 4-, 6- and 8-cylinder rows, and any other non-zero board offers the 4-,
// 6- and 8-cylinder rows. OFF-LINE every row passes.
const std::vector<TCylSubMenu>& CylSubMenus() {
    static const std::vector<TCylSubMenu> table = {
        {"3 cyl", false, 3, [](int Board) { return Board == 2; }, {{9, 11}, {12, 14}}, {3}},
        {"4 cyl", false, 4, [](int) { return true; }, {{1, 4}, {5, 8}}, {1}},
        {"6 cyl", false, 6, [](int Board) { return Board != 0; }, {{15, 20}, {21, 26}}, {4, 5, 6, 7}},
        {"8 cyl",
         false,
         8,
         [](int Board) { return Board != 0; },
         {{39, 46}, {47, 54}, {55, 62}, {63, 70}, {71, 78}},
         {9, 10}},
        {"6 cyl", true, 6, [](int Board) { return Board == 0; }, {{27, 32}, {33, 38}}, {8}},
        {"8 cyl", true, 8, [](int Board) { return Board == 0; }, {{79, 86}, {87, 94}}, {11}},
    };
    return table;
}

// The blank line that separates a headline from the body in the messages built below.
QString CrLf2() {
    return QStringLiteral("\r\n\r\n");
}

// Separators, sub-menus and groups get the no-value tag here, so no data of theirs can equal a
// controller value when items are checked by tag.
void SetNoValue(QAction* Item) {
    Item->setData(KNoValueTag);
}

}  // namespace

// Binds the predefined-settings actions to their handlers. ActCreatePredefinedSettings gets only a
// warning beep.
void TOrvexControllerVcl::InstallPredefinedHandlers() {
    InstallActionHandler("ActFactorySettings", [this](QObject*) { ActFactorySettingsExecute(); });
    InstallActionHandler("ActPredefinedSettingsLoad",
                         [this](QObject*) { ActPredefinedSettingsLoadExecute(); });
    InstallActionHandler("ActCreatePredefinedSettings", [](QObject*) {
        Common->WarningBeep(QStringLiteral("ActCreatePredefinedSettingsExecute"), false);
    });
    InstallFileHandlers();
}

// Refused with a beep unless application mode is active and a Tarvo module exists, and done only
// after the user confirms. The timers stop and the wait cursor shows while the device is
// neutralised, told to reset, and then reconnected.
void TOrvexControllerVcl::ActFactorySettingsExecute() {
    TModuleTarvo* tarvo = ModuleTarvo();
    if (!FManager->IsApplicationModeActive() || !tarvo) {
        Common->WarningBeep(QStringLiteral("ActFactorySettingsExecute"), false);
        return;
    }
    if (!Common->YesNoQuestion(
            Translate("Caution! Program will write default settings into device. Save?"))) {
        return;
    }
    // These record which timers StopTimers stopped. The guard captures them by reference, so
    // RestoreTimers sees what StopTimers wrote.
    bool mainTimer = false;
    bool threadTimer = false;
    StopTimers(mainTimer, threadTimer, QStringLiteral("ActFactorySettingsExecute"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Also after an exception: the flags, the cursor and the timers as they were.
    auto restore = qScopeGuard([&] {
        FLogic->SetResettingDeviceSettings(false);
        FLogic->SetRefreshHardwareLockRequired(true);
        QApplication::restoreOverrideCursor();
        RestoreTimers(mainTimer, threadTimer, QStringLiteral("ActFactorySettingsExecute"));
    });
    // Set only after the guard exists, so any exit from here on clears the flag again.
    FLogic->SetResettingDeviceSettings(true);
    // The modules are put into their neutral state before the reset command is sent.
    FLogic->AllSetNeutralModuleState();
    // A refused reset is followed by the reconnection all the same: it reads back what is there.
    tarvo->FDoAction->Execute(doACT_Tarvo_resetEepromFirmware);
    // A pause between the reset command and the reconnection.
    Common->Sleep(100, 50, false);
    ConnectToGasEcuFromMainThread(QString());
}

// The members are copied into locals so the factory lambda captures plain values, not this. The
// dialog is constructed only when ShowDialog calls the factory.
void TOrvexControllerVcl::ActPredefinedSettingsLoadExecute() {
    TSettingsFile* files = FSettingsFile;
    TOrvexManager* manager = FManager;
    // Without a configuration the dialog gets an empty folder.
    const QString folder = FConfig ? FConfig->PredefinedDir() : QString();
    QObject* actions = FActionList;
    QWidget* owner = FMainForm;
    ShowDialog([=] { return new TDlgPredefinedSettings(files, manager, folder, actions, owner); },
               FDlgPredefinedSettings, false);
}

// Rebuilds the gas-table pop-up from scratch on every call. It is left empty when the DI or Tarvo
// module is missing or predefined settings are active. The trailing variable write records whether
// the controller's current table was found among the offered items.
void TOrvexControllerVcl::UpdatePopMnPredefinedGasTab(QMenu* APopup) {
    APopup->clear();
    TModuleDI* di = FManager->FindModule<TModuleDI>();
    TModuleTarvo* tarvo = ModuleTarvo();
    if (!di || !tarvo || FLogic->IsPredefinedSettingsActive()) {
        return;
    }
    // The controller's sequence value; 0 corresponds to the manual item's tag.
    const int current = di->GetDIIgnitionSequence();

    QAction* title = TCommonUi::CreateMenuItem(APopup, Translate("Ignition sequence") + QStringLiteral(":"),
                                               KNoValueTag, nullptr);
    title->setEnabled(false);
    bool error = false;
    bool notDetected = false;
    // "Unsupported" is added only when detection gave neither an error nor a not-detected result
    // and the DI module rejects the configured sequence.
    QString detected = tarvo->GetIgnitionSequenceString(error, notDetected);
    if (!error && !notDetected &&
        !di->CheckIfIgnitionSequenceSupported(tarvo->UIState()->FConfigIgnitionSequence)) {
        detected += Format(QStringLiteral(" (%s)"), {Translate("Unsupported")});
    }
    TCommonUi::CreateMenuItem(APopup, detected, KNoValueTag, nullptr)->setEnabled(false);
    SetNoValue(TCommonUi::CreateMenuItemSeparator(APopup));

    const bool offline = FManager->IsOffLineModeActive();
    TModuleDevice* device = DeviceModule();
    // Without a device module the board counts as 0, so online only the 4-cylinder and dx2 rows
    // pass the filter.
    const int board = device ? device->UIState()->FHardwarePCB->IntValue() : 0;
    const bool debug = di->Debug();
    const int cylinders = tarvo->UIState()->FConfigCylindersCount->IntValue();
    // The item whose tag equals the current value. It stays null when that value's row was
    // filtered out by the board check.
    QAction* remembered = nullptr;
    for (const TCylSubMenu& row : CylSubMenus()) {
        if (!offline && !row.ExistsOnBoard(board)) {
            continue;
        }
        QString caption = Translate(row.Caption);
        if (row.Dx2) {
            caption += QStringLiteral(" dx2");
        }
        QMenu* sub = APopup->addMenu(caption);
        SetNoValue(sub->menuAction());
        // A sub-menu for another cylinder count is built but hidden, unless DI debug mode shows
        // every sub-menu.
        sub->menuAction()->setVisible(debug || cylinders == row.Count);
        for (const TSeqRange& range : row.Groups) {
            QMenu* group = sub->addMenu(DIGasTabCaption(range.First));
            SetNoValue(group->menuAction());
            for (int seq = range.First; seq <= range.Last; ++seq) {
                QAction* item = TCommonUi::CreateMenuItem(group, di->FormatIgnitionSequenceOffset(seq), seq,
                                                          nullptr, KGasTabGroup);
                connect(item, &QAction::triggered, this, [this, item] { MnIPredefinedGasTabClick(item); });
                // The 4-cylinder tables by their offset: the third only for the DI debug mode,
                // the first two name the strategy they serve.
                if (seq <= 8) {
                    const int shift = DIGasTabShift(seq);
                    if (shift == 3) {
                        item->setVisible(debug);
                    } else if (shift == 1) {
                        item->setText(item->text() + QStringLiteral(" - ") + Translate("STANDARD strategy"));
                    } else if (shift == 2) {
                        item->setText(item->text() + QStringLiteral(" - ") +
                                      Translate("2-BANKS/HEMI/ECO strategy"));
                    }
                }
                if (seq == current) {
                    remembered = item;
                }
            }
        }
    }
    SetNoValue(TCommonUi::CreateMenuItemSeparator(APopup));
    // Tag 0 is the manual mode, which MnIPredefinedGasTabClick treats as a user-defined sequence.
    QAction* manual = TCommonUi::CreateMenuItem(APopup, Translate("Manual mode"), 0, nullptr, KGasTabGroup);
    connect(manual, &QAction::triggered, this, [this, manual] { MnIPredefinedGasTabClick(manual); });
    if (current == 0) {
        remembered = manual;
    }
    // A custom table checks the manual item. Otherwise each top-level action is passed to
    // CheckMenuItemWithTag with the current value.
    if (di->CheckGasTabCustom()) {
        TCommonUi::SetMenuItemChecked(manual, true);
    } else {
        for (QAction* item : APopup->actions()) {
            TCommonUi::CheckMenuItemWithTag(item, current, true);
        }
    }
    // The controller's table is not among those this menu offers.
    const bool unsupported = !remembered || !remembered->isVisible() || !remembered->isChecked();
    // The lock object lives until the method returns, so the write below is made while it is held.
    TVariable::TSectionLock section;
    di->UIState()->FDILocalUnsupportedGasTab->SetIntValue(unsupported ? 1 : 0);
}

// Same row filtering and sub-menu visibility as the gas-table pop-up, but with one flat level of
// pairing items and no information lines. The manual item is visible only in DI debug mode, and
// nothing is recorded about an unsupported value.
void TOrvexControllerVcl::UpdatePopMnPredefinedPairTab(QMenu* APopup) {
    APopup->clear();
    TModuleDI* di = FManager->FindModule<TModuleDI>();
    TModuleTarvo* tarvo = ModuleTarvo();
    if (!di || !tarvo || FLogic->IsPredefinedSettingsActive()) {
        return;
    }
    const bool offline = FManager->IsOffLineModeActive();
    TModuleDevice* device = DeviceModule();
    const int board = device ? device->UIState()->FHardwarePCB->IntValue() : 0;
    const bool debug = di->Debug();
    const int cylinders = tarvo->UIState()->FConfigCylindersCount->IntValue();
    for (const TCylSubMenu& row : CylSubMenus()) {
        if (!offline && !row.ExistsOnBoard(board)) {
            continue;
        }
        QString caption = Translate(row.Caption);
        if (row.Dx2) {
            caption += QStringLiteral(" dx2");
        }
        QMenu* sub = APopup->addMenu(caption);
        SetNoValue(sub->menuAction());
        sub->menuAction()->setVisible(debug || cylinders == row.Count);
        for (int pair : row.Pairs) {
            // Shown as they stand: the pairings are not translated.
            QAction* item = TCommonUi::CreateMenuItem(sub, QString::fromLatin1(DIPairRow(pair).Caption), pair,
                                                      nullptr, KPairTabGroup);
            connect(item, &QAction::triggered, this, [this, item] { MnIPredefinedPairTabClick(item); });
        }
    }
    SetNoValue(TCommonUi::CreateMenuItemSeparator(APopup));
    QAction* manual = TCommonUi::CreateMenuItem(APopup, Translate("Manual mode"), 0, nullptr, KPairTabGroup);
    connect(manual, &QAction::triggered, this, [this, manual] { MnIPredefinedPairTabClick(manual); });
    manual->setVisible(debug);
    if (di->CheckPairTabCustom()) {
        TCommonUi::SetMenuItemChecked(manual, true);
    } else {
        // Read only when the pairing is not custom; a custom pairing checks the manual item
        // instead.
        const int current = di->GetDIPairs();
        for (QAction* item : APopup->actions()) {
            TCommonUi::CheckMenuItemWithTag(item, current, true);
        }
    }
}

namespace {

// True when a table may change now: OFF-LINE, or the engine neither waits nor runs on gas;
// otherwise the warning under Headline with the states in which it may.
bool TableChangeAllowed(TModuleTarvo* Tarvo, const QString& Headline) {
    if (Tarvo->SystemStateNotWaitOrGasOrOffline()) {
        return true;
    }
    // The message lists SS_RUN_PETROL and SS_IGNITION as the states in which the change is
    // available.
    Common->WarningMessage(
        Headline + CrLf2() +
        TModuleCommon::FormatAvailableWithSystemStatesMessage({SS_RUN_PETROL, SS_IGNITION}));
    return false;
}

}  // namespace

// The item's tag is the ignition sequence to select. Tag 0, manual mode, first needs a second
// confirmation with the advanced-user and own-responsibility warnings.
void TOrvexControllerVcl::MnIPredefinedGasTabClick(QAction* Sender) {
    TModuleDI* di = FManager->FindModule<TModuleDI>();
    TModuleTarvo* tarvo = ModuleTarvo();
    if (!di || !tarvo || !TableChangeAllowed(tarvo, Translate("Gas injectors triggering"))) {
        return;
    }
    const int tag = TCommonUi::MenuItemTag(Sender);
    if (tag == 0 &&
        !Common->YesNoQuestion(Translate("Gas injectors triggering") + QStringLiteral(" - ") +
                               Translate("User defined sequence") + CrLf2() + Common->ForVeryAdvancedUsers() +
                               QStringLiteral("\r\n") + Common->YouActivateOnYourOwnResp() + CrLf2() +
                               Translate("Continue?"))) {
        return;
    }
    // The tag is cast unchecked to TDIIgnitionSequence; the menu tags it values from the table or
    // 0.
    di->SelectPredefinedGasTab(static_cast<TDIIgnitionSequence>(tag), false);
}

// Unlike the gas-table click, tag 0 here selects the manual pairing without any extra question.
void TOrvexControllerVcl::MnIPredefinedPairTabClick(QAction* Sender) {
    TModuleDI* di = FManager->FindModule<TModuleDI>();
    TModuleTarvo* tarvo = ModuleTarvo();
    if (!di || !tarvo || !TableChangeAllowed(tarvo, Translate("Petrol injectors pairing"))) {
        return;
    }
    di->SelectPredefinedPairTab(static_cast<TDICylinderPair>(TCommonUi::MenuItemTag(Sender)));
}
