/*
 * Looks up control properties and events by name at run time, over a registry of class entries
 * filled at start-up. Each lookup walks the object's meta-object chain from its own class up
 * through its superclasses and asks each registered entry in turn, so the nearest class wins.
 * Within an entry, later entries are searched first, so a later one of the same name replaces an
 * earlier one. Properties missing from the registry fall back to Qt properties, wrapped once into
 * cached entries whose Get and Set convert values to the int, double and QString forms callers
 * expect. Events without accessors live in a TControlEvents child object of the control, found by
 * its object name.
 */
#include "Lib.ControlRtti.h"

#include <QMetaProperty>
#include <algorithm>
#include <deque>
#include <memory>

namespace {

// Entries are never removed, so pointers into them stay valid for the program's lifetime.
std::deque<TControlClassInfo>& Registry() {
    // A deque, so emplace_back never moves existing entries and every pointer or reference handed
    // out stays valid.
    static std::deque<TControlClassInfo> registry;
    return registry;
}

// Matches only the exact meta-object; ancestors are left to WalkClasses.
const TControlClassInfo* FindClass(const QMetaObject* Meta) {
    for (const TControlClassInfo& info : Registry()) {
        if (info.Meta == Meta) {
            return &info;
        }
    }
    return nullptr;
}

// Returns the first truthy result of Visit, nearest class first, or a value-initialised result
// (nullptr, false) when none is truthy; a visitor that always returns false visits every
// registered ancestor.
template <typename Fn>
auto WalkClasses(const QObject* Object, Fn&& Visit)
    -> decltype(Visit(std::declval<const TControlClassInfo&>())) {
    for (const QMetaObject* meta = Object ? Object->metaObject() : nullptr; meta; meta = meta->superClass()) {
        if (const TControlClassInfo* info = FindClass(meta)) {
            if (auto found = Visit(*info)) {
                return found;
            }
        }
    }
    return {};
}

// Enum types are tested first, so any enum property is tkEnumeration whatever its meta type; Bool
// is tkEnumeration too because Get hands Booleans over as 0 and 1.
TTypeKind KindOfMetaType(const QMetaProperty& Prop) {
    if (Prop.isEnumType()) {
        return tkEnumeration;
    }
    switch (Prop.metaType().id()) {
        case QMetaType::Bool:
            return tkEnumeration;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::UChar:
        case QMetaType::SChar:
            return tkInteger;
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return tkInt64;
        case QMetaType::Double:
        case QMetaType::Float:
            return tkFloat;
        case QMetaType::QString:
            return tkUString;
        case QMetaType::QChar:
            return tkWChar;
        default:
            break;
    }
    // Types not listed become tkClass when they point to a QObject, else tkRecord.
    if (Prop.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
        return tkClass;
    }
    return tkRecord;
}

// Qt properties of the exact name, made into entries on first use and kept with their class.
const TPropertyInfo* QtProperty(const QObject* Instance, const QString& Name) {
    const QMetaObject* meta = Instance->metaObject();
    // indexOfProperty also finds inherited properties.
    const int index = meta->indexOfProperty(Name.toLatin1().constData());
    if (index < 0) {
        return nullptr;
    }
    const QMetaProperty prop = meta->property(index);
    // Keyed by the instance's exact meta-object and property index, so each subclass gets its own
    // entry; a deque keeps the returned pointers valid.
    static std::deque<std::pair<std::pair<const QMetaObject*, int>, TPropertyInfo>> cache;
    for (const auto& [key, info] : cache) {
        if (key.first == meta && key.second == index) {
            return &info;
        }
    }
    TPropertyInfo info;
    info.Name = Name;
    info.Kind = KindOfMetaType(prop);
    info.TypeName = QString::fromLatin1(prop.typeName());
    // A QObject-pointer value is rewrapped as QObject* so a dotted path can go on from it.
    info.Get = [prop](QObject* Obj) -> QVariant {
        QVariant value = prop.read(Obj);
        if (prop.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
            return QVariant::fromValue(value.value<QObject*>());
        }
        if (prop.metaType().id() == QMetaType::Bool || prop.isEnumType()) {
            return QVariant(value.toInt());
        }
        return value;
    };
    // Bool is written from any int (nonzero is true); other values are converted to the property's
    // own type first, e.g. an int 3 written to a double property arrives as 3.0.
    info.Set = [prop](QObject* Obj, const QVariant& Value) {
        if (prop.metaType().id() == QMetaType::Bool) {
            prop.write(Obj, QVariant(Value.toInt() != 0));
        } else {
            QVariant converted = Value;
            converted.convert(prop.metaType());
            prop.write(Obj, converted);
        }
    };
    cache.emplace_back(std::make_pair(meta, index), std::move(info));
    return &cache.back().second;
}

}  // namespace

// False for the empty alternative and for an alternative holding an empty function.
bool EventAssigned(const TEventHandler& Handler) {
    if (const auto* notify = std::get_if<TNotifyEvent>(&Handler)) {
        return static_cast<bool>(*notify);
    }
    if (const auto* click = std::get_if<TUDClickEvent>(&Handler)) {
        return static_cast<bool>(*click);
    }
    return false;
}

// Read uses Find, so it never creates a store on the control; Write uses Of and creates one on
// first use.
TEventHandler TControlEventInfo::Read(QObject* Control) const {
    if (Get) {
        return Get(Control);
    }
    if (const TControlEvents* events = TControlEvents::Find(Control)) {
        return events->Get(Name);
    }
    return {};
}

void TControlEventInfo::Write(QObject* Control, const TEventHandler& Handler) const {
    if (Set) {
        Set(Control, Handler);
    } else {
        TControlEvents::Of(Control)->Set(Name, Handler);
    }
}

namespace ControlRtti {

// Appends a blank entry for an unknown class; callers fill it through the returned reference,
// which stays valid.
TControlClassInfo& Register(const QMetaObject* Meta) {
    for (TControlClassInfo& info : Registry()) {
        if (info.Meta == Meta) {
            return info;
        }
    }
    TControlClassInfo& info = Registry().emplace_back();
    info.Meta = Meta;
    return info;
}

// The registered table is searched all the way up the chain before the Qt fallback, so a
// registered name hides a Qt property of the same name.
const TPropertyInfo* FindProperty(const QObject* Instance, const QString& Name) {
    if (!Instance) {
        return nullptr;
    }
    const TPropertyInfo* registered =
        WalkClasses(Instance, [&Name](const TControlClassInfo& Info) -> const TPropertyInfo* {
            for (auto it = Info.Properties.rbegin(); it != Info.Properties.rend(); ++it) {
                if (it->Name == Name) {
                    return &*it;
                }
            }
            return nullptr;
        });
    return registered ? registered : QtProperty(Instance, Name);
}

// Only registered events count; Qt signals are never found here.
const TControlEventInfo* FindEvent(const QObject* Control, const QString& Name) {
    return WalkClasses(Control, [&Name](const TControlClassInfo& Info) -> const TControlEventInfo* {
        for (auto it = Info.Events.rbegin(); it != Info.Events.rend(); ++it) {
            if (it->Name == Name) {
                return &*it;
            }
        }
        return nullptr;
    });
}

// A class derived from a registered combo box, for example, gets ckComboBox from its ancestor's
// entry.
TControlKind KindOf(const QObject* Control) {
    const TControlClassInfo* info =
        WalkClasses(Control, [](const TControlClassInfo& Info) -> const TControlClassInfo* {
            return Info.Kind != ckOther ? &Info : nullptr;
        });
    return info ? info->Kind : ckOther;
}

// An entry counts only when its Count accessor is set.
const TControlItems* ItemsOf(const QObject* Control) {
    return WalkClasses(Control, [](const TControlClassInfo& Info) -> const TControlItems* {
        return Info.Items.Count ? &Info.Items : nullptr;
    });
}

// Only the exact class's entry is consulted, unlike KindOf and ItemsOf.
QString ClassNameOf(const QObject* Control) {
    if (!Control) {
        return {};
    }
    if (const TControlClassInfo* info = FindClass(Control->metaObject());
        info && !info->ClassName.isEmpty()) {
        return info->ClassName;
    }
    return QString::fromLatin1(Control->metaObject()->className());
}

// A name already collected hides an ancestor's event of that name.
std::vector<const TControlEventInfo*> EventsOf(const QObject* Control) {
    std::vector<const TControlEventInfo*> result;
    WalkClasses(Control, [&result](const TControlClassInfo& Info) -> bool {
        for (auto it = Info.Events.rbegin(); it != Info.Events.rend(); ++it) {
            const bool known =
                std::any_of(result.begin(), result.end(),
                            [&it](const TControlEventInfo* Seen) { return Seen->Name == it->Name; });
            if (!known) {
                result.push_back(&*it);
            }
        }
        return false;
    });
    return result;
}

bool SetEvent(QObject* Control, const QString& Name, const TEventHandler& Handler) {
    const TControlEventInfo* info = FindEvent(Control, Name);
    if (!info) {
        return false;
    }
    // May create the control's TControlEvents store.
    info->Write(Control, Handler);
    return true;
}

TEventHandler GetEvent(QObject* Control, const QString& Name) {
    const TControlEventInfo* info = FindEvent(Control, Name);
    return info ? info->Read(Control) : TEventHandler{};
}

}  // namespace ControlRtti

// --- TControlEvents

namespace {
// The object name marks the store among the control's children for Find.
constexpr const char* EventsObjectName = "TControlEvents";
}

// Parented to the control, so Qt frees it with the control.
TControlEvents::TControlEvents(QObject* Control) : QObject(Control), FControl(Control) {
    setObjectName(QString::fromLatin1(EventsObjectName));
}

TControlEvents* TControlEvents::Of(QObject* Control) {
    if (TControlEvents* events = Find(Control)) {
        return events;
    }
    return new TControlEvents(Control);
}

TControlEvents* TControlEvents::Find(const QObject* Control) {
    if (!Control) {
        return nullptr;
    }
    for (QObject* child : Control->children()) {
        if (child->objectName() == QLatin1String(EventsObjectName)) {
            // The cast keeps another child that happens to bear the same name from being taken.
            if (auto* events = dynamic_cast<TControlEvents*>(child)) {
                return events;
            }
        }
    }
    return nullptr;
}

TEventHandler TControlEvents::Get(const QString& Name) const {
    for (const auto& [name, handler] : FHandlers) {
        if (name == Name) {
            return handler;
        }
    }
    return {};
}

// Replaces in place, else appends, so each name has at most one handler.
void TControlEvents::Set(const QString& Name, const TEventHandler& Handler) {
    for (auto& [name, handler] : FHandlers) {
        if (name == Name) {
            handler = Handler;
            return;
        }
    }
    FHandlers.emplace_back(Name, Handler);
}

void TControlEvents::FireNotify(const QString& Name) {
    // A copy: the handler may replace itself (a binding being removed) while it runs.
    const TEventHandler handler = Get(Name);
    if (const auto* notify = std::get_if<TNotifyEvent>(&handler); notify && *notify) {
        (*notify)(FControl);
    }
}

void TControlEvents::FireUDClick(const QString& Name, TUDBtnType Button) {
    // Copied like FireNotify; a notify handler stored under the same name is not fired.
    const TEventHandler handler = Get(Name);
    if (const auto* click = std::get_if<TUDClickEvent>(&handler); click && *click) {
        (*click)(FControl, Button);
    }
}
