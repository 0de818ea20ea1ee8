/*
 * Binds a glow button to a variable through a drop-down menu of choices. InstallMenuBindings gives
 * TBinder a factory that picks one of three bindings from the bind options. The shared base takes
 * over the button's enter, key and wheel events, makes the menu lazily and refills it through the
 * subclass's FillMenu each time it is about to show. Menu clicks and key or wheel steps both reach
 * the custom control-change handler with a tag, which each subclass turns into a variable write,
 * and then send the control-change notification. Variable changes come back through
 * FOnVariableChange, which shows the current choice through ShowText.
 */
#include "Lib.MenuBinding.h"

#include "AdvGlowButton.h"
#include "App.Custom.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"

#include <QAction>
#include <QMenu>

// Process-wide holder, assigned at start-up; while it is empty, EnsureMenu falls back to a plain
// QMenu.
std::function<QMenu*()>& BinderPopupMenuProvider() {
    static std::function<QMenu*()> provider;
    return provider;
}

// Process-wide holder of the routine that fills a TCustomParamBinding's menu; while it is empty,
// that binding's menu stays empty.
std::function<void(TCustomParam<std::uint8_t>& Param, QMenu* Menu, const TNotifyEvent& ClickEvt)>&
CustomParamPopupFiller() {
    static std::function<void(TCustomParam<std::uint8_t>&, QMenu*, const TNotifyEvent&)> filler;
    return filler;
}

void InstallMenuBindings() {
    // The options are tested in a fixed order, so when several kinds are set, boCustomParam wins
    // over boValueMenu, which wins over boIndexMenu.
    TBinder::SetMenuBindingFactory([](QObject* AControl, TVariable* Variable, const QString& Category,
                                      const TPropertyInfo* AProperty, QObject* AnInstance,
                                      const TBindOptions& Options) -> std::unique_ptr<TBinding> {
        if (Options.Contains(boCustomParam)) {
            return std::make_unique<TCustomParamBinding>(AControl, Variable, Category, AProperty, AnInstance,
                                                         Options);
        }
        if (Options.Contains(boValueMenu)) {
            return std::make_unique<TValueArrayMenuBinding>(AControl, Variable, Category, AProperty,
                                                            AnInstance, Options);
        }
        if (Options.Contains(boIndexMenu)) {
            return std::make_unique<TStringArrayMenuBinding>(AControl, Variable, Category, AProperty,
                                                             AnInstance, Options);
        }
        // A menu binding with none of the three kind options is a setup error and fails at bind
        // time.
        throw EBindingError(QStringLiteral("Menu binding kind not given for %s"), {AControl->objectName()});
    });
}

namespace {

// Empty text is returned as is instead of being passed to Translate.
QString TranslateOrEmpty(const QString& Text) {
    return Text.isEmpty() ? Text : ::Translate(Text);
}

// A null object gives -1; an object without a "Tag" property gives 0, since an invalid QVariant
// converts to 0.
int TagOf(const QObject* Item) {
    return Item ? Item->property("Tag").toInt() : -1;
}

}  // namespace

// --- TMenuBinding

TMenuBinding::TMenuBinding(QObject* AControl, TVariable* Variable, const QString& Category,
                           const TPropertyInfo* AProperty, QObject* AnInstance, const TBindOptions& Options)
    : TBinding(AControl, Variable, Category, AProperty, AnInstance, Options) {
    // qobject_cast yields null for any other control type, so the check below also rejects a null
    // control.
    TAdvGlowButton* button = Button();
    if (!button) {
        throw EBindingError(QStringLiteral("Menu binding needs a glow button: %s"),
                            {AControl ? AControl->objectName() : QString()});
    }
    // The control's own handlers of these three events are replaced, as the menu needs them.
    std::weak_ptr<bool> alive = AliveToken();
    // Each handler captures this together with a weak alive token, and does nothing once the token
    // has expired or holds false.
    button->OnEnter = [this, alive](TAdvGlowButton*) {
        if (auto flag = alive.lock(); flag && *flag) {
            EnsureMenu();
        }
    };
    // Up and Down step without opening the menu; Enter and Space only make sure the menu exists,
    // leaving the button to drop it down.
    button->OnKeyDown = [this, alive](TAdvGlowButton*, TVirtualKey& Key, TShiftState) {
        if (auto flag = alive.lock(); !flag || !*flag) {
            return;
        }
        if (Key == VK_UP) {
            SelectPreviousItem();
        } else if (Key == VK_DOWN) {
            SelectNextItem();
        } else if (Key == VK_RETURN || Key == VK_SPACE) {
            EnsureMenu();
        }
    };
    // A negative delta (wheel turned towards the user) moves to the next item; zero or positive
    // moves to the previous one.
    button->OnMouseWheel = [this, alive](TAdvGlowButton*, TShiftState, int WheelDelta, const QPoint&,
                                         bool& Handled) {
        if (auto flag = alive.lock(); !flag || !*flag) {
            return;
        }
        if (WheelDelta < 0) {
            SelectNextItem();
        } else {
            SelectPreviousItem();
        }
        // Marks the wheel event as consumed even when the step was refused at either end of the
        // list.
        Handled = true;
    };
    // The binder's own control-change path is routed to the same click handler the menu items use,
    // with the sender as the tag source.
    Hooks().OnControlChange = GuardNotify([](TBinding* Self, QObject* Sender) {
        static_cast<TMenuBinding*>(Self)->CustomMenuClickHandler(Sender);
    });
}

TAdvGlowButton* TMenuBinding::Button() const {
    // Null when the control is gone (FControl is a guarded pointer) or is not a glow button.
    return qobject_cast<TAdvGlowButton*>(FControl.data());
}

void TMenuBinding::EnsureMenu() {
    // FMenu is a QPointer, so if the menu was destroyed it reads null and a new one is made here.
    if (FMenu) {
        return;
    }
    const auto& provider = BinderPopupMenuProvider();
    FMenu = provider ? provider() : new QMenu;
    TAdvGlowButton* button = Button();
    // The menu belongs to the control and goes with it.
    FMenu->setParent(button, FMenu->windowFlags());
    button->SetDropDownMenu(FMenu);
    std::weak_ptr<bool> alive = AliveToken();
    // The menu is rebuilt from the current table and variable on every drop-down, so table or
    // value changes made while it was closed always show.
    QObject::connect(FMenu, &QMenu::aboutToShow, FMenu, [this, alive] {
        if (auto flag = alive.lock(); flag && *flag) {
            FillMenu();
        }
    });
}

QAction* TMenuBinding::AddItem(QMenu* Parent, const QString& Caption, int Tag) {
    // Parent owns the action and clears it with the menu; the connection's context is the item, so
    // it ends when the item is deleted.
    auto* item = new QAction(Caption, Parent);
    item->setProperty("Tag", Tag);
    item->setCheckable(true);
    std::weak_ptr<bool> alive = AliveToken();
    QObject::connect(item, &QAction::triggered, item, [this, alive, item] {
        if (auto flag = alive.lock(); flag && *flag) {
            CustomMenuClickHandler(item);
        }
    });
    Parent->addAction(item);
    return item;
}

void TMenuBinding::CheckIndex(int Index) {
    // -1 means the variable is outside the table, so nothing gets checked; without a menu there is
    // nothing to check.
    if (Index < 0 || !FMenu) {
        return;
    }
    for (QAction* top : FMenu->actions()) {
        // Only one level of groups is searched. A group whose item matches has its own action made
        // checkable and checked, so the chosen value shows at the top level too.
        if (QMenu* group = top->menu()) {
            for (QAction* item : group->actions()) {
                if (TagOf(item) == Index) {
                    item->setChecked(true);
                    top->setCheckable(true);
                    top->setChecked(true);
                }
            }
        } else if (!top->isSeparator() && TagOf(top) == Index) {
            top->setChecked(true);
        }
    }
}

void TMenuBinding::CustomMenuClickHandler(QObject* Sender) {
    // The handler gets the sender's tag with no custom parameter and a user-change reason; the
    // notification is sent even when no custom handler is set.
    if (const auto& handler = OnCustomControlChange()) {
        TVariableChange change = PrepareVariableChangeStruct();
        change.Tag = TagOf(Sender);
        change.CustomParam = nullptr;
        change.Reason = crUserChange;
        handler(change);
    }
    SendControlChange(Sender);
}

void TMenuBinding::Step(int Tag, TCustomParam<std::uint8_t>* Param) {
    if (const auto& handler = OnCustomControlChange()) {
        TVariableChange change = PrepareVariableChangeStruct();
        change.Tag = Tag;
        change.CustomParam = Param;
        change.Reason = crUserChange;
        handler(change);
    }
    // A step is a user's change like a click: the notification (OSA tables) follows it too.
    SendControlChange(FControl.data());
}

// The base class does not step; every subclass in this file overrides both methods.
void TMenuBinding::SelectNextItem() {}
void TMenuBinding::SelectPreviousItem() {}

void TMenuBinding::ShowText(const QString& Text, bool InTable) {
    // The text goes into the bound property first; the colour is applied only when the control is
    // still a glow button.
    if (QObject* instance = Instance(); FProperty && instance) {
        FProperty->Set(instance, Text);
    }
    TAdvGlowButton* button = Button();
    if (!button) {
        return;
    }
    if (!InTable) {
        button->SetFontColor(clRed);
    } else if (FDetails.Contains(bdSignalNonDefaultValue) && !FVariable->IsDefaultValue()) {
        button->SetFontColor(clBlue);
    } else {
        button->SetFontColor(clDefault);  // the parent's font
    }
}

void TMenuBinding::WriteDisabledOr(int Tag, const std::function<void()>& Write) {
    // The section lock covers both branches, so the disabled-marker fill and the ordinary write
    // are each done under it.
    TVariable::TSectionLock lock("MenuBinding.Write");
    // With boDisabledItem, tag 0 is the "disabled" entry: the variable's raw bytes are filled with
    // 0xFF instead of holding a value, and they are filled only when not already all 0xFF.
    if (FOptions.Contains(boDisabledItem) && Tag == 0) {
        if (!FVariable->RawDataContainsOnly(0xFF)) {
            FVariable->RawDataFillWith(0xFF);
        }
    } else {
        Write();
    }
}

// --- TValueArrayMenuBinding

TValueArrayMenuBinding::TValueArrayMenuBinding(QObject* AControl, TVariable* Variable,
                                               const QString& Category, const TPropertyInfo* AProperty,
                                               QObject* AnInstance, const TBindOptions& Options)
    : TMenuBinding(AControl, Variable, Category, AProperty, AnInstance, Options) {
    // Out of the table (index -1), the variable's own formatted text is shown and ShowText colours
    // it red.
    FOnVariableChange = [this](const TVariableChange&) {
        const int index = CurrentIndex();
        ShowText(index < 0 ? FVariable->Formatted() : ItemCaption(index), index >= 0);
    };
    SetCustomControlChange([this](const TVariableChange& Change) {
        // Tags outside the table, such as -1 from a null sender, are ignored rather than indexing
        // FTabDouble.
        if (Change.Tag < 0 || Change.Tag >= int(FTabDouble.size())) {
            return;
        }
        WriteDisabledOr(Change.Tag, [&] { FVariable->SetDoubleValue(FTabDouble[std::size_t(Change.Tag)]); });
    });
}

TBinding* TValueArrayMenuBinding::SetMenuValueArray(const std::vector<double>& Values,
                                                    const QString& ADisplayFormat,
                                                    const QString& ARoundedDispFormat,
                                                    const QString& ADisabledItemString,
                                                    const QString& APrefix, double Factor, double aGroupBy) {
    // Only stores the settings; the menu picks them up at its next drop-down, since FillMenu runs
    // on every aboutToShow.
    FTabDouble = Values;
    FDisplayFormat = ADisplayFormat;
    FRoundedDisplayFormat = ARoundedDispFormat;
    FDisabledItemString = ADisabledItemString;
    FPrefix = APrefix;
    FFactor = Factor;
    FGroupBy = aGroupBy;
    return this;
}

int TValueArrayMenuBinding::CurrentIndex() {
    // An all-0xFF variable is reported as the disabled entry at index 0, before any numeric
    // comparison.
    if (FOptions.Contains(boDisabledItem) && FVariable->RawDataContainsOnly(0xFF)) {
        return 0;
    }
    // Three decimals, rounded half to even, compared exactly.
    const double key = double(Round(FVariable->DoubleValue() * 1000)) / 1000 + 900;
    for (std::size_t i = 0; i < FTabDouble.size(); ++i) {
        if (FTabDouble[i] + 900 == key) {
            return int(i);
        }
    }
    return -1;
}

QString TValueArrayMenuBinding::ItemCaption(int Index) const {
    // Index 0 is the disabled entry whenever boDisabledItem is set or a disabled caption was
    // given; with the option but no caption it shows empty text.
    if (Index == 0 && (FOptions.Contains(boDisabledItem) || !FDisabledItemString.isEmpty())) {
        return TranslateOrEmpty(FDisabledItemString);
    }
    const bool prefixFirst = FDetails.Contains(bdUsePrefixForFirstElement);
    // With bdUsePrefixForFirstElement, the prefix is the caption of index 1 on its own, and no
    // other caption gets it.
    if (Index == 1 && prefixFirst) {
        return TranslateOrEmpty(FPrefix);
    }
    // Whole-number results use the rounded format: with Factor 10, an entry of 2.5 gives 25
    // (rounded format), while 2.25 gives 22.5 (display format).
    const double v = FFactor * FTabDouble[std::size_t(Index)];
    QString text = v == double(Round(v)) ? Format(FRoundedDisplayFormat, {v}) : Format(FDisplayFormat, {v});
    if (!prefixFirst && !FPrefix.isEmpty()) {
        text = TranslateOrEmpty(FPrefix) + text;
    }
    return text;
}

void TValueArrayMenuBinding::FillMenu() {
    // The groups of the last drop-down go with their items.
    for (QMenu* group : FMenu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        group->deleteLater();
    }
    FMenu->clear();
    const int count = int(FTabDouble.size());
    const bool disabledItem = FOptions.Contains(boDisabledItem);
    // FGroupBy of zero or less gives a flat menu, with a separator under item 0 when it is the
    // disabled entry.
    if (FGroupBy <= 0) {
        for (int i = 0; i < count; ++i) {
            AddItem(FMenu, ItemCaption(i), i);
            if (i == 0 && (disabledItem || !FDisabledItemString.isEmpty())) {
                FMenu->addSeparator();
            }
        }
    } else {
        int start = 0;
        // The disabled entry stays at the top level, above a separator, outside every group.
        if (disabledItem && count > 0) {
            AddItem(FMenu, ItemCaption(0), 0);
            FMenu->addSeparator();
            start = 1;
        }
        QMenu* group = nullptr;
        int groupFirst = start;
        int inGroup = 0;
        // upper is the group boundary (counter × FGroupBy) that the next value must exceed to open
        // a group; -1 with counter -1 lets the first value open the first one.
        double upper = -1.0;
        int counter = -1;
        for (int i = start; i < count; ++i) {
            const double value = FTabDouble[std::size_t(i)];
            // The last four values never open a group, except the first one of a short table.
            const bool opens = value > upper && (!group || inGroup >= MinGroupSize) && i < count - 4;
            // Example with values 0..49, FGroupBy 10 and MinGroupSize 20: 0 opens group 0–19
            // (upper 0); 20 opens the next group (counter runs to 2, upper 20); 40 opens the third
            // (upper 40); 46–49 may not open one, giving 0–19, 20–39 and 40–49.
            if (opens || !group) {
                if (group) {
                    group->setTitle(
                        Format(QStringLiteral("%s - %s"), {ItemCaption(groupFirst), ItemCaption(i - 1)}));
                }
                // counter advances to the first multiple of FGroupBy not below the value, so gaps
                // in the table skip whole steps.
                do {
                    ++counter;
                } while (counter * FGroupBy < value);
                inGroup = 0;
                upper = counter * FGroupBy;
                group = FMenu->addMenu(QString());
                // The group's own action gets tag -1, the same value as "no choice", so it can
                // never equal a valid index.
                group->menuAction()->setProperty("Tag", -1);
                groupFirst = i;
            }
            AddItem(group, ItemCaption(i), i);
            ++inGroup;
        }
        // The last group is titled only after the loop, once its final value is known.
        if (group) {
            group->setTitle(
                Format(QStringLiteral("%s - %s"), {ItemCaption(groupFirst), ItemCaption(count - 1)}));
        }
    }
    CheckIndex(CurrentIndex());
}

void TValueArrayMenuBinding::SelectNextItem() {
    const int index = CurrentIndex();
    // Steps stop at both ends without wrapping, and a value outside the table (-1) never steps.
    if (index >= 0 && index < int(FTabDouble.size()) - 1) {
        Step(index + 1, nullptr);
    }
}

void TValueArrayMenuBinding::SelectPreviousItem() {
    const int index = CurrentIndex();
    if (index >= 1) {
        Step(index - 1, nullptr);
    }
}

// --- TStringArrayMenuBinding

TStringArrayMenuBinding::TStringArrayMenuBinding(QObject* AControl, TVariable* Variable,
                                                 const QString& Category, const TPropertyInfo* AProperty,
                                                 QObject* AnInstance, const TBindOptions& Options)
    : TMenuBinding(AControl, Variable, Category, AProperty, AnInstance, Options) {
    // FTabString is indexed only with an index that CurrentIndex has already checked to be in
    // range.
    FOnVariableChange = [this](const TVariableChange&) {
        const int index = CurrentIndex();
        ShowText(index < 0 ? FVariable->Formatted() : TranslateOrEmpty(FTabString[index]), index >= 0);
    };
    SetCustomControlChange([this](const TVariableChange& Change) {
        const int tag = Change.Tag;
        // boOneBased stores the tag plus one: item 2 writes 3, and CurrentIndex subtracts the one
        // again.
        WriteDisabledOr(tag, [&] { FVariable->SetIntValue(FOptions.Contains(boOneBased) ? tag + 1 : tag); });
    });
}

TBinding* TStringArrayMenuBinding::SetMenuStringArray(const QStringList& Strings) {
    FTabString = Strings;
    return this;
}

int TStringArrayMenuBinding::CurrentIndex() {
    if (FOptions.Contains(boDisabledItem) && FVariable->RawDataContainsOnly(0xFF)) {
        return 0;
    }
    int v = FVariable->IntValue();
    if (FOptions.Contains(boOneBased)) {
        --v;
    }
    // Values that fall outside the list after the one-based shift, such as 0 when one-based, give
    // -1.
    return v >= 0 && v < FTabString.size() ? v : -1;
}

void TStringArrayMenuBinding::FillMenu() {
    FMenu->clear();
    for (int i = 0; i < FTabString.size(); ++i) {
        AddItem(FMenu, TranslateOrEmpty(FTabString[i]), i);
        // Unlike the value menu, the separator under item 0 depends only on boDisabledItem.
        if (i == 0 && FOptions.Contains(boDisabledItem)) {
            FMenu->addSeparator();
        }
    }
    CheckIndex(CurrentIndex());
}

void TStringArrayMenuBinding::SelectNextItem() {
    const int index = CurrentIndex();
    if (index >= 0 && index < FTabString.size() - 1) {
        Step(index + 1, nullptr);
    }
}

void TStringArrayMenuBinding::SelectPreviousItem() {
    const int index = CurrentIndex();
    if (index >= 1) {
        Step(index - 1, nullptr);
    }
}

// --- TCustomParamBinding

TCustomParamBinding::TCustomParamBinding(QObject* AControl, TVariable* Variable, const QString& Category,
                                         const TPropertyInfo* AProperty, QObject* AnInstance,
                                         const TBindOptions& Options)
    : TMenuBinding(AControl, Variable, Category, AProperty, AnInstance, Options) {}

TVariableChange TCustomParamBinding::PrepareVariableChangeStruct() {
    // Every change from this binding carries its custom parameter and starts with tag -1.
    TVariableChange change = TMenuBinding::PrepareVariableChangeStruct();
    change.Tag = -1;
    change.CustomParam = FCustomParam;
    return change;
}

void TCustomParamBinding::FillMenu() {
    // With no parameter or no installed filler, the menu stays empty; the click handler is passed
    // only when the control-change variant holds a TNotifyEvent.
    if (FCustomParam && CustomParamPopupFiller()) {
        CustomParamPopupFiller()(*FCustomParam, FMenu,
                                 ControlChangeHandler().index() == 1
                                     ? std::get<TNotifyEvent>(ControlChangeHandler())
                                     : TNotifyEvent());
    }
}

void TCustomParamBinding::CustomMenuClickHandler(QObject* Sender) {
    // Unlike the base handler, the custom parameter set by PrepareVariableChangeStruct is kept
    // instead of being cleared.
    if (const auto& handler = OnCustomControlChange()) {
        TVariableChange change = PrepareVariableChangeStruct();
        change.Tag = TagOf(Sender);
        change.Reason = crUserChange;
        handler(change);
    }
    SendControlChange(Sender);
}

void TCustomParamBinding::SelectNextItem() {
    if (!FCustomParam) {
        return;
    }
    // The parameter reports -1 at the end of its list, and then no step happens.
    if (const int next = FCustomParam->GetNextItem(); next != -1) {
        Step(next, FCustomParam);
    }
}

void TCustomParamBinding::SelectPreviousItem() {
    if (!FCustomParam) {
        return;
    }
    if (const int previous = FCustomParam->GetPreviousItem(); previous != -1) {
        Step(previous, FCustomParam);
    }
}
