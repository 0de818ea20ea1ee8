/*
 * Builds the menu items and combo entries that offer a TCustomParamByte's codes. UpdatePopup and
 * AddItemIfPresent share NewItem, which makes a checkable item tagged with its code and checked
 * when the bound variable holds that code. UpdateCombo compares the combo with the parameter's
 * value list and refills only on a difference. Codes pass through the parameter's Accepts, and
 * menu codes also through IsDebugCode and FDebug.
 */
#include "App.CustomUi.h"

#include "Lib.Binder.h"
#include "Lib.CommonUi.h"
#include "Lib.Variables.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QSignalBlocker>

namespace CustomUi {

namespace {

const char* const KTag = "Tag";

// Returns -1 when no variable is bound. Codes are uint8_t (0..255), so -1 matches none and no item
// starts checked.
int Selected(const TCustomParamByte& Param) {
    return Param.FVariable ? Param.FVariable->IntValue() : -1;
}

QAction* NewItem(TCustomParamByte& Param, QMenu* AParent, std::uint8_t Code, const TNotifyEvent& ClickEvt) {
    auto* item = new QAction(Param.GetParamName(Code), AParent);
    item->setProperty(KTag, int(Code));
    item->setProperty("GroupIndex", 1);
    item->setCheckable(true);
    item->setChecked(Selected(Param) == Code);
    if (ClickEvt) {
        // The item is the connection's context, so the lambda is disconnected when the next
        // UpdatePopup deletes the item.
        QObject::connect(item, &QAction::triggered, item, [item, ClickEvt] { ClickEvt(item); });
    }
    return item;
}

}  // namespace

void UpdatePopup(TCustomParamByte& Param, QMenu* AParent, const TNotifyEvent& ClickEvt) {
    // Sub-menus and items owned by AParent are deleted; actions owned elsewhere are only removed
    // from it.
    for (QAction* old : AParent->actions()) {
        AParent->removeAction(old);
        if (QMenu* sub = old->menu(); sub && sub->parent() == AParent) {
            delete sub;
        } else if (old->parent() == AParent) {
            delete old;
        }
    }
    // Made at the first debug code that passes, so there are no debug codes outside debug mode and
    // no empty sub-menu.
    QMenu* trusted = nullptr;
    for (std::uint8_t code : Param.FValues) {
        if (!Param.Accepts(code)) {
            continue;
        }
        if (!Param.IsDebugCode(code)) {
            AParent->addAction(NewItem(Param, AParent, code, ClickEvt));
        } else if (Param.FDebug) {
            if (!trusted) {
                trusted = new QMenu(QStringLiteral(".(Trusted)"), AParent);
            }
            trusted->addAction(NewItem(Param, trusted, code, ClickEvt));
        }
    }
    // The sub-menu's own entry is checked when any of its items is, so a selected debug code also
    // shows at the top level.
    if (trusted && !trusted->actions().isEmpty()) {
        TCommonUi::CreateMenuItemSeparator(AParent, -1);
        QAction* sub = AParent->addMenu(trusted);
        bool anyChecked = false;
        for (QAction* a : trusted->actions()) {
            anyChecked = anyChecked || a->isChecked();
        }
        sub->setCheckable(true);
        sub->setChecked(anyChecked);
    } else {
        delete trusted;
    }
}

QAction* AddItemIfPresent(TCustomParamByte& Param, QMenu* AParent, std::uint8_t Value,
                          const TNotifyEvent& ClickEvt) {
    if (!Param.IsParamAvailable(Value)) {
        return nullptr;
    }
    QAction* item = NewItem(Param, AParent, Value, ClickEvt);
    item->setProperty("RadioItem", true);
    AParent->addAction(item);
    return item;
}

void UpdateCombo(TCustomParamByte& Param, QComboBox* cmb, bool bIntentionallySkipAssert) {
    if (!bIntentionallySkipAssert) {
        Param.CheckCanUpdate();
    }
    // With an apply predicate some codes may be left out, so counts cannot be compared and the
    // combo is always refilled. Example: 3 values and 3 entries whose data and text all match
    // return early and leave the combo untouched.
    bool refill =
        cmb->count() != static_cast<int>(Param.FValues.size()) || static_cast<bool>(Param.FApplyPredicate);
    for (int i = 0; !refill && i < cmb->count(); ++i) {
        // Reaching here means the count equals FValues.size(), so i stays in range.
        const std::uint8_t code = Param.FValues[static_cast<std::size_t>(i)];
        refill = cmb->itemData(i) != QVariant(int(code)) || cmb->itemText(i) != Param.GetParamName(code);
    }
    if (!refill) {
        return;
    }
    {
        const QSignalBlocker quiet(cmb);  // the change handler stays out of the refill
        cmb->clear();
        for (std::uint8_t code : Param.FValues) {
            if (Param.Accepts(code)) {
                cmb->addItem(Param.GetParamName(code), int(code));
            }
        }
    }
    if (::Binder) {
        ::Binder->ForceBindingEvents(Param.FVariable, cmb);  // the combo shows the variable's value again
    }
}

}  // namespace CustomUi
