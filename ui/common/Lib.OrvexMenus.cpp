/*
 * Builds and owns the program's popup menus and the ribbon's preview menu, using actions looked up
 * by object name among the direct children of the action list. It also fades the border of panels
 * passed to NotifyUI. The constructor creates the named menus in one pass through NewMenu, which
 * records each in FMenus so that Menu can find it and the destructor can free it. Menus whose
 * content depends on state get an OnPopup lambda that calls the matching Controller hook when the
 * menu opens. UI notifications are kept in FUINotifications and advance by one step for each
 * CONTROLLER_UPDATE message from MessageQueue.
 */
#include "Lib.OrvexMenus.h"

#include "AdvMenus.h"
#include "AdvSmoothPanel.h"
#include "App.Styles.h"
#include "Lib.Clock.h"
#include "Lib.CommonUi.h"
#include "Lib.MessageQueue.h"
#include "Lib.Translate.h"

#include <QAction>
#include <QActionGroup>
#include <algorithm>

// Set by the first TOrvexMenus constructed and cleared by that instance's destructor; later
// instances leave it alone.
TOrvexMenus* OrvexMenus = nullptr;

namespace {

// The sixteen language suffixes. Each one forms an action name ActLanguage<name> and a menu item
// name MnILanguage<name>, for example ActLanguageGreek. The language menu and the preview menu's
// language panel both list them in this order.
const char* const LanguageNames[] = {
    "English",   "Polish",  "German", "Russian",   "Lithuanian", "Italian",  "Czech",   "Greek",
    "Hungarian", "Spanish", "Thai",   "Bulgarian", "French",     "Romanian", "Turkish", "Ukrainian"};

// Rates indexed by fast-rate menu item, where item 0 stands for no chosen rate. The suffixes in
// BuildFastRateMenu, its loop count of six, and RateOfItem and ItemOfRate all rely on this order.
const TBaudRateType FastRates[] = {BR_UNKNOWN, BR_9600, BR_19200, BR_38400, BR_57600, BR_115200};

// One group of the preview menu's quick switch: a popup menu named PopMnQuickSwitch plus Title,
// holding the listed actions.
struct TQuickSwitchGroup {
    // Used untranslated in the menu's object name and translated as the group's heading.
    const char* Title;
    // Action names with no "-" entries. The first action's icon becomes the group's picture, so
    // the list must not be empty.
    std::initializer_list<const char*> Actions;
};

// BuildQuickSwitch builds these in this order; UpdatePreviewMenu hides a group when none of its
// items is visible.
const TQuickSwitchGroup QuickSwitchGroups[] = {
    {"Status", {"ActStatus", "ActUpdate"}},
    {"Recorder", {"ActRecorder", "ActDlgRecorderSmall", "ActDlgRecorder"}},
    {"Diagnostics",
     {"ActDiagnosticErrors", "ActDlgErrorsActions", "ActDiagnosticOtherTests", "ActDlgCleanGasInj",
      "ActDiagnosticInjectorsTest", "ActWorkshop"}},
    {"Configuration",
     {"ActConfigDriverPanel", "ActConfigBasic", "ActDlgConfigBanks", "ActConfigSwitching",
      "ActConfigAutoReturn", "ActConfigAdvanced", "ActConfigInjectors", "ActConfigExtended"}},
    {"Calibration",
     {"ActAutoSetup", "ActModel", "ActMap", "ActCorrsMap", "ActLinearCorrs", "ActMosaAdaptation"}},
    {"DIRECT",
     {"ActDIStrategies", "ActDIEmulation", "ActDIConfig", "ActDIAngle", "ActDIOscilloscope",
      "ActDIExtended"}},
    {"OBD", {"ActOBDConfig", "ActOBDLiveData", "ActOBDTroubleCodes", "ActOBDAutoClear", "ActOsaAdaptation"}},
    {"EMUL", {"ActEmulControl", "ActEmulFuncInOut1", "ActEmulFuncInOut2"}},
};

// Runs the controller's hook with the menu when it is set.
void Ask(const std::function<void(QMenu*)>& Hook, QMenu* Menu) {
    // With no hook, the menu opens with whatever it already holds; for the menus that start empty,
    // that is nothing.
    if (Hook) {
        Hook(Menu);
    }
}

}  // namespace

// Build order matters: Menu only finds menus that already exist, so BuildPreviewMenu, which
// attaches AdvPopMnSchemas and AdvPopMnReadingsPanel, must come after BuildSchemaMenus and the
// readings panel menu. Any action name that FindAction cannot find throws out of the constructor.
TOrvexMenus::TOrvexMenus(QObject* ActionList, TStyles* AStyles, QObject* AOwner)
    : QObject(AOwner), FActionList(ActionList), FStyles(AStyles) {
    setObjectName(QStringLiteral("OrvexMenus"));
    // Only the first instance registers itself globally; the destructor clears the global only if
    // it still points at this instance.
    if (!OrvexMenus) {
        OrvexMenus = this;
    }
    // Both fast-rate menus share one builder. The last argument picks which controller rate getter
    // and setter their items use.
    BuildFastRateMenu("PopMnTestFastCommunication", "MnITestFastCommunication", "(fast communication)",
                      false);
    BuildFastRateMenu("PopMnTestFastUpdate", "MnITestFastUpdate", "(fast update)", true);
    TAdvPopupMenu* language = NewMenu("AdvPopMnLanguage");
    // One item per language, built from its ActLanguage action with Radio set, then renamed
    // MnILanguage plus the same suffix.
    for (const char* name : LanguageNames) {
        QAction* item = TCommonUi::CreateMenuItemFromAction(
            language, FindAction(QStringLiteral("ActLanguage") + QLatin1String(name)), true);
        item->setObjectName(QStringLiteral("MnILanguage") + QLatin1String(name));
    }
    // Built empty; its items come from the controller's ActGasEcuPortExecute hook each time the
    // menu opens.
    TAdvPopupMenu* ports = NewMenu("AdvPopMnPorts");
    ports->OnPopup = [this](TAdvPopupMenu* Sender) { Ask(Controller.ActGasEcuPortExecute, Sender); };

    BuildRecorderMenus();
    BuildDebugMenus();
    InitReadingsPanelPopup(NewMenu("AdvPopMnReadingsPanel"));
    // Cylinder switch menu: fixed switching actions, followed by a submenu with the readings panel
    // options.
    TAdvPopupMenu* cylSwitch = NewMenu("PopMnPanelCylSwitch");
    AddActions(cylSwitch, {"ActCylSwitchAllToGas", "ActCylSwitchAllToPetrol", "-", "ActSwitchRelaysToPetrol",
                           "ActSwitchRelaysToGas", "-", "ActDisableMalfunction", "-",
                           "ActToPetrolImmediatelyWithSwitch", "ActToPetrolSequentiallyWithSwitch",
                           "ActToGasImmediatelyWithSwitch", "ActToGasWithConditionsWithSwitch", "-"});
    // The controller updates this menu each time it opens, with the fixed items already in place.
    cylSwitch->OnPopup = [this](TAdvPopupMenu* Sender) { Ask(Controller.UpdatePopMnPanelCylSwitch, Sender); };
    QMenu* options = cylSwitch->addMenu(::Translate("Readings panel options"));
    // Sets a dynamic Tag property of 0 on the submenu's heading action.
    options->menuAction()->setProperty("Tag", 0);
    // The same readings panel items as AdvPopMnReadingsPanel, built a second time into this
    // submenu.
    InitReadingsPanelPopup(options);
    BuildSchemaMenus();
    TAdvPopupMenu* templates = NewMenu("AdvPopMnAutoClearTemplate");
    AddActions(templates, {"ActOBDACETemplateVagDual", "ActOBDACETemplateRenault", "ActOBDACETemplateJaguar",
                           "ActOBDACETemplateOpel2018"});

    // Menus the controller fills when they open; empty until it does.
    const std::pair<const char*, std::function<void(QMenu*)> TOrvexMenusController::*> filled[] = {
        {"AdvPopMnObdProtocol", &TOrvexMenusController::UpdatePopMnObdProtocol},
        {"AdvPopMnObdAutoconnect", &TOrvexMenusController::UpdatePopMnObdAutoConnect},
        {"AdvPopMnPredefinedGasTab", &TOrvexMenusController::UpdatePopMnPredefinedGasTab},
        {"AdvPopMnPredefinedPairTab", &TOrvexMenusController::UpdatePopMnPredefinedPairTab},
        {"AdvPopMnCorrUniver1", &TOrvexMenusController::UpdatePopMnCorrUniver1},
        {"AdvPopMnCorrUniver2", &TOrvexMenusController::UpdatePopMnCorrUniver2},
        {"AdvPopMnDIEngType", &TOrvexMenusController::UpdatePopMnDIEngType},
        {"AdvPopMnDIEcwType", &TOrvexMenusController::UpdatePopMnDIEcwType},
        {"AdvPopMnDIEzpType", &TOrvexMenusController::UpdatePopMnDIEzpType},
        {"AdvPopMnDIEppType", &TOrvexMenusController::UpdatePopMnDIEppType},
        {"AdvPopMnDIEocType", &TOrvexMenusController::UpdatePopMnDIEocType},
    };
    // Each lambda copies the member pointer rather than the hook itself, so the hook Controller
    // holds when the menu opens is the one that runs; hooks set after construction still take
    // effect.
    for (const auto& [name, hook] : filled) {
        NewMenu(name)->OnPopup = [this, hook = hook](TAdvPopupMenu* Sender) {
            Ask(Controller.*hook, Sender);
        };
    }
    // Created empty and given no popup hook here.
    NewMenu("AdvPopMnDIEngineList");
    TAdvPopupMenu* obdSim = NewMenu("PopMnOBDSim");
    // Bare items with only an object name; no action, text or handler is attached to them here.
    for (const char* name :
         {"MnIOBDSimEnable", "MnIOBDSimDisable", "MnIOBDSimPidsActive", "MnIOBDSimPidsInactive"}) {
        obdSim->addAction(QString())->setObjectName(QString::fromLatin1(name));
    }
    BuildPreviewMenu();

    // Without a message queue, no CONTROLLER_UPDATE arrives, so UI notifications never step.
    if (MessageQueue) {
        MessageQueue->Subscribe(QStringLiteral("CONTROLLER_UPDATE"), true,
                                TMessageHandler(this, &TOrvexMenus::OnUpdateUINotifications));
    }
}

// Unsubscribes first, using a handler built the same way as the subscribed one, so no message can
// reach the module while it is being torn down.
TOrvexMenus::~TOrvexMenus() {
    if (MessageQueue) {
        MessageQueue->UnSubscribe(QStringLiteral("CONTROLLER_UPDATE"),
                                  TMessageHandler(this, &TOrvexMenus::OnUpdateUINotifications));
    }
    // The preview menu owns the two actions it made and refers to menus held in FMenus, so it is
    // freed before them.
    delete FAdvRibbonPreviewMenu;
    // Newest first. A QPointer whose menu was already destroyed yields null, and deleting null
    // does nothing.
    for (auto it = FMenus.rbegin(); it != FMenus.rend(); ++it) {
        delete it->data();
    }
    if (OrvexMenus == this) {
        OrvexMenus = nullptr;
    }
}

// The name is the key that Menu looks up; if two menus share a name, Menu returns only the earlier
// one.
TAdvPopupMenu* TOrvexMenus::NewMenu(const char* Name) {
    // Menus are top-level widgets: the module frees them itself.
    auto* menu = new TAdvPopupMenu;
    menu->setObjectName(QString::fromLatin1(Name));
    // Without styles, the menu keeps its default look.
    if (FStyles) {
        menu->SetMenuStyler(FStyles->MenuOfficeStyler);
    }
    FMenus.emplace_back(menu);
    return menu;
}

// Linear search in creation order; the first live menu with the name wins. Returns null for an
// unknown name or for a menu not yet built.
TAdvPopupMenu* TOrvexMenus::Menu(const QString& Name) const {
    for (const QPointer<TAdvPopupMenu>& menu : FMenus) {
        if (menu && menu->objectName() == Name) {
            return menu;
        }
    }
    return nullptr;
}

// Searches only the direct children of the action list, by object name. A missing action, or no
// action list at all, throws EProgrammingError, so a misspelt name in any list here stops the
// build.
QAction* TOrvexMenus::FindAction(const QString& Name) const {
    QAction* action =
        FActionList ? FActionList->findChild<QAction*>(Name, Qt::FindDirectChildrenOnly) : nullptr;
    if (!action) {
        throw EProgrammingError(QStringLiteral("Action not found: %s"), {Name});
    }
    return action;
}

// Builds one item per name from its action; a "-" entry adds a separator instead. Radio is passed
// unchanged to every item built.
void TOrvexMenus::AddActions(QMenu* Menu, std::initializer_list<const char*> Names, bool Radio) {
    for (const char* name : Names) {
        if (QLatin1String(name) == QLatin1String("-")) {
            Menu->addSeparator();
        } else {
            TCommonUi::CreateMenuItemFromAction(Menu, FindAction(QString::fromLatin1(name)), Radio);
        }
    }
}

// Adds a submenu headed by the named action, taking its icon and text at build time, and fills it
// from SubItems. The heading follows later changes to the action's text, visibility, enabled state
// and tick; the icon is not refreshed. Returns the submenu so callers can name its heading action.
QMenu* TOrvexMenus::AddActionWithSubItems(QMenu* Menu, const char* Name,
                                          std::initializer_list<const char*> SubItems, bool Radio) {
    QAction* action = FindAction(QString::fromLatin1(Name));
    QMenu* sub = Menu->addMenu(action->icon(), action->text());
    TCommonUi::SetMenuItemAction(sub->menuAction(), action);
    // The connection's context is the submenu, so the connection ends when the submenu is
    // destroyed.
    connect(action, &QAction::changed, sub, [sub, action] {
        sub->setTitle(action->text());
        sub->menuAction()->setVisible(action->isVisible());
        sub->menuAction()->setEnabled(action->isEnabled());
        // A heading shows the tick its action carries.
        sub->menuAction()->setCheckable(action->isCheckable() || action->isChecked());
        sub->menuAction()->setChecked(action->isChecked());
    });
    AddActions(sub, SubItems, Radio);
    return sub;
}

// Maps a fast-rate item index to its rate: 3 gives BR_38400, and a negative or past-the-end index
// gives BR_UNKNOWN.
TBaudRateType TOrvexMenus::RateOfItem(int Index) {
    return Index >= 0 && Index < int(std::size(FastRates)) ? FastRates[Index] : BR_UNKNOWN;
}

// Inverse of RateOfItem: BR_57600 gives 4. A rate not found in FastRates falls back to item 0, the
// no-rate item.
int TOrvexMenus::ItemOfRate(TBaudRateType Rate) {
    const auto it = std::find(std::begin(FastRates), std::end(FastRates), Rate);
    return it == std::end(FastRates) ? 0 : int(it - std::begin(FastRates));
}

// Builds six checkable items in one action group, in FastRates order. Item object names are
// ItemPrefix plus the rate, for example MnITestFastUpdate19200; the first item uses the bare
// prefix and shows the translated FirstCaption.
void TOrvexMenus::BuildFastRateMenu(const char* Name, const char* ItemPrefix, const char* FirstCaption,
                                    bool Update) {
    TAdvPopupMenu* menu = NewMenu(Name);
    auto* group = new QActionGroup(menu);
    const char* const suffixes[] = {"", "9600", "19200", "38400", "57600", "115200"};
    for (int i = 0; i < 6; ++i) {
        QAction* item =
            menu->addAction(i == 0 ? ::Translate(FirstCaption) : QString::fromLatin1(suffixes[i]));
        item->setObjectName(QLatin1String(ItemPrefix) + QLatin1String(suffixes[i]));
        item->setCheckable(true);
        item->setActionGroup(group);
        // GroupIndex is 129 on the update menu's items and 128 on the communication menu's items.
        item->setProperty("GroupIndex", Update ? 129 : 128);
        // The item index is captured, and RateOfItem turns it into the rate passed to the chosen
        // controller setter if one is set; for example, item 5 sends BR_115200.
        connect(item, &QAction::triggered, this, [this, i, Update] {
            const auto& change =
                Update ? Controller.ChangeTestFastUpdateRate : Controller.ChangeTestFastCommunicationRate;
            if (change) {
                change(RateOfItem(i));
            }
        });
    }
    // Each time the menu opens, the item for the controller's current rate gets the check.
    // Indexing actions() by ItemOfRate only works while the menu holds exactly these six items in
    // this order. An unset getter checks item 0.
    menu->OnPopup = [this, Update](TAdvPopupMenu* Sender) {
        const auto& rate = Update ? Controller.TestFastUpdateRate : Controller.TestFastCommunicationRate;
        Sender->actions().at(ItemOfRate(rate ? rate() : BR_UNKNOWN))->setChecked(true);
    };
}

// Builds the small recorder menu and the big recorder's options and markings menus; several
// recorder actions appear in more than one of them, each as a separate item.
void TOrvexMenus::BuildRecorderMenus() {
    TAdvPopupMenu* small = NewMenu("PopMnRecorder");
    AddActions(small, {"ActTwoStRecordStartStop", "ActSynchRecorderShow", "-", "ActRecordSave",
                       "ActRecordLoad", "ActRecordClear", "-"});
    // A submenu headed by ActRecorderOperations; its heading follows that action's state.
    AddActionWithSubItems(small, "ActRecorderOperations",
                          {"ActRecorderTwinView", "ActRecorderShowBackground", "ActRecorderShowGrid", "-",
                           "ActRecorderAutostart", "-", "ActRecorderReadSelectedParams"});
    AddActions(small, {"-", "ActRecorderNextSample", "ActRecorderPreviousSample", "-", "ActRecorderZoomIn",
                       "ActRecorderZoomOut", "-"});
    // Here ActRecorderSearchDummy only heads the search submenu; the four search actions are its
    // items.
    AddActionWithSubItems(small, "ActRecorderSearchDummy",
                          {"ActRecorderSearch", "ActSynchRecorderSearchNext", "ActSynchRecorderSearchPrev",
                           "ActSynchRecorderSearchClear"});
    AddActionWithSubItems(
        small, "ActRecorderMarkings",
        {"ActMarkingsAdd", "ActSynchMarkingNext", "ActSynchMarkingPrev", "ActSynchMarkingsClear"});
    AddActions(small, {"-", "ActDlgRecorderSmall", "ActDlgRecorder", "-", "ActRecorderMap"});

    AddActions(NewMenu("AdvPopMnRecorderBigOptions"), {"ActRecorderTwinView",
                                                       "ActRecorderShowBackground",
                                                       "ActRecorderShowGrid",
                                                       "-",
                                                       "ActRecorderViewValuePanel",
                                                       "ActRecorderViewScalePanel",
                                                       "-",
                                                       "ActRecorderViewFullGraphsRange",
                                                       "-",
                                                       "ActRecorderAutostart",
                                                       "-",
                                                       "ActRecorderLoadOrderWhenBuffer",
                                                       "ActRecorderReadSelectedParams",
                                                       "-",
                                                       "ActRecorderNextSample",
                                                       "ActRecorderPreviousSample",
                                                       "-",
                                                       "ActRecorderZoomIn",
                                                       "ActRecorderZoomOut",
                                                       "-",
                                                       "ActDlgRecorderSmall",
                                                       "ActDlgRecorder",
                                                       "-",
                                                       "ActRecorderMap"});
    // The big recorder's markings menu uses the non-Synch marking actions, unlike the small menu.
    AddActions(NewMenu("AdvPopMnRecorderBigMarkings"),
               {"ActMarkingsAdd", "ActMarkingsClear", "ActMarkingNext", "ActMarkingPrev"});
}

// Builds the debug options, software debug and clear-variables menus.
void TOrvexMenus::BuildDebugMenus() {
    TAdvPopupMenu* options = NewMenu("PopMnDebugOpt");
    QMenu* tarvo = AddActionWithSubItems(
        options, "ActDebugDebugOptTarvo",
        {"ActDebugGetCyclicLinPanelInfo", "ActDebugGetCyclicEepromSizeInfo", "ActDebugGetCyclicReadingsTarvo",
         "ActDebugGetCyclicActualCorrs", "ActDebugGetCyclicAtdValues", "ActDebugGetCyclicEmulatorsState",
         "ActDebugGetCyclicDelayPetrolToLpg", "ActDebugGetMapCorrsIdx", "ActDebugGetCyclicTbAddParams",
         "ActDebugGetCyclicDeltaTbCyl", "ActDebugGetCyclicGasInjPwmReg"});
    // Gives the heading action an MnI object name, which AddActionWithSubItems does not set.
    tarvo->menuAction()->setObjectName(QStringLiteral("MnIDebugDebugOptTarvo"));
    QMenu* di =
        AddActionWithSubItems(options, "ActDebugDebugOptDI",
                              {"ActDebugGetCyclicTimeModelDI", "ActDebugGetCyclicTimeInjectorDI",
                               "ActDebugGetCyclicTempTimeInjectorDI", "ActDebugGetCyclicReadingsErrorsDI",
                               "ActDebugGetCyclicDeltaRawTbCylDI", "ActDebugGetCyclicSecondGasTimes4cyl",
                               "ActDebugGetCyclicSecondGasTimes8cyl"});
    di->menuAction()->setObjectName(QStringLiteral("MnIDebugDebugOptDI"));
    QMenu* obd = AddActionWithSubItems(options, "ActDebugDebugOptOBD", {"ActDebugGetCyclicReadingsOBD"});
    obd->menuAction()->setObjectName(QStringLiteral("MnIDebugDebugOptOBD"));
    TCommonUi::CreateMenuItemFromAction(options, FindAction(QStringLiteral("ActDebugDebugOptEmul")))
        ->setObjectName(QStringLiteral("MnIDebugDebugOptEmul"));
    // The controller updates the debug options each time the menu opens.
    options->OnPopup = [this](TAdvPopupMenu* Sender) { Ask(Controller.UpdatePopMnDebugOpt, Sender); };

    TAdvPopupMenu* soft = NewMenu("PopMnSoftDebug");
    AddActions(soft,
               {"ActTwoStDebugAlwaysSyncCommands", "ActTwoStFastReconnect", "ActTwoStAllowUpdateOnGas",
                "ActTwoStObdNoSoftAutoConnect", "ActTwoStAutoSetupWithoutConditions", "ActDebugWarningsList",
                "ActDebugShowWarnings", "ActFTDISpeedUp", "ActFTDIResetDefaultSpeed"});
    // The menu is not passed to the controller; on opening, the controller only refreshes its FTDI
    // actions, which are among this menu's items.
    soft->OnPopup = [this](TAdvPopupMenu*) {
        if (Controller.UpdateComFTDIActions) {
            Controller.UpdateComFTDIActions();
        }
    };

    TAdvPopupMenu* clear = NewMenu("PopMnClearDebugVars");
    // These three headings are plain submenus with fixed English titles; they are not built from
    // actions and not translated.
    QMenu* counters = clear->addMenu(QStringLiteral("..Clear counters"));
    counters->menuAction()->setObjectName(QStringLiteral("MnIClearDebugCounters"));
    AddActions(counters, {"ActClearDebugCounters1", "ActClearDebugCounters2", "ActClearDebugCounters3",
                          "ActClearDebugCounters4", "ActClearDebugCounters5", "ActClearDebugCounters6"});
    QMenu* times = clear->addMenu(QStringLiteral("..Clear times"));
    times->menuAction()->setObjectName(QStringLiteral("MnIClearDebugTimes"));
    AddActions(times, {"ActClearDebugTimes1", "ActClearDebugTimes2", "ActClearDebugTimes3"});
    QMenu* bits = clear->addMenu(QStringLiteral("..Clear bits"));
    bits->menuAction()->setObjectName(QStringLiteral("MnIClearDebugBits"));
    AddActions(bits,
               {"ActClearDebugBits1", "ActClearDebugBits2", "ActClearDebugBits3", "ActClearDebugBits4"});
}

// Fills AParent with the readings panel choices. It is called for AdvPopMnReadingsPanel and for
// the cylinder switch submenu, and each call builds its own items and heading connections.
void TOrvexMenus::InitReadingsPanelPopup(QMenu* AParent) {
    // Left and right are built with Radio set, as are the items of every choice submenu below;
    // ActPreferenceReadingsPanelShowLoad is not.
    AddActions(AParent, {"ActTwoStReadingsPanelLeft", "ActTwoStReadingsPanelRight"}, true);
    AddActions(AParent, {"-", "ActPreferenceReadingsPanelShowLoad"});
    AddActionWithSubItems(AParent, "ActPreferenceReadingsPanelTemperatures",
                          {"ActPreferenceReadingsPanelSimpleTemp", "ActPreferenceReadingsPanelExtendedTemp"},
                          true);
    AddActionWithSubItems(
        AParent, "ActPreferenceReadingsPanelTrims",
        {"ActPreferenceReadingsPanelSimpleTrims", "ActPreferenceReadingsPanelExtendedTrims"}, true);
    AddActionWithSubItems(AParent, "ActPreferenceReadingsPanelLambda",
                          {"ActPreferenceReadingsPanelLamFull", "ActPreferenceReadingsPanelLamOnly",
                           "ActPreferenceReadingsPanelLam2AndUego", "ActPreferenceReadingsPanelLamUEGO"},
                          true);
    AddActionWithSubItems(AParent, "ActPreferenceReadingsPanelEmul",
                          {"ActPreferenceReadingsPanelEmulFull", "ActPreferenceReadingsPanelEmul12",
                           "ActPreferenceReadingsPanelEmul13", "ActPreferenceReadingsPanelEmul123",
                           "ActPreferenceReadingsPanelEmul15"},
                          true);
    AddActionWithSubItems(AParent, "ActPreferenceReadingsPanelRawTbDI",
                          {"ActPreferenceReadingsPanelRawTbDISimple", "ActPreferenceReadingsPanelRawTbDIFull",
                           "ActPreferenceReadingsPanelRawTbDICompact"},
                          true);
}

// AdvPopMnManuals holds the schema list plus the documentation entries; AdvPopMnSchemas holds the
// schema list alone and is the one the preview menu attaches.
void TOrvexMenus::BuildSchemaMenus() {
    const auto schemas = [this](QMenu* Menu) {
        AddActions(Menu, {"ActSchemasDirect", "ActSchemasVorda", "ActSchemasTovel", "ActSchemasBrantEco",
                          "ActSchemasBrant", "-", "ActSchemasDiesel", "-", "ActSchemasEzp", "ActSchemasEpp",
                          "-", "ActSchemasMasterSlave"});
    };
    TAdvPopupMenu* manuals = NewMenu("AdvPopMnManuals");
    schemas(manuals);
    AddActions(manuals,
               {"-", "ActSchemasAssemblyManual", "-", "ActSchemasChangelog", "ActSchemasFeskOrvexFamily"});
    schemas(NewMenu("AdvPopMnSchemas"));
}

// Builds the preview menu's entries in display order: plain action entries, then panels that pair
// an action with a translated caption and a list of sub actions. The preview menu is kept outside
// FMenus and freed separately in the destructor. The quick switch is built last.
void TOrvexMenus::BuildPreviewMenu() {
    FAdvRibbonPreviewMenu = new TAdvPreviewMenu;
    FAdvRibbonPreviewMenu->setObjectName(QStringLiteral("AdvRibbonPreviewMenu"));
    if (FStyles) {
        FAdvRibbonPreviewMenu->SetStyler(FStyles->PreviewMenuStyler);
    }
    std::vector<TAdvPreviewMenuItem>& items = FAdvRibbonPreviewMenu->MenuItems;
    // Resolves names to actions, keeping a null entry wherever the list has "-".
    const auto actions = [this](std::initializer_list<const char*> Names) {
        std::vector<QAction*> list;
        for (const char* name : Names) {
            list.push_back(QLatin1String(name) == QLatin1String("-") ? nullptr
                                                                     : FindAction(QString::fromLatin1(name)));
        }
        return list;
    };
    const auto plain = [&](const char* Name) {
        items.push_back({.Action = FindAction(QString::fromLatin1(Name))});
    };
    const auto panel = [&](const char* Name, const char* Caption, std::vector<QAction*> SubItems) {
        items.push_back({.Action = FindAction(QString::fromLatin1(Name)),
                         .SubMenuCaption = ::Translate(Caption),
                         .SubItems = std::move(SubItems)});
    };
    for (const char* name : {"ActGasEcuConnect", "ActGasEcuDisconnect", "ActLoadSettings", "ActSaveSettings",
                             "ActFactorySettings", "ActStatus", "ActUpdate"}) {
        plain(name);
    }
    // The documentation panel combines actions found by name with one action created here for the
    // schemas submenu.
    std::vector<QAction*> documentation = actions({"ActManuals", "-"});
    auto* schemas = new QAction(::Translate("Connection schemas"), FAdvRibbonPreviewMenu);
    schemas->setObjectName(QStringLiteral("MnIConnectionSchemas"));
    // ImageIndex 9 is aiSchemas in TActionImage.
    schemas->setProperty("ImageIndex", 9);
    // Menu returns null if AdvPopMnSchemas has not been built; the constructor builds it earlier.
    schemas->setMenu(Menu(QStringLiteral("AdvPopMnSchemas")));
    documentation.push_back(schemas);
    for (QAction* a : actions(
             {"-", "ActSchemasAssemblyManual", "-", "ActSchemasChangelog", "ActSchemasFeskOrvexFamily"})) {
        documentation.push_back(a);
    }
    panel("ActMenuDocumentation", "View documentation", documentation);
    std::vector<QAction*> languages;
    // Same order as the language menu.
    for (const char* name : LanguageNames) {
        languages.push_back(FindAction(QStringLiteral("ActLanguage") + QLatin1String(name)));
    }
    panel("ActMenuLanguageSelect", "Select language", languages);
    panel(
        "ActViewMode", "Program view",
        actions({"ActTwoStMenuViewDirect", "ActTwoStMenuViewVorda", "ActTwoStMenuViewTovel4cyl", "-",
                 "ActTwoStMenuViewBrantEco", "ActTwoStMenuViewBrantBasic", "ActTwoStMenuViewBrantObd",
                 "ActTwoStMenuViewBrantExpert", "-", "ActTwoStMenuViewDiesel", "-", "ActFullScreen", "-",
                 "ActTwoStWebUpdAutoCheckForUpdates", "ActWebUpdCheckForUpdates", "ActWebUpdOpenUpdFilesDir",
                 "ActTwoStWebUpdKeepOldUpdateFiles", "ActWebUpdDeleteOldUpdateFiles"}));
    std::vector<QAction*> options =
        actions({"ActTwoStMenuShowExtraHints", "ActTwoStMenuCheckVersionUpdate",
                 "ActTwoStMenuSwitchToDiagnErrorsAfterConnect", "-", "ActTwoStRecorderAutostart",
                 "ActTwoStGasEcuAutoConnect", "ActTwoStSkipBluetooth", "-", "ActTwoStPreferencePointAutoJump",
                 "ActTwoStPreferenceModelAutoSave", "ActTwoStPreferenceClearInvalidGasMap", "-"});
    auto* readings = new QAction(::Translate("Readings panel options"), FAdvRibbonPreviewMenu);
    readings->setObjectName(QStringLiteral("MnIReadingsPanelOptions"));
    // ImageIndex 80 is aiFlagFirst in TActionImage.
    readings->setProperty("ImageIndex", 80);
    readings->setMenu(Menu(QStringLiteral("AdvPopMnReadingsPanel")));
    options.push_back(readings);
    for (QAction* a : actions({"-", "ActTwoStRememberWindowLocation", "-", "ActTwoStAskBeforeClosing",
                               "ActTwoStAskIfSaveSettings", "ActTwoStAskIfSaveRecorder", "-",
                               "ActTwoStUseDifferDirForProds", "ActOpenSettingsFileLocation", "-",
                               "ActWebUpdCheckForUpdates", "-", "ActTwoStPreventScreenLock"})) {
        options.push_back(a);
    }
    panel("ActMenuOptions", "Additional options", options);
    // Default view and Exit are panels with a caption but no sub items.
    panel("ActDefaultView", "Default view", {});
    panel("ActFileExit", "Exit program", {});
    BuildQuickSwitch();
}

// Builds one popup menu per group, made like NewMenu but named from the group title and tracked in
// FMenus, then adds two plain action entries.
void TOrvexMenus::BuildQuickSwitch() {
    FAdvRibbonPreviewMenu->SubMenuCaption = ::Translate("Quick switch");
    for (const TQuickSwitchGroup& group : QuickSwitchGroups) {
        auto* menu = new TAdvPopupMenu;
        menu->setObjectName(QStringLiteral("PopMnQuickSwitch") + QLatin1String(group.Title));
        if (FStyles) {
            menu->SetMenuStyler(FStyles->MenuOfficeStyler);
        }
        FMenus.emplace_back(menu);
        AddActions(menu, group.Actions);
        // The group's picture is a copy of its first action's icon at build time; it does not
        // follow later icon changes.
        FAdvRibbonPreviewMenu->SubMenuItems.push_back(
            {.Title = ::Translate(group.Title),
             .Image = FindAction(QString::fromLatin1(*group.Actions.begin()))->icon(),
             .SubMenu = menu});
    }
    // These two entries carry an action but no submenu, so UpdatePreviewMenu leaves their
    // visibility alone.
    FAdvRibbonPreviewMenu->SubMenuItems.push_back({.Action = FindAction(QStringLiteral("ActDlgBreaker"))});
    FAdvRibbonPreviewMenu->SubMenuItems.push_back(
        {.Action = FindAction(QStringLiteral("ActDlgEmulManualMode"))});
}

// A group is shown when at least one item in its menu is visible and hidden otherwise. A "-" in a
// group list would add a separator, which is itself a visible QAction and would keep the group
// shown.
void TOrvexMenus::UpdatePreviewMenu() {
    for (TAdvPreviewSubMenuItem& entry : FAdvRibbonPreviewMenu->SubMenuItems) {
        if (!entry.SubMenu) {
            continue;
        }
        const QList<QAction*> items = entry.SubMenu->actions();
        entry.Visible =
            std::any_of(items.begin(), items.end(), [](const QAction* A) { return A->isVisible(); });
    }
}

// False when no preview menu exists.
bool TOrvexMenus::IsRibbonPreviewMenuVisible() const {
    return FAdvRibbonPreviewMenu && FAdvRibbonPreviewMenu->IsMenuVisible();
}

// Each call makes a new unnamed, styled popup menu that the module tracks and frees in its
// destructor; if the menu is destroyed earlier, its QPointer turns null.
QMenu* TOrvexMenus::PopupMenuProvider() {
    auto* menu = new TAdvPopupMenu;
    if (FStyles) {
        menu->SetMenuStyler(FStyles->MenuOfficeStyler);
    }
    FMenus.emplace_back(menu);
    return menu;
}

// --- UI notifications

void TOrvexMenus::NotifyUI(QObject* ATarget, std::uint32_t AnInterval, int AStep) {
    // Keeps at most one entry per target: calling again for the same target restarts its fade from
    // full opacity with a new start tick.
    const auto it = std::find_if(FUINotifications.begin(), FUINotifications.end(),
                                 [ATarget](const TUINotificationInfo& N) { return N.Target == ATarget; });
    if (it != FUINotifications.end()) {
        FUINotifications.erase(it);
    }
    // Only TAdvSmoothPanel targets are handled; any other type throws, after its old entry has
    // already been removed.
    auto* panel = qobject_cast<TAdvSmoothPanel*>(ATarget);
    if (!panel) {
        throw EProgrammingError(QStringLiteral("Unhandled target type for UI notifications"));
    }
    panel->SetBorderOpacity(255);
    // The fade waits until AnInterval ticks of TickCount have passed since this moment.
    FUINotifications.push_back({ATarget, AnInterval, AStep, TickCount(), false});
}

// Steps every due fade once, then removes finished entries. LastStepTime is set only in NotifyUI,
// so once the interval has passed, every later call lowers the border. Example: with StepValue 50,
// the opacity goes from 255 to 205, 155, 105, 55, 5 and then 0, where the entry finishes; a
// StepValue of 0 never finishes.
void TOrvexMenus::DoUINotificationsStep() {
    if (FUINotifications.empty()) {
        return;
    }
    const std::uint32_t now = TickCount();
    for (TUINotificationInfo& info : FUINotifications) {
        // Target becomes null once its panel is destroyed; such an entry is marked so the sweep
        // below removes it.
        if (!info.Target) {
            info.Finished = true;  // its panel is gone
            continue;
        }
        // The sum is taken in 64 bits so that a start tick near the top of the 32-bit range plus
        // the interval does not wrap below now.
        if (std::uint64_t(info.LastStepTime) + info.Interval > now) {
            continue;
        }
        auto* panel = qobject_cast<TAdvSmoothPanel*>(info.Target.data());
        if (!panel) {
            throw EProgrammingError(QStringLiteral("Unhandled target type for UI notifications"));
        }
        // Clamped at zero, so a step larger than the remaining opacity ends the fade at 0.
        panel->SetBorderOpacity(std::max(0, panel->BorderOpacity() - info.StepValue));
        info.Finished = panel->BorderOpacity() == 0;
    }
    // Removal waits until after the loop so the range-for never walks over an erased element.
    FUINotifications.erase(std::remove_if(FUINotifications.begin(), FUINotifications.end(),
                                          [](const TUINotificationInfo& N) { return N.Finished; }),
                           FUINotifications.end());
}

// Called for each CONTROLLER_UPDATE message. Its parameters are ignored, so fades advance at the
// rate those messages arrive.
void TOrvexMenus::OnUpdateUINotifications(const TMessageParams&) {
    DoUINotificationsStep();
}
