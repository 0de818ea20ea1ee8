#pragma once
// Filling menus and combo boxes from a customisable parameter: what the interface offers of a
// setting, in the parameter's order, each entry carrying its code's ordinal in "Tag" (items) or as
// its data (combo entries).

#include "App.Custom.h"
#include "Lib.Types.h"

class QAction;
class QComboBox;
class QMenu;
class QObject;

namespace CustomUi {

// Clears AParent and adds an item for each offered code the predicate accepts; debug-only codes go
// into a ".(Trusted)" sub-menu after a separator, and only in debug mode. Items are checkable and
// checked when the bound variable holds their code; ClickEvt gets the item as Sender.
void UpdatePopup(TCustomParamByte& Param, QMenu* AParent, const TNotifyEvent& ClickEvt);

// One radio item for Value when the parameter offers it (nullptr otherwise), appended to AParent.
QAction* AddItemIfPresent(TCustomParamByte& Param, QMenu* AParent, std::uint8_t Value,
                          const TNotifyEvent& ClickEvt);

// Refills the combo when its entries differ from the offer (always with an apply predicate),
// without firing its change signals, then has the program's binder show the variable's value. Unless
// bIntentionallySkipAssert, the parameter's check runs first and may raise.
void UpdateCombo(TCustomParamByte& Param, QComboBox* cmb, bool bIntentionallySkipAssert);

}  // namespace CustomUi
