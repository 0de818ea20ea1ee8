/*
 * Decides which recorder variables may be offered and builds the channel popup menu that offers
 * them. Availability inputs (interface flags, module category lists and two name sets) are
 * gathered once by RecorderAvailability or ProgramRecorderMenuContext. IsRecorderVariableAvailable
 * then filters each candidate through HardwareAllows. BuildRecorderChannelMenu clears the menu and
 * makes all category submenus in a first pass, then places items in a second pass. It finds
 * submenus by their untranslated captions, so translation must wait until all items are placed;
 * after that it checks the current variable's item and appends the optional commands.
 */
#include "Lib.DataRecorderMenu.h"

#include "Lib.CommonUi.h"
#include "Lib.DataRecorder.h"
#include "Lib.DataState.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Modules.Emul.Module.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"

#include <QAction>
#include <QMenu>
#include <QVariant>

namespace {

// Marks the category submenus until their captions are translated.
constexpr int KCategoryMarker = 0xABCD;
// Passed to CreateMenuItem only for the item whose source is the current variable.
constexpr int KCheckedGroup = 254;

// Compares exactly and case-sensitively; an empty list yields false.
bool NameIn(const QString& Name, std::initializer_list<const char*> Names) {
    for (const char* n : Names) {
        if (Name == QLatin1String(n)) {
            return true;
        }
    }
    return false;
}

// The first rule that applies ends the test.
bool HardwareAllows(const TVariableRec* ARec, const TRecorderAvailability& A) {
    // The checks run in this order: module category gates, analog sensor, extended debug, OBD,
    // analog outputs, and finally one of two exclusion lists chosen by the direct-injection flag.
    const QString& name = ARec->Source->Name();
    const QString& category = ARec->Category;
    if ((A.DICategories.contains(category) && !A.Flag(uiDirect)) ||
        (A.OBDCategories.contains(category) && !A.Flag(uiOBD)) ||
        (A.EmulCategories.contains(category) && !A.Flag(uiEmul))) {
        return false;
    }
    // Exactly one of these two variables is refused: the pressure-sensor input when the
    // analog-sensor flag is set, the 5 V supply otherwise.
    if (A.Flag(uiAnalogSens) ? name == QLatin1String("RealPressureSensorInputValue")
                             : name == QLatin1String("RealSupply5Von")) {
        return false;
    }
    if (!A.Flag(uiDebugVarsEx)) {
        // Only names listed in DebugExVariables that also come from the main debug readings
        // section are refused; the same name from another section passes.
        if (ARec->Source->Section() == SectionNameToText(snTarvoDebugReadings) &&
            A.DebugExVariables.contains(name)) {
            return false;
        }
        if (NameIn(name, {"RealDebug8bBits3", "RealDebug8bBits4"})) {
            return false;
        }
        // A bit variable is refused as well when the byte it reads from is one of the two debug
        // bytes above.
        if (const auto* bit = dynamic_cast<const TBoolByteVariable*>(ARec->Source)) {
            const TBoolVariable* byte = bit->Source();
            if (byte && NameIn(byte->Name(), {"RealDebug8bBits3", "RealDebug8bBits4"})) {
                return false;
            }
        }
    }
    if (!A.Flag(uiOBD) && NameIn(name, {"RealActualOBDAdaptCorrValB1", "RealActualOBDAdaptCorrValB2",
                                        "RealActualTengCorrVal", "RealProblemsWithOBD"})) {
        return false;
    }
    if (!A.Flag(uiAnalogOutput) &&
        (NameIn(name, {"RealInOutRelayPin1", "RealInOutRelayPin2", "EmulRealDeltaOut1",
                       "EmulXgateATDForAnOut1", "EmulXgateATDForAnOut2"}) ||
         A.AnalogOutputVariables.contains(name))) {
        return false;
    }
    // With the direct-injection flag, the port-injection names are refused; without it, the
    // direct-injection names are. RealEzpRefBitsInfoToSoft is in both lists, so it is refused
    // either way once it reaches this point.
    if (A.Flag(uiDirect)) {
        return !NameIn(
            name, {"RealEmergencyStart", "RealActualMapAdaptCorrVal", "RealDriveGasInjFromRpm",
                   "PetrolMergeModeInProgress", "RealAddingPetrolOnGasActiveMPI", "LocalAddingPetrolValMPI",
                   "RealWasIgnoredMicroInjMPI", "RealDetectedMicroInjMPI", "RealEzpRefBitsInfoToSoft"});
    }
    return !NameIn(name,
                   {"RealTempCurrSrc1423", "RealTempCurrSrc5867", "RealHighCurrSrcTempModeInProg",
                    "RealActualMapCorrs6Val", "RealActualMapCorrs7Val", "RealActualMapCorrs9Val",
                    "LocalAddingPetrolValDI", "LocalAddingPetrol6ValDI", "LocalAddingPetrol7ValDI",
                    "LocalAddingPetrol9ValDI", "EmulRealAnIn3MultPcol", "LocalIsSuspiciousInput1",
                    "LocalIsSuspiciousOutput1", "LocalIsSuspiciousInput3", "RealEzpRefBitsInfoToSoft",
                    "EmulAllowSwitchToPetrolEZP", "EmulSwitchingToPetrolEZP", "EmulLowRpmDisableActive"});
}

// The direct sub-menu of Parent captioned Caption (exactly); nullptr when there is none.
QMenu* SubMenu(QMenu* Parent, const QString& Caption) {
    // Looks only at direct children and returns the first match. Captions are compared as they
    // stand, so a translated caption no longer matches its source text.
    for (QAction* item : Parent->actions()) {
        if (item->menu() && item->text() == Caption) {
            return item->menu();
        }
    }
    return nullptr;
}

QMenu* AddSubMenu(QMenu* Parent, const QString& Caption) {
    auto* menu = new QMenu(Caption, Parent);
    // The marker lets TranslateMarked find only the submenus created here, and translate each one
    // once.
    menu->menuAction()->setData(KCategoryMarker);
    Parent->addMenu(menu);
    return menu;
}

// The menu a candidate's category hangs under: the root, or the top category's submenu when the
// top category differs from the category. Created with Create.
QMenu* CategoryParent(QMenu* Root, const QString& Top, const QString& Category, bool Create) {
    // An empty top category, or one equal to the category, puts the category's submenu straight
    // under the root. For example, top "A" with category "A" gives the root, while top "A" with
    // category "B" gives the submenu "A".
    if (Top.isEmpty() || Top == Category) {
        return Root;
    }
    QMenu* top = SubMenu(Root, Top);
    // With Create false (the second pass) a missing top submenu yields nullptr, and the caller
    // falls back to the root.
    if (!top && Create) {
        top = AddSubMenu(Root, Top);
    }
    return top;
}

void TranslateMarked(QMenu* Menu) {
    for (QAction* item : Menu->actions()) {
        // The data is reset to 0 after translating, so a later call does not translate an already
        // translated caption again.
        if (item->menu() && item->data().toInt() == KCategoryMarker) {
            TranslateMarked(item->menu());
            item->setText(Translate(item->text()));
            item->setData(0);
        }
    }
}

QAction* CommandItem(QMenu* Menu, const char* Name, const char* Caption, int Tag,
                     const TRecorderMenuClick& OnClick) {
    QAction* item = TCommonUi::CreateMenuItem(Menu, Translate(Caption), Tag, nullptr);
    item->setObjectName(QString::fromLatin1(Name));
    // Tag 0 means no variable is checked, so the command is shown but disabled.
    item->setEnabled(Tag != 0);
    if (OnClick) {
        QObject::connect(item, &QAction::triggered, item, [OnClick, item] { OnClick(item); });
    }
    return item;
}

}  // namespace

TRecorderAvailability RecorderAvailability(const TUIFlags& UIFlags, const TBaseModuleList& Modules,
                                           const TDevStateTarvo* TarvoUIState,
                                           const TVariables& EmulOutputs) {
    TRecorderAvailability a;
    a.UIFlags = UIFlags;
    // Modules are matched by name. A null module gives an empty name and is skipped, and a later
    // module with the same name replaces an earlier list.
    for (TBaseModule* module : Modules) {
        const QString name = module ? module->GetModuleName() : QString();
        if (name == QLatin1String("DI")) {
            a.DICategories = module->RecCategoryList();
        } else if (name == QLatin1String("OBD")) {
            a.OBDCategories = module->RecCategoryList();
        } else if (name == QLatin1String("EMUL")) {
            a.EmulCategories = module->RecCategoryList();
        }
    }
    if (TarvoUIState) {
        // Null entries in these five groups are skipped, and without a main UI state the set stays
        // empty.
        for (const auto* group : {&TarvoUIState->FRealDebugCounters3, &TarvoUIState->FRealDebugCounters4,
                                  &TarvoUIState->FRealDebugCounters6, &TarvoUIState->FRealDebugTime2,
                                  &TarvoUIState->FRealDebugTime3}) {
            for (const TVariable* v : *group) {
                if (v) {
                    a.DebugExVariables << v->Name();
                }
            }
        }
    }
    for (const TVariable* v : EmulOutputs) {
        if (v) {
            a.AnalogOutputVariables << v->Name();
        }
    }
    return a;
}

// If several modules cast to TModuleTarvo, the last one's UI state is used. Outputs from every
// emulation module are collected, analog outputs first and then permission flags, and each
// emulation UI state is dereferenced unchecked.
TRecorderAvailability RecorderAvailability(const TUIFlags& UIFlags, const TBaseModuleList& Modules) {
    const TDevStateTarvo* tarvoUI = nullptr;
    TVariables emulOutputs;
    for (TBaseModule* module : Modules) {
        if (const auto* tarvo = dynamic_cast<const TModuleTarvo*>(module)) {
            tarvoUI = tarvo->UIState();
        } else if (const auto* emul = dynamic_cast<const TModuleEmul*>(module)) {
            for (TVariable* v : emul->UIState()->FRealAnalogOutput) {
                emulOutputs.push_back(v);
            }
            for (TVariable* v : emul->UIState()->FEmulInOutAllowed) {
                emulOutputs.push_back(v);
            }
        }
    }
    return RecorderAvailability(UIFlags, Modules, tarvoUI, emulOutputs);
}

TRecorderMenuContext ProgramRecorderMenuContext(TDataRecorder* Recorder) {
    TRecorderMenuContext context;
    // Without a controller the flags are value-initialised, so every flag is off.
    const TUIFlags flags = ::OrvexController ? ::OrvexController->UIFlags() : TUIFlags{};
    if (::OrvexManager) {
        context.Availability = RecorderAvailability(flags, ::OrvexManager->ModuleList());
        context.OBDConnected =
            RecorderMenuOBDConnected(::OrvexManager, ::OrvexManager->FindModule<TModuleOBD>());
    } else {
        context.Availability.UIFlags = flags;
        context.OBDConnected = true;
    }
    if (Recorder) {  // without one the items show the variables' names
        // The lambda holds the raw Recorder pointer, so the recorder must outlive every use of the
        // context.
        context.VarDesc = [Recorder](const TVariableRec* ARec) { return Recorder->GetVarDesc(ARec); };
    }
    return context;
}

bool RecorderMenuOBDConnected(IManager* Manager, TModuleOBD* OBD) {
    // OFF-LINE mode counts as connected even when no OBD module exists.
    return (Manager && Manager->IsOffLineModeActive()) || (OBD && OBD->UIState()->OBDSystemConnected(true));
}

bool IsRecorderVariableAvailable(const TVariableRec* ARec, const TRecorderAvailability& Availability) {
    // Missing, hidden or permanent descriptors are refused before HardwareAllows, which
    // dereferences Source unchecked.
    if (!ARec || !ARec->Visible || ARec->Permanent || !ARec->Source) {
        return false;
    }
    return HardwareAllows(ARec, Availability);
}

void BuildRecorderChannelMenu(QMenu* AMenu, TVariable* AVariable, const std::function<int()>& ACount,
                              const std::function<TVariableRec*(int Index)>& AGetRec, bool AShowReset,
                              bool AShowFindAndCheck, bool AShowColors,
                              const TRecorderMenuClick& AOnItemClick, QAction* AResetAction,
                              const TRecorderMenuClick& AOnFindMin, const TRecorderMenuClick& AOnFindMax,
                              const TRecorderMenuClick& AOnCheckAll, const TRecorderMenuClick& AOnUncheckAll,
                              const TRecorderMenuContext& Context) {
    // Every build starts afresh; the submenus are the menu's children and go with their items.
    AMenu->clear();
    for (QMenu* sub : AMenu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        delete sub;
    }
    // The Tag is 1-based, so 0 (or a missing property) gives channel -1 and no item is checked.
    const int menuTag = AMenu->property("Tag").toInt();
    const int channel = menuTag - 1;
    // Without ACount there are no candidates, and the menu gets only the optional commands.
    const int count = ACount ? ACount() : 0;
    const auto available = [&](int I) -> TVariableRec* {
        TVariableRec* rec = AGetRec(I);
        return IsRecorderVariableAvailable(rec, Context.Availability) ? rec : nullptr;
    };

    // Creating every submenu first appends them before any loose item, so submenus always head the
    // menu.
    for (int i = 0; i < count; ++i) {
        if (const TVariableRec* rec = available(i)) {
            const QString category = rec->Category.trimmed();
            QMenu* parent = CategoryParent(AMenu, rec->TopCategory.trimmed(), category, true);
            // A blank category gets no submenu; its items go directly into the parent menu.
            if (!category.isEmpty() && !SubMenu(parent, category)) {
                AddSubMenu(parent, category);
            }
        }
    }

    int checkedTag = 0;
    for (int i = 0; i < count; ++i) {
        const TVariableRec* rec = available(i);
        if (!rec) {
            continue;
        }
        const QString category = rec->Category.trimmed();
        QMenu* parent = CategoryParent(AMenu, rec->TopCategory.trimmed(), category, false);
        // Falls back to the root when the top submenu or the category submenu is missing.
        QMenu* target = parent && !category.isEmpty() ? SubMenu(parent, category) : nullptr;
        if (!target) {
            target = AMenu;
        }
        // The current variable is matched by source pointer and only when a channel is set. If
        // several candidates share that source, each one is checked, and the last sets checkedTag.
        const bool checked = channel >= 0 && rec->Source == AVariable;
        // Only OBD variables placed inside a category submenu are replaced; OBD variables at the
        // root are still listed. When the current variable is among them, the submenu's own action
        // is checked instead.
        if (target != AMenu && !Context.OBDConnected &&
            Context.Availability.OBDCategories.contains(rec->Category)) {
            // One disabled placeholder instead of the OBD variables.
            if (checked) {
                TCommonUi::SetMenuItemChecked(target->menuAction(), true);
            }
            // The placeholder is added once per submenu, because later OBD candidates find the
            // submenu no longer empty.
            if (target->actions().isEmpty()) {
                QAction* placeholder = TCommonUi::CreateMenuItem(
                    target, QStringLiteral("(") + Translate("No connection with OBD") + QStringLiteral(")"),
                    0, nullptr);
                placeholder->setEnabled(false);
            }
            continue;
        }
        // The tag is the candidate index + 1, so candidate 4 gets tag 5 and tag 0 stays free for
        // "none".
        QAction* item =
            TCommonUi::CreateMenuItem(target, Context.VarDesc ? Context.VarDesc(rec) : rec->Source->Name(),
                                      i + 1, nullptr, checked ? KCheckedGroup : 0);
        item->setObjectName(QStringLiteral("MnIChannel_Rec%1").arg(i));
        if (AOnItemClick) {
            QObject::connect(item, &QAction::triggered, item, [AOnItemClick, item] { AOnItemClick(item); });
        }
        if (checked) {
            TCommonUi::SetMenuItemChecked(item, true);
            checkedTag = i + 1;
        }
    }

    // This must run after the second pass, which finds submenus by their untranslated captions.
    TranslateMarked(AMenu);
    if (checkedTag != 0) {
        for (QAction* item : AMenu->actions()) {
            TCommonUi::CheckMenuItemWithTag(item, checkedTag, true);
        }
    }
    if (AShowReset && AResetAction) {
        TCommonUi::CreateMenuItemSeparator(AMenu);
        TCommonUi::CreateMenuItemFromAction(AMenu, AResetAction);
    }
    if (AShowFindAndCheck) {
        TCommonUi::CreateMenuItemSeparator(AMenu);
        // Each command takes checkedTag as its tag, so all four are disabled when no item is
        // checked.
        CommandItem(AMenu, "MnIChannelsFindMax", "Find MAX", checkedTag, AOnFindMax);
        CommandItem(AMenu, "MnIChannelsFindMin", "Find MIN", checkedTag, AOnFindMin);
        TCommonUi::CreateMenuItemSeparator(AMenu);
        CommandItem(AMenu, "MnIChannelsSelectAll", "Check all", checkedTag, AOnCheckAll)
            ->setProperty("ImageIndex", 124);
        CommandItem(AMenu, "MnIChannelsUnselectAll", "Uncheck all", checkedTag, AOnUncheckAll)
            ->setProperty("ImageIndex", 125);
    }
    if (AShowColors && Context.ColorsAction) {
        TCommonUi::CreateMenuItemSeparator(AMenu);
        QAction* colors = TCommonUi::CreateMenuItemFromAction(AMenu, Context.ColorsAction);
        // The colours item carries the menu's 1-based channel tag, or 0 when the menu has none.
        colors->setData(menuTag);
    }
}
