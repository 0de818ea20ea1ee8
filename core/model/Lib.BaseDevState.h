#pragma once
// The base of every module state (a module's device state, and its UI state, which is a descendant
// of the device state class created by the same code), and the base of objects that group a run of
// consecutive variables of a state (map points, correction points).

#include "App.DataConfig.h"
#include "Lib.DataState.h"
#include "Lib.Interfaces.h"
#include "Lib.Variables.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <initializer_list>
#include <memory>
#include <vector>

class TBaseDevState;

// The fields of a state class that receive its bit views, by field name. A state declares one
// field per bit view, named "F" followed by the view's name (without the list's suffix), and lists
// it here; binding fills every field and fails on a field that no view fills.
class TBitFieldTable {
public:
    // Raises EDataException when FieldName is listed already.
    void Add(const QString& FieldName, TBoolByteVariable*& Field);

private:
    friend class TBaseDevState;
    struct TSlot {
        QString Name;
        TBoolByteVariable** Field;
        bool Filled;
    };
    std::vector<TSlot> FSlots;
};

// Lists a bit-view field under its own name.
#define ORVEX_BIT_FIELD(Table, Field) (Table).Add(QStringLiteral(#Field), Field)

using TBaseDevStateArray = std::vector<TBaseDevState*>;

class TBaseDevState : public TVariableList {
public:
    ~TBaseDevState() override;

    // Creates a state: the constructor, then the module's variables (InitializeVariables), the
    // binding of bit views to fields and AfterVariablesCreated. Raises EDataException "Base init
    // method not called in DevState" when an override of InitializeVariables skipped the base.
    template <typename T, typename... Args>
    static T* Create(Args&&... args) {
        std::unique_ptr<T> state(new T(std::forward<Args>(args)...));
        state->Construct();
        return state.release();
    }

    // --- virtual operations
    // Variables created with this state as owner take the current module version.
    void Add(TVariable* Variable) override;
    // Creates the module's variables; every override calls the base.
    virtual void InitializeVariables();
    // After the bit views were bound (descendants set texts of bit views here).
    virtual void AfterVariablesCreated() {}
    // A bit view without a field: EDataException "Field for bit variable %s in byte %s not
    // declared"; a descendant may accept some.
    virtual void ReportMissingBitField(TBoolVariable* BitVariable, TBoolVariable* ByteVariable);
    // Appends this state's variables to its parent.
    virtual void Merge(bool DevStateOnly);

    // --- other operations
    // For a module UI state (AUIState, with its module's device state ADevState). With DevStateOnly
    // the device variables go to the global device state and their UI twins to the global UI
    // state; without, the UI-only variables go to the global UI state.
    void Merge(bool DevStateOnly, TBaseDevState* ADevState, TBaseDevState* AUIState);
    // The module version and the section of the variables created and named next.
    void ModuleVersion(std::uint8_t Ver) { FCurrentCreateVersion = Ver; }
    void VariableSection(TSectionName Sec) { FCurrentCreateSection = Sec; }
    // Section text, ":", AName and the suffix.
    QString VarName(const QString& AName) const;
    QString VarNameF(const QString& AFormat, std::initializer_list<TVarRec> Args) const;
    // False when GetModuleCompatible is not set.
    bool IsModuleCompatible() const;

    TGlobalDevState* Parent() const { return FParent; }
    std::uint8_t CurrentCreateVersion() const { return FCurrentCreateVersion; }
    const TGetBooleanEvent& GetModuleCompatible() const { return FGetModuleCompatible; }
    void SetGetModuleCompatible(const TGetBooleanEvent& Value) { FGetModuleCompatible = Value; }

protected:
    // Registers with AParent. Variables are created later, by InitializeVariables.
    TBaseDevState(QObject* AOwner, TGlobalDevState* AParent, IManager* AManager, ILogic* ALogic);
    // Lists the bit-view fields of this class; every override calls its ancestor's first.
    virtual void DeclareBitFields(TBitFieldTable& Fields) { (void)Fields; }

    IManager* FManager;
    ILogic* FLogic;
    // The global state may go first when the program's objects are freed.
    QPointer<TGlobalDevState> FParent;
    int FDummyCount = 0;

private:
    void Construct();
    void BindBitFields();

    std::uint8_t FCurrentCreateVersion = 1;
    TSectionName FCurrentCreateSection = snUnknown;
    bool FInitCalled = false;
    TGetBooleanEvent FGetModuleCompatible;
};

// A run of consecutive variables of its owning state, from FFirstVariableIndex to
// FLastVariableIndex inclusive. The descendant's constructor creates the variables (named with
// MemberVarName: holder name, "_", member name) and sets both indices. The holder's name is the
// prefix of its variables' names.
class TVariablesHolder : public QObject {
public:
    // Constructs a holder and checks its indices (EProgrammingError "FFirstVariableIndex and
    // FLastVariableIndex not assigned in %s" when either is not above 0).
    template <typename T, typename... Args>
    static T* Create(Args&&... args) {
        std::unique_ptr<T> holder(new T(std::forward<Args>(args)...));
        holder->AfterConstruction();
        return holder.release();
    }

    TBaseDevState* State() const { return FState; }
    QString HolderName() const { return objectName(); }
    int FirstVariableIndex() const { return FFirstVariableIndex; }
    int LastVariableIndex() const { return FLastVariableIndex; }

    QString MemberVarName(const QString& AName) const;
    QString MemberVarNameF(const QString& AFormat, std::initializer_list<TVarRec> Args) const;
    // Copies from another holder of the same state, member by member (matched by name). A bit view
    // takes only its bit, so the other bits of its flag byte keep their values.
    void CopyFrom(TVariablesHolder* Other);
    void CopyVariableFrom(TVariablesHolder* Other, TVariable* AVariable);
    // True at the first member whose bytes differ from its counterpart's; a member without a
    // counterpart counts as different.
    bool CompareTo(TVariablesHolder* Other);
    bool CompareVariableWith(TVariablesHolder* Other, TVariable* AVariable);
    void SetOnAfterVariableChange(const TVariableEvent& AEvent);
    // Read-only members cleared, the others reset to their defaults.
    void ResetDefaults();
    // Remembers the real values; CheckValuesChanged compares with tolerance 0.001; RestoreValues
    // puts them back (each set notifies as usual).
    void SaveValues();
    bool CheckValuesChanged();
    void RestoreValues();

protected:
    TVariablesHolder(TBaseDevState* AOwner, const QString& AName);
    virtual void AfterConstruction();
    // The counterpart of Other's member AVariable in this holder, or nullptr.
    TVariable* FindMember(TVariablesHolder* Other, TVariable* AVariable) const;

    std::vector<double> FSavedRawData;
    int FFirstVariableIndex = 0;
    int FLastVariableIndex = 0;

private:
    TBaseDevState* FState;
};
