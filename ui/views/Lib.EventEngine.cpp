/*
 * Records, for each engine form, the named components it carries, the handlers assigned to them
 * and the bindings it asks for. It replays both onto any page passed to WireEvents, matching by
 * object name and class. RegisterEvents indexes an engine and makes it current, so that its Bind
 * calls record under it. WireEvents builds the page's name table, has the binder bind each
 * matching control and sets wrapped handlers on it. While a handler runs, BeginEvent and EndEvent
 * set and clear the current engine and its target page, and FindTargetPageControl resolves names
 * against that page.
 */
#include "Lib.EventEngine.h"

#include "Lib.BaseView.h"
#include "Lib.CommonUi.h"
#include "Lib.ControlRtti.h"
#include "ResizeHelper.h"

#include <algorithm>

// Set by the first TEventEngine constructed and cleared only by that one's destructor; while it is
// null, FindTargetPageControl always falls back to a tree search.
TEventEngine* EventEngine = nullptr;

namespace {

// WireEvents compares these meta-object class names to tell whether an engine component and a page
// control of one name are the same kind; Record stores one per binding.
QString ClassName(const QObject* Object) {
    return QString::fromLatin1(Object->metaObject()->className());
}

// The named objects below Root, in creation order, each before its own children.
void NamedDescendants(QObject* Root, std::vector<QObject*>& Found) {
    for (QObject* child : Root->children()) {
        // An object named TControlEvents is left out, but its children are still walked, because
        // the recursion below runs for every child.
        if (!child->objectName().isEmpty() && child->objectName() != QLatin1String("TControlEvents")) {
            Found.push_back(child);
        }
        NamedDescendants(child, Found);
    }
}

// The first object named Name in the order of NamedDescendants. Runs on every resize of every
// page, so it stops at the match and gathers nothing.
QObject* FindNamed(QObject* Root, const QString& Name) {
    // Same exclusions as NamedDescendants: an empty name or TControlEvents never matches, so no
    // walk is made.
    if (Name.isEmpty() || Name == QLatin1String("TControlEvents")) {
        return nullptr;
    }
    for (QObject* child : Root->children()) {
        if (child->objectName() == Name) {
            return child;
        }
        if (QObject* found = FindNamed(child, Name)) {
            return found;
        }
    }
    return nullptr;
}

// The page's first control named Name, and where the switcher has taken a view's content panel
// into the main window, the panel's.
QObject* FindNamedOnPage(QObject* Page, const QString& Name) {
    QObject* found = FindNamed(Page, Name);
    // The panel is searched only when the page itself has no match, so a same-named control on the
    // page wins over one in the panel.
    if (auto* view = qobject_cast<TBaseView*>(Page); !found && view && view->PnlView()) {
        found = FindNamed(view->PnlView(), Name);
    }
    return found;
}

}  // namespace

// --- TBindingInfo

TBindingInfo* TBindingInfo::SetArray(const std::vector<int>& TAB_INTEGER, int DefaultValue) {
    // MakeBinding applies this table over a double table set on the same binding; a second call
    // replaces both table and default.
    FHasTabInteger = true;
    FTabInteger = TAB_INTEGER;
    FDefaultIntegerValue = DefaultValue;
    return this;
}

// Shares FTabDouble with SetMenuValueArray, so whichever of the two runs last supplies the values
// that both replay.
TBindingInfo* TBindingInfo::SetArray(const std::vector<double>& TAB_DOUBLE, double DefaultValue) {
    FHasTabDouble = true;
    FTabDouble = TAB_DOUBLE;
    FDefaultDoubleValue = DefaultValue;
    return this;
}

TBindingInfo* TBindingInfo::SetMenuValueArray(const std::vector<double>& Values,
                                              const QString& ADisplayFormat,
                                              const QString& ARoundedDispFormat,
                                              const QString& ADisabledItemString, const QString& APrefix,
                                              double Factor, double aGroupBy) {
    // Leaves FHasTabDouble unset: MakeBinding passes these values only to the binding's menu
    // setter, and only when the options hold boValueMenu.
    FIsMenuArrayBinding = true;
    FTabDouble = Values;
    FDisplayFormat = ADisplayFormat;
    FRoundedDisplayFormat = ARoundedDispFormat;
    FDisabledItemString = ADisabledItemString;
    FPrefix = APrefix;
    FFactor = Factor;
    FGroupBy = aGroupBy;
    return this;
}

// Replayed only when the bind options hold boIndexMenu; the menu flag is shared with
// SetMenuValueArray.
TBindingInfo* TBindingInfo::SetMenuStringArray(const QStringList& Strings) {
    FIsMenuArrayBinding = true;
    FTabString = Strings;
    return this;
}

// Writes the same field that BindReadWrite and BindCustomParam fill, so the override also reaches
// the binder's own call in MakeBinding before being applied again through
// bdOverridenCustomHandler.
TBindingInfo* TBindingInfo::OverrideCustomHandler(const TVariableChangeEvent& Handler) {
    FControlChangeHandler = Handler;
    FBindDetails.Include(bdOverridenCustomHandler);
    return this;
}

TBindingInfo* TBindingInfo::AddDetails(const TBindDetails& ADetails) {
    FBindDetails += ADetails;
    return this;
}

// The copy leaves FAssignedTarget and FTargetPage empty, so AssignEvent can give it to another
// page control.
std::unique_ptr<TEventInfo> TEventInfo::CreateCopy() const {
    auto copy = std::make_unique<TEventInfo>();
    copy->FEngine = FEngine;
    copy->FComponentName = FComponentName;
    copy->FEventName = FEventName;
    copy->FEventMethod = FEventMethod;
    return copy;
}

// --- TBaseEvents

TBaseEvents::TBaseEvents(QWidget* Parent) : QWidget(Parent) {}

// Engine forms serve many pages, so these two per-page operations raise instead of doing nothing
// like the other view operations.
void TBaseEvents::SetThreadOptions(bool) {
    throw EProgrammingError(QStringLiteral("Do not use TBaseEvents.SetThreadOptions"));
}

void TBaseEvents::UpdateUI(bool) {
    throw EProgrammingError(QStringLiteral("Do not use TBaseEvents.UpdateUI"));
}

void TBaseEvents::AddResizerIgnoredControl(TResizeHelper* AHelper, QObject* AControl, bool CanUpdateLocation,
                                           bool CanUpdateSize) {
    // Nothing happens unless a helper is given and the page's counterpart of AControl is a widget.
    if (auto* control = qobject_cast<QWidget*>(FindTargetPageControl(AControl)); control && AHelper) {
        AHelper->AddIgnoredControl(control, CanUpdateLocation, CanUpdateSize);
    }
}

void TBaseEvents::ResizeStatusIndicator(QObject* AControl, QObject* Pnl, QObject* StI) {
    // Every resized control of every page comes here: one of another name is let go before the
    // search through the page.
    if (AControl &&
        (!Pnl || AControl->objectName() != Pnl->objectName() || FindTargetPageControl(Pnl) != AControl)) {
        // With AControl null, the indicator is always centred. Otherwise the names must match and
        // the page's counterpart of Pnl must be AControl itself; a null Pnl with a non-null
        // AControl always returns here.
        return;
    }
    // The second call in a row with another name replaces the single cached control, Pnl's
    // counterpart, with StI's.
    if (auto* indicator = qobject_cast<QWidget*>(FindTargetPageControl(StI))) {
        TCommonUi::CenterControlInParent(indicator, true);
    }
}

// --- TBaseViewWrapper

template <typename Fn>
void TBaseViewWrapper::ForEachEngine(Fn&& Operation) {
    // Each engine points at the page only for the length of its call; SetTargetPage raises if the
    // engine already holds a live page, as it does while one of its handlers runs.
    for (TBaseEvents* engine : FEngine->Engines()) {
        engine->SetTargetPage(FTargetPage.data());
        try {
            Operation(engine);
        } catch (...) {
            // Clearing before rethrowing leaves the engine without a page, so the next
            // SetTargetPage on it does not raise.
            engine->SetTargetPage(nullptr);
            throw;
        }
        engine->SetTargetPage(nullptr);
    }
}

void TBaseViewWrapper::InitDependencies() {
    ForEachEngine([](TBaseEvents* E) { E->InitDependencies(); });
}

void TBaseViewWrapper::CleanDependencies() {
    ForEachEngine([](TBaseEvents* E) { E->CleanDependencies(); });
}

void TBaseViewWrapper::PrepareControls(TResizeHelper* AHelper) {
    ForEachEngine([AHelper](TBaseEvents* E) { E->PrepareControls(AHelper); });
}

void TBaseViewWrapper::UpdateControlColors() {
    ForEachEngine([](TBaseEvents* E) { E->UpdateControlColors(); });
}

void TBaseViewWrapper::UpdateControlSize(QWidget* AControl) {
    ForEachEngine([AControl](TBaseEvents* E) { E->UpdateControlSize(AControl); });
}

void TBaseViewWrapper::RetranslateUI() {
    ForEachEngine([](TBaseEvents* E) { E->RetranslateUI(); });
}

void TBaseViewWrapper::SetThreadOptions(bool) {
    // The message names the target page's class, or is empty once the page has been destroyed.
    throw EEventEngineProblem(
        QStringLiteral("Do not call TBaseViewWrapper.SetThreadOptions from %s.SetThreadOptions"),
        {FTargetPage ? ClassName(FTargetPage.data()) : QString()});
}

void TBaseViewWrapper::UpdateCyclicValues() {
    ForEachEngine([](TBaseEvents* E) { E->UpdateCyclicValues(); });
}

void TBaseViewWrapper::UpdateGUIToHardware() {
    ForEachEngine([](TBaseEvents* E) { E->UpdateGUIToHardware(); });
}

void TBaseViewWrapper::UpdateUI(bool) {
    throw EEventEngineProblem(QStringLiteral("Do not call TBaseViewWrapper.UpdateUI from %s.UpdateUI"),
                              {FTargetPage ? ClassName(FTargetPage.data()) : QString()});
}

void TBaseEvents::SetTargetPage(QObject* Value) {
    // Setting null always succeeds. A page can be set when none is held, or when the held page was
    // destroyed, since the QPointer then reads null.
    if (FTargetPage && Value) {
        throw EProgrammingError(
            QStringLiteral("Unable to change TargetPage, it can only be set once or set to nil"));
    }
    FTargetPage = Value;
    // The cache belongs to the old page, so it is dropped on every change, setting null included.
    FCachedControl = nullptr;
}

QObject* TBaseEvents::FindTargetPageControl(QObject* AControl) {
    if (!FTargetPage || !AControl) {
        FCachedControl = nullptr;
        return nullptr;
    }
    // Single-entry cache keyed by name: asking for Lbl twice answers the second time without a
    // lookup, but Lbl, Pnl, Lbl looks up three times.
    if (FCachedControl && FCachedControl->objectName() == AControl->objectName()) {
        return FCachedControl.data();
    }
    // A wired page answers from its index; another is searched.
    if (EventEngine && EventEngine->PageControl(FTargetPage.data(), AControl->objectName(), FCachedControl)) {
        // For a wired page, PageControl always returns true and writes FCachedControl, even as
        // null, so a name missing from the wiring-time table is never searched for in the tree.
        return FCachedControl.data();
    }
    // Reached only for pages never passed to WireEvents, or while no engine exists; each call
    // walks the page tree.
    FCachedControl = FindNamedOnPage(FTargetPage.data(), AControl->objectName());
    return FCachedControl.data();
}

// --- TEventEngine

TEventEngine::TEventEngine(QObject* AOwner) : QObject(AOwner) {
    setObjectName(QStringLiteral("EventEngine"));
    // Later engines work only through their own pointer; EventEngine keeps the first.
    if (!EventEngine) {
        EventEngine = this;
    }
}

TEventEngine::~TEventEngine() {
    if (EventEngine == this) {
        EventEngine = nullptr;
    }
}

void TEventEngine::RegisterEvents(TBaseEvents* Engine) {
    // Registering the same form twice raises before anything is recorded.
    if (std::find(FEnginesList.begin(), FEnginesList.end(), Engine) != FEnginesList.end()) {
        throw EEventEngineProblem(QStringLiteral("Event engine: %s is already registered"),
                                  {Engine->objectName()});
    }
    FEnginesList.push_back(Engine);
    // Bind calls from now on record under this engine. The next WireEvents or EndEvent clears it,
    // and BeginEvent raises while it is set.
    FCurrentEngine = Engine;
    std::vector<QObject*> components;
    NamedDescendants(Engine, components);
    TEngineIndex& index = FEngineIndex[Engine];
    // The index reflects the tree as it stands now: a component added later under a new name is
    // never found, while one destroyed or renamed is looked up again by EngineComponent.
    index = TEngineIndex{};
    for (QObject* component : components) {
        index.Components.insert(component->objectName(), component);  // keeps the first of a name
    }
    for (QObject* component : components) {
        QString wired;
        // Every event property of the component is read, but only assigned handlers are recorded.
        for (const TControlEventInfo* event : ControlRtti::EventsOf(component)) {
            TEventHandler handler = event->Read(component);
            if (!EventAssigned(handler)) {
                continue;
            }
            // A page control gets one engine handler: a second one could never run.
            if (!wired.isEmpty()) {
                throw EEventEngineProblem(QStringLiteral("Event engine: %s.%s has a second handler (%s)"),
                                          {Engine->objectName(), component->objectName(), event->Name});
            }
            wired = event->Name;
            auto info = std::make_unique<TEventInfo>();
            info->FEngine = Engine;
            info->FComponentName = component->objectName();
            info->FEventName = event->Name;
            info->FEventMethod = std::move(handler);
            // Only a name's first recorded event enters the index, and WireEvents wires that one
            // alone. With two components named BtnGo, each carrying a handler, both infos are
            // listed but only the first component's is assigned.
            if (!index.FirstEvents.contains(info->FComponentName)) {
                index.FirstEvents.insert(info->FComponentName, info.get());
            }
            // FEventsList owns the info; the index holds a raw pointer that stays valid while the
            // list element lives.
            FEventsList.push_back(std::move(info));
        }
    }
}

TBindingInfo* TEventEngine::Record(TVariable* AVariable, QObject* AControl, const QString& PropertyName,
                                   const TBindOptions& BindOptions, const QString& EventName,
                                   const QString& Category) {
    // After WireEvents or EndEvent has cleared the current engine, every Bind variant raises until
    // another engine registers.
    if (!FCurrentEngine) {
        throw EEventEngineProblem(QStringLiteral("Unknown event engine, please call RegisterEvent() first"));
    }
    auto info = std::make_unique<TBindingInfo>();
    info->FEngine = FCurrentEngine;
    info->FVariable = AVariable;
    // A null control is stored under the empty name, which no named page field has, so WireEvents
    // never replays such a binding.
    info->FControlName = AControl ? AControl->objectName() : QString();
    info->FControlClass = AControl ? ClassName(AControl) : QString();
    info->FPropertyName = PropertyName;
    info->FBindOptions = BindOptions;
    info->FControlOnChangeEventName = EventName;
    info->FBindingCategory = Category;
    // The per-name list keeps recording order, which is the order in which WireEvents makes the
    // bindings.
    FBindingsByControl[info->FControlName].push_back(info.get());
    FBindingsList.push_back(std::move(info));
    // The info lives on the heap, so the returned pointer survives list growth; callers chain
    // SetArray and the like on it before any page is wired.
    return FBindingsList.back().get();
}

TBindingInfo* TEventEngine::Bind(TVariable* AVariable, QObject* AControl, const QString& PropertyName,
                                 const TBindOptions& BindOptions, const QString& ControlOnChangeEventName,
                                 const QString& BindingCategory) {
    return Record(AVariable, AControl, PropertyName, BindOptions, ControlOnChangeEventName, BindingCategory);
}

TBindingInfo* TEventEngine::BindReadOnly(TVariable* AVariable, QObject* AControl,
                                         const TVariableChangeEvent& VariableChangeHandler,
                                         const QString& BindingCategory) {
    // Read-only custom bindings carry only the variable-change handler; the control handler stays
    // empty unless OverrideCustomHandler fills it.
    TBindingInfo* info =
        Record(AVariable, AControl, QString(), {boReadOnly, boCustomHandler}, QString(), BindingCategory);
    info->FVariableChangeHandler = VariableChangeHandler;
    return info;
}

TBindingInfo* TEventEngine::BindReadWrite(TVariable* AVariable, QObject* AControl,
                                          const TVariableChangeEvent& VariableChangeHandler,
                                          const TVariableChangeEvent& ControlChangeHandler,
                                          const QString& ControlOnChangeEventName,
                                          const QString& BindingCategory) {
    TBindingInfo* info = Record(AVariable, AControl, QString(), {boReadWrite, boCustomHandler},
                                ControlOnChangeEventName, BindingCategory);
    info->FVariableChangeHandler = VariableChangeHandler;
    info->FControlChangeHandler = ControlChangeHandler;
    return info;
}

TBindingInfo* TEventEngine::BindCustomParam(TVariable* AVariable, TCustomParam<std::uint8_t>* Param,
                                            QObject* AControl,
                                            const TVariableChangeEvent& VariableChangeHandler,
                                            const TVariableChangeEvent& ControlChangeHandler,
                                            const QString& BindingCategory) {
    // MakeBinding tests boCustomParam first, so it takes the custom-parameter path whatever the
    // other options say; no change event name is recorded.
    TBindingInfo* info = Record(AVariable, AControl, QString(), {boReadWrite, boCustomHandler, boCustomParam},
                                QString(), BindingCategory);
    info->FVariableChangeHandler = VariableChangeHandler;
    info->FControlChangeHandler = ControlChangeHandler;
    info->FCustomParam = Param;
    return info;
}

void TEventEngine::MakeBinding(const TBindingInfo& Info, QObject* Control) {
    TBinder* binder = Binder;
    // A missing binder raises before any binding for this control is made.
    if (!binder) {
        throw EEventEngineProblem(QStringLiteral("Binder not created"));
    }
    TBinding* binding = nullptr;
    const TBindOptions& o = Info.FBindOptions;
    if (o.Contains(boCustomParam)) {
        binding =
            binder->BindCustomParam(Info.FVariable, Info.FCustomParam, Control, Info.FVariableChangeHandler,
                                    Info.FControlChangeHandler, Info.FBindingCategory);
    } else if (o.Contains(boCustomHandler)) {
        if (o.Contains(boReadOnly)) {
            binding = binder->BindReadOnly(Info.FVariable, Control, Info.FVariableChangeHandler,
                                           Info.FBindingCategory);
        } else if (o.Contains(boReadWrite)) {
            binding = binder->BindReadWrite(Info.FVariable, Control, Info.FVariableChangeHandler,
                                            Info.FControlChangeHandler, Info.FControlOnChangeEventName,
                                            Info.FBindingCategory);
        } else {
            // Custom-handler options without read-only or read-write make no binding, and none of
            // the arrays, details or overrides are applied.
            return;
        }
    } else {
        binding = binder->Bind(Info.FVariable, Control, Info.FPropertyName, o, Info.FControlOnChangeEventName,
                               Info.FBindingCategory);
    }
    // The integer table wins when both tables were set; neither is passed when only a menu array
    // was set.
    if (Info.FHasTabInteger) {
        binding->SetArray(Info.FTabInteger, Info.FDefaultIntegerValue);
    } else if (Info.FHasTabDouble) {
        binding->SetArray(Info.FTabDouble, Info.FDefaultDoubleValue);
    }
    binding->AddDetails(Info.FBindDetails);
    if (Info.FIsMenuArrayBinding) {
        // A menu array is replayed only when the bind options name its kind; FIsMenuArrayBinding
        // alone does nothing.
        if (o.Contains(boValueMenu)) {
            binding->SetMenuValueArray(Info.FTabDouble, Info.FDisplayFormat, Info.FRoundedDisplayFormat,
                                       Info.FDisabledItemString, Info.FPrefix, Info.FFactor, Info.FGroupBy);
        } else if (o.Contains(boIndexMenu)) {
            binding->SetMenuStringArray(Info.FTabString);
        }
    }
    if (Info.FBindDetails.Contains(bdOverridenCustomHandler)) {
        binding->OverrideCustomHandler(Info.FControlChangeHandler);
    }
}

void TEventEngine::AssignEvent(TEventInfo* Info, QObject* Control, QObject* Page) {
    // A control already holding this event gets a fresh copy, so FindEventInfo can tell each
    // sender's page apart. Wiring BtnStart on two pages leaves the original on the first and
    // appends one copy for the second. The index still points at the original, so every later page
    // copies again.
    if (Info->FAssignedTarget) {
        FEventsList.push_back(Info->CreateCopy());
        Info = FEventsList.back().get();
    }
    // A handler that throws still ends its event: the engine is never left current by it.
    TEventHandler wired;
    TBaseEvents* engine = Info->FEngine;
    // The wrapper captures its own copies of the handler and engine pointer, not the info.
    if (const auto* notify = std::get_if<TNotifyEvent>(&Info->FEventMethod)) {
        wired = TNotifyEvent([this, engine, handler = *notify](QObject* Sender) {
            try {
                handler(Sender);
            } catch (...) {
                // Cleared only while this engine is still current, which means the handler threw
                // between its BeginEvent and EndEvent; the next BeginEvent then does not raise.
                if (FCurrentEngine == engine) {
                    FCurrentEngine = nullptr;
                    engine->SetTargetPage(nullptr);
                }
                throw;
            }
        });
    } else if (const auto* click = std::get_if<TUDClickEvent>(&Info->FEventMethod)) {
        wired = TUDClickEvent([this, engine, handler = *click](QObject* Sender, TUDBtnType Button) {
            try {
                handler(Sender, Button);
            } catch (...) {
                if (FCurrentEngine == engine) {
                    FCurrentEngine = nullptr;
                    engine->SetTargetPage(nullptr);
                }
                throw;
            }
        });
    }
    ControlRtti::SetEvent(Control, Info->FEventName, wired);
    // FAssignedTarget is a QPointer, so once the control is destroyed, the next wiring reuses this
    // info instead of copying it.
    Info->FAssignedTarget = Control;
    Info->FTargetPage = Page;
}

void TEventEngine::WireEvents(QObject* Sender) {
    struct TClear {
        TBaseEvents*& Current;
        // Runs on every exit from WireEvents, thrown or not, so wiring never leaves an engine
        // current for Record or BeginEvent.
        ~TClear() { Current = nullptr; }
    } clear{FCurrentEngine};
    std::vector<QObject*> fields;
    NamedDescendants(Sender, fields);
    // The page's controls by name, first of a name, for the engines' look-ups while they serve it.
    if (!FPageControls.contains(Sender)) {
        // Connected once per page; dropping the table on destruction keeps a later object at the
        // same address from passing as a wired page.
        connect(Sender, &QObject::destroyed, this, [this, Sender] { FPageControls.remove(Sender); });
    }
    QHash<QString, QPointer<QObject>>& controls = FPageControls[Sender];
    // Rewiring a page rebuilds its table from the tree as it stands now.
    controls.clear();
    for (QObject* field : fields) {
        // The first object of a name in pre-order wins, matching FindNamed.
        if (!controls.contains(field->objectName())) {
            controls.insert(field->objectName(), field);
        }
    }
    for (QObject* field : fields) {
        const QString name = field->objectName();
        const QString type = ClassName(field);
        // Bindings, in recording order (a copy: making one never records another, but stays safe).
        const auto bindings = FBindingsByControl.constFind(name);
        if (bindings != FBindingsByControl.cend()) {
            const std::vector<TBindingInfo*> infos = bindings.value();
            for (const TBindingInfo* info : infos) {
                // The recorded class must equal the page control's exactly; any other class under
                // the same name raises and stops wiring the rest of the page.
                if (info->FControlClass != type) {
                    throw EEventEngineProblem(
                        QStringLiteral("Found control %s: %s, but it differs from %s: %s"),
                        {name, type, info->FControlName, info->FControlClass});
                }
                // Every recorded binding of this name is made on every page control of the name,
                // so one Bind on an engine binds the variable on many pages.
                MakeBinding(*info, field);
            }
        }
        // Events: the first recorded event of the engine component of that name.
        for (TBaseEvents* engine : FEnginesList) {
            FCurrentEngine = engine;
            QObject* component = EngineComponent(engine, name);
            if (!component) {
                continue;
            }
            // A same-named component of another class raises, as for bindings.
            if (ClassName(component) != type) {
                throw EEventEngineProblem(
                    QStringLiteral("Found component %s: %s, but it differs from %s: %s"),
                    {name, type, component->objectName(), ClassName(component)});
            }
            const auto index = FEngineIndex.find(engine);
            // An engine without an index entry wires no events, even when its tree has a matching
            // component.
            if (TEventInfo* info =
                    index == FEngineIndex.end() ? nullptr : index->second.FirstEvents.value(name)) {
                AssignEvent(info, field, Sender);
            }
        }
    }
}

QObject* TEventEngine::EngineComponent(TBaseEvents* Engine, const QString& Name) const {
    // Same exclusions as FindNamed, so an engine's TControlEvents object is never treated as a
    // component.
    if (Name.isEmpty() || Name == QLatin1String("TControlEvents")) {
        return nullptr;
    }
    const auto index = FEngineIndex.find(Engine);
    if (index == FEngineIndex.end()) {
        return FindNamed(Engine, Name);
    }
    const auto found = index->second.Components.constFind(Name);
    if (found == index->second.Components.cend()) {
        // A name absent at registration gives null without searching the tree.
        return nullptr;
    }
    QObject* component = found.value().data();
    // Gone or renamed since registration: ask the tree as it stands.
    return component && component->objectName() == Name ? component : FindNamed(Engine, Name);
}

bool TEventEngine::PageControl(QObject* Page, const QString& Name, QPointer<QObject>& Found) {
    const auto page = FPageControls.find(Page);
    // False sends FindTargetPageControl to its tree search; true, whatever Found holds, ends its
    // lookup.
    if (page == FPageControls.end()) {
        return false;
    }
    // An empty or reserved name gives true with a null result, so the caller does not search
    // either.
    if (Name.isEmpty() || Name == QLatin1String("TControlEvents")) {
        Found = nullptr;
        return true;
    }
    const auto control = page->find(Name);
    if (control == page->end()) {
        Found = nullptr;
        return true;
    }
    // Gone or renamed since the wiring: ask the tree as it stands, once.
    if (!control->data() || control->data()->objectName() != Name) {
        *control = FindNamedOnPage(Page, Name);
    }
    // Found is usually the caller's FCachedControl; the repaired table entry spares later look-ups
    // a search while that control lives.
    Found = control->data();
    return true;
}

TBaseViewWrapper* TEventEngine::Wrapper(QObject* Sender) {
    // One wrapper per page, found by linear search; wrappers live as long as the engine.
    for (const auto& wrapper : FWrappersList) {
        if (wrapper->TargetPage() == Sender) {
            return wrapper.get();
        }
    }
    // This check runs only after the search, so a sender that already has a wrapper gets it back
    // whatever its kind.
    if (!qobject_cast<QWidget*>(Sender)) {
        throw EEventEngineProblem(QStringLiteral("Wrapper needs a control"));
    }
    FWrappersList.push_back(std::make_unique<TBaseViewWrapper>(this, Sender));
    return FWrappersList.back().get();
}

TEventInfo* TEventEngine::FindEventInfo(TBaseEvents* AEngine, QObject* Sender) const {
    // First match in list order, so after a page is rewired, the earlier info for the same control
    // answers.
    for (const auto& info : FEventsList) {
        if (info->FAssignedTarget == Sender && info->FEngine == AEngine) {
            return info.get();
        }
    }
    return nullptr;
}

void TEventEngine::BeginEvent(TBaseEvents* AEngine, QObject* Sender) {
    // Checked in order: the sender is a widget, no engine is current, and this engine wired the
    // sender; each failure raises before any state changes.
    if (!qobject_cast<QWidget*>(Sender)) {
        throw EEventEngineProblem(QStringLiteral("BeginEvent called with incorrect parameters"));
    }
    if (FCurrentEngine) {
        throw EEventEngineProblem(
            QStringLiteral("CurrentEngine already assigned - BeginEvent called before calling EndEvent?"));
    }
    TEventInfo* info = FindEventInfo(AEngine, Sender);
    if (!info) {
        throw EEventEngineProblem(QStringLiteral("BeginEvent was unable to find TEventInfo for %s"),
                                  {Sender->objectName()});
    }
    // The engine serves the page wired with this control until EndEvent; FindTargetPageControl
    // resolves names against it meanwhile.
    FCurrentEngine = AEngine;
    AEngine->SetTargetPage(info->FTargetPage.data());
}

void TEventEngine::EndEvent(TBaseEvents* AEngine, QObject* Sender) {
    if (!qobject_cast<QWidget*>(Sender)) {
        throw EEventEngineProblem(QStringLiteral("EndEvent called with incorrect parameters"));
    }
    if (!FCurrentEngine) {
        throw EEventEngineProblem(
            QStringLiteral("CurrentEngine not assigned - EndEvent called without calling BeginEvent?"));
    }
    // Any wired pair passes; the current engine is then cleared and AEngine's page reset.
    if (!FindEventInfo(AEngine, Sender)) {
        throw EEventEngineProblem(QStringLiteral("EndEvent was unable to find TEventInfo for %s"),
                                  {Sender->objectName()});
    }
    FCurrentEngine = nullptr;
    AEngine->SetTargetPage(nullptr);
}
