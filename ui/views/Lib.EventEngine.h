#pragma once
// The event engine: the engine forms (TBaseEvents) hold a copy of every control they serve, under
// the page's component name and class, with the handlers assigned, and record the bindings of
// those controls. WireEvents then gives each served page's same-named controls the engine's
// handlers and bindings (made by the binder on the page's own controls). While an engine handler
// runs, the engine knows the page it serves and finds that page's controls by name.
//
// Matching is by object name and class: a page's named descendants in creation order (the
// registration table that stands in for the page's declared fields), the engine form's named
// descendants (its components). Main thread only; one engine handler runs at a time.

#include "Lib.Binder.h"
#include "Lib.Interfaces.h"
#include "Lib.Types.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <unordered_map>
#include <vector>

class TBaseEvents;
class TEventEngine;
class TResizeHelper;

// One binding recorded by an engine form, replayed on every page control of the same name.
class TBindingInfo {
public:
    TBindingInfo* SetArray(const std::vector<int>& TAB_INTEGER, int DefaultValue);
    TBindingInfo* SetArray(const std::vector<double>& TAB_DOUBLE, double DefaultValue);
    TBindingInfo* SetMenuValueArray(const std::vector<double>& Values, const QString& ADisplayFormat,
                                    const QString& ARoundedDispFormat, const QString& ADisabledItemString,
                                    const QString& APrefix, double Factor, double aGroupBy);
    TBindingInfo* SetMenuStringArray(const QStringList& Strings);
    TBindingInfo* OverrideCustomHandler(const TVariableChangeEvent& Handler);
    TBindingInfo* AddDetails(const TBindDetails& ADetails);

    TBaseEvents* FEngine = nullptr;
    TVariable* FVariable = nullptr;
    QString FControlName;
    QString FControlClass;
    QString FPropertyName;
    TBindOptions FBindOptions;
    TBindDetails FBindDetails;
    QString FControlOnChangeEventName;
    TVariableChangeEvent FVariableChangeHandler;
    TVariableChangeEvent FControlChangeHandler;
    QString FBindingCategory;
    bool FHasTabInteger = false;
    std::vector<int> FTabInteger;
    int FDefaultIntegerValue = 0;
    bool FHasTabDouble = false;
    std::vector<double> FTabDouble;
    double FDefaultDoubleValue = 0;
    TCustomParam<std::uint8_t>* FCustomParam = nullptr;
    bool FIsMenuArrayBinding = false;
    QString FDisabledItemString;
    QString FDisplayFormat;
    QString FRoundedDisplayFormat;
    QString FPrefix;
    double FFactor = 1;
    double FGroupBy = 0;
    QStringList FTabString;
};

// One engine event: the handler an engine component carries, and the page control it was given to.
class TEventInfo {
public:
    TBaseEvents* FEngine = nullptr;
    QString FComponentName;
    QString FEventName;
    TEventHandler FEventMethod;
    QPointer<QObject> FAssignedTarget;
    QPointer<QObject> FTargetPage;  // the page that was wired

    std::unique_ptr<TEventInfo> CreateCopy() const;
};

// The base of the engine forms: never shown; finds the served page's controls by name. Its view
// operations do nothing (the engine forms give them their work); SetThreadOptions and UpdateUI are
// the pages' own and raise here.
class TBaseEvents : public QWidget, public IBaseView {
public:
    explicit TBaseEvents(QWidget* Parent = nullptr);

    // --- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override {}
    void UpdateControlSize(QWidget*) override {}
    void RetranslateUI() override {}
    void SetThreadOptions(bool ViewActive) override;
    void UpdateCyclicValues() override {}
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool ViewActive) override;

    // Raises EProgrammingError "Unable to change TargetPage, it can only be set once or set to nil"
    // when a page is set while another is.
    void SetTargetPage(QObject* Value);
    QObject* TargetPage() const { return FTargetPage.data(); }
    // The target page's control with AControl's name; nullptr without a page or control. A page the
    // event engine has wired answers from its controls at wiring; another page is searched.
    QObject* FindTargetPageControl(QObject* AControl);
    bool HasTargetPageControl(QObject* AControl) { return FindTargetPageControl(AControl) != nullptr; }
    // The page's control of AControl's name is kept in place and/or size by the resize helper.
    void AddResizerIgnoredControl(TResizeHelper* AHelper, QObject* AControl, bool CanUpdateLocation,
                                  bool CanUpdateSize);
    // The page's counterpart of StI centred as a square in its parent, when AControl is nil or the
    // page's counterpart of Pnl.
    void ResizeStatusIndicator(QObject* AControl, QObject* Pnl, QObject* StI);

private:
    QPointer<QObject> FTargetPage;
    QPointer<QObject> FCachedControl;
};

// A served page's view operations forwarded to every engine, with the page as its target.
class TBaseViewWrapper : public IBaseView {
public:
    TBaseViewWrapper(TEventEngine* AEngine, QObject* ATargetPage)
        : FEngine(AEngine), FTargetPage(ATargetPage) {}
    void InitDependencies() override;
    void CleanDependencies() override;
    void PrepareControls(TResizeHelper* AHelper) override;
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override;
    // Pages set their own: raise EEventEngineProblem naming the page's class.
    void SetThreadOptions(bool ViewActive) override;
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override;
    void UpdateUI(bool ViewActive) override;
    QObject* TargetPage() const { return FTargetPage.data(); }

private:
    template <typename Fn>
    void ForEachEngine(Fn&& Operation);
    TEventEngine* FEngine;
    QPointer<QObject> FTargetPage;
};

class TEventEngine : public QObject {
public:
    // The first one created becomes the program-wide one (EventEngine).
    explicit TEventEngine(QObject* AOwner = nullptr);
    ~TEventEngine() override;

    // First thing in an engine form's creation: records the handlers its components carry; the
    // engine stays current for the form's Bind calls.
    void RegisterEvents(TBaseEvents* Engine);
    TBindingInfo* Bind(TVariable* AVariable, QObject* AControl, const QString& PropertyName,
                       const TBindOptions& BindOptions, const QString& ControlOnChangeEventName = QString(),
                       const QString& BindingCategory = QString());
    TBindingInfo* BindReadOnly(TVariable* AVariable, QObject* AControl,
                               const TVariableChangeEvent& VariableChangeHandler,
                               const QString& BindingCategory = QString());
    TBindingInfo* BindReadWrite(TVariable* AVariable, QObject* AControl,
                                const TVariableChangeEvent& VariableChangeHandler,
                                const TVariableChangeEvent& ControlChangeHandler,
                                const QString& ControlOnChangeEventName,
                                const QString& BindingCategory = QString());
    TBindingInfo* BindCustomParam(TVariable* AVariable, TCustomParam<std::uint8_t>* Param, QObject* AControl,
                                  const TVariableChangeEvent& VariableChangeHandler,
                                  const TVariableChangeEvent& ControlChangeHandler,
                                  const QString& BindingCategory = QString());
    // From a served page's creation: its same-named controls get the bindings and handlers.
    void WireEvents(QObject* Sender);
    // Every engine handler starts and ends with these (Sender: the page control that fired).
    void BeginEvent(TBaseEvents* AEngine, QObject* Sender);
    void EndEvent(TBaseEvents* AEngine, QObject* Sender);
    // For a page this engine has wired: true, with Found its first control named Name among those
    // it had when it was wired (null when none had that name). False for any other page.
    bool PageControl(QObject* Page, const QString& Name, QPointer<QObject>& Found);
    // The page's wrapper, made on first use.
    TBaseViewWrapper* Wrapper(QObject* Sender);
    const std::vector<TBaseEvents*>& Engines() const { return FEnginesList; }

    TBaseEvents* CurrentEngine() const { return FCurrentEngine; }
    const std::vector<std::unique_ptr<TEventInfo>>& Events() const { return FEventsList; }
    const std::vector<std::unique_ptr<TBindingInfo>>& Bindings() const { return FBindingsList; }

private:
    TBindingInfo* Record(TVariable* AVariable, QObject* AControl, const QString& PropertyName,
                         const TBindOptions& BindOptions, const QString& EventName, const QString& Category);
    void MakeBinding(const TBindingInfo& Info, QObject* Control);
    void AssignEvent(TEventInfo* Info, QObject* Control, QObject* Page);
    TEventInfo* FindEventInfo(TBaseEvents* AEngine, QObject* Sender) const;
    // The engine's first component named Name (in the order of its named descendants).
    QObject* EngineComponent(TBaseEvents* Engine, const QString& Name) const;

    std::vector<TBaseEvents*> FEnginesList;
    TBaseEvents* FCurrentEngine = nullptr;
    std::vector<std::unique_ptr<TBindingInfo>> FBindingsList;
    std::vector<std::unique_ptr<TEventInfo>> FEventsList;
    std::vector<std::unique_ptr<TBaseViewWrapper>> FWrappersList;
    QStringList FReservedComponentNames;
    // Indexes over the lists, so wiring a page looks each of its controls up once instead of
    // walking the lists and every engine's tree: the bindings by control name (recording order),
    // and per engine the first component of each name and its first recorded event, as the
    // engine's tree stood at registration.
    struct TEngineIndex {
        QHash<QString, QPointer<QObject>> Components;
        QHash<QString, TEventInfo*> FirstEvents;
    };
    QHash<QString, std::vector<TBindingInfo*>> FBindingsByControl;
    // Per wired page, its named controls as wiring found them (first of a name), for the engines'
    // look-ups by name while they serve the page.
    QHash<const QObject*, QHash<QString, QPointer<QObject>>> FPageControls;
    std::unordered_map<const TBaseEvents*, TEngineIndex> FEngineIndex;
};

extern TEventEngine* EventEngine;
