#pragma once
// The base of every program module, and the recorder's variable descriptors that modules fill.
//
// A program module stands for one function block of the controller's firmware and talks to it
// through its own protocol object. The base holds what every module shares: the manager and the
// logic, the parent module, the protocol binding, the enabled and compatible flags, the registry of
// the module's commands, its firmware-version variable, its recorder categories and its UI states.
//
// Commands are reached through named fields. A module class declares one field per command it
// registers with assignment, named "F" + the command's name (ORVEX_COMMAND_FIELD); registering
// fills the field of that name, and creating the module (TBaseModule::Create) fails on a field that
// no registration filled.
//
// Threads: TimerThreadWorkStep runs on the polling thread inside the manager section; the steps
// after a connect on the connecting thread; everything else on the main thread. ModuleCompatible is
// read from both threads without a lock, so its flags are atomic.

#include "App.DataConfig.h"
#include "Lib.BaseDevState.h"
#include "Lib.DataState.h"
#include "Lib.Interfaces.h"
#include "Lib.ModuleCommands.h"
#include "Lib.Protocols.h"
#include "Lib.Types.h"
#include "Lib.Variables.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// --- recorder descriptors

// One recorder channel.
class TVariableRec {
public:
    TVariableRec() = default;
    // A copy of the compared fields of Other; the template stays empty and UiVarIdx 0 (the recorder
    // rebuilds every index itself).
    explicit TVariableRec(const TVariableRec& Other);
    TVariableRec& operator=(const TVariableRec&) = delete;

    // Same source object, ranges, flags and categories (case-sensitive); the template is not compared.
    bool Equals(const TVariableRec* Other) const;

    TVariable* Source = nullptr;  // the recorded UI-state variable, not owned
    double RangeMin = 0;
    double RangeMax = 0;
    QString Template;  // display template of the readings displays
    bool Recorded = false;
    bool Visible = false;
    bool Permanent = false;
    QString Category;
    QString TopCategory;
    int UiVarIdx = 0;  // index of Source in the global UI state
};

// An owning list of recorder channels with the category that the next channels take.
class TVariableRecList {
public:
    TVariableRecList() = default;
    TVariableRecList(const TVariableRecList&) = delete;
    TVariableRecList& operator=(const TVariableRecList&) = delete;

    // A new descriptor with the current Category and TopCategory; its index.
    int Add(TVariable* Variable, double RangeMin, double RangeMax, const QString& DisplayTemplate,
            bool Recorded, bool Visible, bool Permanent);
    // Takes ownership of Rec.
    int Add(std::unique_ptr<TVariableRec> Rec);
    // Marks the list changed and copies Other when it differs (count or any descriptor by Equals),
    // or when the list was marked changed already; nullptr empties it.
    void Assign(const TVariableRecList* Other);
    // The categories set since the last call; the watch list is emptied.
    QStringList GetAndClearWatchList();
    // The first descriptor whose source's Name is exactly VariableName, else -1.
    int IndexOf(const QString& VariableName) const;
    bool Contains(const QString& VariableName) const { return IndexOf(VariableName) >= 0; }
    void Clear() { FList.clear(); }

    // std::out_of_range for a bad index.
    TVariableRec* Items(int Index) const { return FList.at(static_cast<std::size_t>(Index)).get(); }
    int Count() const { return static_cast<int>(FList.size()); }
    const QString& Category() const { return FCategory; }
    // Stores the category of the next descriptors and watches it.
    void SetCategory(const QString& Value);
    const QString& TopCategory() const { return FTopCategory; }
    void SetTopCategory(const QString& Value) { FTopCategory = Value; }
    // Returns the flag and clears it.
    bool Changed();
    void SetChanged(bool Value) { FChanged = Value; }

private:
    std::vector<std::unique_ptr<TVariableRec>> FList;
    QStringList FCategoryWatchList;
    bool FChanged = false;
    QString FCategory;
    QString FTopCategory;
};

using TVariableRecListProc = std::function<void(TVariableRecList* List)>;

// --- command fields

class TBaseModule;

// A named field of a module that a command registration fills.
class TCommandFieldBase {
public:
    TCommandFieldBase(TBaseModule* AModule, const char* AFieldName);
    virtual ~TCommandFieldBase() = default;
    TCommandFieldBase(const TCommandFieldBase&) = delete;
    TCommandFieldBase& operator=(const TCommandFieldBase&) = delete;

    const QString& FieldName() const { return FFieldName; }
    virtual bool Filled() const = 0;

protected:
    friend class TBaseModule;
    // False when the command is not of the field's class.
    virtual bool Fill(QObject* Command) = 0;

private:
    QString FFieldName;
};

template <typename T>
class TCommandField : public TCommandFieldBase {
public:
    using TCommandFieldBase::TCommandFieldBase;
    T* operator->() const { return FCommand; }
    T* Get() const { return FCommand; }
    operator T*() const { return FCommand; }
    bool Filled() const override { return FCommand != nullptr; }

protected:
    bool Fill(QObject* Command) override {
        auto* command = dynamic_cast<T*>(Command);
        if (!command) {
            return false;
        }
        FCommand = command;
        return true;
    }

private:
    T* FCommand = nullptr;
};

// Declares the command field Field of class Type inside a module class.
#define ORVEX_COMMAND_FIELD(Field, ...) \
    TCommandField<__VA_ARGS__> Field {  \
        this, #Field                    \
    }

// --- the module

class TBaseModule : public QObject, public IBaseModule {
public:
    // Creates a module: its constructor (which registers its commands), then the check that every
    // declared command field was filled (EProgrammingError "Command field %s of module %s not
    // filled"). A module that fails the check stays with its owner.
    template <typename T, typename... Args>
    static T* Create(Args&&... args) {
        T* module = new T(std::forward<Args>(args)...);
        module->CheckCommandFields();
        return module;
    }

    // The owner is the manager's module owner; the module registers with the manager, which gives
    // it the logic. The base keeps neither state; descendants create their states over them.
    TBaseModule(IManager* AManager, TGlobalUIState* ParentUIState, TGlobalDevState* ParentDevState,
                TBaseProtocol* AProtocol, const QString& AName);
    ~TBaseModule() override;

    // --- IBaseModule
    // nullptr does nothing. EProgrammingError when the protocol's SetDeviceCompatible is taken by
    // another module; binding it again to this module is allowed.
    void SetProtocol(TBaseProtocol* Value) override;
    TBaseProtocol* GetProtocol() override { return FProtocol; }
    bool GetModuleCompatible() override;
    void SetModuleCompatible(bool Value) override;
    // The value of the version variable; 0 without one.
    int GetModuleVersion() override;
    QString GetModuleName() override { return objectName(); }

    // --- steps the manager and the logic call on every module; the base does nothing
    virtual void AddRecorderVariables(TVariableRecList* RecList);
    virtual TBaseDevStateArray InternalUIStates() { return FInternalUIStates; }
    virtual void CopyExtraFromDevState() {}
    virtual void SetStandardSettings(const TSectionNames& Sections);
    virtual void SetNeutralModuleState() {}
    virtual void WriteAllParameters(const TDataTransferOptions& DataOptions);
    virtual void ReconfigureCommands(std::uint8_t FirmType, std::uint8_t FirmTarget);
    virtual void GetAllParameters() {}
    virtual void GetParametersDependingOnThreadOpts() {}
    virtual void TimerThreadWorkStep() {}

    // Enables every registered command (the first thing of every ReconfigureCommands).
    void EnableAllCommands();

    // --- command registration: each command is owned by this module
    // Appends the command, hands it the logic and, with Assign, fills the field "F" + its name.
    void RegisterCommand(TModuleCommand* ACommand, bool Assign);
    // "Get" + AName into the field "FGet" + AName.
    TGetCommand* RegisterGetCommand(const QString& AName, std::uint8_t CommandCode);
    // The same, returned in Field instead of a named field.
    void RegisterGetCommand(const QString& AName, std::uint8_t CommandCode, TGetCommand*& Field);
    // "ReadWrite" + AName into the field "FReadWrite" + AName; its two commands join AllCommands,
    // the pair ReadWriteCommands.
    TReadWriteCommand* RegisterReadWriteCommand(const QString& AName, std::uint8_t ReadCode,
                                                std::uint8_t WriteCode);
    void RegisterReadWriteCommand(const QString& AName, std::uint8_t ReadCode, std::uint8_t WriteCode,
                                  TReadWriteCommand*& Field);
    // A write-only command "Write" + AName into the field "FWrite" + AName.
    TWriteCommand* RegisterWriteCommand(const QString& AName, std::uint8_t CommandCode);
    // AName into the field "F" + AName.
    TCustomCommand* RegisterCustomCommand(const QString& AName, std::uint8_t CommandCode);
    // The action command AName for the enumeration T, into the field "F" + AName.
    template <typename T>
    TModuleActionCommand<T>* RegisterActionCommand(const QString& AName, std::uint8_t CommandCode) {
        auto* command = new TModuleActionCommand<T>(this, AName, CommandCode);
        RegisterCommand(command, true);
        return command;
    }

    // --- properties
    IManager* Manager() const { return FManager; }
    ILogic* Logic() const { return FLogic; }
    // Also hands the logic to the commands registered so far.
    void SetLogic(ILogic* Value);
    bool ModuleCompatible() { return GetModuleCompatible(); }
    TBaseModule* Parent() const { return FParent; }
    void SetParent(TBaseModule* Value) { FParent = Value; }
    TBaseProtocol* Protocol() const { return FProtocol; }
    bool Enabled() const { return FEnabled.load(); }
    void SetEnabled(bool Value) { FEnabled.store(Value); }
    const std::vector<TModuleCommand*>& AllCommands() const { return FAllCommands; }
    const std::vector<TReadWriteCommand*>& ReadWriteCommands() const { return FReadWriteCommands; }
    TByteVariable* VersionVariable() const { return FVersionVariable; }
    void SetVersionVariable(TByteVariable* Value) { FVersionVariable = Value; }
    const QStringList& RecCategoryList() const { return FRecCategoryList; }
    void SetRecCategoryList(const QStringList& Value) { FRecCategoryList = Value; }
    bool Debug() const { return FDebug; }
    void SetDebug(bool Value) { FDebug = Value; }

    // Raises EProgrammingError for a declared command field that no registration filled.
    void CheckCommandFields() const;

protected:
    IManager* FManager;
    ILogic* FLogic = nullptr;
    TBaseModule* FParent = nullptr;
    TBaseProtocol* FProtocol = nullptr;
    TByteVariable* FVersionVariable = nullptr;
    QStringList FRecCategoryList;
    bool FDebug = false;
    TBaseDevStateArray FInternalUIStates;

private:
    friend class TCommandFieldBase;
    void AddCommandField(TCommandFieldBase* Field);
    void AssignField(QObject* Command);

    std::atomic<bool> FEnabled{false};
    std::atomic<bool> FModuleCompatible{false};
    std::vector<TModuleCommand*> FAllCommands;           // owned through QObject parenthood
    std::vector<TReadWriteCommand*> FReadWriteCommands;  // owned through QObject parenthood
    std::vector<TCommandFieldBase*> FCommandFields;      // members of the descendant
};
