// The controller's menus of the DI engine type, the emulation presets and the universal
// corrections, and the petrol-adding actions, form part. Menus are filled each time they open;
// an item's tag (its data, and the property "Tag") is the code it selects. Main thread only.

#include "App.Custom.h"
#include "App.CustomUi.h"
#include "App.LoadChecks.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.Images.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.OrvexMenus.h"
#include "Lib.Translate.h"
#include "Modules.DI.Module.h"
#include "Modules.Emul.Module.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"

#include <QAction>
#include <QMenu>
#include <initializer_list>
#include <vector>

namespace {

// The tag of the fixed, disabled entries (headings, required-emulation lines, test banners).
constexpr int KFixedTag = 256;
// The marker of a standard type whose spike-limiting variant is active.
constexpr int KSpikeImage = 55;

// Fixed entries of the engine table: E, C and T, and the ALFA ROMEO banner that comes only with 51.
constexpr int E = -1;
// Marker values are negative so the switch in UpdatePopMnDIEngType can tell them from the engine
// type codes kept in the same vectors. Any value that is not one of these four markers is added as
// an engine item.
constexpr int C = -2;
constexpr int T = -3;
constexpr int T51 = -4;

// One make sub-menu of the engine menu. It holds the caption and, in order, the engine codes and
// marker values that fill it.
struct TCarMake {
    const char* Caption;
    // The sub-menu is filled in vector order. For example, FORD gives 52, 21 and 22, then the test
    // banner, then 63, then the required EZP line, then 64, 60 and 53.
    std::vector<int> Entries;
    // Zero means the sub-menu is always built. For example, RENAULT / MERCEDES is skipped unless
    // the parameter offers type 50.
    int OnlyWith = 0;  // the submenu exists only when the edition offers this type
};

// The table is a function-local static, built on the first call and shared by every later fill of
// the engine menu.
const std::vector<TCarMake>& CarMakes() {
    static const std::vector<TCarMake> makes = {
        {"ALFA ROMEO", {17, T51, 51}},
        {"CHEVROLET", {36, 37}},
        {"FORD", {52, 21, 22, T, 63, E, 64, 60, 53}},
        {"HONDA", {E, 13, 56, T, 70}},
        {"HYUNDAI / KIA", {C, 45, E, 31, 57, 15, 38, T, E, 25, 65}},
        {"MAZDA", {43, 42, 72, E, 12, 24, T, E, 44}},
        {"OPEL", {30, 35, 33, 18, T, 61, E, 58}},
        {"PSA", {46, C, 28, T, C, 29}},
        {"RENAULT / NISSAN / DACIA", {E, 39, 14, 34, 26, 40, 23, T, E, 59}},
        {"RENAULT / MERCEDES", {T, 50}, 50},
        {"SUBARU", {54, 55}},
        {"TOYOTA", {20, T, 62, E, 71}},
        {"VAG", {19, 32, 41, E, 16, T, C, 47, 48, 49}},
        {"VOLVO", {C, T, 27}},
    };
    return makes;
}

// Both stores get the same value, so code that reads the action data (HasCodeItem,
// HideEmptyTopItems, TagOf, the click handlers) and code that reads the "Tag" property see one
// code.
void SetTag(QAction* Item, int Tag) {
    Item->setData(Tag);
    Item->setProperty("Tag", Tag);
}

// Removes every item and the sub-menus made for them.
void ClearMenu(QMenu* Menu) {
    // The sub-menus are collected before clear(). clear() removes the actions, but the QMenu
    // objects parented to Menu stay alive, so each refill would keep the previous fill's
    // sub-menus. Direct children are enough, because deeper sub-menus are children of these and
    // are deleted with them.
    const QList<QMenu*> subs = Menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    Menu->clear();
    qDeleteAll(subs);
}

// The sub-menu is owned by Parent. Its entry gets tag 0, which lets HideEmptyTopItems hide it when
// nothing selectable lands inside.
QMenu* AddSubMenu(QMenu* Parent, const QString& Caption) {
    auto* sub = new QMenu(Caption, Parent);
    QAction* item = Parent->addMenu(sub);
    SetTag(item, 0);
    return sub;
}

// KFixedTag lies outside the 1..255 range that HasCodeItem counts. A sub-menu holding only
// headings or banners therefore still counts as empty, and being disabled they cannot be chosen.
QAction* AddFixed(QMenu* Parent, const QString& Caption, bool Bold) {
    QAction* item = TCommonUi::CreateMenuItem(Parent, Caption, KFixedTag, nullptr);
    SetTag(item, KFixedTag);
    item->setEnabled(false);
    if (Bold) {
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
    }
    return item;
}

// The test-solution banner: after a separator in the preset menus, after a double one (bold) in
// the engine menu.
void AddTestBanner(QMenu* Parent, bool Engine) {
    // The banner text comes from Common->TestSolutionString. It is bold only in the engine menu.
    if (Engine) {
        TCommonUi::CreateMenuItemDoubleSeparator(Parent);
    } else {
        TCommonUi::CreateMenuItemSeparator(Parent);
    }
    AddFixed(Parent, Common->TestSolutionString(), Engine);
}

// Adds a separator, then a disabled line such as "*** Required: EZP - pump valve emulation", with
// both parts passed through Translate.
void AddRequired(QMenu* Parent, const char* Emulation) {
    TCommonUi::CreateMenuItemSeparator(Parent);
    AddFixed(Parent,
             QStringLiteral("*** ") + ::Translate("Required") + QStringLiteral(": ") + ::Translate(Emulation),
             false);
}

// Returns null when Param is null or when AddItemIfPresent returns nothing, and callers test for
// that. The parameter sees the code narrowed to a byte, but the tag keeps the full int.
QAction* AddCode(TCustomParamByte* Param, QMenu* Parent, int Code, const TNotifyEvent& Click) {
    QAction* item =
        Param ? CustomUi::AddItemIfPresent(*Param, Parent, static_cast<std::uint8_t>(Code), Click) : nullptr;
    if (item) {
        SetTag(item, Code);
    }
    return item;
}

// A menu counts as having something to choose when any item's data lies in 1..255, or any sub-menu
// entry leads to such an item, searched recursively. For example, a sub-menu holding only a
// required line and a banner (tag 256 each) gives false.
bool HasCodeItem(QMenu* Menu) {
    for (QAction* item : Menu->actions()) {
        const int tag = item->data().toInt();
        if ((tag > 0 && tag < KFixedTag) || (item->menu() && HasCodeItem(item->menu()))) {
            return true;
        }
    }
    return false;
}

// Hides the top-level items with tag 0 that lead to no code: the plain separators and the
// sub-menus that received nothing to choose.
void HideEmptyTopItems(QMenu* Menu) {
    // Only top-level items are examined. Items with any nonzero tag, fixed ones included, keep
    // their visibility, and visibility is set both ways.
    for (QAction* item : Menu->actions()) {
        if (item->data().toInt() != 0) {
            continue;
        }
        item->setVisible(item->menu() && HasCodeItem(item->menu()));
    }
}

// A null variable reads as 0, which CheckCurrent treats as nothing to mark. The value is read
// while the TSectionLock object is alive.
int Current(TVariable* Variable) {
    if (!Variable) {
        return 0;
    }
    TVariable::TSectionLock lock;
    return Variable->IntValue();
}

// A zero code marks no item. The search starts from the menu's own action, so sub-menu items can
// be found.
void CheckCurrent(QMenu* Menu, int Code) {
    if (Code != 0) {
        TCommonUi::CheckMenuItemWithTag(Menu->menuAction(), Code, true);
    }
}

// Reads the given member of the global Custom through a pointer to member. It gives null when
// Custom is null, so callers must test the result.
template <class T>
TCustomParamByte* CustomParam(T* TCustom::*Member) {
    return Custom ? static_cast<TCustomParamByte*>(Custom->*Member) : nullptr;
}

// One entry of a preset table: a code, a separator ("-"), a banner ("T"), a sub-menu ("+Caption")
// whose entries follow up to "<", or a conditional banner before the next code ("T?").
struct TPresetEntry {
    // Used only when Mark is null or empty.
    int Code;
    const char* Mark;
};

// The Tarvo module is looked up by name on every call. The dynamic_cast gives null when that
// module is absent or of another type. Number 1 selects ctUniver1, and any other number selects
// ctUniver2.
TLinearCorrs* Curve(TOrvexManager* Manager, int Number) {
    auto* tarvo =
        Manager ? dynamic_cast<TModuleTarvo*>(Manager->GetModuleByName(QStringLiteral("Tarvo"))) : nullptr;
    return tarvo ? tarvo->UIState()->FLinearCorrs[Number == 1 ? ctUniver1 : ctUniver2] : nullptr;
}

}  // namespace

// Rebuilt on each opening. The order is: standard types, double separator, one sub-menu per make,
// separator, then the advanced sub-menu. Empty top items are hidden before the current type is
// checked.
void TOrvexControllerVcl::UpdatePopMnDIEngType(QMenu* Menu) {
    ClearMenu(Menu);
    // On return the menu stays empty, having already been cleared, when there is no DI module, no
    // Custom, or predefined settings are active.
    auto* di = FManager ? dynamic_cast<TModuleDI*>(FManager->GetModuleByName(QStringLiteral("DI"))) : nullptr;
    if (!di || !Custom || (FLogic && FLogic->IsPredefinedSettingsActive())) {
        return;
    }
    TCustomParamByte* param = Custom->FCustomDIEngineTypeTypes;
    // The click selects the engine code stored in the clicked item's data.
    const TNotifyEvent click = [this](QObject* Sender) {
        if (auto* item = qobject_cast<QAction*>(Sender)) {
            SelectDIEngineType(item->data().toInt());
        }
    };
    // The items show the type's translated name (the parameter's names are the declared ones).
    const auto addEngine = [param, &click](QMenu* Parent, int Type) {
        QAction* item = AddCode(param, Parent, Type, click);
        if (item) {
            item->setText(TDevStateDI::EngineTypeText(Type));
        }
        return item;
    };
    // Read once, before filling. The spike icons and the final check both use this value.
    const int current = Current(di->UIState()->FDIEngineType);
    // Each standard type is paired with its spike-limiting variant. Only the standard type gets an
    // item. For example, when the current type is ENGINE_CutSpike_Japan, the ENGINE_standard_Japan
    // item shows the KSpikeImage icon.
    const std::pair<int, int> standard[] = {
        {ENGINE_standard, ENGINE_CutSpike_Standard},
        {ENGINE_current_0A, ENGINE_CutSpike_0A},
        {ENGINE_standard_Japan, ENGINE_CutSpike_Japan},
        {ENGINE_standard_Ford_FlexFuel_USA, ENGINE_CutSpike_Ford_FlexFuel_USA}};
    for (const auto& [type, spike] : standard) {
        QAction* item = addEngine(Menu, type);
        if (item && current == spike && Images && Images->ActionsLarge()) {
            item->setIcon(Images->ActionsLarge()->Icon(KSpikeImage));
        }
    }
    TCommonUi::CreateMenuItemDoubleSeparator(Menu);
    for (const TCarMake& make : CarMakes()) {
        // Makes whose OnlyWith code the parameter does not offer get no sub-menu at all.
        if (make.OnlyWith != 0 && !param->IsParamAvailable(static_cast<std::uint8_t>(make.OnlyWith))) {
            continue;
        }
        QMenu* sub = AddSubMenu(Menu, QString::fromLatin1(make.Caption));
        for (int entry : make.Entries) {
            switch (entry) {
                case E:
                    AddRequired(sub, "EZP - pump valve emulation");
                    break;
                case C:
                    AddRequired(sub, "ECW - high pressure emulation");
                    break;
                case T:
                    AddTestBanner(sub, true);
                    break;
                case T51:
                    // This is the ALFA ROMEO banner, added only when the parameter offers type 51,
                    // which follows it.
                    if (param->IsParamAvailable(51)) {
                        AddTestBanner(sub, true);
                    }
                    break;
                // The parameter may not offer this code, in which case nothing is added.
                default:
                    addEngine(sub, entry);
            }
        }
    }
    TCommonUi::CreateMenuItemSeparator(Menu);
    // Made with tag 0 like the make sub-menus, so it is hidden too when none of its types is
    // offered.
    QMenu* advanced = AddSubMenu(Menu, ::Translate("Advanced injectors emulation"));
    for (int type : {ENGINE_configurable, ENGINE_current_1dot5A_fullOpen, ENGINE_current_2dot5A_fullOpen}) {
        addEngine(advanced, type);
    }
    // In debug mode every code from ENGINE_current_0dot5A_fullOpen through
    // ENGINE_current_4A_fullOpen is tried. The menu relies on those constant-current types being
    // numbered consecutively.
    if (di->Debug()) {
        TCommonUi::CreateMenuItemSeparator(advanced);
        QMenu* constant =
            AddSubMenu(advanced, QStringLiteral("(Trusted)  ") + ::Translate("Constant current"));
        for (int type = ENGINE_current_0dot5A_fullOpen; type <= ENGINE_current_4A_fullOpen; ++type) {
            addEngine(constant, type);
        }
    }
    // Hiding runs after all items exist, so each make sub-menu is judged by what it actually
    // received.
    HideEmptyTopItems(Menu);
    // Placed last so the check lands on items of this fill.
    CheckCurrent(Menu, current);
}

namespace {

// Fills Parent from Entries: codes through the parameter, "-" a separator, "T" the test banner,
// "T?" the banner only when the next code is offered, "+Caption" opens a sub-menu closed by "<".
void FillPresets(QMenu* Parent, TCustomParamByte* Param, const std::vector<TPresetEntry>& Entries,
                 const TNotifyEvent& Click) {
    // Target is where code items, separators and banners go. A "+" entry switches it to a new
    // sub-menu, and "<" switches it back.
    QMenu* target = Parent;
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        const TPresetEntry& entry = Entries[i];
        // A null Mark counts as empty, which makes the entry a code.
        const QString mark = QString::fromLatin1(entry.Mark ? entry.Mark : "");
        if (mark.isEmpty()) {
            AddCode(Param, target, entry.Code, Click);
        } else if (mark == QLatin1String("-")) {
            TCommonUi::CreateMenuItemSeparator(target);
        } else if (mark == QLatin1String("T")) {
            AddTestBanner(target, false);
        } else if (mark == QLatin1String("T?")) {
            // This looks one entry ahead. For example, the ECW "T?" precedes
            // ECW_KIA_SPORTAGE_20TGDI_xxx, so the banner appears only when that code is offered. A
            // trailing "T?" adds nothing.
            if (i + 1 < Entries.size() && Param &&
                Param->IsParamAvailable(static_cast<std::uint8_t>(Entries[i + 1].Code))) {
                AddTestBanner(target, false);
            }
        } else if (mark.startsWith(QLatin1Char('+'))) {
            // The sub-menu is always added to Parent, never to the current target, so sub-menus
            // never nest. A "+" without a closing "<" simply moves on to the new sub-menu.
            target = AddSubMenu(Parent, mark.mid(1));
        } else if (mark == QLatin1String("<")) {
            // Marks other than those listed are ignored.
            target = Parent;
        }
    }
}

// The common steps of the four preset menus.
void PreparePresetPopup(TOrvexLogic* Logic, QMenu* Parent, TCustomParamByte* Param,
                        const std::vector<TPresetEntry>& Entries, const TNotifyEvent& Click,
                        const char* Heading) {
    // Each preset menu is rebuilt on opening. It stays empty when the parameter is missing or
    // predefined settings are active.
    ClearMenu(Parent);
    if (!Param || (Logic && Logic->IsPredefinedSettingsActive())) {
        return;
    }
    FillPresets(Parent, Param, Entries, Click);
    HideEmptyTopItems(Parent);
    CheckCurrent(Parent, Current(Param->FVariable));
    // When the menu is empty, first is null and insertAction appends. The heading and its
    // separator are inserted only after HideEmptyTopItems, because the separator carries tag 0 and
    // would otherwise be hidden.
    QAction* first = Parent->actions().isEmpty() ? nullptr : Parent->actions().first();
    auto* heading = new QAction(::Translate(Heading) + QStringLiteral(":"), Parent);
    SetTag(heading, KFixedTag);
    heading->setEnabled(false);
    auto* separator = new QAction(Parent);
    separator->setSeparator(true);
    // Both go before the same first item, so the order is heading, separator, then the original
    // items.
    Parent->insertAction(first, heading);
    Parent->insertAction(first, separator);
}

// Builds a code entry for the preset tables.
TPresetEntry Code(int Value) {
    return {Value, nullptr};
}
// Builds a mark entry. Its code of 0 is ignored except by "T?", which reads the next entry's code
// instead.
TPresetEntry Mark(const char* Value) {
    return {0, Value};
}

}  // namespace

// The ECW menu holds "disabled", a separator, one sub-menu per make, a separator, then "manual".
void TOrvexControllerVcl::PrepareEcwPopup(QMenu* Parent, const TNotifyEvent& Click) {
    PreparePresetPopup(FLogic, Parent, CustomParam(&TCustom::FCustomEcwTypes),
                       {Code(ECW_DISABLED),
                        Mark("-"),
                        Mark("+HYUNDAI / KIA"),
                        Code(ECW_HYUNDAI_IX35_16GDI_99kW_135KM),
                        Mark("T?"),
                        Code(ECW_KIA_SPORTAGE_20TGDI_xxx),
                        Mark("<"),
                        Mark("+RENAULT / NISSAN / DACIA"),
                        Code(ECW_Renault_Group_12TCe_v2),
                        Code(ECW_Renault_Group_12TCe_v1),
                        Mark("<"),
                        Mark("+PSA"),
                        Code(ECW_PEUGEOT_2008_12T_PureTech_81kW_110KM_VD46_2018_3cyl),
                        Mark("T"),
                        Code(ECW_CITROEN_C4_16THP_121kW_165KM_3DGZ_2015),
                        Mark("<"),
                        Mark("+VAG"),
                        Mark("T"),
                        Code(ECW_VW_POLO_10TSI_70kW_95KM_DKLA_2018_3cyl),
                        Code(ECW_SKODA_OCTAVIA_15TSI_110kW_150KM_DADA_2018),
                        Mark("<"),
                        Mark("+VOLVO"),
                        Mark("T"),
                        Code(ECW_VOLVO_S80_20T_180kW_246KM_2015),
                        Mark("<"),
                        Mark("-"),
                        Code(ECW_MANUAL)},
                       Click, "ECW type");
}

void TOrvexControllerVcl::PrepareEzpPopup(QMenu* Parent, const TNotifyEvent& Click) {
    // EZP codes appear here as bare numbers. Their order within each make is the menu order.
    PreparePresetPopup(FLogic, Parent, CustomParam(&TCustom::FCustomEzpTypes),
                       {Code(EZP_DISABLED),
                        Mark("-"),
                        Mark("+FORD"),
                        Mark("T"),
                        Code(25),
                        Code(24),
                        Code(20),
                        Mark("<"),
                        Mark("+HONDA"),
                        Code(4),
                        Code(21),
                        Mark("<"),
                        Mark("+HYUNDAI / KIA"),
                        Code(19),
                        Code(11),
                        Code(22),
                        Code(6),
                        Code(13),
                        Mark("T"),
                        Code(18),
                        Code(27),
                        Mark("<"),
                        Mark("+MAZDA"),
                        Code(3),
                        Code(9),
                        Mark("T"),
                        Code(17),
                        Code(16),
                        Mark("<"),
                        Mark("+OPEL"),
                        Mark("T"),
                        Code(26),
                        Mark("<"),
                        Mark("+RENAULT / NISSAN / DACIA"),
                        Code(14),
                        Code(5),
                        Code(12),
                        Code(8),
                        Code(15),
                        Code(10),
                        Mark("T"),
                        Code(23),
                        Mark("<"),
                        Mark("+TOYOTA"),
                        Mark("T"),
                        Code(28),
                        Mark("<"),
                        Mark("+VAG"),
                        Code(7),
                        Mark("<"),
                        Mark("-"),
                        Code(EZP_MANUAL)},
                       Click, "EZP type");
}

// The EPP menu is flat: disabled, universal, the make-specific types, and manual, split by
// separators.
void TOrvexControllerVcl::PrepareEppPopup(QMenu* Parent, const TNotifyEvent& Click) {
    PreparePresetPopup(
        FLogic, Parent, CustomParam(&TCustom::FCustomEppTypes),
        {Code(EPP_TYPE_DISABLED), Mark("-"), Code(EPP_TYPE_UNIVERSAL), Mark("-"), Code(EPP_TYPE_HONDA),
         Code(EPP_TYPE_HONDA2), Code(EPP_TYPE_PSA), Code(EPP_TYPE_PSA2), Mark("-"), Code(EPP_TYPE_MANUAL)},
        Click, "EPP type");
}

// The EOC menu holds disabled, universal, the FIAT and SUBARU sub-menus, and manual.
void TOrvexControllerVcl::PrepareEocPopup(QMenu* Parent, const TNotifyEvent& Click) {
    PreparePresetPopup(
        FLogic, Parent, CustomParam(&TCustom::FCustomEocTypes),
        {Code(EOC_DISABLED), Mark("-"), Code(EOC_UNIVERSAL), Mark("-"), Mark("+FIAT"),
         Code(EOC_FIAT_500X_10T_120KM_2019), Mark("<"), Mark("+SUBARU"),
         Code(EOC_SUBARU_IMPREZA_20_115kW_156KM_BOKSER_2017), Mark("<"), Mark("-"), Code(EOC_MANUAL)},
        Click, "EOC type");
}

namespace {

// Gives 0 when the sender is not a QAction.
int TagOf(QObject* Sender) {
    auto* item = qobject_cast<QAction*>(Sender);
    return item ? item->data().toInt() : 0;
}

}  // namespace

// The EMUL module is looked up at click time. When it is not found, the click does nothing.
void TOrvexControllerVcl::UpdatePopMnDIEcwType(QMenu* Menu) {
    PrepareEcwPopup(Menu, [this](QObject* Sender) {
        if (auto* emul = dynamic_cast<TModuleEmul*>(FManager->GetModuleByName(QStringLiteral("EMUL")))) {
            emul->SelectEcwType(TagOf(Sender));
        }
    });
}

// EZP and EOC selections go through the controller's own methods, while ECW and EPP go straight to
// the EMUL module.
void TOrvexControllerVcl::UpdatePopMnDIEzpType(QMenu* Menu) {
    PrepareEzpPopup(Menu, [this](QObject* Sender) { SelectEzpType(TagOf(Sender)); });
}

void TOrvexControllerVcl::UpdatePopMnDIEppType(QMenu* Menu) {
    PrepareEppPopup(Menu, [this](QObject* Sender) {
        if (auto* emul = dynamic_cast<TModuleEmul*>(FManager->GetModuleByName(QStringLiteral("EMUL")))) {
            emul->SelectEppType(TagOf(Sender));
        }
    });
}

void TOrvexControllerVcl::UpdatePopMnDIEocType(QMenu* Menu) {
    PrepareEocPopup(Menu, [this](QObject* Sender) { SelectEocType(TagOf(Sender)); });
}

void TOrvexControllerVcl::UpdatePopMnCorrUniver1(QMenu* Menu) {
    DoAdvPopMnCorrUniverPopup(Menu, 1);
}

void TOrvexControllerVcl::UpdatePopMnCorrUniver2(QMenu* Menu) {
    DoAdvPopMnCorrUniverPopup(Menu, 2);
}

// Builds three sub-menus: Functionality, Ranges and Values. Index i ties together the parameter,
// the current variable, the caption and the click handler.
void TOrvexControllerVcl::DoAdvPopMnCorrUniverPopup(QMenu* Menu, int Number) {
    ClearMenu(Menu);
    TLinearCorrs* curve = Curve(FManager, Number);
    // The menu stays empty without the Tarvo curve for this number or without Custom.
    if (!curve || !Custom) {
        return;
    }
    const bool first = Number == 1;
    TCustomParamByte* params[] = {
        first ? CustomParam(&TCustom::FCustomUniver1CorrFunc) : CustomParam(&TCustom::FCustomUniver2CorrFunc),
        first ? CustomParam(&TCustom::FCustomUniver1RangeType)
              : CustomParam(&TCustom::FCustomUniver2RangeType),
        first ? CustomParam(&TCustom::FCustomUniver1ValueType)
              : CustomParam(&TCustom::FCustomUniver2ValueType)};
    TVariable* variables[] = {curve->FCorrFunc, curve->FRangeType, curve->FValueType};
    const char* captions[] = {"Functionality", "Ranges", "Values"};
    // Each handler fetches the curve again through Curve at click time, rather than holding the
    // one found here.
    const TNotifyEvent clicks[] = {
        [this, Number](QObject* Sender) {
            SelectCorrUniverFunc(Curve(FManager, Number), TagOf(Sender), true);
        },
        [this, Number](QObject* Sender) { SelectCorrUniverRanges(Curve(FManager, Number), TagOf(Sender)); },
        [this, Number](QObject* Sender) { SelectCorrUniverValues(Curve(FManager, Number), TagOf(Sender)); }};
    // The sub-menu is created before the parameter test, so its caption still appears, empty, when
    // the parameter is missing. No hiding pass runs on this menu.
    for (int i = 0; i < 3; ++i) {
        QMenu* sub = AddSubMenu(Menu, ::Translate(captions[i]));
        if (!params[i]) {
            continue;
        }
        CustomUi::UpdatePopup(*params[i], sub, clicks[i]);
        // The items carry their code as "Tag"; the shared menu helpers read it as their data.
        const int value = Current(variables[i]);
        for (QAction* item : sub->actions()) {
            // Separators and nested sub-menus are skipped. A current value of 0 leaves every item
            // unchecked.
            if (!item->isSeparator() && !item->menu()) {
                SetTag(item, item->property("Tag").toInt());
                item->setChecked(value != 0 && item->data().toInt() == value);
            }
        }
    }
}

// The menu hooks make each menu refill itself through these methods. Either argument may be null,
// in which case its hooks are left alone.
void TOrvexControllerVcl::InstallEmulationHandlers(TOrvexMenus* Menus, TLoadChecks* Checks) {
    if (Menus) {
        TOrvexMenusController& hooks = Menus->Controller;
        hooks.UpdatePopMnDIEngType = [this](QMenu* Menu) { UpdatePopMnDIEngType(Menu); };
        hooks.UpdatePopMnDIEcwType = [this](QMenu* Menu) { UpdatePopMnDIEcwType(Menu); };
        hooks.UpdatePopMnDIEzpType = [this](QMenu* Menu) { UpdatePopMnDIEzpType(Menu); };
        hooks.UpdatePopMnDIEppType = [this](QMenu* Menu) { UpdatePopMnDIEppType(Menu); };
        hooks.UpdatePopMnDIEocType = [this](QMenu* Menu) { UpdatePopMnDIEocType(Menu); };
        hooks.UpdatePopMnCorrUniver1 = [this](QMenu* Menu) { UpdatePopMnCorrUniver1(Menu); };
        hooks.UpdatePopMnCorrUniver2 = [this](QMenu* Menu) { UpdatePopMnCorrUniver2(Menu); };
    }
    if (Checks) {
        // These run in this order after the load notes.
        Checks->FOnAfterLoadNotes = [this] {
            CheckAndNotifyIfEngineTypeRequiresCoils();
            CheckAndNotifyIfEngineTypeRequiresR86();
            CheckOptionCutoutUnexpectedInjsSilent();
        };
        Checks->FOnAfterConnectCutoutQuestion = [this] { CheckAndAskOptionCutoutUnexpectedInjs(); };
    }
    // Both petrol-adding actions call controller methods directly, with no parameters.
    InstallActionHandler("ActCalculateDirectPetrolAdding2",
                         [this](QObject*) { EnableDIPetrolAddingAfterStop(); });
    InstallActionHandler("ActCalculateDirectPetrolAdding3",
                         [this](QObject*) { EnableDIPetrolPetrolAddingSmart(); });
}
