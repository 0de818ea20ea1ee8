/*
 * Builds and runs a page that shows twelve correction maps, with one notebook page and one glow
 * button per map, plus an Options button with a drop-down menu. The notebook keeps a placeholder
 * page at index 0, so a page index equals its map number. FTabs[n-1] ties map n's button,
 * background panel, map control and the Tarvo module's state object together. Bindings and bus
 * messages only mark or trigger refreshes: colour changes set a flag that the cyclic update
 * consumes, while bank, function and setting changes re-run captions, availability and enabling.
 * The constructor must create the buttons before BuildTabs looks them up by name.
 */
#include "Win.PageCorrsMap.h"

#include "AdvGlowButton.h"
#include "AdvMenus.h"
#include "AdvStringGrid.h"
#include "AdvStyler.h"
#include "App.Custom.h"
#include "App.Preferences.h"
#include "App.Styles.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.Images.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.Types.h"
#include "Lib.Variables.h"
#include "Modules.DI.Module.h"
#include "Modules.Emul.Module.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "RwNotebook.h"
#include "Win.CtlCorrsMap.h"

#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <utility>
#include <vector>

namespace {

// Number of correction maps. Maps are numbered 1 to KMaps throughout, and FTabs and the copy item
// arrays are indexed by map minus one.
constexpr int KMaps = 12;
// Fill of the current map's button, which ButtonColor gives ahead of any enabled or value state.
constexpr TColor KBtnHighlight = clSystemColor | 20;
// Fill of an enabled map's button when its map holds no correction values.
constexpr TColor KEmptyMap = RGBToColor(227, 227, 227);
// Fill of a map's button whose enabled variable is missing or zero.
constexpr TColor KDisabledMap = RGBToColor(192, 192, 192);
// Height of one button row including its margins. The buttons themselves are 8 px shorter, so a
// single row gives a 34 px button panel (4 + 26 + 4).
constexpr int KButtonsHeight = 34;

// The maps in the order their buttons stand: gas maps 1-4 and 10, petrol adding, angle, analog.
constexpr int KButtonOrder[KMaps] = {1, 2, 3, 4, 10, 5, 6, 7, 9, 8, 11, 12};

// Shorthand for the program's translation of a source text.
QString Tr(const char* Text) {
    return ::Translate(Text);
}

// Button fill of an enabled map that has values, by group. Gas maps 1-4 and 10 share one colour,
// petrol adding maps 5, 6, 7 and 9 another, and map 8 a third. Maps 11 and 12 fall to the default.
TColor MapColor(int Map) {
    switch (Map) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 10:
            return RGBToColor(240, 228, 79);
        case 5:
        case 6:
        case 7:
        case 9:
            return RGBToColor(223, 102, 114);
        case 8:
            return RGBToColor(48, 207, 207);
        default:
            return RGBToColor(202, 255, 202);
    }
}

// Gas maps are 1 to 4 plus 10, the map whose button reads Map 5.
bool IsGasMap(int Map) {
    return (Map >= 1 && Map <= 4) || Map == 10;
}

// Petrol adding maps; in button order they are Add. 1 to Add. 4, with 9 as the fourth.
bool IsPetrolAddingMap(int Map) {
    return Map == 5 || Map == 6 || Map == 7 || Map == 9;
}

// The controller's short-cut digit of a map's button, 0 for none.
int ShortCutDigit(int Map) {
    switch (Map) {
        case 10:
            return 5;
        case 5:
            return 6;
        case 6:
            return 7;
        case 7:
            return 8;
        case 9:
            return 9;
        default:
            // Maps 1 to 4 keep their own number. Maps 8, 11 and 12 get 0, so their buttons get no
            // short-cut hint.
            return Map <= 4 ? Map : 0;
    }
}

// A missing variable counts as disabled, as does a zero value.
bool Enabled(TVariable* Variable) {
    return Variable && Variable->IntValue() != 0;
}

// Null when there is no manager or the module is not loaded, so callers must check.
TModuleTarvo* Tarvo() {
    return OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
}

// Null when the controller or the named action is absent. Callers treat that as nothing to add or
// update.
TAction* Act(const char* Name) {
    return OrvexControllerVcl ? OrvexControllerVcl->Action(Name) : nullptr;
}

// True only when a controller exists and its direct-mode UI flag is set. It gates the direct
// petrol adding actions and the range copy to map 8.
bool Direct() {
    return OrvexController && OrvexController->UIFlags()[uiDirect];
}

// Line break used in the confirmation and error texts.
const QString KNewLine = QStringLiteral("\r\n");

}  // namespace

// Builds the widget tree: the page panel over the view, the button panel with one button per map,
// the Options button and its menu, then the notebook, which BuildTabs fills. The constructor
// throws, through BuildTabs, when the Tarvo module is missing.
TPageCorrsMap::TPageCorrsMap(QObject* AOwner, bool AutoCreateView)
    : TBaseView(AOwner, AutoCreateView), PnlPage(new QWidget(PnlView())) {
    // The switcher and the short-cuts find the page under its caption.
    setObjectName(QStringLiteral("PageCorrsMap"));
    setWindowTitle(QStringLiteral("PageCorrsMap"));
    PnlPage->setObjectName(QStringLiteral("PnlPage"));
    PnlPage->setGeometry(PnlView()->rect());
    // Resizes of the view reach eventFilter, which refits the page and lays it out again.
    PnlView()->installEventFilter(this);
    PnlMapCorrs = new QWidget(PnlPage);
    PnlMapCorrs->setObjectName(QStringLiteral("PnlMapCorrs"));
    PnlMapButtons = new QWidget(PnlPage);
    PnlMapButtons->setObjectName(QStringLiteral("PnlMapButtons"));
    static const char* const captions[KMaps] = {"Map 1",   "Map 2",  "Map 3",   "Map 4", ".Add. 1", ".Add. 2",
                                                ".Add. 3", ".Angle", ".Add. 4", "Map 5", ".An. 1",  ".An. 2"};
    // Buttons are named GwBMap1 to GwBMap12, and BuildTabs finds each one by that name, so this
    // loop must run first. Each click lambda keeps its own map number.
    for (int n = 1; n <= KMaps; ++n) {
        auto* button = new TAdvGlowButton(PnlMapButtons);
        button->setObjectName(QStringLiteral("GwBMap%1").arg(n));
        button->SetCaption(QLatin1String(captions[n - 1]));
        button->setFocusPolicy(Qt::NoFocus);
        button->OnClick = [this, n](TAdvGlowButton*) { SelectMap(n); };
    }
    AdvGwBMapCorrsOptions = new TAdvGlowButton(PnlMapButtons);
    AdvGwBMapCorrsOptions->setObjectName(QStringLiteral("AdvGwBMapCorrsOptions"));
    AdvGwBMapCorrsOptions->SetCaption(Tr("Options"));
    AdvGwBMapCorrsOptions->setFocusPolicy(Qt::NoFocus);
    PopMnMapCorrsOptions = new TAdvPopupMenu(AdvGwBMapCorrsOptions);
    PopMnMapCorrsOptions->setObjectName(QStringLiteral("PopMnMapCorrsOptions"));
    AdvGwBMapCorrsOptions->SetDropDownMenu(PopMnMapCorrsOptions);
    AdvGwBMapCorrsOptions->SetDropDownButton(true);
    // Opens the menu just below the button's left edge.
    AdvGwBMapCorrsOptions->OnClick = [this](TAdvGlowButton* Sender) {
        PopMnMapCorrsOptions->popup(Sender->mapToGlobal(QPoint(0, Sender->height())));
    };
    // Refreshes the copy items for the current map each time the menu opens.
    connect(PopMnMapCorrsOptions, &QMenu::aboutToShow, this, [this] { OptionsPopup(); });
    // Closing the menu puts the current map's control back into edit mode, whether or not an item
    // was chosen.
    connect(PopMnMapCorrsOptions, &QMenu::aboutToHide, this, [this] {
        if (TCtlCorrsMap* ctl = Control(CurrentMap())) {
            ctl->EnterEditMode();
        }
    });
    NtBMaps = new TRWNotebook(PnlMapCorrs);
    NtBMaps->setObjectName(QStringLiteral("NtBMaps"));
    // Placeholder page at index 0. The map pages that BuildTabs appends therefore land at indices
    // 1 to 12, equal to their map numbers.
    NtBMaps->AppendPage(QStringLiteral("Default"));
    BuildTabs();
    BuildOptionsMenu();
    // A null control means a full layout, including images and all map controls.
    UpdateControlSize(nullptr);
}

// Drops the message subscriptions and the short-cut registration, then removes the bindings the
// binder holds for this page.
TPageCorrsMap::~TPageCorrsMap() {
    CleanDependencies();
    if (Binder) {
        Binder->UnbindControls(this);
    }
}

void TPageCorrsMap::BuildTabs() {
    // FBuilding and the cleared handler keep the page switches made during the build from running
    // PageChanged on half-built tabs.
    FBuilding = true;
    NtBMaps->OnPageChanged = nullptr;
    TModuleTarvo* tarvo = Tarvo();
    if (!tarvo) {
        throw EProgrammingError(QStringLiteral("TPageCorrsMap needs the main controller module"));
    }
    for (int n = 1; n <= KMaps; ++n) {
        TRWPage* page = NtBMaps->AppendPage(QStringLiteral("Map%1").arg(n));
        page->setObjectName(QStringLiteral("Map%1").arg(n));
        // With the placeholder page first, p equals n. The widget names and the button lookup use
        // p.
        const int p = NtBMaps->IndexOfPage(page);
        auto* panel = new QWidget(page);
        panel->setObjectName(QStringLiteral("PnlMap%1").arg(p));
        panel->setGeometry(page->rect());
        // Page resizes reach eventFilter, which makes the panel and the map control follow the
        // page.
        page->installEventFilter(this);
        TCorrTabInfo& tab = FTabs[std::size_t(n - 1)];
        tab.PnlBack = panel;
        // The page and the map control work on the same state object of the Tarvo module for this
        // map.
        tab.MapCorrs = tarvo->UIState()->FMapCorrs[std::size_t(n - 1)];
        tab.CtlCorrs = new TCtlCorrsMap(this, tab.MapCorrs);
        tab.CtlCorrs->setObjectName(QStringLiteral("CtlCorrsMap_Map%1").arg(p));
        tab.CtlCorrs->PnlCorrsMap->setParent(panel);
        tab.CtlCorrs->PnlCorrsMap->setGeometry(panel->rect());
        tab.CtlCorrs->PnlCorrsMap->show();
        // Later code dereferences tab.Button without checks, so a renamed or missing button fails
        // here instead.
        tab.Button = PnlMapButtons->findChild<TAdvGlowButton*>(QStringLiteral("GwBMap%1").arg(p));
        if (!tab.Button) {
            throw EProgrammingError(QStringLiteral("Could not find button for map corrs: ") +
                                    QString::number(p));
        }
        tab.CtlCorrs->EnableEditing(ceJustEdit);
        if (Binder) {
            // The values reach the colours through the map control's own bindings of its cells.
            tab.CtlCorrs->OnValueChanged = [this] { FUpdateTabColorsRequired = true; };
            // Turning a map on or off changes its button fill. Only the flag is set here, and
            // UpdateCyclicValues does the repaint.
            Binder->BindReadOnly(tab.MapCorrs->FCorrsEnabled, PnlMapCorrs,
                                 [this](const TVariableChange&) { FUpdateTabColorsRequired = true; });
            // The bank shows in the button captions.
            Binder->BindReadOnly(tab.MapCorrs->FCorrsBank, PnlMapCorrs,
                                 [this](const TVariableChange&) { UpdateCaptionsAndHints(); });
            // The function decides which maps are available, and so which buttons are shown.
            Binder->BindReadOnly(tab.MapCorrs->FCorrsFunction, PnlMapCorrs,
                                 [this](const TVariableChange&) { UpdateAvailability(); });
            // A change of the value type on any map refreshes the button captions of every map
            // control.
            Binder->BindReadOnly(tab.MapCorrs->FCorrsValuesTypeRW, PnlMapCorrs,
                                 [this](const TVariableChange&) {
                                     for (const TCorrTabInfo& t : FTabs) {
                                         t.CtlCorrs->UpdateButtonCaptions();
                                     }
                                 });
        }
        tab.CtlCorrs->PrepareShowHideConfigSetting();
    }
    // The handler is set only after all pages exist. SetPageIndex(1) then opens map 1 while
    // FBuilding is still set, so that first PageChanged is skipped.
    NtBMaps->OnPageChanged = [this](QObject*) { PageChanged(); };
    NtBMaps->SetPageIndex(1);
    FBuilding = false;
    // Maps 1 and 2 stay editable under predefined settings, while the shared handler disables maps
    // 3 to 12. This matches UpdateOptionsEnabled, which keeps Options usable only on maps 1 and 2.
    if (Binder && BindingUtils) {
        if (auto* di = OrvexManager->FindModule<TModuleDI>()) {
            for (int n = 3; n <= KMaps; ++n) {
                Binder->BindReadOnly(di->UIState()->FPredefinedSettings, Control(n)->PnlCorrsMap,
                                     BindingUtils->Handler(&TBindingUtils::DisableOnPredefinedSettings));
            }
            Binder->BindReadOnly(di->UIState()->FPredefinedSettings, AdvGwBMapCorrsOptions,
                                 [this](const TVariableChange&) { UpdateOptionsEnabled(); });
        }
        // A change of the first emulation type can change IsEzpRefActive, and with it the enabled
        // boxes of maps 6 and 7.
        if (auto* emul = OrvexManager->FindModule<TModuleEmul>()) {
            Binder->BindReadOnly(emul->UIState()->FEmulationTypes[0], PnlMapCorrs,
                                 [this](const TVariableChange&) { UpdateEzpRef(); });
        }
        // The shifted ignitions count decides whether map 5's right panel can be used.
        Binder->BindReadOnly(tarvo->UIState()->FConfigNumberOfShiftedIgnitions, Control(5)->PnlCorrsMapRight,
                             [this](const TVariableChange&) { UpdateMap5Settings(); });
    }
}

// Fills the Options menu with controller actions and with the read-from-file submenu, grouped as
// gas, petrol adding and analog maps. It also adds the copy submenus, which this page handles
// itself.
void TPageCorrsMap::BuildOptionsMenu() {
    QMenu* menu = PopMnMapCorrsOptions;
    // Actions the controller lacks are left out rather than added as null.
    const auto add = [](QMenu* Into, const char* Name) {
        if (TAction* action = Act(Name)) {
            Into->addAction(action);
        }
    };
    add(menu, "ActPreferenceSmoothingCorrsMap");
    add(menu, "ActPreferenceInvertedCorrsMap");
    menu->addSeparator();
    QMenu* read = menu->addMenu(Tr("Read selected correction maps from file"));
    for (int n : {1, 2, 3, 4, 10}) {
        // The temporary QByteArray lives to the end of the full expression, so the name pointer
        // stays valid for the whole add call.
        add(read, QStringLiteral("ActReadCorrsMap%1FromFile").arg(n).toLatin1().constData());
    }
    read->addSeparator();
    for (int n : {5, 6, 7, 9}) {
        add(read, QStringLiteral("ActReadCorrsMap%1FromFile").arg(n).toLatin1().constData());
    }
    read->addSeparator();
    read->addSeparator();
    for (int n : {11, 12}) {
        add(read, QStringLiteral("ActReadCorrsMap%1FromFile").arg(n).toLatin1().constData());
    }
    read->addSeparator();
    add(read, "ActReadCorrsMapFromFile");
    menu->addSeparator();
    FCopySettingsMenu = menu->addMenu(Tr("Copy settings"));
    FCopySettingsMenu->setObjectName(QStringLiteral("MnICopySettings"));
    // Creates one copy-settings item and stores it under its target map for OptionsPopup. Item is
    // the number shown to the user, so map 10's item is named MnICopyToCorrsMap5 but sits in slot
    // 10.
    const auto copySettings = [this](int Target, const QString& Caption, int Item) {
        QAction* item = FCopySettingsMenu->addAction(Caption);
        item->setObjectName(QStringLiteral("MnICopyToCorrsMap%1").arg(Item));
        connect(item, &QAction::triggered, this, [this, Target] { CopySettingsToMap(Target); });
        FCopySettingsItems[std::size_t(Target - 1)] = item;
    };
    for (int n = 1; n <= 4; ++n) {
        copySettings(n, Tr("Copy settings to Map &%1").replace(QStringLiteral("%1"), QString::number(n)), n);
    }
    // Map 10's button reads Map 5, so its item says Map 5 as well.
    copySettings(10, Tr("Copy settings to Map &5"), 5);
    QMenu* ranges = menu->addMenu(Tr("Copy ranges"));
    ranges->setObjectName(QStringLiteral("MnICopyRanges"));
    // Range items are named by the target map number itself. Slots of maps without an item stay
    // null.
    const auto copyRanges = [this, ranges](int Target, const QString& Caption) {
        QAction* item = ranges->addAction(Caption);
        item->setObjectName(QStringLiteral("MnICopyRangesToMap%1").arg(Target));
        connect(item, &QAction::triggered, this, [this, Target] { CopyRangesToMap(Target); });
        FCopyRangesItems[std::size_t(Target - 1)] = item;
    };
    for (int n = 1; n <= 4; ++n) {
        copyRanges(n, Tr("Copy ranges to Map &%1").replace(QStringLiteral("%1"), QString::number(n)));
    }
    copyRanges(10, Tr("Copy ranges to Map &5"));
    ranges->addSeparator();
    // Petrol adding maps 5, 6, 7 and 9 are offered as Add Petr. 1 to 4, matching their button
    // order.
    int petrol = 1;
    for (int n : {5, 6, 7, 9}) {
        copyRanges(
            n, Tr("Copy ranges to Add Petr. %1").replace(QStringLiteral("%1"), QString::number(petrol++)));
    }
    ranges->addSeparator();
    copyRanges(8, Tr("Copy ranges to gas angle offset map"));
    ranges->addSeparator();
    copyRanges(11, Tr("..Copy ranges to Analog map 1"));
    copyRanges(12, Tr("..Copy ranges to Analog map 2"));
    menu->addSeparator();
    add(menu, "ActPreferenceSyncMap67");
    if (TAction* sync = Act("ActPreferenceSyncMap67")) {
        // The menu item name is kept on the action as a dynamic property.
        sync->setProperty("MenuItemName", QStringLiteral("MnISyncranges6and7"));
    }
    // Both clipboard items act on the current map's control, but OptionsPopup hides and disables
    // them each time the menu opens.
    FCopySelection = menu->addAction(Tr("Copy selected values"));
    FCopySelection->setObjectName(QStringLiteral("ActCopySelectionToClipboard"));
    connect(FCopySelection, &QAction::triggered, this,
            [this] { Control(CurrentMap())->CopySelectionToClipboard(); });
    FPasteSelection = menu->addAction(Tr("Paste selected values"));
    FPasteSelection->setObjectName(QStringLiteral("ActPasteSelectionFromClipboard"));
    connect(FPasteSelection, &QAction::triggered, this,
            [this] { Control(CurrentMap())->PasteSelectionFromClipboard(); });
    menu->addSeparator();
    QAction* transform = menu->addAction(Tr("Transform"));
    transform->setObjectName(QStringLiteral("ActTransformCorrsMap"));
    connect(transform, &QAction::triggered, this, [this] { TransformCurrentMap(); });
    menu->addSeparator();
    add(menu, "ActMarkingsAdd");
    add(menu, "ActSynchMarkingsClear");
    menu->addSeparator();
    add(menu, "ActDlgSubstractValDI");
    menu->addSeparator();
    add(menu, "ActPreferenceInput1OnCorrsMap");
    add(menu, "ActPreferenceOutput1OnCorrsMap");
    add(menu, "ActCalculateDirectPetrolAdding3");
}

// Only resizes are handled, and every event still goes on to the base filter, so nothing is
// swallowed here.
bool TPageCorrsMap::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::Resize) {
        if (Watched == PnlView()) {
            PnlPage->setGeometry(PnlView()->rect());
            UpdateControlSize(nullptr);
        } else if (auto* page = qobject_cast<TRWPage*>(Watched)) {
            // The direct children of a notebook page (the map panel) take the page's size. Each
            // PnlCorrsMap directly under such a child then takes the child's size.
            for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                child->setGeometry(page->rect());
                for (QWidget* inner : child->findChildren<QWidget*>(QStringLiteral("PnlCorrsMap"),
                                                                    Qt::FindDirectChildrenOnly)) {
                    inner->setGeometry(child->rect());
                }
            }
        }
    }
    return TBaseView::eventFilter(Watched, Event);
}

// --- map selection

int TPageCorrsMap::CurrentMap() const {
    // The placeholder page at index 0, or any out-of-range index, reads as the nearest map, 1 or
    // 12.
    return std::clamp(NtBMaps->PageIndex(), 1, KMaps);
}

void TPageCorrsMap::SelectMap(int Map) {
    // Out-of-range numbers are ignored. The selection goes through the notebook, whose page change
    // handler does the refresh.
    if (Map < 1 || Map > KMaps) {
        return;
    }
    NtBMaps->SetPageIndex(Map);
}

// Resolves a bus message to a map and shows that map unless its button is hidden. The two group
// messages keep the current map when it already belongs to the group; otherwise they open the
// group's first map, 1 or 5. MAP_CORRS_GAS is tested before the MAP_CORRS_ prefix, which it also
// matches. A numbered message takes the text after the ten prefix characters, so MAP_CORRS_10
// gives map 10. Any other name, or a number outside 1-12, throws.
void TPageCorrsMap::SelectMapByMessage(const QString& Name) {
    int map = 0;
    if (Name == QLatin1String("MAP_CORRS_GAS")) {
        map = IsGasMap(CurrentMap()) ? CurrentMap() : 1;
    } else if (Name == QLatin1String("MAP_ADDING_PETROL")) {
        map = IsPetrolAddingMap(CurrentMap()) ? CurrentMap() : 5;
    } else if (Name.startsWith(QLatin1String("MAP_CORRS_"))) {
        bool ok = false;
        map = Name.mid(10).toInt(&ok);
        if (!ok || map < 1 || map > KMaps) {
            map = 0;
        }
    }
    if (map == 0) {
        throw EProgrammingError(QStringLiteral("Unhandled corrs map message %s"), {Name});
    }
    if (!Button(map)->isHidden()) {
        SelectMap(map);
    }
}

void TPageCorrsMap::OnMessage(const TMessageParams& Params) {
    // Preference messages only restyle the Options button, and the show/hide message re-checks its
    // visibility. Every other subscribed name is a map selection request.
    const QString name = Params.MessageName();
    if (name == QLatin1String("INVERTED_CORRS_MAP") || name == QLatin1String("SMOOTHING_CORRS_MAP") ||
        name == QLatin1String("OUTPUT_1_CORRS_MAP") || name == QLatin1String("SYNC_RANGES_67")) {
        UpdateOptionsFont();
    } else if (name == QLatin1String("MAP_CORRS_SHOW_HIDE_CHANGED")) {
        UpdateOptionsVisible();
    } else {
        SelectMapByMessage(name);
    }
}

void TPageCorrsMap::PageChanged() {
    // Ignored while BuildTabs is adding pages.
    if (FBuilding) {
        return;
    }
    PageChangeUpdates();
    // The polling options follow the new map.
    if (FIsActive && ViewSwitcher) {
        ViewSwitcher->ActiveViewsUpdateView(true);
    }
}

// Refreshes the state tied to the current map, and the map-dependent controller actions only while
// the page is active. The input and output preferences are shown and enabled only where the module
// can show pressure maps for this map, which it takes as a zero-based index. Direct petrol adding
// 2 shows only on map 6 and 3 only on map 7, both only in direct mode. Options visibility comes
// last because it reads the current control's panels.
void TPageCorrsMap::PageChangeUpdates() {
    const int map = CurrentMap();
    UpdateTabColors();
    Control(map)->EnterEditMode();
    UpdateOptionsEnabled();
    UpdateOptionsFont();
    if (FIsActive) {
        TModuleTarvo* tarvo = Tarvo();
        const bool pressure = tarvo && tarvo->CanShowPressureMaps(map - 1);
        for (const char* name : {"ActPreferenceInput1OnCorrsMap", "ActPreferenceOutput1OnCorrsMap"}) {
            if (TAction* action = Act(name)) {
                action->setVisible(pressure);
                action->setEnabled(pressure);
            }
        }
        if (TAction* action = Act("ActCalculateDirectPetrolAdding2")) {
            action->setVisible(map == 6 && Direct());
        }
        if (TAction* action = Act("ActCalculateDirectPetrolAdding3")) {
            action->setVisible(map == 7 && Direct());
        }
    }
    UpdateOptionsVisible();
}

// --- colours, captions, availability

TColor TPageCorrsMap::ButtonColor(int Map) const {
    // The current map is always highlighted. Otherwise a disabled map is grey, and an enabled map
    // takes its group colour when it holds values and the empty grey when it does not.
    if (Map == CurrentMap()) {
        return KBtnHighlight;
    }
    const TCorrTabInfo& tab = FTabs[std::size_t(Map - 1)];
    if (!Enabled(tab.MapCorrs->FCorrsEnabled)) {
        return KDisabledMap;
    }
    return tab.MapCorrs->HasCorrValues() ? MapColor(Map) : KEmptyMap;
}

void TPageCorrsMap::UpdateTabColors() {
    // The flag is cleared first, so a binding that fires during the repaint asks for another one
    // on the next cycle.
    FUpdateTabColorsRequired = false;
    const int current = CurrentMap();
    for (int n = 1; n <= KMaps; ++n) {
        TAdvGlowButton* button = Button(n);
        const TColor color = ButtonColor(n);
        TGlowButtonAppearance appearance = button->Appearance();
        // All four states get one flat colour, so hovering or pressing keeps the map's fill.
        for (TGradientColors* colors :
             {&appearance.Normal, &appearance.Hot, &appearance.Down, &appearance.Checked}) {
            *colors = {color, color, color, color};
        }
        // The current button stands out by a blue border in every state, rounded corners and an
        // underlined caption.
        const bool isCurrent = n == current;
        appearance.BorderColor = isCurrent ? RGBToColor(0, 0, 255) : RGBToColor(178, 188, 192);
        appearance.BorderColorHot = isCurrent ? RGBToColor(0, 0, 255) : RGBToColor(219, 206, 153);
        appearance.BorderColorDown = isCurrent ? RGBToColor(0, 0, 255) : RGBToColor(123, 102, 69);
        button->SetAppearance(appearance);
        button->SetRounded(isCurrent);
        QFont font = button->font();
        font.setBold(true);
        font.setUnderline(isCurrent);
        button->setFont(font);
        // The fill is also stored on the button as a dynamic property.
        button->setProperty("MapColor", int(color));
    }
}

// Rebuilds each button caption from its map's state and the text shown over a disabled map
// control. It then lays the buttons out again, because caption widths change.
void TPageCorrsMap::UpdateCaptionsAndHints() {
    for (int n = 1; n <= KMaps; ++n) {
        const TCorrTabInfo& tab = FTabs[std::size_t(n - 1)];
        tab.Button->SetCaption(tab.MapCorrs->FormatMapCorrsCaption());
        const QString disabled = Format(QStringLiteral("%s - %s"),
                                        {tab.MapCorrs->FormatMapCorrsName(cfoFullDesc), Tr("disabled")});
        tab.PnlBack->setToolTip(QString());
        tab.CtlCorrs->PnlCorrsMapDisabled->setText(disabled);
        // Example: map 10 gets digit 5 and a hint of its full name followed by (Ctrl+5). Maps 8,
        // 11 and 12 get no hint here.
        const int digit = ShortCutDigit(n);
        if (n != 8 && n != 11 && n != 12 && digit > 0) {
            tab.Button->setToolTip(Format(
                QStringLiteral("%s (%s)"),
                {tab.MapCorrs->FormatMapCorrsName(cfoFullDesc), QStringLiteral("Ctrl+%1").arg(digit)}));
        }
    }
    // Passing the button panel matches no map control, so only the buttons and the panels below
    // are laid out again, without images or map controls.
    UpdateControlSize(PnlMapButtons);
}

// Shows a button only for maps the module reports as available, asked by zero-based index. Map 8's
// button is always hidden.
void TPageCorrsMap::UpdateAvailability() {
    TModuleTarvo* tarvo = Tarvo();
    if (!tarvo) {
        return;
    }
    for (int n = 1; n <= KMaps; ++n) {
        const bool available = n != 8 && tarvo->IsMapCorrsAvailable(n - 1);
        // A current map whose button is hidden falls back to map 1. When map 1 itself is
        // unavailable, the page stays on it.
        if (!available && n == CurrentMap() && n != 1) {
            SelectMap(1);
        }
        Button(n)->setVisible(available);
    }
    UpdateControlSize(PnlMapButtons);
}

void TPageCorrsMap::UpdateOptionsEnabled() {
    const bool predefined = OrvexLogic && OrvexLogic->IsPredefinedSettingsActive();
    // Under predefined settings only maps 1 and 2 keep the Options button enabled. Without them it
    // is always enabled.
    AdvGwBMapCorrsOptions->setEnabled(!predefined || CurrentMap() <= 2);
}

void TPageCorrsMap::UpdateOptionsFont() {
    // A green caption shows that one of the map view preferences is on. The input and output
    // preferences count only while visible, since PageChangeUpdates hides them on maps without
    // pressure maps.
    const auto checked = [](const char* Name) {
        TAction* action = Act(Name);
        return action && action->isChecked();
    };
    const auto shownAndChecked = [](const char* Name) {
        TAction* action = Act(Name);
        return action && action->isVisible() && action->isChecked();
    };
    const bool green =
        checked("ActPreferenceInvertedCorrsMap") || checked("ActPreferenceSmoothingCorrsMap") ||
        shownAndChecked("ActPreferenceInput1OnCorrsMap") || shownAndChecked("ActPreferenceOutput1OnCorrsMap");
    AdvGwBMapCorrsOptions->SetFontColor(green ? RGBToColor(0, 128, 0) : clWindowText);
}

void TPageCorrsMap::UpdateOptionsVisible() {
    // isVisibleTo ignores whether the map panel itself is on screen, so the result follows only
    // the right panel's own show/hide state.
    AdvGwBMapCorrsOptions->setVisible(
        Control(CurrentMap())->PnlCorrsMapRight->isVisibleTo(Control(CurrentMap())->PnlCorrsMap));
}

void TPageCorrsMap::UpdateEzpRef() {
    // While IsEzpRefActive holds, the enabled check boxes of maps 6 and 7 are locked and carry the
    // reason as a hint. Otherwise they are enabled again.
    auto* emul = OrvexManager ? OrvexManager->FindModule<TModuleEmul>() : nullptr;
    const bool ezpRef = emul && emul->UIState()->IsEzpRefActive();
    for (int n : {6, 7}) {
        if (CommonUi) {
            CommonUi->EnableControls(
                Control(n)->ChBMapCorrsEnabled, !ezpRef, false,
                Format(QStringLiteral("%s - %s"),
                       {Tr("EZPadv - advanced PV and HFP emulation"), Tr("option enabled")}));
        }
    }
}

void TPageCorrsMap::UpdateMap5Settings() {
    // The first rule that applies wins. Direct injection always enables map 5's right panel.
    // Otherwise a shifted ignitions value other than 255 disables it. Otherwise a connected device
    // whose version is below 3 disables it. The 0.001 margin lets a stored 3.0 that reads slightly
    // low pass, while 2.5 is still refused.
    TModuleTarvo* tarvo = Tarvo();
    if (!tarvo || !CommonUi) {
        return;
    }
    bool enable = true;
    QString hint;
    if (OrvexManager->GetDirectInjection()) {
        enable = true;
    } else if (tarvo->UIState()->FConfigNumberOfShiftedIgnitions->IntValue() != 255) {
        enable = false;
        hint = Tr("Shifted injection system") + QStringLiteral(" - ") + Tr("option enabled");
    } else if (OrvexManager->IsApplicationModeActive() && tarvo->VersionVariable() &&
               tarvo->VersionVariable()->DoubleValue() < 3 - 0.001) {
        enable = false;
        hint = Common ? Common->RequireVer(QStringLiteral("5.2A r3")) : QString();
    }
    CommonUi->EnableControls(Control(5)->PnlCorrsMapRight, enable, true, hint);
}

void TPageCorrsMap::OptionsPopup() {
    // Runs as the menu opens, so the items reflect the map current at that moment.
    const int current = CurrentMap();
    // Settings can only be copied from a gas map.
    FCopySettingsMenu->menuAction()->setVisible(IsGasMap(current));
    for (int n = 1; n <= KMaps; ++n) {
        const bool buttonShown = !Button(n)->isHidden();
        // Null slots, the maps without an item, are skipped. A map is never offered as its own
        // target, and targets whose buttons are hidden are left out. The exception is map 8, whose
        // button UpdateAvailability hides: it is offered as a range target only in direct mode.
        if (QAction* item = FCopySettingsItems[std::size_t(n - 1)]) {
            item->setEnabled(n != current);
            item->setVisible(buttonShown);
        }
        if (QAction* item = FCopyRangesItems[std::size_t(n - 1)]) {
            item->setEnabled(n != current);
            item->setVisible(n == 8 ? Direct() : buttonShown);
        }
    }
    // The grid's clipboard is not offered in this program.
    for (QAction* item : {FCopySelection, FPasteSelection}) {
        item->setEnabled(false);
        item->setVisible(false);
    }
}

// --- commands

void TPageCorrsMap::CopySettingsToMap(int Target) {
    // Copies all settings of the current map onto Target after a yes/no question naming both
    // buttons' captions, then marks the controller's gas map as stale. The source is the map
    // current when the item fires.
    const int source = CurrentMap();
    if (Target == source || !Common) {
        return;
    }
    const QString text = Tr("All settings in target correction map will be overwritten.") + KNewLine +
                         KNewLine + Tr("Copy map settings") + QStringLiteral(": \"") +
                         Button(source)->Caption().trimmed() + QStringLiteral("\" -> \"") +
                         Button(Target)->Caption().trimmed() + QStringLiteral("\" ?");
    if (!Common->YesNoQuestion(text, Tr("Copy correction map"))) {
        return;
    }
    // All three flags are set here, while the range copy sets only the first.
    FTabs[std::size_t(Target - 1)].MapCorrs->CopyMapCorrs(FTabs[std::size_t(source - 1)].MapCorrs, true, true,
                                                          true);
    if (OrvexLogic) {
        OrvexLogic->InvalidateGasMap();
    }
}

void TPageCorrsMap::CopyRangesToMap(int Target) {
    // Copies only the row and column ranges. Before asking, each source range type is checked
    // against the target. Any the target lacks are listed, by long name when the Custom object
    // exists and by number otherwise, and the copy is refused with an error.
    const int source = CurrentMap();
    TModuleTarvo* tarvo = Tarvo();
    if (Target == source || !Common || !tarvo) {
        return;
    }
    TMapCorrs* from = FTabs[std::size_t(source - 1)].MapCorrs;
    TMapCorrs* to = FTabs[std::size_t(Target - 1)].MapCorrs;
    QString missing;
    for (TByteVariable* type : {from->FCorrsRangeRows, from->FCorrsRangeCols}) {
        if (!tarvo->IsMapCorrsRangeAvailable(to, type->IntValue())) {
            missing += KNewLine + QStringLiteral("  * ") +
                       (Custom ? Custom->MapMapCorrRangeToLongName(type->IntValue())
                               : QString::number(type->IntValue()));
        }
    }
    if (!missing.isEmpty()) {
        Common->ErrorMessage(QStringLiteral("!!! ") + Tr("Copy failed") + QStringLiteral(" !!!") + KNewLine +
                             KNewLine +
                             Tr("The following ranges are not supported on the target correction map") +
                             QStringLiteral(":") + missing);
        return;
    }
    const QString text = Tr("All ranges in target correction map will be overwritten.") + KNewLine +
                         KNewLine + Tr("Copy map ranges") + QStringLiteral(": \"") +
                         Button(source)->Caption().trimmed() + QStringLiteral("\" -> \"") +
                         Button(Target)->Caption().trimmed() + QStringLiteral("\" ?");
    if (!Common->YesNoQuestion(text, Tr("Copy correction map"))) {
        return;
    }
    to->CopyMapCorrs(from, true, false, false);
    if (OrvexLogic) {
        OrvexLogic->InvalidateGasMap();
    }
}

void TPageCorrsMap::TransformCurrentMap() {
    // Transforms the current map's values in place, then refreshes the fuel pressure part of its
    // control.
    const int map = CurrentMap();
    FTabs[std::size_t(map - 1)].MapCorrs->Transform();
    Control(map)->UpdateFuelPressureMap();
}

void TPageCorrsMap::CorrsMapKeyDown(quint16& Key, quint8 Shift) {
    // The controller calls this handler for its hidden map actions. Keys pass only while the page
    // is active, the current map is enabled and its button is shown. Shift is a bit mask indexed
    // by shift state element. A handled key sets Key to 0, so the caller does not process it
    // further.
    const int map = CurrentMap();
    if (!FIsActive || !Enabled(FTabs[std::size_t(map - 1)].MapCorrs->FCorrsEnabled) ||
        Button(map)->isHidden()) {
        return;
    }
    TShiftState shift;
    for (TShiftStateElement e : {ssShift, ssAlt, ssCtrl}) {
        if (Shift & (1u << e)) {
            shift.Include(e);
        }
    }
    bool handled = false;
    TVirtualKey key = Key;
    Control(map)->GridKeyboardEvent(this, key, handled, shift);
    if (handled) {
        Key = 0;
    }
}

bool TPageCorrsMap::OnAppShortCut(QKeyEvent* Event) {
    // Uses the same guard as CorrsMapKeyDown, for application-wide short-cuts. A key with no
    // virtual key code (0) is left alone, and the return value tells whether the grid used the
    // key.
    const int map = CurrentMap();
    if (!FIsActive || !Enabled(FTabs[std::size_t(map - 1)].MapCorrs->FCorrsEnabled) ||
        Button(map)->isHidden()) {
        return false;
    }
    TVirtualKey key = VirtualKeyOf(Event);
    if (key == 0) {
        return false;
    }
    bool handled = false;
    Control(map)->GridKeyboardEvent(this, key, handled, ShiftStateOf(Event->modifiers()));
    return handled;
}

// --- view operations

void TPageCorrsMap::InitDependencies() {
    // Subscribes OnMessage to the preference, show/hide and group messages plus MAP_CORRS_1 to
    // MAP_CORRS_12. The list must stay equal to the one in CleanDependencies, or a subscription
    // would be left behind.
    if (MessageQueue) {
        for (const QString& name :
             {QStringLiteral("INVERTED_CORRS_MAP"), QStringLiteral("SMOOTHING_CORRS_MAP"),
              QStringLiteral("OUTPUT_1_CORRS_MAP"), QStringLiteral("SYNC_RANGES_67"),
              QStringLiteral("MAP_CORRS_SHOW_HIDE_CHANGED"), QStringLiteral("MAP_CORRS_GAS"),
              QStringLiteral("MAP_ADDING_PETROL")}) {
            MessageQueue->Subscribe(name, false, TMessageHandler(this, &TPageCorrsMap::OnMessage));
        }
        for (int n = 1; n <= KMaps; ++n) {
            MessageQueue->Subscribe(QStringLiteral("MAP_CORRS_%1").arg(n), false,
                                    TMessageHandler(this, &TPageCorrsMap::OnMessage));
        }
    }
    if (OrvexControllerVcl) {
        // Makes the page a receiver of OnAppShortCut.
        OrvexControllerVcl->RegisterShortCutTarget(this);
    }
}

void TPageCorrsMap::CleanDependencies() {
    if (MessageQueue) {
        for (const QString& name :
             {QStringLiteral("INVERTED_CORRS_MAP"), QStringLiteral("SMOOTHING_CORRS_MAP"),
              QStringLiteral("OUTPUT_1_CORRS_MAP"), QStringLiteral("SYNC_RANGES_67"),
              QStringLiteral("MAP_CORRS_SHOW_HIDE_CHANGED"), QStringLiteral("MAP_CORRS_GAS"),
              QStringLiteral("MAP_ADDING_PETROL")}) {
            MessageQueue->UnSubscribe(name, TMessageHandler(this, &TPageCorrsMap::OnMessage));
        }
        for (int n = 1; n <= KMaps; ++n) {
            MessageQueue->UnSubscribe(QStringLiteral("MAP_CORRS_%1").arg(n),
                                      TMessageHandler(this, &TPageCorrsMap::OnMessage));
        }
    }
    if (OrvexControllerVcl) {
        OrvexControllerVcl->UnregisterShortCutTarget(this);
    }
}

void TPageCorrsMap::PrepareControls(TResizeHelper* AHelper) {
    // Forwards the resize helper to every map control.
    for (const TCorrTabInfo& tab : FTabs) {
        tab.CtlCorrs->PrepareControls(AHelper);
    }
}

void TPageCorrsMap::UpdateControlColors() {
    // Without styles nothing is recoloured. Otherwise the page and every map background take the
    // style's window colour.
    if (!Styles) {
        return;
    }
    SetPanelColor(PnlPage, Styles->CustomWindowColor());
    for (const TCorrTabInfo& tab : FTabs) {
        SetPanelColor(tab.PnlBack, Styles->CustomWindowColor());
    }
}

void TPageCorrsMap::UpdateControlSize(QWidget* AControl) {
    // Lays out the button rows, the Options button at the top right and the notebook below them.
    // It then refreshes images and map controls when AControl is null or names one of them.
    const int w = PnlPage->width();
    const int h = PnlPage->height();
    // Options: its picture, caption and drop-down arrow, at least the designed 100 px.
    const QFontMetrics metrics = AdvGwBMapCorrsOptions->fontMetrics();
    const int options =
        std::max(100, metrics.horizontalAdvance(AdvGwBMapCorrsOptions->Caption()) + metrics.height() + 30);
    // The map buttons at least 64 px with room around their captions; where that would run into
    // the Options button (longer captions: another language, unknown banks), only as wide as their
    // captions and closer together, on a second row where one is not enough.
    std::vector<std::pair<TAdvGlowButton*, int>> shown;
    // roomy sums the roomy widths of the shown buttons in button order: at least 64 px or caption
    // plus 20, and 4 px after each.
    int roomy = 4;
    for (int map : KButtonOrder) {
        TAdvGlowButton* button = Button(map);
        if (!button->isHidden()) {
            shown.emplace_back(button, button->fontMetrics().horizontalAdvance(button->Caption()));
            roomy += std::max(64, shown.back().second + 20) + 4;
        }
    }
    // Example: width 800, Options 100 px wide, eleven shown buttons with 40 px captions. roomy is
    // 4 + 11 × 68 = 752, and 752 + 100 + 4 exceeds 800, so the layout turns tight with 48 px
    // buttons 2 px apart. The first row ends at 692 and the eleventh button at 4 + 10 × 50 + 48 =
    // 552, so one row suffices and the panel stays 34 px high.
    const bool tight = roomy + options + 4 > w;
    const int rowHeight = KButtonsHeight - 8;
    int x = 4;
    int y = 4;
    for (const auto& [button, caption] : shown) {
        const int width = tight ? caption + 8 : std::max(64, caption + 20);
        const int end = y == 4 ? w - options - 8 : w - 4;  // the first row ends at Options
        // x > 4 keeps at least one button on each row, even when that button is wider than the
        // row.
        if (x > 4 && x + width > end) {
            x = 4;
            y += rowHeight + 4;
        }
        button->setGeometry(x, y, width, rowHeight);
        x += width + (tight ? 2 : 4);
    }
    const int buttons = y + rowHeight + 4;
    PnlMapButtons->setGeometry(0, 0, w, buttons);
    // The map area gets what remains below the button rows, never a negative height.
    PnlMapCorrs->setGeometry(0, buttons, w, std::max(0, h - buttons));
    NtBMaps->setGeometry(PnlMapCorrs->rect());
    // Options stays on the first row, at least 4 px from the left edge on narrow pages.
    AdvGwBMapCorrsOptions->setGeometry(std::max(4, w - options - 4), 4, options, rowHeight);
    if (!AControl || AControl == AdvGwBMapCorrsOptions) {
        TImages::ApplySettingsImages(AdvGwBMapCorrsOptions);
    }
    for (const TCorrTabInfo& tab : FTabs) {
        if (!AControl || AControl == tab.CtlCorrs->PnlCorrsMap) {
            tab.CtlCorrs->UpdateControlSize(nullptr);
        }
    }
}

void TPageCorrsMap::RetranslateUI() {
    // Captions and hints are rebuilt from the translated texts before each map control
    // retranslates its own.
    UpdateCaptionsAndHints();
    for (const TCorrTabInfo& tab : FTabs) {
        tab.CtlCorrs->RetranslateUI();
    }
}

void TPageCorrsMap::SetThreadOptions(bool ViewActive) {
    // Requests the real-variable, petrol map and gas map polling only while the view is active and
    // the current map has pressure maps. Otherwise the same three options go in the second
    // argument of ChangeThreadOptions.
    if (!OrvexManager) {
        return;
    }
    TModuleTarvo* tarvo = Tarvo();
    TThreadOptions options;
    options.Include(optRealVarsMaps);
    options.Include(optMapPetrol);
    options.Include(optMapGas);
    if (ViewActive && tarvo && tarvo->CanShowPressureMaps(CurrentMap() - 1)) {
        OrvexManager->ChangeThreadOptions(options, {});
    } else {
        OrvexManager->ChangeThreadOptions({}, options);
    }
}

void TPageCorrsMap::UpdateCyclicValues() {
    // Applies the colour refresh that bindings only flagged, at most once per cycle, before the
    // map controls update their values.
    if (FUpdateTabColorsRequired) {
        UpdateTabColors();
    }
    for (const TCorrTabInfo& tab : FTabs) {
        tab.CtlCorrs->UpdateCyclicValues();
    }
}

void TPageCorrsMap::UpdateGUIToHardware() {
    // Brings the page in line with the connected hardware, in this order: button availability,
    // captions, the map 5 rules, version gating of later maps, then each map control.
    UpdateAvailability();
    for (const TCorrTabInfo& tab : FTabs) {
        tab.CtlCorrs->UpdateButtonCaptions();
    }
    UpdateMap5Settings();
    TModuleTarvo* tarvo = Tarvo();
    const bool connected = OrvexManager && OrvexManager->IsApplicationModeActive();
    const int version = tarvo && tarvo->VersionVariable() ? tarvo->VersionVariable()->IntValue() : 0;
    for (int n : {6, 7, 9, 10, 11, 12}) {
        // Maps 6 and 7 need version 4 or more, and maps 9 to 12 need version 7 or more. Nothing is
        // gated while no application mode is active. Example: connected at version 5, maps 6 and 7
        // stay enabled while 9 to 12 are disabled with a version hint.
        const int required = n <= 7 ? 4 : 7;
        const bool enable = !connected || version >= required;
        if (CommonUi) {
            CommonUi->EnableControls(
                FTabs[std::size_t(n - 1)].PnlBack, enable, true,
                enable ? QStringLiteral("*")
                       : (Common ? Common->RequireVer(QStringLiteral("5.1B r1")) : QString()));
        }
    }
    for (const TCorrTabInfo& tab : FTabs) {
        tab.CtlCorrs->UpdateGUIToHardware();
    }
}

void TPageCorrsMap::UpdateUI(bool ViewActive) {
    // Hands the controller this page's key handler for its hidden map actions on every UI update.
    // The map-dependent state is refreshed only when the view is active.
    if (OrvexController) {
        OrvexController->EnableHiddenCorrsMapActions(
            [this](QObject*, quint16& Key, quint8 Shift) { CorrsMapKeyDown(Key, Shift); });
    }
    if (ViewActive) {
        PageChangeUpdates();
    }
}
