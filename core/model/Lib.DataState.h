#pragma once
// The two program-wide states. The global device state holds every controller value as last read
// from or written to the controller; commands decode into it and encode from it. The global UI
// state holds, index by index, the twins that the user sees and edits, followed by the variables
// that exist only on the UI side. A change of a UI variable that the user made counts as a
// modification, which the logic turns into a pending controller write; copies never count.
//
// Locks: the data-state section is always taken after the variables section (TGlobal::TSectionLock
// takes both, in that order), so the two can never be taken in opposite orders by two threads.

#include "App.DataConfig.h"
#include "Lib.Variables.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class TGlobalUIState;

// The text of a section: the prefix of every variable name of that section.
QString SectionNameToText(TSectionName Section);
// The section text, ":", Name and Suffix.
QString SectionVarName(TSectionName Section, const QString& Name, const QString& Suffix = QString());
// The first section whose text is exactly Text; snUnknown when none is (also for an empty text).
TSectionName SectionNameFromText(const QString& Text);

// A modification of the UI state. Reason is the variable's section text (empty without a variable).
struct TUIStateChange {
    TGlobalUIState* Source = nullptr;
    TVariable* Variable = nullptr;
    QString Reason;
};
using TUIStateChangeEvent = std::function<void(const TUIStateChange& Change)>;

// A program-wide variable list with the data-state section.
class TGlobal : public TVariableList {
public:
    using TVariableList::TVariableList;

    // Entering takes the variables section first, then the data-state section; leaving releases
    // them in reverse. Msg and DebugThreads only name the caller.
    static void EnterAtomicSection(const QString& Msg = QString(), bool DebugThreads = false);
    static void LeaveAtomicSection(const QString& Msg = QString(), bool DebugThreads = false);
    class TSectionLock {
    public:
        explicit TSectionLock(const char* Msg = "") : FVariables(Msg), FDataState(DataStateSection()) {}

    private:
        TVariable::TSectionLock FVariables;
        std::lock_guard<std::recursive_mutex> FDataState;
    };

private:
    static std::recursive_mutex& DataStateSection();
};

// The global device state: every module's device variables, owned by the module states.
class TGlobalDevState : public TGlobal {
public:
    // A non-owning variable list and an empty state list.
    explicit TGlobalDevState(QObject* AOwner = nullptr);

    // Every module state registers itself from its constructor; a state that is destroyed leaves.
    void AddState(TVariableList* DevState);
    void RemoveState(TVariableList* DevState);
    const std::vector<TVariableList*>& DevStateList() const { return FDevStateList; }

    // The list copies, for the UI state to write into the device state.
    void InternalCopyFrom(TVariableList* Other, const TVariableCopyOptions& CopyOptions);
    void InternalCopyFrom(TVariableList* Other, const QString& Category,
                          const TVariableCopyOptions& CopyOptions);
    void InternalCopyFrom(TVariableList* Other, TVariable* Variable);

protected:
    std::vector<TVariableList*> FDevStateList;  // not owned
};

// The global UI state: the device twins first, then the UI-only variables.
class TGlobalUIState : public TGlobalDevState {
public:
    explicit TGlobalUIState(QObject* AOwner = nullptr);
    ~TGlobalUIState() override;

    // Handlers by index (names must match), then DevState := Other, which copies every value from
    // it; then every UI variable reports its changes to this state. Called once, after merging.
    void SyncEvents(TVariableList* Other) override;
    // With this thread marked as copying: the device twins only (the UI-only variables keep their
    // values), or every variable of the section.
    void ClearValues() override;
    void ClearValues(const QString& SectionName) override;
    // Every UI variable's texts from its stored untranslated texts, then every registered module
    // state's composed texts.
    void TranslateVariables() override;
    // Copies into the UI state: nothing while PreventCopyFromDevState; otherwise with this thread
    // marked as copying (so no change counts as a modification), then OnCopyExtraFromDevState.
    void CopyFrom(TVariableList* Other, const TVariableCopyOptions& CopyOptions) override;
    void CopyFrom(TVariableList* Other, const QString& Category,
                  const TVariableCopyOptions& CopyOptions) override;
    using TGlobalDevState::CopyFrom;

    // EProgrammingError without a device state. Adds vcopyFromDevState, and vcopyRefreshVariables
    // while RefreshAllVariables.
    void CopyFromDevState(const TVariableCopyOptions& CopyOptions);
    void CopyFromDevState(const QString& Category, const TVariableCopyOptions& CopyOptions);
    // EProgrammingError without a device state. Adds vcopyToDevState.
    void CopyToDevState(const TVariableCopyOptions& CopyOptions);
    void CopyToDevState(const QString& Category, const TVariableCopyOptions& CopyOptions);
    // Single variables, inside the data-state section; EProgrammingError without a device state.
    void CopyVariableFromDevState(TVariable* Variable);
    void CopyVariableToDevState(TVariable* Variable);
    // True when Variable's bytes equal its device twin's, or it has none.
    bool CompareRawDataFromDevState(TVariable* Variable);
    // Refresh(True) on every UI-only variable.
    void RefreshLocalVariables();

    // The change handlers every UI variable reports to.
    void VariableChanged(TVariable* Source, TVariableReasonChange Change);
    void VariableStringChanged(TVariable* Source);
    // Stores the flag and tells OnModified.
    void SetModificationState(bool Value, TVariable* Variable);
    // One untranslated text set per UI variable, in order. Called once all variables exist.
    void PrepareTranslatableStrings();

    int VariableTranslationCount() const { return static_cast<int>(FTranslationSets.size()); }
    // The untranslated texts of the UI variable at Index (below VariableTranslationCount).
    TVariableTranslation VariableTranslation(int Index) const;
    TVariableList* DevState() const { return FDevState; }
    // A new device state: every value is copied from it.
    void SetDevState(TVariableList* Value);
    int VariablesCountInDevState() const { return FVariablesCountInDevState; }
    // The setter tells no one.
    bool Modified() const { return FModified.load(); }
    void SetModified(bool Value) { FModified.store(Value); }
    bool MonitorChanges() const { return FMonitorChanges.load(); }
    void SetMonitorChanges(bool Value) { FMonitorChanges.store(Value); }
    bool RefreshAllVariables() const { return FRefreshAllVariables.load(); }
    void SetRefreshAllVariables(bool Value) { FRefreshAllVariables.store(Value); }
    bool PreventCopyFromDevState() const { return FPreventCopyFromDevState.load(); }
    void SetPreventCopyFromDevState(bool Value) { FPreventCopyFromDevState.store(Value); }
    bool PreventCopyToDevState() const { return FPreventCopyToDevState.load(); }
    void SetPreventCopyToDevState(bool Value) { FPreventCopyToDevState.store(Value); }
    // Run on the thread that made the modification, inside the variables section.
    const TUIStateChangeEvent& OnModified() const { return FOnModified; }
    void SetOnModified(const TUIStateChangeEvent& Value) { FOnModified = Value; }
    // Told of every change of every UI variable (its bindings need an update).
    const TVariableEvent& OnVariableChange() const { return FOnVariableChange; }
    void SetOnVariableChange(const TVariableEvent& Value) { FOnVariableChange = Value; }
    const TObjectProcedure& OnCopyExtraFromDevState() const { return FOnCopyExtraFromDevState; }
    void SetOnCopyExtraFromDevState(const TObjectProcedure& Value) { FOnCopyExtraFromDevState = Value; }

    // True while the calling thread copies into this state. Each copying thread is marked for
    // itself, so two threads copying at once never end each other's mark.
    bool IsCopyingThread() const;

private:
    class TCopyingThreadMark;
    void RequireDevState(const char* Msg) const;
    // The device variable with Variable's section and name, searched from the last.
    TVariable* FindDevVariable(TVariable* Variable) const;

    TVariableList* FDevState = nullptr;
    int FVariablesCountInDevState = 0;
    std::atomic<bool> FPreventCopyFromDevState{false};
    std::atomic<bool> FPreventCopyToDevState{false};
    std::atomic<bool> FModified{false};
    std::atomic<bool> FMonitorChanges{false};
    std::atomic<bool> FRefreshAllVariables{false};
    TUIStateChangeEvent FOnModified;
    TVariableEvent FOnVariableChange;
    TObjectProcedure FOnCopyExtraFromDevState;
    // The untranslated texts, packed: most of a variable's eight texts are empty, so each set keeps
    // only its texts that are not, in FTranslationTexts from First on, Present telling which.
    struct TTranslationSet {
        std::uint32_t First = 0;
        std::uint8_t Present = 0;
    };
    std::vector<TTranslationSet> FTranslationSets;
    std::vector<QString> FTranslationTexts;
};
