/*
 * Maps section enum values to the text prefix of variable names and back, and implements the two
 * program-wide variable lists. The device state is a non-owning list that also keeps the module
 * states registered with it. The UI state is linked to one device state by SetDevState or
 * SyncEvents, copies values in either direction, and routes every UI variable's change reports
 * into VariableChanged. A thread-local stack of the states being copied into lets VariableChanged
 * tell copies apart from edits, so copies never set Modified or fire OnModified.
 * PrepareTranslatableStrings packs every UI variable's untranslated texts once;
 * VariableTranslation unpacks them by index and TranslateVariables walks them.
 */
#include "Lib.DataState.h"

#include <algorithm>
#include <array>

namespace {

using TSectionTexts = std::array<QString, TEnumTraits<TSectionName>::Count>;

// Built once on first use, since a function-local static is initialised only once even across
// threads. Each entry starts as the enum name without its first two characters, then a few entries
// are overridden.
const TSectionTexts& SectionTexts() {
    static const TSectionTexts texts = [] {
        TSectionTexts t;
        for (int i = 0; i < EnumCount<TSectionName>(); ++i) {
            t[i] = EnumName(static_cast<TSectionName>(i)).mid(2);  // without "sn"
        }
        // An empty text for snUnknown means the reverse search never yields it by match;
        // SectionNameFromText returns it only as the fallback.
        t[snUnknown] = QString();
        t[snTarvoAtd] = QStringLiteral("TarvoReadingsAtd");
        t[snDIOscilloscopeC1] = QStringLiteral("DIOscilloscopeCurrent");
        t[snDIOscilloscopeC2] = QStringLiteral("DIOscilloscopeVoltage");
        t[snEmulEoc] = QStringLiteral("snEmulEoc");
        return t;
    }();
    return texts;
}

// The UI states the calling thread is copying into, innermost last.
thread_local std::vector<const TGlobalUIState*> tCopyingInto;

}  // namespace

QString SectionNameToText(TSectionName Section) {
    // Out-of-range values give an empty text instead of indexing past the array.
    return EnumInRange<TSectionName>(Section) ? SectionTexts()[Section] : QString();
}

QString SectionVarName(TSectionName Section, const QString& Name, const QString& Suffix) {
    // In one allocation: the modules make thousands of names at start-up.
    const QString section = SectionNameToText(Section);
    QString name;
    // The reservation is exactly the final length, so the appends below never reallocate: a
    // 6-character section, a 4-character Name and no Suffix reserve 11.
    name.reserve(section.size() + 1 + Name.size() + Suffix.size());
    name += section;
    name += QLatin1Char(':');
    name += Name;
    name += Suffix;
    return name;
}

TSectionName SectionNameFromText(const QString& Text) {
    if (Text.isEmpty()) {
        return snUnknown;
    }
    const auto& texts = SectionTexts();
    // A linear search in which the first match wins, so of two entries with the same text the
    // lower enum value is returned.
    const auto it = std::find(texts.begin(), texts.end(), Text);
    // The array is indexed by enum value, so the iterator's distance from the start is the enum
    // value itself.
    return it == texts.end() ? snUnknown : static_cast<TSectionName>(it - texts.begin());
}

// ------------------------------------------------------------------------------------------------
// TGlobal

std::recursive_mutex& TGlobal::DataStateSection() {
    // Recursive, so a thread that already holds the section, for example through an outer
    // TSectionLock, can enter it again without deadlocking.
    static std::recursive_mutex section;
    return section;
}

void TGlobal::EnterAtomicSection(const QString& Msg, bool DebugThreads) {
    TVariable::EnterAtomicSection(Msg, DebugThreads);
    // Taken after the variables section, the same order TSectionLock uses.
    DataStateSection().lock();
}

void TGlobal::LeaveAtomicSection(const QString& Msg, bool DebugThreads) {
    // Released in the reverse order of EnterAtomicSection.
    DataStateSection().unlock();
    TVariable::LeaveAtomicSection(Msg, DebugThreads);
}

// ------------------------------------------------------------------------------------------------
// TGlobalDevState

TGlobalDevState::TGlobalDevState(QObject* AOwner) : TGlobal(AOwner) {
    SetOwnsObjects(false);
}

void TGlobalDevState::AddState(TVariableList* DevState) {
    // Duplicates are not checked: a state added twice is listed twice.
    FDevStateList.push_back(DevState);
}

void TGlobalDevState::RemoveState(TVariableList* DevState) {
    // Erase-remove drops every entry equal to DevState; a pointer that is not listed changes
    // nothing.
    FDevStateList.erase(std::remove(FDevStateList.begin(), FDevStateList.end(), DevState),
                        FDevStateList.end());
}

void TGlobalDevState::InternalCopyFrom(TVariableList* Other, const TVariableCopyOptions& CopyOptions) {
    // These calls use virtual dispatch, so on a TGlobalUIState the options and category forms
    // reach its overrides, together with their prevent check and copying mark.
    CopyFrom(Other, CopyOptions);
}

void TGlobalDevState::InternalCopyFrom(TVariableList* Other, const QString& Category,
                                       const TVariableCopyOptions& CopyOptions) {
    CopyFrom(Other, Category, CopyOptions);
}

void TGlobalDevState::InternalCopyFrom(TVariableList* Other, TVariable* Variable) {
    CopyFrom(Other, Variable);
}

// ------------------------------------------------------------------------------------------------
// TGlobalUIState

class TGlobalUIState::TCopyingThreadMark {
public:
    explicit TCopyingThreadMark(const TGlobalUIState* State) : FState(State) {
        // Pushed on the calling thread's own stack, so marks made by other threads are never seen
        // here.
        tCopyingInto.push_back(State);
    }
    ~TCopyingThreadMark() {
        const auto it = std::find(tCopyingInto.rbegin(), tCopyingInto.rend(), FState);
        // For a reverse iterator it, std::next(it).base() is the forward iterator to the same
        // element. With a stack of [A, B, A], the last A is erased and [A, B] remains. The entry
        // is always found because the constructor pushed it on this same thread.
        tCopyingInto.erase(std::next(it).base());
    }

private:
    const TGlobalUIState* FState;
};

TGlobalUIState::TGlobalUIState(QObject* AOwner) : TGlobalDevState(AOwner) {}

TGlobalUIState::~TGlobalUIState() = default;

bool TGlobalUIState::IsCopyingThread() const {
    // Any mark on this thread that names this state counts, however deeply it is nested.
    return std::find(tCopyingInto.begin(), tCopyingInto.end(), this) != tCopyingInto.end();
}

void TGlobalUIState::RequireDevState(const char* Msg) const {
    if (!FDevState) {
        throw EProgrammingError(QString::fromLatin1(Msg));
    }
}

void TGlobalUIState::SyncEvents(TVariableList* Other) {
    // The order matters. SetDevState copies every value before the listeners below are attached,
    // so that first copy never reaches VariableChanged. Other is dereferenced and must not be
    // null.
    TGlobalDevState::SyncEvents(Other);
    SetDevState(Other);
    // The first this many UI variables are the twins of the device variables by index; every later
    // index is a UI-only variable.
    FVariablesCountInDevState = Other->VariableCount();
    // One set for all: the UI state has thousands of variables.
    const auto listeners = std::make_shared<const TVariableListeners>(TVariableListeners{
        [this](TVariable* Source, TVariableReasonChange Change) { VariableChanged(Source, Change); },
        [this](TVariable* Source) { VariableStringChanged(Source); }});
    // Every variable shares the single listener set, and the set calls back into this state.
    for (TVariable* v : Variables()) {
        v->SetListeners(listeners);
    }
}

void TGlobalUIState::SetDevState(TVariableList* Value) {
    // Setting the same pointer again does not copy again.
    if (Value == FDevState) {
        return;
    }
    FDevState = Value;
    // A null value only unlinks the state. The copy and compare methods then throw through
    // RequireDevState.
    if (FDevState) {
        // This goes through the virtual CopyFrom override, so PreventCopyFromDevState and the
        // copying mark apply here as well.
        CopyFrom(FDevState, {vcopyReadOnly, vcopyWriteOnly});
    }
}

void TGlobalUIState::ClearValues() {
    TSectionLock lock("TGlobalUIState.ClearValues");
    // The lock is taken before the mark, so no change reported by Clear counts as a modification.
    TCopyingThreadMark mark(this);
    // Only the twin indices are cleared. With 120 twins and 150 variables, indices 0 to 119 are
    // cleared and 120 to 149 keep their values. The min guards against a list shorter than the
    // stored count.
    const int count = std::min(FVariablesCountInDevState, VariableCount());
    for (int i = 0; i < count; ++i) {
        GetVariableByIndex(i)->Clear(true);
    }
}

void TGlobalUIState::ClearValues(const QString& SectionName) {
    TSectionLock lock("TGlobalUIState.ClearValues");
    TCopyingThreadMark mark(this);
    // The base method clears the section while this thread is marked as copying.
    TGlobalDevState::ClearValues(SectionName);
}

void TGlobalUIState::TranslateVariables() {
    // The min covers a mismatch either way. Variables added after PrepareTranslatableStrings get
    // no translation, and surplus sets are ignored.
    const int count = std::min(VariableCount(), VariableTranslationCount());
    for (int i = 0; i < count; ++i) {
        GetVariableByIndex(i)->Translate(VariableTranslation(i));
    }
    // Each registered module state translates its own variables.
    for (TVariableList* state : FDevStateList) {
        state->TranslateVariables();
    }
}

void TGlobalUIState::CopyFrom(TVariableList* Other, const TVariableCopyOptions& CopyOptions) {
    CopyFrom(Other, QString(), CopyOptions);
}

void TGlobalUIState::CopyFrom(TVariableList* Other, const QString& Category,
                              const TVariableCopyOptions& CopyOptions) {
    if (PreventCopyFromDevState()) {
        // Returning early also skips OnCopyExtraFromDevState.
        return;
    }
    TCopyingThreadMark mark(this);
    TGlobalDevState::CopyFrom(Other, Category, CopyOptions);
    // The hook runs while the mark still lives, so any changes it makes are not counted as
    // modifications either.
    if (FOnCopyExtraFromDevState) {
        FOnCopyExtraFromDevState();
    }
}

void TGlobalUIState::CopyFromDevState(const TVariableCopyOptions& CopyOptions) {
    CopyFromDevState(QString(), CopyOptions);
}

void TGlobalUIState::CopyFromDevState(const QString& Category, const TVariableCopyOptions& CopyOptions) {
    // Checked before the prevent flag, so a missing device state throws even while copies are
    // prevented.
    RequireDevState("Unknown copy source, DevState is not set");
    if (PreventCopyFromDevState()) {
        return;
    }
    TVariableCopyOptions options = CopyOptions + TVariableCopyOptions{vcopyFromDevState};
    if (RefreshAllVariables()) {
        options.Include(vcopyRefreshVariables);
    }
    // The virtual CopyFrom override is used, which checks the prevent flag again and sets the
    // mark.
    CopyFrom(FDevState, Category, options);
}

void TGlobalUIState::CopyToDevState(const TVariableCopyOptions& CopyOptions) {
    CopyToDevState(QString(), CopyOptions);
}

void TGlobalUIState::CopyToDevState(const QString& Category, const TVariableCopyOptions& CopyOptions) {
    RequireDevState("Unknown copy destination, DevState is not set");
    if (PreventCopyToDevState()) {
        return;
    }
    // The device state copies from this list. No mark is made because the UI state is the source
    // and is not written.
    FDevState->CopyFrom(this, Category, CopyOptions + TVariableCopyOptions{vcopyToDevState});
}

void TGlobalUIState::CopyVariableFromDevState(TVariable* Variable) {
    RequireDevState("Unknown copy source, DevState is not set");
    TSectionLock lock("TGlobalUIState.CopyVariableFromDevState");
    // A variable that reports HeldForWrite keeps its UI value.
    if (PreventCopyFromDevState() || Variable->HeldForWrite()) {
        return;
    }
    // A real variable's decoder reports vcValue while it takes the copied bytes: the mark keeps
    // that from counting as the user's change.
    TCopyingThreadMark mark(this);
    // The qualified call reaches the base single-variable copy directly.
    TGlobalDevState::CopyFrom(FDevState, Variable);
}

TVariable* TGlobalUIState::FindDevVariable(TVariable* Variable) const {
    // Names are unique in the states as the program builds them: the last of the name is the one.
    const int last = FDevState->GetVariableIndex(Variable->Name());
    if (last < 0) {
        return nullptr;
    }
    if (TVariable* candidate = FDevState->GetVariableByIndex(last);
        candidate->Section() == Variable->Section()) {
        return candidate;
    }
    const TVariables& devVariables = FDevState->Variables();
    for (auto it = devVariables.rbegin(); it != devVariables.rend(); ++it) {
        if ((*it)->Name() == Variable->Name() && (*it)->Section() == Variable->Section()) {
            return *it;
        }
    }
    return nullptr;
}

void TGlobalUIState::CopyVariableToDevState(TVariable* Variable) {
    RequireDevState("Unknown copy destination, DevState is not set");
    // A null variable is ignored, but only after the device-state check has passed.
    if (!Variable) {
        return;
    }
    TSectionLock lock("TGlobalUIState.CopyVariableToDevState");
    if (PreventCopyToDevState()) {
        return;
    }
    if (TVariable* target = FindDevVariable(Variable)) {
        // A variable without a device twin is not copied.
        CopyVariableValue(Variable, target, false);
    }
}

bool TGlobalUIState::CompareRawDataFromDevState(TVariable* Variable) {
    RequireDevState("Cannot compare, DevState is not set");
    TSectionLock lock("TGlobalUIState.CompareRawDataFromDevState");
    return SameRawDataAs(FDevState, Variable);
}

void TGlobalUIState::RefreshLocalVariables() {
    // UI-only variables start at the twin count set by SyncEvents.
    for (int i = FVariablesCountInDevState; i < VariableCount(); ++i) {
        GetVariableByIndex(i)->Refresh(true);
    }
}

void TGlobalUIState::VariableChanged(TVariable* Source, TVariableReasonChange Change) {
    TVariable::TSectionLock lock("TGlobalUIState.VariableChanged");
    // OnVariableChange hears every change, including copies.
    if (FOnVariableChange) {
        FOnVariableChange(Source);
    }
    // A change counts as a modification only when all four conditions hold: no copy into this
    // state is running on this thread, monitoring is on, the reason is not vcCopyData, and the
    // variable is not local.
    if (!IsCopyingThread() && MonitorChanges() && Change != vcCopyData && !Source->LocalVariable()) {
        SetModificationState(true, Source);
    }
}

void TGlobalUIState::VariableStringChanged(TVariable* Source) {
    if (FOnVariableChange) {
        FOnVariableChange(Source);
    }
}

void TGlobalUIState::SetModificationState(bool Value, TVariable* Variable) {
    // The flag is stored before the handler runs, so the handler reads the new Modified value.
    FModified.store(Value);
    if (FOnModified) {
        FOnModified(TUIStateChange{this, Variable, Variable ? Variable->Section() : QString()});
    }
}

namespace {
// The eight texts of a set in the order of its Present bits.
constexpr QString TVariableTranslation::*KTranslationTexts[] = {
    &TVariableTranslation::VarUnit,  &TVariableTranslation::VarDesc, &TVariableTranslation::VarHint,
    &TVariableTranslation::VarExtra, &TVariableTranslation::DblUnit, &TVariableTranslation::DblDesc,
    &TVariableTranslation::DblHint,  &TVariableTranslation::DblExtra};
}  // namespace

// A second call rebuilds the sets from scratch because both vectors are cleared first. Texts are
// appended in bit order, and each set records where its texts start and which of the eight texts
// it has.
void TGlobalUIState::PrepareTranslatableStrings() {
    FTranslationSets.clear();
    FTranslationTexts.clear();
    FTranslationSets.reserve(Variables().size());
    TVariableTranslation trans;
    for (TVariable* v : Variables()) {
        v->PrepareTranslation(trans);
        TTranslationSet set{static_cast<std::uint32_t>(FTranslationTexts.size()), 0};
        for (std::size_t bit = 0; bit < std::size(KTranslationTexts); ++bit) {
            QString& text = trans.*KTranslationTexts[bit];
            if (!text.isEmpty()) {
                // Eight bits fit in the byte. A variable with only VarUnit and DblDesc set gets
                // Present = 1 | 32 = 33, and two texts are appended.
                set.Present |= static_cast<std::uint8_t>(1u << bit);
                FTranslationTexts.push_back(std::move(text));
            }
        }
        FTranslationSets.push_back(set);
    }
    FTranslationTexts.shrink_to_fit();
}

TVariableTranslation TGlobalUIState::VariableTranslation(int Index) const {
    // at() throws std::out_of_range for an index outside the sets.
    const TTranslationSet& set = FTranslationSets.at(static_cast<std::size_t>(Index));
    TVariableTranslation trans;
    // Bits are walked in the same order as in the packing, with texts consumed in sequence. With
    // Present 33 and First 10, VarUnit is text 10 and DblDesc is text 11.
    std::size_t next = set.First;
    for (std::size_t bit = 0; bit < std::size(KTranslationTexts); ++bit) {
        if (set.Present & (1u << bit)) {
            trans.*KTranslationTexts[bit] = FTranslationTexts[next++];
        }
    }
    return trans;
}
