#pragma once
// Two-way binding between controls and UI-state variables.
//
// A page binds a control's property (or page-supplied handlers) to a variable once. A user change
// of the control writes the variable at once, on the main thread. A change of the variable, on
// any thread, only marks the variable's bindings; the main timer's ProcessBindingEvents then
// updates every marked control on the main thread, once however often the variable changed.
//
// Threads and locks: binding, unbinding, updating and every control handler run on the main
// thread. MarkBindingsForUpdate runs on whichever thread changed the variable; it takes the
// variables section, as do Bind, Unbind and UnbindControls while they change the lists, so a
// marking thread never walks a list being changed. An update holds the variables section while
// it reads the variable into the control, so a mark set meanwhile by another thread waits and
// is never lost by the clearing. A binding removed while it is marked is never touched again;
// removed during an update pass, it is freed when the pass ends.
//
// Property access goes through Lib.ControlRtti (registered Delphi names, then Qt properties).

#include "App.DataConfig.h"
#include "Lib.ControlRtti.h"
#include "Lib.Enum.h"
#include "Lib.Types.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class ILogic;
class TOrvexLogic;
class TVariable;
class TVariableList;
template <typename T>
class TCustomParam;

ORVEX_ENUM(TBindOption, boReadOnly, boReadWrite, boCustomHandler, boIntValue, boDoubleValue, boFormatted,
           boBoolValue, boBoolInverted, boStringValue, boIntAsString, boVarUnit, boVarDesc, boVarHint,
           boVarExtra, boDblUnit, boDblDesc, boDblHint, boDblExtra, boIntArray, boDoubleArray, boOneBased,
           boDisabledItem, boMenuBinding, boValueMenu, boIndexMenu, boCustomParam);
using TBindOptions = TSet<TBindOption>;
ORVEX_ENUM(TBindDetail, bdOverridenVariableHandler, bdOverridenCustomHandler, bdSignalNonDefaultValue,
           bdUsePrefixForFirstElement, bdInvalidateOsaTables);
using TBindDetails = TSet<TBindDetail>;
ORVEX_ENUM(TChangeReason, crInternal, crUserChange, crImmediate);
using TChangeReasons = TSet<TChangeReason>;

class EBindingError : public EProgrammingError {
public:
    using EProgrammingError::EProgrammingError;
};

// What every binding handler is given. Handlers free nothing in it.
struct TVariableChange {
    QObject* Control = nullptr;
    TVariable* Variable = nullptr;
    int Tag = 0;  // a menu item's tag, a chosen index; -1 when a choice-list binding updates its control
    TCustomParam<std::uint8_t>* CustomParam = nullptr;
    TChangeReason Reason = crInternal;
};
using TVariableChangeEvent = std::function<void(const TVariableChange& Change)>;

class TBinder;

// One binding of one variable to one control.
class TBinding {
public:
    TBinding(QObject* AControl, TVariable* Variable, const QString& Category, const TPropertyInfo* AProperty,
             QObject* AnInstance, const TBindOptions& Options);
    virtual ~TBinding();
    TBinding(const TBinding&) = delete;
    TBinding& operator=(const TBinding&) = delete;

    virtual TVariableChange PrepareVariableChangeStruct();
    // The base class refuses every table; the array and menu bindings take their own.
    virtual TBinding* SetArray(const std::vector<int>& TAB_INTEGER, int DefaultValue);
    virtual TBinding* SetArray(const std::vector<double>& TAB_DOUBLE, double DefaultValue);
    virtual TBinding* SetMenuValueArray(const std::vector<double>& Values, const QString& ADisplayFormat,
                                        const QString& ARoundedDispFormat, const QString& ADisabledItemString,
                                        const QString& APrefix, double Factor, double aGroupBy);
    virtual TBinding* SetMenuStringArray(const QStringList& Strings);
    // The choice list of a choice-list binding (BindCustomParam); other bindings keep none.
    virtual void SetCustomParam(TCustomParam<std::uint8_t>*) {}

    // Chainable: replace a handler after binding, add details.
    TBinding* OverrideVariableHandler(const TVariableChangeEvent& Handler);
    TBinding* OverrideCustomHandler(const TVariableChangeEvent& Handler);
    TBinding* AddDetails(const TBindDetails& ADetails);

    // One update of the control from the variable (EBindingError on any failure).
    void UpdateControl();
    // The end of every control change: the control's own saved handler, then the OSA tables.
    void SendControlChange(QObject* Sender);
    void SendControlUDClickEvent(QObject* Sender, TUDBtnType Button);

    bool RequiresUpdate() const { return FChangeReasons.load() != 0; }
    TChangeReasons ChangeReasons() const;
    void Mark(TChangeReason Reason) { FChangeReasons.fetch_or(std::uint8_t(1u << Reason)); }
    void ClearChangeReasons() { FChangeReasons.store(0); }

    QObject* Control() const { return FControl.data(); }
    TVariable* Variable() const { return FVariable; }
    const QString& Category() const { return *FCategory; }
    const TBindOptions& Options() const { return FOptions; }
    const TBindDetails& Details() const { return FDetails; }
    const TPropertyInfo* Property() const { return FProperty; }
    QObject* Instance() const;
    const TControlEventInfo* SavedEvent() const { return FHooks ? FHooks->SavedEvent : nullptr; }
    const TVariableChangeEvent& OnVariableChange() const { return FOnVariableChange; }
    const TVariableChangeEvent& OnCustomControlChange() const;

protected:
    friend class TBinder;
    // The installed control handler calls back only while the binding lives.
    // The token is made on first use: most bindings never hand a handler to their control.
    std::weak_ptr<bool> AliveToken();
    TNotifyEvent GuardNotify(std::function<void(TBinding* Self, QObject* Sender)> Fn);
    TUDClickEvent GuardUDClick(std::function<void(TBinding* Self, QObject* Sender, TUDBtnType Button)> Fn);
    void HookEvent(const TControlEventInfo* Event, const TEventHandler& Handler);
    // Puts the control's own handler back (an empty one when it had none).
    void RestoreEvent();
    void SetCustomControlChange(const TVariableChangeEvent& Handler);
    // The handler hooked to the control's change event (or made for the menu); empty when none.
    const TEventHandler& ControlChangeHandler() const;

    // What only a binding that talks back to its control needs, or one whose property lives on
    // another object than the control; made on first need, as most bindings only show a value.
    struct THooks {
        const TControlEventInfo* SavedEvent = nullptr;
        TEventHandler OnSavedControlChange;
        TEventHandler OnControlChange;
        TVariableChangeEvent OnCustomControlChange;
        std::shared_ptr<bool> Alive;
        QPointer<QObject> Instance;
    };
    THooks& Hooks();

    QPointer<QObject> FControl;
    TVariable* FVariable;
    // Shared by every binding of the same category: there are a few dozen of them (pages, dialogs).
    const QString* FCategory;
    const TPropertyInfo* FProperty;
    TBindOptions FOptions;
    TBindDetails FDetails;
    std::atomic<std::uint8_t> FChangeReasons{0};
    bool FInstanceIsControl = false;  // else the instance, if any, is held in the hooks
    TVariableChangeEvent FOnVariableChange;
    TBinder* FBinder = nullptr;
    std::unique_ptr<THooks> FHooks;
};

class TIntArrayBinding : public TBinding {
public:
    using TBinding::TBinding;
    // The default index is the last entry equal to DefaultValue.
    TBinding* SetArray(const std::vector<int>& TAB_INTEGER, int DefaultValue) override;
    using TBinding::SetArray;
    const std::vector<int>& TabInteger() const { return FTabInteger; }
    int DefaultIndex() const { return FDefaultIndex; }

private:
    std::vector<int> FTabInteger;
    int FDefaultIndex = -1;
};

class TDoubleArrayBinding : public TBinding {
public:
    using TBinding::TBinding;
    // Exact comparison; the default index is the last equal entry.
    TBinding* SetArray(const std::vector<double>& TAB_DOUBLE, double DefaultValue) override;
    using TBinding::SetArray;
    const std::vector<double>& TabDouble() const { return FTabDouble; }
    int DefaultIndex() const { return FDefaultIndex; }

private:
    std::vector<double> FTabDouble;
    int FDefaultIndex = -1;
};

// One variable's bindings, in the order they were made.
class TVariableBindInfo {
public:
    TVariableBindInfo(TVariable* Variable, std::size_t Index) : FVariable(Variable), FIndex(Index) {}
    TBinding* AddBinding(std::unique_ptr<TBinding> Binding);
    // Takes the binding out of the list and hands it over.
    std::unique_ptr<TBinding> Remove(TBinding* Binding);
    TBinding* GetBinding(int Index) const { return FBindings[static_cast<std::size_t>(Index)].get(); }
    int BindingCount() const { return static_cast<int>(FBindings.size()); }
    TVariable* Variable() const { return FVariable; }

private:
    friend class TBinder;
    TVariable* FVariable;
    std::size_t FIndex;                 // its place in the binder's list
    std::atomic<bool> FPending{false};  // on the binder's list of variables with marked bindings
    bool FChanged = false;              // kept, not used
    std::vector<std::unique_ptr<TBinding>> FBindings;
};

// Makes the menu-driven bindings (value menus, index menus, choice lists); set by the menu unit.
using TMenuBindingFactory = std::function<std::unique_ptr<TBinding>(
    QObject* AControl, TVariable* Variable, const QString& Category, const TPropertyInfo* AProperty,
    QObject* AnInstance, const TBindOptions& Options)>;

class TBinder : public QObject {
public:
    // The first binder created becomes the program-wide one (Binder).
    explicit TBinder(QObject* AOwner = nullptr);
    ~TBinder() override;

    // The logic's marking, forcing and hint events go to this binder, and InvalidateOsaTables
    // goes to the logic.
    void AttachLogic(TOrvexLogic* Logic);
    void SetLogic(ILogic* Logic) { FLogic = Logic; }
    ILogic* Logic() const { return FLogic; }

    TBinding* Bind(TVariable* AVariable, QObject* AControl, const QString& PropertyName,
                   const TBindOptions& BindOptions, const QString& ControlOnChangeEventName = QString(),
                   const QString& BindingCategory = QString());
    TBinding* BindReadOnly(TVariable* AVariable, QObject* AControl,
                           const TVariableChangeEvent& VariableChangeHandler,
                           const QString& BindingCategory = QString());
    TBinding* BindReadWrite(TVariable* AVariable, QObject* AControl,
                            const TVariableChangeEvent& VariableChangeHandler,
                            const TVariableChangeEvent& ControlChangeHandler,
                            const QString& ControlOnChangeEventName,
                            const QString& BindingCategory = QString());
    TBinding* BindCustomParam(TVariable* AVariable, TCustomParam<std::uint8_t>* Param, QObject* AControl,
                              const TVariableChangeEvent& VariableChangeHandler,
                              const TVariableChangeEvent& ControlChangeHandler,
                              const QString& BindingCategory = QString());
    void Unbind(QObject* AControl);
    // Every binding of AParent and of the controls below it.
    void UnbindControls(QObject* AParent);

    void UpdateBoundControl(TBinding* Binding);
    // Updates the marked bindings whose category is empty or PageName (every marked one when
    // PageName is empty).
    void ProcessBindingEvents(const QString& PageName);
    // Updates, marked or not, the bindings whose category is empty or PageName (all when empty).
    void ForceBindingEvents(const QString& PageName);
    void ForceBindingEvents(TVariable* Variable);
    // nullptr matches any.
    void ForceBindingEvents(TVariable* Variable, QObject* Control);
    void ForceBindingEvents(const TVariableChange& Change);
    void ForceUpdateControl(QObject* AControl);
    void ForceUpdateControls(const std::vector<QObject*>& Ctrls);
    void MarkAllBindingsForUpdate(const QString& PageName);
    // Any thread. nullptr updates every bound control at once instead (main thread; from another
    // thread it marks them all).
    void MarkBindingsForUpdate(TVariable* Variable);
    void RefreshVariables(TVariableList* AModule, bool Notify, TSectionName Section);
    void UpdateBindingsForExtraHints(bool bConfigHints);

    // The category a control gets when Bind is given none: the name of its nearest ancestor that
    // is a category holder (the main form, a named notebook page); empty when there is none.
    QString DefaultCategory(QObject* AControl) const;
    // Installed by the UI: whether an object is a category holder.
    static void SetCategoryHolderTest(std::function<bool(const QObject*)> Test);
    static void SetMenuBindingFactory(TMenuBindingFactory Factory);

    int BoundVariableCount() const { return static_cast<int>(FBoundVars.size()); }
    TVariableBindInfo* BoundVariable(int Index) const {
        return const_cast<TVariableBindInfo*>(&FBoundVars[static_cast<std::size_t>(Index)]);
    }
    // nullptr when the variable has no bindings yet.
    TVariableBindInfo* FindBindInfo(TVariable* Variable) const;

private:
    // Bindings removed while a pass runs are freed when the outermost pass ends.
    class TPass {
    public:
        explicit TPass(TBinder& ABinder);
        ~TPass();

    private:
        TBinder& FBinder;
    };
    TVariableBindInfo* BindInfoFor(TVariable* Variable);
    // Runs Fn over every binding in order; an update pass may unbind meanwhile.
    template <typename Fn>
    void ForEachBinding(Fn&& Visit);
    void Discard(std::unique_ptr<TBinding> Binding);
    void ConfigurePropertyBinding(TBinding* Binding, const TControlEventInfo* Event);

    ILogic* FLogic = nullptr;
    // A deque: the infos never move, and thousands of them take a few hundred blocks.
    std::deque<TVariableBindInfo> FBoundVars;
    // Each bound variable's info, found by the variable: open addressing, linear probing, a
    // power-of-two table at most three quarters full. Infos are only ever added.
    struct TIndexSlot {
        const TVariable* Variable = nullptr;
        TVariableBindInfo* Info = nullptr;
    };
    std::vector<TIndexSlot> FBindInfoIndex;
    std::size_t IndexSlotOf(const TVariable* Variable) const;
    void AddToIndex(TVariableBindInfo* Info);
    int FPassDepth = 0;
    std::vector<std::unique_ptr<TBinding>> FRemovedDuringPass;
    // The variables whose bindings were marked since the last pass, by their place in FBoundVars
    // (a pass visits only these, in list order): any thread adds one after marking its bindings.
    void NotePending(TVariableBindInfo* Info);
    std::mutex FPendingLock;
    std::vector<std::size_t> FPending;
};

// The program-wide binder: the first one created; cleared when that one is destroyed.
extern TBinder* Binder;
