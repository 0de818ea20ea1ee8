#pragma once
// Menu bindings: a glow button whose caption is a variable's current choice and whose drop-down
// menu lists the choices. The menu is made on the button's first focus, Enter or Space (from
// BinderPopupMenuProvider) and rebuilt every time it drops down, the current choice checked; a
// click writes the variable; Up/Down and the wheel step through the choices without wrapping, and
// a step runs the same change notification as a click. Three kinds: numeric values
// (TValueArrayMenuBinding, optionally grouped), texts by index (TStringArrayMenuBinding) and an
// edition's choice list (TCustomParamBinding). A value outside the table shows the variable's text
// in red. The binder makes them through the factory InstallMenuBindings sets. Main thread only.

#include "Lib.Binder.h"

#include <QPointer>
#include <functional>

class QAction;
class QMenu;
class TAdvGlowButton;

// Returns a new, empty pop-up menu for a menu binding (the program's: a styled one of its menus
// module); without one, a plain QMenu.
std::function<QMenu*()>& BinderPopupMenuProvider();

// Fills a menu with the choices of an edition's choice list, each item's "Tag" its value and a
// click calling ClickEvt (installed by the start-up: the customisation's menus).
std::function<void(TCustomParam<std::uint8_t>& Param, QMenu* Menu, const TNotifyEvent& ClickEvt)>&
CustomParamPopupFiller();

// Makes the binder create the menu bindings below.
void InstallMenuBindings();

class TMenuBinding : public TBinding {
public:
    // EBindingError when the control is not a glow button.
    TMenuBinding(QObject* AControl, TVariable* Variable, const QString& Category,
                 const TPropertyInfo* AProperty, QObject* AnInstance, const TBindOptions& Options);

    virtual void FillMenu() = 0;
    virtual void SelectNextItem();
    virtual void SelectPreviousItem();
    // The click of every menu item: the custom control-change handler with the item's tag, then
    // the change notification.
    virtual void CustomMenuClickHandler(QObject* Sender);

    // Makes the menu on first need: focus, Enter or Space.
    void EnsureMenu();
    QMenu* Menu() const { return FMenu; }
    // The choice the variable holds now; -1 outside the table.
    virtual int CurrentIndex() = 0;

protected:
    TAdvGlowButton* Button() const;
    // One menu item with its tag, calling the click handler.
    QAction* AddItem(QMenu* Parent, const QString& Caption, int Tag);
    // Checks the items (and the groups holding them) whose tag is Index.
    void CheckIndex(int Index);
    // Calls the custom handler with Tag as a user's change, then the notification (keys, wheel).
    void Step(int Tag, TCustomParam<std::uint8_t>* Param);
    // Shows Text in the bound property and colours the caption (red outside the table).
    void ShowText(const QString& Text, bool InTable);
    void WriteDisabledOr(int Tag, const std::function<void()>& Write);

    QPointer<QMenu> FMenu;
};

class TValueArrayMenuBinding : public TMenuBinding {
public:
    TValueArrayMenuBinding(QObject* AControl, TVariable* Variable, const QString& Category,
                           const TPropertyInfo* AProperty, QObject* AnInstance, const TBindOptions& Options);

    TBinding* SetMenuValueArray(const std::vector<double>& Values, const QString& ADisplayFormat,
                                const QString& ARoundedDispFormat, const QString& ADisabledItemString,
                                const QString& APrefix, double Factor, double aGroupBy) override;
    void FillMenu() override;
    void SelectNextItem() override;
    void SelectPreviousItem() override;
    int CurrentIndex() override;
    QString ItemCaption(int Index) const;

    // Groups never hold fewer than this many values, except the last.
    static constexpr int MinGroupSize = 20;

private:
    std::vector<double> FTabDouble;
    QString FDisabledItemString;
    QString FDisplayFormat;
    QString FRoundedDisplayFormat;
    double FFactor = 1;
    double FGroupBy = 0;
    QString FPrefix;
};

class TStringArrayMenuBinding : public TMenuBinding {
public:
    TStringArrayMenuBinding(QObject* AControl, TVariable* Variable, const QString& Category,
                            const TPropertyInfo* AProperty, QObject* AnInstance, const TBindOptions& Options);

    TBinding* SetMenuStringArray(const QStringList& Strings) override;
    void FillMenu() override;
    void SelectNextItem() override;
    void SelectPreviousItem() override;
    int CurrentIndex() override;

private:
    QStringList FTabString;
};

class TCustomParamBinding : public TMenuBinding {
public:
    TCustomParamBinding(QObject* AControl, TVariable* Variable, const QString& Category,
                        const TPropertyInfo* AProperty, QObject* AnInstance, const TBindOptions& Options);

    TVariableChange PrepareVariableChangeStruct() override;
    void SetCustomParam(TCustomParam<std::uint8_t>* Param) override { FCustomParam = Param; }
    void FillMenu() override;
    void SelectNextItem() override;
    void SelectPreviousItem() override;
    void CustomMenuClickHandler(QObject* Sender) override;
    int CurrentIndex() override { return -1; }

private:
    TCustomParam<std::uint8_t>* FCustomParam = nullptr;
};
