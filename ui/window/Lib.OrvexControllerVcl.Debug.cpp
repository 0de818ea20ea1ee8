// The controller's debug actions, form part: the polling options of the debug menus, the clearing
// of the controller's debug counters, the debug pages, the OBD simulation actions and the debug
// flags other parts read. Main thread only.

#include "App.ActionCatalogue.h"
#include "App.DataConfig.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.OrvexMenus.h"
#include "Modules.Types.h"
#include "RActions.h"

#include <QMenu>

namespace {

// The polling option each debug toggle adds or removes.
struct TThreadOptionAction {
    const char* Name;
    TTimerThreadOption Option;
};

// This table is shared: InstallDebugHandlers gives each action its handler, and
// UpdatePopMnDebugOpt sets each action's mark from the manager's current options.
const TThreadOptionAction ThreadOptionActions[] = {
    {"ActDebugGetCyclicReadingsTarvo", optDebugRealVars},
    {"ActDebugGetCyclicLinPanelInfo", optPanelRgbInfo},
    {"ActDebugGetCyclicEepromSizeInfo", optEepromSizeInfo},
    {"ActDebugGetCyclicActualCorrs", optActualCorrs},
    {"ActDebugGetCyclicAtdValues", optAtdValues},
    {"ActDebugGetCyclicEmulatorsState", optEmulatorsState},
    {"ActDebugGetCyclicDelayPetrolToLpg", optDelayPetrolToLpg},
    {"ActDebugGetMapCorrsIdx", optMapCorrsIdx},
    {"ActDebugGetCyclicTbAddParams", optAddingPetrol},
    {"ActDebugGetCyclicDeltaTbCyl", optDeltaTbCyl},
    {"ActDebugGetCyclicGasInjPwmReg", optGasInjPwmReg},
    {"ActDebugGetCyclicTimeModelDI", optDITimeModel},
    {"ActDebugGetCyclicTimeInjectorDI", optDITimeInjector},
    {"ActDebugGetCyclicTempTimeInjectorDI", optDITimeTempInjector},
    {"ActDebugGetCyclicReadingsErrorsDI", optDIReadingsErrors},
    {"ActDebugGetCyclicDeltaRawTbCylDI", optDIDeltaRawTbCyl},
    {"ActDebugGetCyclicSecondGasTimes4cyl", optDISecondGasTimes4cyl},
    {"ActDebugGetCyclicSecondGasTimes8cyl", optDISecondGasTimes8cyl},
    {"ActDebugGetCyclicReadingsOBD", optObdRealVarsDebug},
};

// The groups of debug variables the controller clears, each by one data byte of action 6.
struct TDebugClearAction {
    const char* Name;
    const char* Question;  // the group's name in the question
    std::uint8_t Data;
};

// Each group's data byte follows table order, from 0 for "ActClearDebugCounters1" to 12 for
// "ActClearDebugBits4".
const TDebugClearAction DebugClearActions[] = {
    {"ActClearDebugCounters1", "..Debug counters 1", 0}, {"ActClearDebugCounters2", "..Debug counters 2", 1},
    {"ActClearDebugCounters3", "..Debug counters 3", 2}, {"ActClearDebugCounters4", "..Debug counters 4", 3},
    {"ActClearDebugCounters5", "..Debug counters 5", 4}, {"ActClearDebugCounters6", "..Debug counters 6", 5},
    {"ActClearDebugTimes1", "..Debug times 1", 6},       {"ActClearDebugTimes2", "..Debug times 2", 7},
    {"ActClearDebugTimes3", "..Debug times 3", 8},       {"ActClearDebugBits1", "..Debug bits 1", 9},
    {"ActClearDebugBits2", "..Debug bits 2", 10},        {"ActClearDebugBits3", "..Debug bits 3", 11},
    {"ActClearDebugBits4", "..Debug bits 4", 12},
};

const std::pair<const char*, TObdDoAction> ObdSimulationActions[] = {
    {"ActDebugObdPidsInactive", doACT_OBD_TestPIDs_INACTIVE},
    {"ActDebugObdPidsActive", doACT_OBD_TestPIDs_ACTIVE},
    {"ActDebugObdDisableSim", doACT_OBD_SIM_DISABLE},
    {"ActDebugObdEnableSim", doACT_OBD_SIM_ENABLE},
};

// Switches that other parts read from their checked state, the option headings, and the developer
// tools that have no function in this program: nothing runs.
const char* const EmptyDebugActions[] = {
    "ActDebugDebugOptTarvo",
    "ActDebugDebugOptDI",
    "ActDebugDebugOptOBD",
    "ActDebugDebugOptEmul",
    "ActTwoStObdNoSoftAutoConnect",
    "ActDebugActiveViews",
    "ActDebugAllViews",
    "ActDebugCommands",
    "ActDebugVariablesToFile",
    "ActDebugBindings",
    "ActDebugBindingsSave",
    "ActDebugSaveExtraHints",
    "ActDebugLoadExtraHints",
    "ActDebugAlwaysSyncCommands",
    "ActTwoStFastReconnect",
    "ActTwoStAllowUpdateOnGas",
};

}  // namespace

void TOrvexControllerVcl::InstallDebugHandlers(TOrvexMenus* Menus) {
    // The name pointer and the option are captured by value. The name points into the static
    // table, so it stays valid for every later run.
    for (const TThreadOptionAction& entry : ThreadOptionActions) {
        const char* name = entry.Name;
        const TTimerThreadOption option = entry.Option;
        // The action has toggled its own mark before this runs.
        InstallActionHandler(name, [this, name, option](QObject*) {
            // The action is looked up at each run. Without the action or a manager the toggle does
            // nothing, and the mark the action already set stays.
            TAction* action = Action(name);
            if (!action || !FManager) {
                return;
            }
            // One atomic change: a polling-thread hook may change other options meanwhile.
            if (action->isChecked()) {
                // A checked action passes its option in the first set and an unchecked one in the
                // second; the other set is empty.
                FManager->ChangeThreadOptions({option}, {});
            } else {
                FManager->ChangeThreadOptions({}, {option});
            }
        });
    }
    for (const TDebugClearAction& entry : DebugClearActions) {
        // The handler captures a pointer to the static entry, which is valid as long as the table
        // is.
        const TDebugClearAction* clear = &entry;
        InstallActionHandler(clear->Name, [this, clear](QObject*) {
            // For example, "ActClearDebugBits1" sends data byte 9, asks about "..Debug bits 1",
            // and reports itself as "ActClearDebugBits1Execute".
            TarvoDoActionReset(doACT_Tarvo_clearDebugVariables, QString::fromLatin1(clear->Question),
                               TActionData{clear->Data},
                               QString::fromLatin1(clear->Name) + QStringLiteral("Execute"));
        });
    }
    InstallActionHandler("ActDebugTarvo", [this](QObject*) {
        ChangeViewAction(QStringLiteral("PageDebug"), "ActDebugTarvo");
    });
    InstallActionHandler(
        "ActDebugObd", [this](QObject*) { ChangeViewAction(QStringLiteral("PageDebugObd"), "ActDebugObd"); });
    for (const auto& [name, code] : ObdSimulationActions) {
        // The caller text is built once at install time, for example "ActDebugObdEnableSim" +
        // "Execute".
        const QString caller = QString::fromLatin1(name) + QStringLiteral("Execute");
        const TObdDoAction action = code;
        InstallActionHandler(name, [this, action, caller](QObject*) { OBDDoActionSim(action, caller); });
    }
    for (const char* name : EmptyDebugActions) {
        InstallActionHandler(name, [](QObject*) {});
    }
    // Without a menus object, UpdatePopMnDebugOpt is never hooked to the debug options menu.
    if (Menus) {
        Menus->Controller.UpdatePopMnDebugOpt = [this](QMenu* Menu) { UpdatePopMnDebugOpt(Menu); };
    }
}

void TOrvexControllerVcl::UpdatePopMnDebugOpt(QMenu* Popup) {
    const TUIFlags& flags = UIFlags();
    // The DI, OBD and emulation headings are shown only when their unit flag is set. The Tarvo
    // heading is not listed, so its visibility is left as it is.
    const std::pair<const char*, bool> units[] = {
        {"ActDebugDebugOptDI", flags[uiDirect]},
        {"ActDebugDebugOptOBD", flags[uiOBD]},
        {"ActDebugDebugOptEmul", flags[uiEmul]},
    };
    for (const auto& [name, present] : units) {
        if (TAction* heading = Action(name)) {
            heading->setVisible(present);
        }
    }
    // All four headings are unchecked first, so the menu walk below re-ticks only headings that
    // still hold a checked option.
    for (const char* name :
         {"ActDebugDebugOptTarvo", "ActDebugDebugOptDI", "ActDebugDebugOptOBD", "ActDebugDebugOptEmul"}) {
        if (TAction* heading = Action(name)) {
            heading->SetChecked(false);
        }
    }
    // The two second-gas-times switches stay as the user last set them.
    const TThreadOptions options = FManager ? FManager->GetThreadOptions() : TThreadOptions();
    for (const TThreadOptionAction& entry : ThreadOptionActions) {
        if (entry.Option == optDISecondGasTimes4cyl || entry.Option == optDISecondGasTimes8cyl) {
            continue;
        }
        if (TAction* action = Action(entry.Name)) {
            action->SetChecked(options.Contains(entry.Option));
        }
    }
    // A null popup still gets its actions refreshed above; only the menu walk is skipped.
    if (!Popup) {
        return;
    }
    // Depth first: an item of its own is unchecked; a checked option ticks its heading's action.
    TCommonUi::ForEachMenuItem(Popup->menuAction(), [](QAction* Item) {
        // An item with no action of its own is unchecked. An unchecked action leaves its menus as
        // they are.
        QAction* action = TCommonUi::MenuItemAction(Item);
        if (!action) {
            Item->setChecked(false);
            return;
        }
        if (!action->isChecked()) {
            return;
        }
        // For each menu that holds the checked item, that menu's own action is ticked. A TAction
        // goes through SetChecked and a plain QAction through setChecked.
        for (QObject* owner : Item->associatedObjects()) {
            auto* menu = qobject_cast<QMenu*>(owner);
            if (QAction* parent = menu ? TCommonUi::MenuItemAction(menu->menuAction()) : nullptr) {
                if (auto* heading = qobject_cast<TAction*>(parent)) {
                    heading->SetChecked(true);
                } else {
                    parent->setChecked(true);
                }
            }
        }
    });
}

void TOrvexControllerVcl::AppendDebugMenuFileActions(QMenu* SoftDebug) {
    if (!SoftDebug) {
        return;
    }
    // The separator goes in first. Then every catalogue entry in category ".Debug menu" that is
    // not hidden is added, in catalogue order.
    SoftDebug->addSeparator();
    for (const TActionDef& def : ActionCatalogue) {
        if (QLatin1String(def.Category) == QLatin1String(".Debug menu") && !def.Hidden) {
            TCommonUi::CreateMenuItemFromAction(SoftDebug, Action(def.Name));
        }
    }
}
