/*
 * Ties program variables to the properties and change events of interface controls. TBinder::Bind
 * resolves a dotted property path and makes a TBinding, or an integer-table, double-table or
 * factory-made menu binding. ConfigurePropertyBinding then picks a variable-to-control handler by
 * the property's kind and the options. For read-write bindings it also hooks a guarded handler
 * into the control's change event, which chains the handler that was there before. Variable
 * changes, from any thread, only mark bindings and list their variable as pending;
 * ProcessBindingEvents later updates the marked controls of one page, while the Force methods
 * update at once. The lists change under TVariable::TSectionLock, and bindings removed during a
 * pass stay alive until the outermost pass ends.
 */
#include "Lib.Binder.h"

#include "Lib.Common.h"
#include "Lib.DataState.h"
#include "Lib.Interfaces.h"
#include "Lib.Logging.h"
#include "Lib.OrvexLogic.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"

#include <cxxabi.h>
#include <QCoreApplication>
#include <QList>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <typeinfo>
#include <unordered_set>
#include <utility>

// The first TBinder constructed registers itself here and clears it when it is destroyed; binders
// made later never touch it.
TBinder* Binder = nullptr;

namespace {

// A process-wide test that decides which ancestors of a control give it its default category. It
// is empty until SetCategoryHolderTest, and while it is empty DefaultCategory gives every binding
// an empty category, which matches every page.
std::function<bool(const QObject*)>& CategoryHolderTest() {
    static std::function<bool(const QObject*)> test;
    return test;
}

// Makes the bindings that carry boMenuBinding. While it is unset, Bind refuses such bindings with
// an EBindingError before anything is hooked or listed.
TMenuBindingFactory& MenuBindingFactory() {
    static TMenuBindingFactory factory;
    return factory;
}

QString KindName(TTypeKind Kind) {
    return EnumName(Kind);
}

// A null event gives an empty type name, so error texts can be built for bindings that have no
// event.
QString EventTypeName(const TControlEventInfo* Event) {
    return Event ? Event->TypeName : QString();
}

// __cxa_demangle returns a malloc'd buffer, which the unique_ptr frees through std::free. When
// demangling fails (status not 0, or no buffer), the raw name from type_info is shown instead.
QString DemangledName(const std::type_info& Info) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(Info.name(), nullptr, nullptr, &status),
                                                std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : Info.name());
}

// The one copy of a category's text; kept for the program's life.
const QString* SharedCategory(const QString& Category) {
    static const QString none;
    // Empty categories share one static empty text and never take the lock, so bindings without a
    // category cost nothing here.
    if (Category.isEmpty()) {
        return &none;
    }
    static std::mutex lock;
    // Allocated and never deleted, so the pointers held by bindings stay valid for as long as any
    // binding exists, including during static destruction.
    static auto* texts = new std::unordered_set<QString>;
    const std::lock_guard guard(lock);
    // An unordered_set keeps its elements in nodes, so the address handed out stays valid when
    // later inserts rehash. Inserting a text that is already there returns the existing node, so
    // equal categories share one pointer.
    return &*texts->insert(Category).first;
}

bool IsMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    // Without a QCoreApplication there is no GUI thread to tell apart, so every caller counts as
    // the main thread.
    return !app || QThread::currentThread() == app->thread();
}

bool CategoryMatches(const TBinding* Binding, const QString& PageName) {
    // An empty page name selects every binding, and a binding without a category belongs to every
    // page; otherwise the two texts must be equal.
    return PageName.isEmpty() || Binding->Category().isEmpty() || Binding->Category() == PageName;
}

// Delphi's Round on the scaled reading, compared through the +900 of the original comparison.
bool DoubleEntryMatches(double Entry, double Value) {
    // Example: a reading of 12.344 scales to 1234.4, rounds to 1234 and compares as 12.34. A table
    // entry of 12.34 matches it, while 12.35 does not.
    const double rounded = static_cast<double>(Round(Value * 100.0)) / 100.0;
    return Entry + 900.0 == rounded + 900.0;
}

}  // namespace

// --- TBinding

TBinding::TBinding(QObject* AControl, TVariable* Variable, const QString& Category,
                   const TPropertyInfo* AProperty, QObject* AnInstance, const TBindOptions& Options)
    : FControl(AControl),
      FVariable(Variable),
      FCategory(SharedCategory(Category)),
      FProperty(AProperty),
      FOptions(Options),
      FInstanceIsControl(AnInstance && AnInstance == AControl) {
    // Hooks are allocated only when the property lives on an object other than the control, as
    // with a nested path such as Font.Color. A direct property is reached through FControl and
    // needs no allocation.
    if (AnInstance && !FInstanceIsControl) {
        Hooks().Instance = AnInstance;
    }
}

TBinding::~TBinding() {
    // Copies of the guarded handlers may stay in the control after the binding is gone. Setting
    // the shared flag to false turns them into no-ops before the binding's memory is released.
    if (FHooks && FHooks->Alive) {
        *FHooks->Alive = false;
    }
}

TBinding::THooks& TBinding::Hooks() {
    // Allocated on first need and kept for the binding's life. The const accessors return static
    // empty values instead, so reading never allocates.
    if (!FHooks) {
        FHooks = std::make_unique<THooks>();
    }
    return *FHooks;
}

QObject* TBinding::Instance() const {
    if (FInstanceIsControl) {
        return FControl.data();
    }
    // nullptr when no separate instance was recorded.
    return FHooks ? FHooks->Instance.data() : nullptr;
}

const TVariableChangeEvent& TBinding::OnCustomControlChange() const {
    static const TVariableChangeEvent none;
    return FHooks ? FHooks->OnCustomControlChange : none;
}

void TBinding::SetCustomControlChange(const TVariableChangeEvent& Handler) {
    // An empty handler on a binding without hooks is dropped, rather than allocating hooks only to
    // store nothing.
    if (Handler || FHooks) {
        Hooks().OnCustomControlChange = Handler;
    }
}

const TEventHandler& TBinding::ControlChangeHandler() const {
    static const TEventHandler none;
    return FHooks ? FHooks->OnControlChange : none;
}

std::weak_ptr<bool> TBinding::AliveToken() {
    THooks& hooks = Hooks();
    // There is one flag per binding, shared by all its guarded handlers, and it is created the
    // first time a handler is made.
    if (!hooks.Alive) {
        hooks.Alive = std::make_shared<bool>(true);
    }
    return hooks.Alive;
}

TVariableChange TBinding::PrepareVariableChangeStruct() {
    // Describes an internal change: reason crInternal, with no tag and no custom parameter. The
    // event handlers for user edits overwrite Reason with crUserChange before calling the custom
    // handler.
    TVariableChange change;
    change.Control = FControl.data();
    change.Variable = FVariable;
    change.Tag = 0;
    change.CustomParam = nullptr;
    change.Reason = crInternal;
    return change;
}

TBinding* TBinding::SetArray(const std::vector<int>&, int) {
    // Only the integer-table binding kind accepts an integer table. Every other binding throws and
    // names its dynamic class, so the message shows which kind was given the wrong option.
    throw EBindingError(
        QStringLiteral(
            "Unable to set Integer array-index information for %s, use boIntArray if you need this"),
        {DemangledName(typeid(*this))});
}

TBinding* TBinding::SetArray(const std::vector<double>&, double) {
    throw EBindingError(
        QStringLiteral(
            "Unable to set Double array-index information for %s, use boDoubleArray if you need this"),
        {DemangledName(typeid(*this))});
}

TBinding* TBinding::SetMenuValueArray(const std::vector<double>&, const QString&, const QString&,
                                      const QString&, const QString&, double, double) {
    throw EBindingError(
        QStringLiteral(
            "Unable to set Double array-index information for %s, use boValueMenu if you need this"),
        {DemangledName(typeid(*this))});
}

TBinding* TBinding::SetMenuStringArray(const QStringList&) {
    throw EBindingError(
        QStringLiteral(
            "Unable to set String array-index information for %s, use boIndexMenu if you need this"),
        {DemangledName(typeid(*this))});
}

TBinding* TBinding::OverrideVariableHandler(const TVariableChangeEvent& Handler) {
    // Called on a binding that Bind has already returned, so it replaces whatever handler the
    // option matrix chose. The detail flag records that the handler was replaced.
    FOnVariableChange = Handler;
    FDetails.Include(bdOverridenVariableHandler);
    return this;
}

TBinding* TBinding::OverrideCustomHandler(const TVariableChangeEvent& Handler) {
    SetCustomControlChange(Handler);
    FDetails.Include(bdOverridenCustomHandler);
    return this;
}

TBinding* TBinding::AddDetails(const TBindDetails& ADetails) {
    FDetails += ADetails;
    return this;
}

TChangeReasons TBinding::ChangeReasons() const {
    TChangeReasons reasons;
    // FChangeReasons is an atomic byte in which bit i stands for the reason with ordinal i, so
    // marks from other threads need no lock. For example, bits 0b101 give the reasons with
    // ordinals 0 and 2.
    const std::uint8_t bits = FChangeReasons.load();
    for (int i = 0; i < TChangeReasons::Size; ++i) {
        if (bits & (1u << i)) {
            reasons.Include(static_cast<TChangeReason>(i));
        }
    }
    return reasons;
}

void TBinding::UpdateControl() {
    // A binding without a variable-to-control handler is skipped silently. Examples are a custom
    // binding whose caller passed none, or a text binding the matrix left without a text function.
    if (!FOnVariableChange) {
        return;
    }
    // Every failure leaves as an EBindingError prefixed with UpdateControl; for other exception
    // types the message also carries their class name. UpdateBoundControl logs the result.
    try {
        const TVariableChange change = PrepareVariableChangeStruct();
        if (!change.Control) {
            throw EBindingError(QStringLiteral("- Control is empty"));
        }
        FOnVariableChange(change);
    } catch (const EBindingError& e) {
        throw EBindingError(QStringLiteral("UpdateControl %s"), {e.Message()});
    } catch (const Exception& e) {
        throw EBindingError(QStringLiteral("UpdateControl - exception %s: %s"),
                            {DemangledName(typeid(e)), e.Message()});
    } catch (const std::exception& e) {
        throw EBindingError(QStringLiteral("UpdateControl - exception %s: %s"),
                            {DemangledName(typeid(e)), QString::fromUtf8(e.what())});
    }
}

void TBinding::SendControlChange(QObject* Sender) {
    // The handler that HookEvent displaced from the control runs first, so the form's own reaction
    // still happens. Only a saved handler of the notify kind is called here; the up-down kind goes
    // through SendControlUDClickEvent.
    if (const auto* saved = FHooks ? std::get_if<TNotifyEvent>(&FHooks->OnSavedControlChange) : nullptr;
        saved && *saved) {
        (*saved)(Sender);
    }
    // With bdInvalidateOsaTables, every change coming from this binding's control invalidates the
    // logic's OSA tables. The step is skipped while no logic is attached to the binder.
    if (FDetails.Contains(bdInvalidateOsaTables) && FBinder && FBinder->Logic()) {
        FBinder->Logic()->InvalidateOsaTables();
    }
}

void TBinding::SendControlUDClickEvent(QObject* Sender, TUDBtnType Button) {
    if (const auto* saved = FHooks ? std::get_if<TUDClickEvent>(&FHooks->OnSavedControlChange) : nullptr;
        saved && *saved) {
        (*saved)(Sender, Button);
    }
    if (FDetails.Contains(bdInvalidateOsaTables) && FBinder && FBinder->Logic()) {
        FBinder->Logic()->InvalidateOsaTables();
    }
}

TNotifyEvent TBinding::GuardNotify(std::function<void(TBinding* Self, QObject* Sender)> Fn) {
    // The handler keeps a raw this and a weak_ptr to the alive flag, and runs Fn only while the
    // flag still exists and is true. The destructor sets it false and the flag dies with the
    // hooks, so a stale copy left in the control never reaches a freed binding.
    std::weak_ptr<bool> alive = AliveToken();
    return [this, alive, Fn = std::move(Fn)](QObject* Sender) {
        if (auto flag = alive.lock(); flag && *flag) {
            Fn(this, Sender);
        }
    };
}

TUDClickEvent TBinding::GuardUDClick(
    std::function<void(TBinding* Self, QObject* Sender, TUDBtnType Button)> Fn) {
    std::weak_ptr<bool> alive = AliveToken();
    return [this, alive, Fn = std::move(Fn)](QObject* Sender, TUDBtnType Button) {
        if (auto flag = alive.lock(); flag && *flag) {
            Fn(this, Sender, Button);
        }
    };
}

// Event must not be null. The current handler is saved only when it is assigned, so RestoreEvent
// can tell that nothing was there. The new handler then replaces it in the control.
void TBinding::HookEvent(const TControlEventInfo* Event, const TEventHandler& Handler) {
    THooks& hooks = Hooks();
    hooks.SavedEvent = Event;
    hooks.OnControlChange = Handler;
    TEventHandler current = Event->Read(FControl.data());
    if (EventAssigned(current)) {
        hooks.OnSavedControlChange = std::move(current);
    }
    Event->Write(FControl.data(), Handler);
}

void TBinding::RestoreEvent() {
    if (!FHooks || !FHooks->SavedEvent) {
        return;
    }
    THooks& hooks = *FHooks;
    // Only the notify and up-down kinds can be rebuilt as empty handlers. Any other event type
    // throws before the control or the hooks are touched.
    if (!hooks.SavedEvent->IsNotify() && !hooks.SavedEvent->IsUDClick()) {
        throw EBindingError(QStringLiteral("Unsupported event type %s (%s)"),
                            {hooks.SavedEvent->TypeName, FProperty ? FProperty->Name : QString()});
    }
    // For a control that is already destroyed nothing is written, but the hooks are still cleared
    // below.
    if (QObject* control = FControl.data()) {
        TEventHandler restored = hooks.OnSavedControlChange;
        if (!EventAssigned(restored)) {
            // The binder's empty handler: the event stays assigned and does nothing.
            if (hooks.SavedEvent->IsNotify()) {
                restored = TNotifyEvent([](QObject*) {});
            } else {
                restored = TUDClickEvent([](QObject*, TUDBtnType) {});
            }
        }
        hooks.SavedEvent->Write(control, restored);
    }
    // Cleared so that a second RestoreEvent returns at its first check.
    hooks.SavedEvent = nullptr;
    hooks.OnSavedControlChange = {};
    hooks.OnControlChange = {};
}

// --- array bindings

TBinding* TIntArrayBinding::SetArray(const std::vector<int>& TAB_INTEGER, int DefaultValue) {
    // The loop does not stop at the first match: with duplicates, the default index is the last
    // equal entry. For example, {1, 2, 2} with default 2 gives index 2. An empty table or a
    // missing default throws and keeps the previous table and index.
    int found = -1;
    for (std::size_t i = 0; i < TAB_INTEGER.size(); ++i) {
        if (TAB_INTEGER[i] == DefaultValue) {
            found = static_cast<int>(i);
        }
    }
    if (found < 0) {
        throw EBindingError(QStringLiteral("Default value (%d) not found in passed IntArray"),
                            {DefaultValue});
    }
    FTabInteger = TAB_INTEGER;
    FDefaultIndex = found;
    return this;
}

TBinding* TDoubleArrayBinding::SetArray(const std::vector<double>& TAB_DOUBLE, double DefaultValue) {
    // Uses exact floating-point equality, unlike the rounded comparison that the control handlers
    // use. The last-match and throw rules are the same as for the integer table.
    int found = -1;
    for (std::size_t i = 0; i < TAB_DOUBLE.size(); ++i) {
        if (TAB_DOUBLE[i] == DefaultValue) {
            found = static_cast<int>(i);
        }
    }
    if (found < 0) {
        throw EBindingError(QStringLiteral("Default value (%f) not found in passed DoubleArray"),
                            {DefaultValue});
    }
    FTabDouble = TAB_DOUBLE;
    FDefaultIndex = found;
    return this;
}

// --- TVariableBindInfo

TBinding* TVariableBindInfo::AddBinding(std::unique_ptr<TBinding> Binding) {
    if (FBindings.empty()) {
        // Room for three takes the smallest heap block anyway; most variables have no more.
        FBindings.reserve(3);
    }
    FBindings.push_back(std::move(Binding));
    return FBindings.back().get();
}

// Removes the first entry holding that pointer and hands its ownership to the caller. It returns
// nullptr when Binding is not in this list.
std::unique_ptr<TBinding> TVariableBindInfo::Remove(TBinding* Binding) {
    for (auto it = FBindings.begin(); it != FBindings.end(); ++it) {
        if (it->get() == Binding) {
            std::unique_ptr<TBinding> taken = std::move(*it);
            FBindings.erase(it);
            return taken;
        }
    }
    return nullptr;
}

// --- the handlers of the option matrix

namespace {

QVariant ReadProperty(TBinding* B) {
    QObject* instance = B->Instance();
    return instance ? B->Property()->Get(instance) : QVariant();
}

void WriteProperty(TBinding* B, const QVariant& Value) {
    // The write is dropped when no instance is available.
    if (QObject* instance = B->Instance()) {
        B->Property()->Set(instance, Value);
    }
}

// The index of the first item whose text is exactly Text, or -1.
int FindItem(QObject* Control, const QString& Text) {
    // Returns -1 when the control exposes no item list, just as when no item has the text.
    const TControlItems* items = ControlRtti::ItemsOf(Control);
    if (!items) {
        return -1;
    }
    const int count = items->Count(Control);
    for (int i = 0; i < count; ++i) {
        if (items->Text(Control, i) == Text) {
            return i;
        }
    }
    return -1;
}

QString CurrentItemText(QObject* Control) {
    const TControlItems* items = ControlRtti::ItemsOf(Control);
    return items && items->CurrentText ? items->CurrentText(Control) : QString();
}

int TextToIntOrZero(const QString& Text) {
    std::int32_t value = 0;
    // Empty text reads as 0, and so does any text that TryStringToInt rejects, so the variable
    // always receives a number.
    return TCommon::TryStringToInt(Text.isEmpty() ? QStringLiteral("0") : Text, value) ? value : 0;
}

// Variable -> control for an integer property with the disabled item: true when it handled it.
bool ShowDisabledItem(TBinding* B) {
    // A variable whose raw bytes are all 0xFF is shown as item 0, which boDisabledItem reserves
    // for the disabled state.
    if (B->Options().Contains(boDisabledItem) && B->Variable()->RawDataContainsOnly(0xFF)) {
        WriteProperty(B, QVariant(0));
        return true;
    }
    return false;
}

// Control -> variable for an integer property with the disabled item: true when it handled it.
bool TakeDisabledItem(TBinding* B, QObject* Sender) {
    // Only item 0 under boDisabledItem is handled here; every other index goes on to the caller's
    // own conversion. As a result, a table's entry 0 is never read back from item 0 while this
    // option is set.
    if (!B->Options().Contains(boDisabledItem) || ReadProperty(B).toInt() != 0) {
        return false;
    }
    {
        // The bytes are filled only when they are not already all 0xFF, so choosing item 0 again
        // writes nothing. SendControlChange still runs after the lock is released.
        TVariable::TSectionLock lock("Binder.DisabledItem");
        if (!B->Variable()->RawDataContainsOnly(0xFF)) {
            B->Variable()->RawDataFillWith(0xFF);
        }
    }
    B->SendControlChange(Sender);
    return true;
}

template <typename Fn>
void WriteVariable(const char* Where, Fn&& Write) {
    // The variable's section lock is held exactly for the write, not for the SendControlChange
    // that follows in every caller.
    TVariable::TSectionLock lock(Where);
    Write();
}

}  // namespace

// --- TBinder

TBinder::TBinder(QObject* AOwner) : QObject(AOwner) {
    setObjectName(QStringLiteral("Binder"));
    // Only the first binder becomes the global Binder.
    if (!Binder) {
        Binder = this;
    }
}

TBinder::~TBinder() {
    // The logic is forgotten first. The lists are then emptied under the variables' lock, and
    // FPending also under its own lock, since marks from other threads push onto it.
    FLogic = nullptr;
    {
        TVariable::TSectionLock lock("Binder.Destroy");
        FBindInfoIndex.clear();
        FBoundVars.clear();
        FRemovedDuringPass.clear();
        const std::lock_guard pending(FPendingLock);
        FPending.clear();
    }
    // Clears the global only when it points to this binder.
    if (Binder == this) {
        Binder = nullptr;
    }
}

void TBinder::AttachLogic(TOrvexLogic* Logic) {
    // The logic reaches the binder only through the four callbacks below, each capturing this. A
    // nullptr Logic just forgets the current one and installs nothing.
    FLogic = Logic;
    if (!Logic) {
        return;
    }
    Logic->FOnMarkBindingsForUpdate = [this](TVariable* Variable) { MarkBindingsForUpdate(Variable); };
    Logic->FOnMarkAllBindingsForUpdate = [this](const QString& PageName) {
        MarkAllBindingsForUpdate(PageName);
    };
    Logic->FOnForceBindingEvents = [this](const QString& PageName) { ForceBindingEvents(PageName); };
    Logic->FOnUpdateBindingsForExtraHints = [this](bool bConfigHints) {
        UpdateBindingsForExtraHints(bConfigHints);
    };
}

void TBinder::SetCategoryHolderTest(std::function<bool(const QObject*)> Test) {
    // Process-wide: the test is shared by every binder, not stored per instance.
    CategoryHolderTest() = std::move(Test);
}

void TBinder::SetMenuBindingFactory(TMenuBindingFactory Factory) {
    MenuBindingFactory() = std::move(Factory);
}

QString TBinder::DefaultCategory(QObject* AControl) const {
    // Walks upward from the control's parent and returns the objectName of the nearest ancestor
    // the test accepts. Without a test, or without a match, the category is empty and the binding
    // then matches every page.
    const auto& isHolder = CategoryHolderTest();
    if (!isHolder) {
        return {};
    }
    for (QObject* parent = AControl ? AControl->parent() : nullptr; parent; parent = parent->parent()) {
        if (isHolder(parent)) {
            return parent->objectName();
        }
    }
    return {};
}

std::size_t TBinder::IndexSlotOf(const TVariable* Variable) const {
    // The slot holding Variable, or the empty one where it would go. Fibonacci hashing spreads
    // the aligned addresses over the table.
    const std::size_t mask = FBindInfoIndex.size() - 1;
    // The mask works because the table's size is always a power of two: 64 at first, then doubled.
    // Linear probing always reaches an empty slot or the variable, because AddToIndex keeps the
    // table at most three-quarters full.
    std::size_t slot = (reinterpret_cast<std::uintptr_t>(Variable) * 0x9E3779B97F4A7C15ull) >> 32 & mask;
    while (FBindInfoIndex[slot].Variable && FBindInfoIndex[slot].Variable != Variable) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

void TBinder::AddToIndex(TVariableBindInfo* Info) {
    // Info is already on the list: the list's length is the number of entries with it.
    if (4 * FBoundVars.size() > 3 * FBindInfoIndex.size()) {
        std::vector<TIndexSlot> old = std::exchange(
            FBindInfoIndex, std::vector<TIndexSlot>(std::max<std::size_t>(64, 2 * FBindInfoIndex.size())));
        for (const TIndexSlot& entry : old) {
            if (entry.Variable) {
                FBindInfoIndex[IndexSlotOf(entry.Variable)] = entry;
            }
        }
    }
    // Slots are never emptied while the binder lives, so probe chains stay unbroken and a lookup
    // never stops early.
    FBindInfoIndex[IndexSlotOf(Info->Variable())] = {Info->Variable(), Info};
}

TVariableBindInfo* TBinder::FindBindInfo(TVariable* Variable) const {
    if (FBindInfoIndex.empty() || !Variable) {
        return nullptr;
    }
    // An empty slot holds a null Info, so a variable that was never bound gives nullptr.
    return FBindInfoIndex[IndexSlotOf(Variable)].Info;
}

TVariableBindInfo* TBinder::BindInfoFor(TVariable* Variable) {
    if (TVariableBindInfo* info = FindBindInfo(Variable)) {
        return info;
    }
    // The variable's position in FBoundVars becomes its index, which the pending list stores.
    TVariableBindInfo* info = &FBoundVars.emplace_back(Variable, FBoundVars.size());
    AddToIndex(info);
    return info;
}

TBinding* TBinder::Bind(TVariable* AVariable, QObject* AControl, const QString& PropertyName,
                        const TBindOptions& BindOptions, const QString& ControlOnChangeEventName,
                        const QString& BindingCategory) {
    // Both arguments are checked before anything is made, so a refused call changes nothing.
    if (!AVariable) {
        throw EBindingError(QStringLiteral("Variable passed to TBinder.Bind is not assigned"));
    }
    if (!AControl) {
        throw EBindingError(QStringLiteral("Control passed to TBinder.Bind is not assigned"));
    }
    TBindOptions options = BindOptions;
    // Each of these options implies a menu binding, which is made by the factory rather than here.
    if (options.Contains(boCustomParam) || options.Contains(boValueMenu) || options.Contains(boIndexMenu)) {
        options.Include(boMenuBinding);
    }
    // An explicit category wins; otherwise the control takes the name of its nearest category
    // holder.
    const QString category = BindingCategory.isEmpty() ? DefaultCategory(AControl) : BindingCategory;

    // The property path: every element but the last leads to the next instance.
    const TPropertyInfo* property = nullptr;
    QObject* instance = nullptr;
    QVariant value;
    if (!PropertyName.isEmpty()) {
        QObject* current = AControl;
        // Example: "Font.Color" reads Font on the control, takes its object as the next instance
        // and then reads Color there. The binding's property is then Color, and its instance is
        // the font object.
        const QStringList elements = PropertyName.split(QLatin1Char('.'));
        for (int i = 0; i < elements.size(); ++i) {
            const TPropertyInfo* element = ControlRtti::FindProperty(current, elements[i]);
            if (!element) {
                throw EBindingError(
                    QStringLiteral("Not found property %s for control %s (%s)"),
                    {PropertyName, AControl->objectName(), ControlRtti::ClassNameOf(AControl)});
            }
            value = element->Get(current);
            property = element;
            instance = current;
            if (i + 1 < elements.size()) {
                current = element->Kind == tkClass ? value.value<QObject*>() : nullptr;
            }
        }
        // A class property that holds no object counts as an empty value, which the check below
        // refuses.
        if (property->Kind == tkClass && !value.value<QObject*>()) {
            value = QVariant();
        }
    }

    std::unique_ptr<TBinding> made;
    if (options.Contains(boMenuBinding)) {
        if (!MenuBindingFactory()) {
            throw EBindingError(QStringLiteral("Menu bindings are not available for %s"),
                                {AControl->objectName()});
        }
        made = MenuBindingFactory()(AControl, AVariable, category, property, instance, options);
    } else if (options.Contains(boIntArray)) {
        made = std::make_unique<TIntArrayBinding>(AControl, AVariable, category, property, instance, options);
    } else if (options.Contains(boDoubleArray)) {
        made =
            std::make_unique<TDoubleArrayBinding>(AControl, AVariable, category, property, instance, options);
    } else {
        made = std::make_unique<TBinding>(AControl, AVariable, category, property, instance, options);
    }
    // The back pointer lets SendControlChange reach this binder's logic.
    made->FBinder = this;

    // Without an event the binding has no control-to-variable direction, since fromControl in
    // ConfigurePropertyBinding needs both boReadWrite and an event.
    const TControlEventInfo* event = ControlOnChangeEventName.isEmpty()
                                         ? nullptr
                                         : ControlRtti::FindEvent(AControl, ControlOnChangeEventName);

    // A binding that cannot be made leaves nothing behind: not in the lists, its event not hooked.
    TBinding* binding = made.get();
    try {
        // No property value means one of two cases. Either a path was given and yielded nothing,
        // which is refused. Or no path was given and the caller's handlers do all the work, which
        // boCustomHandler must declare.
        if (!value.isValid()) {
            if (!PropertyName.isEmpty()) {
                throw EBindingError(QStringLiteral("Error: empty property value for property %s"),
                                    {PropertyName});
            }
            if (!options.Contains(boCustomHandler)) {
                throw EBindingError(QStringLiteral(
                    "No required boCustomHandler option specified, while binding property is empty"));
            }
            // The hooked handler looks up OnCustomControlChange only when it fires. A handler set
            // after Bind returns, as BindReadWrite does, is therefore still used.
            if (options.Contains(boReadWrite) && !options.Contains(boMenuBinding) && event) {
                if (event->IsNotify()) {
                    binding->HookEvent(event, binding->GuardNotify([](TBinding* Self, QObject* Sender) {
                        if (const auto& handler = Self->OnCustomControlChange()) {
                            TVariableChange change = Self->PrepareVariableChangeStruct();
                            change.Reason = crUserChange;
                            handler(change);
                        }
                        Self->SendControlChange(Sender);
                    }));
                } else if (event->IsUDClick()) {
                    binding->HookEvent(
                        event, binding->GuardUDClick([](TBinding* Self, QObject* Sender, TUDBtnType Button) {
                            if (const auto& handler = Self->OnCustomControlChange()) {
                                TVariableChange change = Self->PrepareVariableChangeStruct();
                                change.Reason = crUserChange;
                                handler(change);
                            }
                            Self->SendControlUDClickEvent(Sender, Button);
                        }));
                } else {
                    throw EBindingError(QStringLiteral("Unsupported event type %s (%s)"),
                                        {event->TypeName, PropertyName});
                }
            }
        } else {
            ConfigurePropertyBinding(binding, event);
        }
    } catch (...) {
        // Undoes any hook made so far and rethrows; the unique_ptr in made then frees the binding,
        // so nothing is left in the lists.
        binding->RestoreEvent();
        throw;
    }

    // The lock covers only the insertion into the lists; the handlers above were built without it.
    TVariable::TSectionLock lock("Binder.Bind");
    return BindInfoFor(AVariable)->AddBinding(std::move(made));
}

// The option matrix: picks the handlers by the property's kind and the options, in the order of
// the matrix's rows.
void TBinder::ConfigurePropertyBinding(TBinding* B, const TControlEventInfo* Event) {
    const TBindOptions& o = B->FOptions;
    const TPropertyInfo* prop = B->FProperty;
    // toControl covers any readable binding. fromControl also needs an event, so a read-write
    // binding without one only shows the variable.
    const bool toControl = o.Contains(boReadOnly) || o.Contains(boReadWrite);
    const bool fromControl = o.Contains(boReadWrite) && Event;
    TVariableChangeEvent toCtrl;
    TEventHandler fromCtrl;
    // Every property case except the integer up-down one needs a notify-type event. Any other type
    // throws, and Bind's catch then undoes the hook.
    auto requireNotify = [&] {
        if (!Event->IsNotify()) {
            throw EBindingError(QStringLiteral("Unsupported event type %s (%s)"),
                                {EventTypeName(Event), prop->Name});
        }
    };
    // Read-only bindings hook no event: their change handler (and its guard) is never made.
    auto onChange = [&](std::function<void(TBinding*, QObject*)> Fn) -> TEventHandler {
        return fromControl ? TEventHandler(B->GuardNotify(std::move(Fn))) : TEventHandler();
    };
    const bool oneBased = o.Contains(boOneBased);

    // The handlers are chosen first by the property's kind and then by the first matching option
    // in the order written. Options not listed for a kind are ignored.
    switch (prop->Kind) {
        case tkInteger: {
            const TControlKind kind = ControlRtti::KindOf(B->Control());
            // A formatted list control selects the item whose text equals the variable's formatted
            // value, or -1 when none does. Reading back parses the current item's text into an
            // integer.
            if (o.Contains(boFormatted) && (kind == ckComboBox || kind == ckListBox)) {
                toCtrl = [B](const TVariableChange& Change) {
                    if (!ShowDisabledItem(B)) {
                        WriteProperty(B, FindItem(Change.Control, Change.Variable->Formatted()));
                    }
                };
                fromCtrl = onChange([](TBinding* Self, QObject* Sender) {
                    if (TakeDisabledItem(Self, Sender)) {
                        return;
                    }
                    const int value = TextToIntOrZero(CurrentItemText(Self->Control()));
                    WriteVariable("Binder.FormattedItem", [&] { Self->Variable()->SetIntValue(value); });
                    Self->SendControlChange(Sender);
                });
            } else if (o.Contains(boFormatted)) {
                // Formatted text on an integer property of any other control can only be shown: a
                // read-write binding with an event throws.
                if (fromControl) {
                    throw EBindingError(
                        QStringLiteral(
                            "Unable to bind Formatted to property %s (%s), use boIntValue instead"),
                        {prop->Name, prop->TypeName});
                }
                toCtrl = [B](const TVariableChange& Change) {
                    if (!ShowDisabledItem(B)) {
                        WriteProperty(B, TCommon::StringToInt(Change.Variable->Formatted()));
                    }
                };
            } else if (o.Contains(boIntArray)) {
                auto* arr = static_cast<TIntArrayBinding*>(B);
                if (fromControl) {
                    requireNotify();
                }
                // For a value missing from the table, list controls show -1 (no selection) and
                // other controls show index 0. With table {10, 20, 30}, value 20 shows index 1,
                // and value 25 shows -1 in a combo box.
                toCtrl = [arr, kind](const TVariableChange& Change) {
                    if (ShowDisabledItem(arr)) {
                        return;
                    }
                    const std::vector<int>& tab = arr->TabInteger();
                    const int value = Change.Variable->IntValue();
                    int index = (kind == ckComboBox || kind == ckListBox) ? -1 : 0;
                    for (std::size_t i = 0; i < tab.size(); ++i) {
                        if (tab[i] == value) {
                            index = static_cast<int>(i);
                            break;
                        }
                    }
                    WriteProperty(arr, index);
                };
                fromCtrl = onChange([arr](TBinding*, QObject* Sender) {
                    if (TakeDisabledItem(arr, Sender)) {
                        return;
                    }
                    const std::vector<int>& tab = arr->TabInteger();
                    const int index = ReadProperty(arr).toInt();
                    const int count = static_cast<int>(tab.size());
                    int value = 0;
                    // An index outside the table falls back to the default entry. If there is no
                    // usable default, for example when no table was ever set, the variable gets 0.
                    if (index >= 0 && index < count) {
                        value = tab[static_cast<std::size_t>(index)];
                    } else if (arr->DefaultIndex() >= 0 && arr->DefaultIndex() < count) {
                        value = tab[static_cast<std::size_t>(arr->DefaultIndex())];
                    }
                    WriteVariable("Binder.IntArray", [&] { arr->Variable()->SetIntValue(value); });
                    arr->SendControlChange(Sender);
                });
            } else if (o.Contains(boDoubleArray)) {
                auto* arr = static_cast<TDoubleArrayBinding*>(B);
                if (fromControl) {
                    requireNotify();
                }
                toCtrl = [arr, kind](const TVariableChange& Change) {
                    if (ShowDisabledItem(arr)) {
                        return;
                    }
                    const std::vector<double>& tab = arr->TabDouble();
                    const double value = Change.Variable->DoubleValue();
                    int index = (kind == ckComboBox || kind == ckListBox) ? -1 : 0;
                    for (std::size_t i = 0; i < tab.size(); ++i) {
                        // Rounded comparison, so a reading that differs from an entry only past
                        // the second decimal still selects that entry.
                        if (DoubleEntryMatches(tab[i], value)) {
                            index = static_cast<int>(i);
                            break;
                        }
                    }
                    WriteProperty(arr, index);
                };
                fromCtrl = onChange([arr](TBinding*, QObject* Sender) {
                    if (TakeDisabledItem(arr, Sender)) {
                        return;
                    }
                    const std::vector<double>& tab = arr->TabDouble();
                    const int index = ReadProperty(arr).toInt();
                    const int count = static_cast<int>(tab.size());
                    double value = 0.0;
                    if (index >= 0 && index < count) {
                        value = tab[static_cast<std::size_t>(index)];
                    } else if (arr->DefaultIndex() >= 0 && arr->DefaultIndex() < count) {
                        value = tab[static_cast<std::size_t>(arr->DefaultIndex())];
                    }
                    WriteVariable("Binder.DoubleArray", [&] { arr->Variable()->SetDoubleValue(value); });
                    arr->SendControlChange(Sender);
                });
            } else if (o.Contains(boIntValue) || o.Contains(boBoolValue)) {
                // With boOneBased, variable value 1 shows as index 0, and index 0 writes back 1.
                toCtrl = [B, oneBased](const TVariableChange& Change) {
                    if (!ShowDisabledItem(B)) {
                        WriteProperty(B, Change.Variable->IntValue() - (oneBased ? 1 : 0));
                    }
                };
                // Up-down clicks read the property as it is: this path applies neither the
                // one-based shift nor the disabled item.
                if (fromControl && Event->IsUDClick()) {
                    fromCtrl = B->GuardUDClick([](TBinding* Self, QObject* Sender, TUDBtnType Button) {
                        const int value = ReadProperty(Self).toInt();
                        WriteVariable("Binder.UpDown", [&] { Self->Variable()->SetIntValue(value); });
                        Self->SendControlUDClickEvent(Sender, Button);
                    });
                } else if (fromControl) {
                    requireNotify();
                    fromCtrl = B->GuardNotify([oneBased](TBinding* Self, QObject* Sender) {
                        if (TakeDisabledItem(Self, Sender)) {
                            return;
                        }
                        const int value = ReadProperty(Self).toInt() + (oneBased ? 1 : 0);
                        WriteVariable("Binder.IntValue", [&] { Self->Variable()->SetIntValue(value); });
                        Self->SendControlChange(Sender);
                    });
                }
            } else if (toControl) {
                // Any other option on a readable integer property is refused. A binding that is
                // neither read-only nor read-write configures nothing.
                throw EBindingError(
                    QStringLiteral("No required binding option specified for Integer property, use one "
                                   "of: boFormatted, boIntValue, boBoolValue"));
            }
            break;
        }
        case tkFloat:
            // Without boDoubleValue, a float property is accepted only when the binding is neither
            // read-only nor read-write, and then nothing is hooked.
            if (!o.Contains(boDoubleValue)) {
                if (toControl) {
                    throw EBindingError(QStringLiteral(
                        "No required binding option specified for Float property, use one of: boDoubleValue"));
                }
                break;
            }
            toCtrl = [B](const TVariableChange& Change) { WriteProperty(B, Change.Variable->DoubleValue()); };
            if (fromControl) {
                requireNotify();
                fromCtrl = B->GuardNotify([](TBinding* Self, QObject* Sender) {
                    const double value = ReadProperty(Self).toDouble();
                    WriteVariable("Binder.DoubleValue", [&] { Self->Variable()->SetDoubleValue(value); });
                    Self->SendControlChange(Sender);
                });
            }
            break;
        case tkEnumeration: {
            // The OnClick lookup is repeated on every write, so a check box without that event is
            // simply written.
            const bool isCheckBox = ControlRtti::KindOf(B->Control()) == ckCheckBox;
            if (fromControl) {
                requireNotify();
            }
            // Writes the property; a check box's OnClick is detached meanwhile, so the update does
            // not come back as a user change.
            auto assign = [B, isCheckBox](int Ordinal) {
                const TControlEventInfo* click =
                    isCheckBox ? ControlRtti::FindEvent(B->Control(), QStringLiteral("OnClick")) : nullptr;
                if (!click) {
                    WriteProperty(B, Ordinal);
                    return;
                }
                // OnClick is emptied for the write and restored on both the normal and the
                // exceptional path, so a failing write never leaves the box without its handler.
                const TEventHandler saved = click->Read(B->Control());
                click->Write(B->Control(), TEventHandler{});
                try {
                    WriteProperty(B, Ordinal);
                } catch (...) {
                    click->Write(B->Control(), saved);
                    throw;
                }
                click->Write(B->Control(), saved);
            };
            if (o.Contains(boIntValue)) {
                toCtrl = [assign](const TVariableChange& Change) { assign(Change.Variable->IntValue()); };
                fromCtrl = onChange([](TBinding* Self, QObject* Sender) {
                    const int value = ReadProperty(Self).toInt();
                    WriteVariable("Binder.EnumIntValue", [&] { Self->Variable()->SetIntValue(value); });
                    Self->SendControlChange(Sender);
                });
            } else if (o.Contains(boBoolValue) || o.Contains(boBoolInverted)) {
                // boBoolValue wins when both options are given; only boBoolInverted on its own
                // inverts.
                const bool inverted = !o.Contains(boBoolValue);
                toCtrl = [assign, inverted](const TVariableChange& Change) {
                    // A TBoolVariable is shown through Enabled(): ordinal 1 when enabled and 0
                    // when disabled, swapped when inverted.
                    if (auto* flag = dynamic_cast<TBoolVariable*>(Change.Variable)) {
                        assign(int(inverted ? !flag->Enabled() : flag->Enabled()));
                        return;
                    }
                    // Any other variable gives its ordinal as it is, inverted as its bitwise
                    // complement, so an inverted control keeps every value through a round trip.
                    const int ordinal = inverted ? ~Change.Variable->IntValue() : Change.Variable->IntValue();
                    // Example: a value of 5 shows as ~5 = -6, and reading -6 back writes ~(-6) =
                    // 5.
                    assign(ordinal);
                };
                fromCtrl = onChange([inverted](TBinding* Self, QObject* Sender) {
                    const int ordinal = ReadProperty(Self).toInt();
                    WriteVariable("Binder.BoolValue", [&] {
                        if (auto* flag = dynamic_cast<TBoolVariable*>(Self->Variable())) {
                            flag->SetEnabled(inverted ? ordinal == 0 : ordinal != 0);
                        } else {
                            int value = ordinal;
                            if (inverted) {
                                // The complement within the variable's own width: ~0 of a word is
                                // 0xFFFF, never a -1 the variable refuses.
                                value = ~ordinal;
                                // Example: for a one-byte variable and ordinal 0, ~0 = -1 is
                                // masked with 0xFF to 255. Variables of four bytes or more keep
                                // the full int complement.
                                const std::size_t size = Self->Variable()->RawData().size();
                                if (size > 0 && size < sizeof(int)) {
                                    value &= (1 << (8 * size)) - 1;
                                }
                            }
                            Self->Variable()->SetIntValue(value);
                        }
                    });
                    Self->SendControlChange(Sender);
                });
            } else if (toControl) {
                throw EBindingError(
                    QStringLiteral("No required binding option specified for Enumeration property, use "
                                   "one of: boIntValue, boBoolValue, boBoolInverted"));
            }
            break;
        }
        case tkString:
        case tkLString:
        case tkWString:
        case tkUString: {
            // Checked once, when the binding is made; the handlers below cast without checking
            // again.
            const bool isStringVariable = dynamic_cast<TStringVariable*>(B->Variable()) != nullptr;
            auto requireStringVariable = [B, isStringVariable] {
                if (!isStringVariable) {
                    const TVariable& variable = *B->Variable();
                    throw EBindingError(
                        QStringLiteral(
                            "Unable to bind StringValue (read mode) for variable %s (%s), it is not a %s"),
                        {variable.Name(), DemangledName(typeid(variable)),
                         QStringLiteral("TStringVariable")});
                }
            };
            using TText = QString (*)(TVariable*);
            TText text = nullptr;
            // The first option found in this order decides the text, so boFormatted beats
            // boVarUnit when both are set. The unit options wrap their text in brackets: a unit V
            // shows as [V].
            if (o.Contains(boFormatted)) {
                text = [](TVariable* V) { return V->Formatted(); };
            } else if (o.Contains(boVarUnit)) {
                text = [](TVariable* V) { return Format(QStringLiteral("[%s]"), {V->VarUnit()}); };
            } else if (o.Contains(boVarDesc)) {
                text = [](TVariable* V) { return V->VarDesc(); };
            } else if (o.Contains(boVarHint)) {
                text = [](TVariable* V) { return V->VarHint(); };
            } else if (o.Contains(boVarExtra)) {
                text = [](TVariable* V) { return V->VarExtra(); };
            } else if (o.Contains(boDblUnit)) {
                text = [](TVariable* V) { return Format(QStringLiteral("[%s]"), {V->DblUnit()}); };
            } else if (o.Contains(boDblDesc)) {
                text = [](TVariable* V) { return V->DblDesc(); };
            } else if (o.Contains(boDblHint)) {
                text = [](TVariable* V) { return V->DblHint(); };
            } else if (o.Contains(boDblExtra)) {
                text = [](TVariable* V) { return V->DblExtra(); };
            } else if (o.Contains(boStringValue)) {
                // A readable boStringValue binding is checked here; the write-back path below
                // checks again for read-write and menu bindings.
                if (toControl) {
                    requireStringVariable();
                }
                text = [](TVariable* V) { return static_cast<TStringVariable*>(V)->StringValue(); };
            } else if (o.Contains(boIntAsString)) {
                text = [](TVariable* V) { return QString::number(V->IntValue()); };
            } else if (o.Contains(boValueMenu) || o.Contains(boIndexMenu)) {
                // The menu binding shows its caption through its own variable handler.
                text = nullptr;
            } else if (toControl) {
                if (o.Contains(boIntValue)) {
                    throw EBindingError(
                        QStringLiteral(
                            "Unable to bind IntValue to property %s (%s), use boFormatted instead"),
                        {prop->Name, prop->TypeName});
                }
                throw EBindingError(QStringLiteral("Unsupported combination of binding options"));
            }
            // Without a text function (the two menu cases), no variable-to-control handler is made
            // here.
            if (text) {
                toCtrl = [B, text](const TVariableChange& Change) {
                    WriteProperty(B, text(Change.Variable));
                };
            }
            // Only boStringValue and boIntAsString can write text back. Any other text option on a
            // read-write or menu binding throws, except the two menu options, which need no event.
            if (fromControl || o.Contains(boMenuBinding)) {
                if (o.Contains(boStringValue)) {
                    requireStringVariable();
                    if (fromControl) {
                        requireNotify();
                        fromCtrl = B->GuardNotify([](TBinding* Self, QObject* Sender) {
                            const QString value = ReadProperty(Self).toString();
                            WriteVariable("Binder.StringValue", [&] {
                                static_cast<TStringVariable*>(Self->Variable())->SetStringValue(value);
                            });
                            Self->SendControlChange(Sender);
                        });
                    }
                } else if (o.Contains(boIntAsString)) {
                    if (fromControl) {
                        requireNotify();
                        fromCtrl = B->GuardNotify([](TBinding* Self, QObject*) {
                            // Parses with StringToInt and, unlike the other write paths, does not
                            // call SendControlChange afterwards.
                            const int value = TCommon::StringToInt(ReadProperty(Self).toString());
                            WriteVariable("Binder.IntAsString",
                                          [&] { Self->Variable()->SetIntValue(value); });
                        });
                    }
                } else if (o.Contains(boValueMenu) || o.Contains(boIndexMenu)) {
                    // No event: the menu binding's own handler does the work.
                } else {
                    const TVariable& variable = *B->Variable();
                    throw EBindingError(
                        QStringLiteral(
                            "Unable to bind property %s for variable %s (%s), use boStringValue instead"),
                        {prop->Name, variable.Name(), DemangledName(typeid(variable))});
                }
            }
            break;
        }
        default:
            // Every other property kind throws with the kind's name.
            throw EBindingError(QStringLiteral("Binding not implemented for property: %s of type: %s"),
                                {prop->Name, KindName(prop->Kind)});
    }

    // A handler the binding already has, such as a menu binding's own, is kept; otherwise the
    // matrix's choice is installed.
    if (toControl && toCtrl && !B->FOnVariableChange) {
        B->FOnVariableChange = std::move(toCtrl);
    }
    // Hooked last, after every check has passed, so a throw above leaves the control's event
    // untouched.
    if (fromControl && EventAssigned(fromCtrl)) {
        B->HookEvent(Event, fromCtrl);
    }
}

TBinding* TBinder::BindReadOnly(TVariable* AVariable, QObject* AControl,
                                const TVariableChangeEvent& VariableChangeHandler,
                                const QString& BindingCategory) {
    // Empty property and event names take Bind's custom path. Between Bind and the next line the
    // binding has no handler, and UpdateControl skips it.
    TBinding* binding =
        Bind(AVariable, AControl, QString(), {boReadOnly, boCustomHandler}, QString(), BindingCategory);
    binding->FOnVariableChange = VariableChangeHandler;
    return binding;
}

TBinding* TBinder::BindReadWrite(TVariable* AVariable, QObject* AControl,
                                 const TVariableChangeEvent& VariableChangeHandler,
                                 const TVariableChangeEvent& ControlChangeHandler,
                                 const QString& ControlOnChangeEventName, const QString& BindingCategory) {
    // The hooked event handler looks up the custom handler only when it fires, so setting it after
    // Bind is enough.
    TBinding* binding = Bind(AVariable, AControl, QString(), {boReadWrite, boCustomHandler},
                             ControlOnChangeEventName, BindingCategory);
    binding->FOnVariableChange = VariableChangeHandler;
    binding->SetCustomControlChange(ControlChangeHandler);
    return binding;
}

TBinding* TBinder::BindCustomParam(TVariable* AVariable, TCustomParam<std::uint8_t>* Param, QObject* AControl,
                                   const TVariableChangeEvent& VariableChangeHandler,
                                   const TVariableChangeEvent& ControlChangeHandler,
                                   const QString& BindingCategory) {
    // No event name is passed, so Bind hooks nothing here; Param is attached after the binding is
    // already in the lists.
    TBinding* binding = Bind(AVariable, AControl, QString(), {boReadWrite, boCustomHandler, boCustomParam},
                             QString(), BindingCategory);
    binding->SetCustomParam(Param);
    binding->FOnVariableChange = VariableChangeHandler;
    binding->SetCustomControlChange(ControlChangeHandler);
    return binding;
}

void TBinder::Discard(std::unique_ptr<TBinding> Binding) {
    if (!Binding) {
        return;
    }
    // Outside any pass, the unique_ptr frees the binding when this function returns.
    if (FPassDepth > 0) {
        // A pass may still hold it; it is freed when the pass ends.
        FRemovedDuringPass.push_back(std::move(Binding));
    }
}

void TBinder::Unbind(QObject* AControl) {
    if (!AControl) {
        return;
    }
    // Walked from the end, so removing entry i does not shift the entries still to be visited. A
    // control bound to several variables loses every one of its bindings.
    for (auto& info : FBoundVars) {
        for (int i = info.BindingCount() - 1; i >= 0; --i) {
            TBinding* binding = info.GetBinding(i);
            if (binding->Control() != AControl) {
                continue;
            }
            // The event is restored before removal, while the binding still holds the saved
            // handler, and outside the lock, since this writes into the control.
            binding->RestoreEvent();
            std::unique_ptr<TBinding> removed;
            {
                TVariable::TSectionLock lock("Binder.Unbind");
                // Marks are cleared so that a pass still walking this variable skips the binding
                // in ProcessBindingEvents.
                binding->ClearChangeReasons();
                removed = info.Remove(binding);
            }
            Discard(std::move(removed));
        }
    }
}

void TBinder::UnbindControls(QObject* AParent) {
    if (!AParent) {
        return;
    }
    // Every object below AParent, taken once: each page's and dialog's going would otherwise walk
    // the parent chain of every binding of the program.
    const QList<QObject*> children = AParent->findChildren<QObject*>();
    // Includes AParent itself, so unbinding a page also removes the bindings on the page's own
    // widget.
    QSet<QObject*> below(children.begin(), children.end());
    below.insert(AParent);
    for (auto& info : FBoundVars) {
        for (int i = info.BindingCount() - 1; i >= 0; --i) {
            TBinding* binding = info.GetBinding(i);
            // A control already gone cannot be told apart: its binding goes too.
            if (binding->Control() && !below.contains(binding->Control())) {
                continue;
            }
            binding->RestoreEvent();
            std::unique_ptr<TBinding> removed;
            {
                TVariable::TSectionLock lock("Binder.UnbindControls");
                binding->ClearChangeReasons();
                removed = info.Remove(binding);
            }
            Discard(std::move(removed));
        }
    }
}

void TBinder::UpdateBoundControl(TBinding* Binding) {
    // The pass keeps alive any bindings that the update's own handlers remove, until the pass
    // ends.
    const TPass pass(*this);
    TVariable::TSectionLock lock("Binder.UpdateBoundControl");
    // A failing update is logged and dropped, so one bad control does not stop the rest. Its marks
    // are cleared either way, so it is not retried on every tick.
    try {
        Binding->UpdateControl();
    } catch (...) {
        LogDroppedException(lcUi(), "TBinder.UpdateBoundControl");
    }
    Binding->ClearChangeReasons();
}

TBinder::TPass::TPass(TBinder& ABinder) : FBinder(ABinder) {
    // Passes nest: only the end of the outermost one frees the bindings removed meanwhile.
    ++FBinder.FPassDepth;
}

TBinder::TPass::~TPass() {
    if (--FBinder.FPassDepth == 0) {
        FBinder.FRemovedDuringPass.clear();
    }
}

template <typename Fn>
void TBinder::ForEachBinding(Fn&& Visit) {
    const TPass pass(*this);
    // varCount limits the walk to the variables present when it began; the second test stops it
    // early if the list is shorter. The binding count is read again on each step, so a removal
    // shortens the walk of that variable.
    const std::size_t varCount = FBoundVars.size();
    for (std::size_t v = 0; v < varCount && v < FBoundVars.size(); ++v) {
        TVariableBindInfo* info = &FBoundVars[v];
        for (int i = 0; i < info->BindingCount(); ++i) {
            TBinding* binding = info->GetBinding(i);
            Visit(binding);
        }
    }
}

void TBinder::NotePending(TVariableBindInfo* Info) {
    // After the marks: a pass that took the variable off the list before they were set sees the
    // flag cleared here and lists it again.
    if (!Info->FPending.exchange(true)) {
        // Only the caller that flips the flag from false to true pushes the index, so a variable
        // is listed at most once, however many of its bindings are marked.
        const std::lock_guard lock(FPendingLock);
        FPending.push_back(Info->FIndex);
    }
}

void TBinder::ProcessBindingEvents(const QString& PageName) {
    // Runs on every tick: visits the variables marked since, not the thousands of bindings, in the
    // order of the list as a walk of it would.
    std::vector<std::size_t> pending;
    {
        const std::lock_guard lock(FPendingLock);
        // Swapping takes the whole list under one short lock. Marks that arrive during the pass go
        // into the fresh list for the next call.
        pending.swap(FPending);
    }
    // Sorted indices visit the variables in list order: pending {7, 2, 5} runs 2, 5 and then 7.
    std::sort(pending.begin(), pending.end());
    const TPass pass(*this);
    std::vector<TVariableBindInfo*> left;
    for (const std::size_t index : pending) {
        if (index >= FBoundVars.size()) {
            continue;
        }
        TVariableBindInfo* info = &FBoundVars[index];
        // The flag is cleared before the bindings are visited, so a mark set while they update
        // lists the variable again.
        info->FPending.store(false);
        bool marked = false;
        for (int i = 0; i < info->BindingCount(); ++i) {
            TBinding* binding = info->GetBinding(i);
            if (!binding->RequiresUpdate()) {
                continue;
            }
            // Bindings of other pages are not updated and keep their marks.
            if (CategoryMatches(binding, PageName)) {
                UpdateBoundControl(binding);
            }
            // A binding still marked after this step, because it belongs to another page or was
            // marked again meanwhile, keeps its variable for a later pass.
            marked = marked || binding->RequiresUpdate();
        }
        if (marked) {
            left.push_back(info);  // another page's bindings wait for its pass
        }
    }
    // Listed again only after the walk, so this pass never meets the same variables twice.
    for (TVariableBindInfo* info : left) {
        NotePending(info);
    }
}

void TBinder::ForceBindingEvents(const QString& PageName) {
    ForEachBinding([this, &PageName](TBinding* Binding) {
        if (CategoryMatches(Binding, PageName)) {
            UpdateBoundControl(Binding);
        }
    });
}

void TBinder::ForceBindingEvents(TVariable* Variable) {
    // A null variable selects every binding in the program.
    ForceBindingEvents(Variable, nullptr);
}

void TBinder::ForceBindingEvents(TVariable* Variable, QObject* Control) {
    // No variable: every binding is walked, filtered by Control when one is given.
    if (!Variable) {
        ForEachBinding([this, Control](TBinding* Binding) {
            if (!Control || Binding->Control() == Control) {
                UpdateBoundControl(Binding);
            }
        });
        return;
    }
    TVariableBindInfo* info = FindBindInfo(Variable);
    if (!info) {
        return;
    }
    // A pass of its own, since this single-variable case does not go through ForEachBinding.
    const TPass pass(*this);
    for (int i = 0; i < info->BindingCount(); ++i) {
        TBinding* binding = info->GetBinding(i);
        if (!Control || binding->Control() == Control) {
            UpdateBoundControl(binding);
        }
    }
}

void TBinder::ForceBindingEvents(const TVariableChange& Change) {
    ForceBindingEvents(Change.Variable, Change.Control);
}

void TBinder::ForceUpdateControl(QObject* AControl) {
    ForEachBinding([this, AControl](TBinding* Binding) {
        if (Binding->Control() == AControl) {
            UpdateBoundControl(Binding);
        }
    });
}

void TBinder::ForceUpdateControls(const std::vector<QObject*>& Ctrls) {
    // A control listed twice in Ctrls is updated twice.
    ForEachBinding([this, &Ctrls](TBinding* Binding) {
        for (QObject* control : Ctrls) {
            if (Binding->Control() == control) {
                UpdateBoundControl(Binding);
            }
        }
    });
}

void TBinder::MarkAllBindingsForUpdate(const QString& PageName) {
    // Under the variables' lock, each matching binding is marked and its variable listed once,
    // because NotePending ignores repeats.
    TVariable::TSectionLock lock("Binder.MarkAllBindingsForUpdate");
    for (auto& info : FBoundVars) {
        for (int i = 0; i < info.BindingCount(); ++i) {
            TBinding* binding = info.GetBinding(i);
            if (CategoryMatches(binding, PageName)) {
                binding->Mark(crInternal);
                NotePending(&info);
            }
        }
    }
}

void TBinder::MarkBindingsForUpdate(TVariable* Variable) {
    if (!Variable) {
        // A null variable means all bindings. The main thread updates them at once; other threads
        // only mark them, leaving the controls to the next ProcessBindingEvents on the main
        // thread.
        if (IsMainThread()) {
            ForceBindingEvents(QString());
        } else {
            MarkAllBindingsForUpdate(QString());
        }
        return;
    }
    TVariable::TSectionLock lock("Binder.MarkBindingsForUpdate");
    // A variable without bindings is ignored.
    if (TVariableBindInfo* info = FindBindInfo(Variable)) {
        for (int i = 0; i < info->BindingCount(); ++i) {
            info->GetBinding(i)->Mark(crInternal);
        }
        NotePending(info);
    }
}

void TBinder::RefreshVariables(TVariableList* AModule, bool Notify, TSectionName Section) {
    if (!AModule) {
        return;
    }
    // When the section's text is empty, every section is taken.
    const QString section = SectionNameToText(Section);
    for (std::size_t v = 0; v < FBoundVars.size(); ++v) {
        TVariableBindInfo* info = &FBoundVars[v];
        TVariable* variable = info->Variable();
        // Only bound variables whose name the module knows are refreshed. The lock is taken per
        // variable, not for the whole walk.
        if (!AModule->GetVariableByName(variable->Name())) {
            continue;
        }
        if (!section.isEmpty() && variable->Section() != section) {
            continue;
        }
        TVariable::TSectionLock lock("Binder.RefreshVariables");
        // With Notify, the bindings are marked and the next pass shows the refreshed values;
        // without it, the controls keep what they show until something else updates them.
        variable->Refresh(false);
        if (Notify) {
            for (int i = 0; i < info->BindingCount(); ++i) {
                info->GetBinding(i)->Mark(crInternal);
            }
            NotePending(info);
        }
    }
}

void TBinder::UpdateBindingsForExtraHints(bool bConfigHints) {
    // The long descriptions come from their own catalogue, looked up by domain: the interface
    // catalogue stays the default for every other thread meanwhile.
    const QString domain = QStringLiteral("Duvivuzuda");
    // Only variables that have an extra text get a new hint; all others keep theirs.
    for (std::size_t v = 0; v < FBoundVars.size(); ++v) {
        TVariable* variable = FBoundVars[v].Variable();
        if (variable->VarExtra().isEmpty()) {
            continue;
        }
        TVariable::TSectionLock lock("Binder.UpdateBindingsForExtraHints");
        // With config hints, the hint becomes the extra text translated in that domain and
        // formatted as an HTML hint; otherwise the hint goes back to DblHint.
        if (bConfigHints) {
            variable->PutVarHint(TCommon::FormatHTMLHint(TranslateDomain(domain, variable->VarExtra())));
        } else {
            variable->PutVarHint(variable->DblHint());
        }
    }
}
