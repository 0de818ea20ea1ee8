#pragma once
// Named properties and events of controls, looked up at run time: what the binder and the event
// engine use in place of the VCL's run-time type information.
//
// A control is any QObject. Its properties are found by name, first in the registered table of its
// class and its ancestors (Delphi names of stock Qt widgets, registered by the UI), then among its
// Qt properties of exactly that name (the in-house controls declare theirs with Delphi names). A
// property whose value is a QObject leads a dotted path on to that object ("Font.Color").
//
// Events are Delphi-style single handlers: one handler per event name and control, replaced and
// read back by whoever hooks it. They are found only in the registered table. The usual storage
// is a TControlEvents object kept on the control, which the UI's signal connections fire; a class
// with handler fields of its own registers accessors for them instead.
//
// Registration happens once at start-up, before any lookup. Lookups and everything else here run
// on the main thread.

#include "Lib.Enum.h"
#include "Lib.Types.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <variant>
#include <vector>

ORVEX_ENUM(TUDBtnType, btNext, btPrev);
// The kinds a property value can have, named as Delphi names them (messages show the names).
ORVEX_ENUM(TTypeKind, tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass,
           tkMethod, tkWChar, tkLString, tkWString, tkVariant, tkArray, tkRecord, tkInterface, tkInt64,
           tkDynArray, tkUString);
// What the binder needs to know of a control's class beyond its properties.
ORVEX_ENUM(TControlKind, ckOther, ckComboBox, ckListBox, ckCheckBox);

// Delphi's TUDClickEvent.
using TUDClickEvent = std::function<void(QObject* Sender, TUDBtnType Button)>;
// The value of one event: none, or a handler of one of the two kinds the binder hooks.
using TEventHandler = std::variant<std::monostate, TNotifyEvent, TUDClickEvent>;

bool EventAssigned(const TEventHandler& Handler);

// One property of a class. Get returns an invalid QVariant when there is no value; a tkClass
// property returns its object as QObject*. Integers, enumerations (Booleans too, as 0 and 1) and
// colours travel as int, reals as double, texts as QString.
struct TPropertyInfo {
    QString Name;
    TTypeKind Kind = tkUnknown;
    QString TypeName;  // as messages name the type ("Integer", "Boolean", "TCaption")
    std::function<QVariant(QObject* Instance)> Get;
    std::function<void(QObject* Instance, const QVariant& Value)> Set;
};

// One event of a class. Kind tells the handler kind: a TNotifyEvent or a TUDClickEvent alternative
// index, or 0 for an event of another type (found, but not one the binder can hook).
struct TControlEventInfo {
    QString Name;
    QString TypeName;  // "TNotifyEvent", "TUDClickEvent", "TKeyEvent", ...
    std::size_t Kind = 0;
    // Without accessors the handler lives in the control's TControlEvents.
    std::function<TEventHandler(QObject* Control)> Get;
    std::function<void(QObject* Control, const TEventHandler& Handler)> Set;

    bool IsNotify() const { return Kind == 1; }
    bool IsUDClick() const { return Kind == 2; }
    TEventHandler Read(QObject* Control) const;
    void Write(QObject* Control, const TEventHandler& Handler) const;
};
constexpr std::size_t ekOther = 0;
constexpr std::size_t ekNotify = 1;
constexpr std::size_t ekUDClick = 2;

// What the binder asks of list-like controls: their items' texts, and the text a formatted
// binding writes back (a combo box's text, a list box's selected item's text).
struct TControlItems {
    std::function<int(QObject* Control)> Count;
    std::function<QString(QObject* Control, int Index)> Text;
    std::function<QString(QObject* Control)> CurrentText;
};

// The registered part of one class. Entries of a class hide those of its ancestors.
struct TControlClassInfo {
    const QMetaObject* Meta = nullptr;
    QString ClassName;  // the Delphi class name; empty: the Qt class name
    TControlKind Kind = ckOther;
    TControlItems Items;
    std::vector<TPropertyInfo> Properties;
    std::vector<TControlEventInfo> Events;
};

namespace ControlRtti {
// Registers (or extends) the entry of a class. Kind, class name and items replace those given
// before when set; properties and events are added, a later one of the same name replacing.
TControlClassInfo& Register(const QMetaObject* Meta);
// The property of Instance's class (or of an ancestor) named Name; nullptr when there is none.
const TPropertyInfo* FindProperty(const QObject* Instance, const QString& Name);
const TControlEventInfo* FindEvent(const QObject* Control, const QString& Name);
// The nearest registered kind and items of the control's class.
TControlKind KindOf(const QObject* Control);
const TControlItems* ItemsOf(const QObject* Control);
// The registered Delphi class name, or the Qt class name.
QString ClassNameOf(const QObject* Control);
// All events registered for the control's class and its ancestors, nearest first, one per name.
std::vector<const TControlEventInfo*> EventsOf(const QObject* Control);
// Sets or reads the named event of a control; false (or none) when the class has no such event.
bool SetEvent(QObject* Control, const QString& Name, const TEventHandler& Handler);
TEventHandler GetEvent(QObject* Control, const QString& Name);
}  // namespace ControlRtti

// The event handlers kept on one control (a child object of it, freed with it). The UI's signal
// connections call Fire; a handler may replace or clear itself while it runs.
class TControlEvents : public QObject {
public:
    // The control's handlers, made on first use.
    static TControlEvents* Of(QObject* Control);
    // nullptr when the control has none.
    static TControlEvents* Find(const QObject* Control);

    TEventHandler Get(const QString& Name) const;
    void Set(const QString& Name, const TEventHandler& Handler);
    // Calls the named handler with the control as sender; nothing when none is set.
    void FireNotify(const QString& Name);
    void FireUDClick(const QString& Name, TUDBtnType Button);

private:
    explicit TControlEvents(QObject* Control);
    QObject* FControl;
    std::vector<std::pair<QString, TEventHandler>> FHandlers;
};
