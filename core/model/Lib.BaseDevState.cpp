/*
 * Builds a module state's variables in a fixed order and binds its bit views to named fields, and
 * lets holders copy, compare, reset and save runs of a state's variables. Create runs the
 * constructor, which registers the state with its parent, then Construct: InitializeVariables
 * creates the variables and must reach the base to set FInitCalled, BindBitFields writes each
 * masked view into the field that DeclareBitFields listed under "F" + its name, and
 * AfterVariablesCreated comes last. A holder works on the index run
 * FFirstVariableIndex..FLastVariableIndex of FState and finds another holder's members by swapping
 * the name prefix.
 */
#include "Lib.BaseDevState.h"

#include <algorithm>
#include <cmath>

// ------------------------------------------------------------------------------------------------
// TBitFieldTable

void TBitFieldTable::Add(const QString& FieldName, TBoolByteVariable*& Field) {
    const bool listed = std::any_of(FSlots.begin(), FSlots.end(),
                                    [&FieldName](const TSlot& s) { return s.Name == FieldName; });
    if (listed) {
        throw EDataException(QStringLiteral("Field %s for a bit variable declared twice"), {FieldName});
    }
    // The slot keeps the address of the caller's field so BindBitFields can write through it
    // later; Filled starts false so a field that no view fills is caught.
    FSlots.push_back(TSlot{FieldName, &Field, false});
}

// ------------------------------------------------------------------------------------------------
// TBaseDevState

TBaseDevState::TBaseDevState(QObject* AOwner, TGlobalDevState* AParent, IManager* AManager, ILogic* ALogic)
    : TVariableList(AOwner), FManager(AManager), FLogic(ALogic), FParent(AParent) {
    if (FParent) {
        FParent->AddState(this);
    }
}

TBaseDevState::~TBaseDevState() {
    if (FParent) {
        FParent->RemoveState(this);
    }
}

void TBaseDevState::Construct() {
    // Variables created next take version 1 and section snUnknown until the descendant calls
    // ModuleVersion or VariableSection.
    FCurrentCreateVersion = 1;
    FCurrentCreateSection = snUnknown;
    InitializeVariables();
    // Only the base InitializeVariables sets FInitCalled, so an override that never calls it fails
    // here.
    if (!FInitCalled) {
        throw EDataException(QStringLiteral("Base init method not called in DevState"));
    }
    // Binding needs the views that InitializeVariables created, and AfterVariablesCreated needs
    // the bound fields, so this order is fixed.
    BindBitFields();
    AfterVariablesCreated();
}

void TBaseDevState::Add(TVariable* Variable) {
    TVariableList::Add(Variable);
    // Each variable takes whatever version is current when it is added, so variables added after a
    // ModuleVersion(3) call have minimum version 3.
    Variable->SetMinimumVersion(FCurrentCreateVersion);
}

void TBaseDevState::InitializeVariables() {
    FInitCalled = true;
}

void TBaseDevState::ReportMissingBitField(TBoolVariable* BitVariable, TBoolVariable* ByteVariable) {
    throw EDataException(QStringLiteral("Field for bit variable %s in byte %s not declared"),
                         {BitVariable->Name(), ByteVariable->Name()});
}

void TBaseDevState::BindBitFields() {
    TBitFieldTable fields;
    DeclareBitFields(fields);
    const QString& suffix = VariableSuffix();
    for (TVariable* variable : Variables()) {
        auto* flag = dynamic_cast<TBoolVariable*>(variable);
        if (!flag || !flag->HasMaskedVariables()) {
            continue;
        }
        for (TBoolVariable* view : flag->MaskedVariables()) {
            QString name = view->Name();
            // With suffix "_UI", the view "Alarm_UI" becomes "Alarm" and looks for the field
            // "FAlarm"; a name without the suffix is used unchanged.
            if (!suffix.isEmpty() && name.endsWith(suffix)) {
                name.chop(suffix.size());
            }
            const QString fieldName = QStringLiteral("F") + name;
            auto slot =
                std::find_if(fields.FSlots.begin(), fields.FSlots.end(),
                             [&fieldName](const TBitFieldTable::TSlot& s) { return s.Name == fieldName; });
            // Every view is a TBoolByteVariable (only CreateMasked makes views).
            auto* byteView = dynamic_cast<TBoolByteVariable*>(view);
            // When a descendant's ReportMissingBitField returns instead of raising, the view is
            // skipped and no field is written.
            if (slot == fields.FSlots.end() || !byteView) {
                ReportMissingBitField(view, flag);
                continue;
            }
            *slot->Field = byteView;
            slot->Filled = true;
        }
    }
    // Checked only after every view was handled, so the error names a declared field that no view
    // matched.
    for (const auto& slot : fields.FSlots) {
        if (!slot.Filled) {
            throw EDataException(QStringLiteral("Field %s declared, but no bit variable of that name exists"),
                                 {slot.Name});
        }
    }
}

void TBaseDevState::Merge(bool DevStateOnly) {
    (void)DevStateOnly;
    FParent->Append(this, 0, -1);
}

// The UI state's first deviceCount variables are the twins of the device variables; with 40 device
// variables, DevStateOnly passes (0, 40) and otherwise (40, -1) for the UI-only rest.
void TBaseDevState::Merge(bool DevStateOnly, TBaseDevState* ADevState, TBaseDevState* AUIState) {
    const int deviceCount = ADevState->VariableCount();
    if (DevStateOnly) {
        // The one-argument Merge is virtual, so a device state's override runs here.
        ADevState->Merge(true);
        AUIState->FParent->Append(AUIState, 0, deviceCount);
    } else {
        AUIState->FParent->Append(AUIState, deviceCount, -1);
    }
}

QString TBaseDevState::VarName(const QString& AName) const {
    return SectionVarName(FCurrentCreateSection, AName, VariableSuffix());
}

QString TBaseDevState::VarNameF(const QString& AFormat, std::initializer_list<TVarRec> Args) const {
    return VarName(Format(AFormat, Args));
}

bool TBaseDevState::IsModuleCompatible() const {
    return FGetModuleCompatible ? FGetModuleCompatible() : false;
}

// ------------------------------------------------------------------------------------------------
// TVariablesHolder

TVariablesHolder::TVariablesHolder(TBaseDevState* AOwner, const QString& AName)
    : QObject(AOwner), FState(AOwner) {
    setObjectName(AName);
}

void TVariablesHolder::AfterConstruction() {
    // Both indices start at 0, so a descendant constructor that leaves either unset fails here.
    if (FFirstVariableIndex <= 0 || FLastVariableIndex <= 0) {
        throw EProgrammingError(
            QStringLiteral("FFirstVariableIndex and FLastVariableIndex not assigned in %s"), {HolderName()});
    }
}

QString TVariablesHolder::MemberVarName(const QString& AName) const {
    return FState->VarNameF(QStringLiteral("%s_%s"), {HolderName(), AName});
}

QString TVariablesHolder::MemberVarNameF(const QString& AFormat, std::initializer_list<TVarRec> Args) const {
    return MemberVarName(Format(AFormat, Args));
}

TVariable* TVariablesHolder::FindMember(TVariablesHolder* Other, TVariable* AVariable) const {
    // Drops Other's name and its "_" from the member's name and puts this holder's name in front:
    // "A_Speed" from holder "A" becomes "B_Speed" for holder "B".
    const QString name =
        HolderName() + QLatin1Char('_') + AVariable->Name().mid(Other->HolderName().size() + 1);
    return FState->GetVariableByName(name);
}

void TVariablesHolder::CopyVariableFrom(TVariablesHolder* Other, TVariable* AVariable) {
    TVariable* counterpart = FindMember(Other, AVariable);
    if (!counterpart) {
        return;
    }
    auto* targetBit = dynamic_cast<TBoolByteVariable*>(counterpart);
    auto* sourceBit = dynamic_cast<TBoolByteVariable*>(AVariable);
    // A bit view with a source takes only its Enabled bit; every other pair copies raw data.
    if (targetBit && targetBit->Source() && sourceBit) {
        targetBit->SetEnabled(sourceBit->Enabled());
    } else {
        CopyVariableRawData(AVariable, counterpart);
    }
}

void TVariablesHolder::CopyFrom(TVariablesHolder* Other) {
    for (int i = Other->FFirstVariableIndex; i <= Other->FLastVariableIndex; ++i) {
        CopyVariableFrom(Other, Other->FState->GetVariableByIndex(i));
    }
}

bool TVariablesHolder::CompareVariableWith(TVariablesHolder* Other, TVariable* AVariable) {
    TVariable* counterpart = FindMember(Other, AVariable);
    // A member of Other with no counterpart here counts as different.
    return !counterpart || RawDataDiffers(AVariable, counterpart);
}

bool TVariablesHolder::CompareTo(TVariablesHolder* Other) {
    for (int i = Other->FFirstVariableIndex; i <= Other->FLastVariableIndex; ++i) {
        if (CompareVariableWith(Other, Other->FState->GetVariableByIndex(i))) {
            return true;
        }
    }
    return false;
}

void TVariablesHolder::SetOnAfterVariableChange(const TVariableEvent& AEvent) {
    for (int i = FFirstVariableIndex; i <= FLastVariableIndex; ++i) {
        FState->GetVariableByIndex(i)->SetOnAfterChange(AEvent);
    }
}

void TVariablesHolder::ResetDefaults() {
    for (int i = FFirstVariableIndex; i <= FLastVariableIndex; ++i) {
        TVariable* v = FState->GetVariableByIndex(i);
        if (v->ReadOnly()) {
            v->Clear(true);
        } else {
            v->ResetDefault(true);
        }
    }
}

void TVariablesHolder::SaveValues() {
    // One double per member in index order; slot k belongs to index FFirstVariableIndex + k.
    FSavedRawData.clear();
    for (int i = FFirstVariableIndex; i <= FLastVariableIndex; ++i) {
        FSavedRawData.push_back(FState->GetVariableByIndex(i)->DoubleValue());
    }
}

bool TVariablesHolder::CheckValuesChanged() {
    for (int i = FFirstVariableIndex; i <= FLastVariableIndex; ++i) {
        const auto k = static_cast<std::size_t>(i - FFirstVariableIndex);
        // A value never saved counts as changed.
        if (k >= FSavedRawData.size() || FState->GetVariableByIndex(i)->Diffrent(FSavedRawData[k], 0.001)) {
            return true;
        }
    }
    return false;
}

void TVariablesHolder::RestoreValues() {
    for (int i = FFirstVariableIndex; i <= FLastVariableIndex; ++i) {
        const auto k = static_cast<std::size_t>(i - FFirstVariableIndex);
        // Members past the saved count, as after a run that grew since SaveValues, keep their
        // current values.
        if (k < FSavedRawData.size()) {
            FState->GetVariableByIndex(i)->SetDoubleValue(FSavedRawData[k]);
        }
    }
}
