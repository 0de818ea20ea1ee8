/*
 * Keeps recorder channel lists, binds a module to its protocol, tracks whether the module is
 * compatible, and registers the module's commands into named fields. The protocol reports through
 * a TModuleCompatibleSetter that SetProtocol stores, and SetModuleCompatible passes a loss up the
 * parent chain to the manager. GetModuleCompatible requires the manager not to be offline, the
 * module to be enabled and its parent chain, or the manager for a top module, to agree. Each
 * TCommandField adds itself to the module while the descendant's members are built, the
 * descendant's constructor body then registers its commands through AssignField, and Create
 * finishes with CheckCommandFields.
 */
#include "Lib.BaseModule.h"

#include <algorithm>

namespace {

// The one handler a module puts into its protocol's SetDeviceCompatible; recognisable, so a
// protocol bound to another module is refused.
struct TModuleCompatibleSetter {
    TBaseModule* Module;
    // SetProtocol reads this type back through std::function::target, so only this exact handler
    // shows which module owns the protocol.
    void operator()(bool Value) const { Module->SetModuleCompatible(Value); }
};

}  // namespace

// ------------------------------------------------------------------------------------------------
// TVariableRec

TVariableRec::TVariableRec(const TVariableRec& Other)
    : Source(Other.Source),
      RangeMin(Other.RangeMin),
      RangeMax(Other.RangeMax),
      Recorded(Other.Recorded),
      Visible(Other.Visible),
      Permanent(Other.Permanent),
      Category(Other.Category),
      TopCategory(Other.TopCategory) {}

bool TVariableRec::Equals(const TVariableRec* Other) const {
    // Template and UiVarIdx do not take part, so a change in either alone leaves Assign from
    // copying.
    return Other && Source == Other->Source && RangeMin == Other->RangeMin && RangeMax == Other->RangeMax &&
           Recorded == Other->Recorded && Visible == Other->Visible && Permanent == Other->Permanent &&
           Category == Other->Category && TopCategory == Other->TopCategory;
}

// ------------------------------------------------------------------------------------------------
// TVariableRecList

int TVariableRecList::Add(TVariable* Variable, double RangeMin, double RangeMax,
                          const QString& DisplayTemplate, bool Recorded, bool Visible, bool Permanent) {
    auto rec = std::make_unique<TVariableRec>();
    rec->Source = Variable;
    rec->RangeMin = RangeMin;
    rec->RangeMax = RangeMax;
    rec->Template = DisplayTemplate;
    rec->Recorded = Recorded;
    rec->Visible = Visible;
    rec->Permanent = Permanent;
    // The descriptor keeps the list's categories as they are at this call; setting a category
    // later leaves it unchanged.
    rec->Category = FCategory;
    rec->TopCategory = FTopCategory;
    return Add(std::move(rec));
}

int TVariableRecList::Add(std::unique_ptr<TVariableRec> Rec) {
    FList.push_back(std::move(Rec));
    return Count() - 1;
}

void TVariableRecList::SetCategory(const QString& Value) {
    FCategory = Value;
    // The watch list keeps each category once, in the order it was first set.
    if (!FCategoryWatchList.contains(Value)) {
        FCategoryWatchList.append(Value);
    }
}

bool TVariableRecList::Changed() {
    // Reading the flag clears it, so only the first caller after a change sees true.
    const bool changed = FChanged;
    FChanged = false;
    return changed;
}

void TVariableRecList::Assign(const TVariableRecList* Other) {
    if (!Other) {
        FChanged = true;
        Clear();
        return;
    }
    if (Count() != Other->Count()) {
        FChanged = true;
    } else {
        // The loop stops at the first difference; when FChanged was already true no comparison
        // runs and the copy below always happens.
        for (int i = 0; i < Count() && !FChanged; ++i) {
            FChanged = !Items(i)->Equals(Other->Items(i));
        }
    }
    if (!FChanged) {
        return;
    }
    Clear();
    for (const auto& source : Other->FList) {
        auto rec = std::make_unique<TVariableRec>(*source);
        // The copy constructor leaves Template empty and UiVarIdx 0, so the template is copied
        // here and the index stays for the recorder to fill.
        rec->Template = source->Template;
        Add(std::move(rec));
    }
}

QStringList TVariableRecList::GetAndClearWatchList() {
    QStringList watched = FCategoryWatchList;
    FCategoryWatchList.clear();
    return watched;
}

int TVariableRecList::IndexOf(const QString& VariableName) const {
    // The kept name hashes rule out nearly every other variable without a look at its name.
    const std::uint32_t hash = TVariable::HashName(VariableName);
    for (int i = 0; i < Count(); ++i) {
        const TVariable* source = FList[static_cast<std::size_t>(i)]->Source;
        // Descriptors without a source are skipped, and the full name is compared only when the
        // hashes agree.
        if (source && source->NameHash() == hash && source->Name() == VariableName) {
            return i;
        }
    }
    return -1;
}

// ------------------------------------------------------------------------------------------------
// TCommandFieldBase

TCommandFieldBase::TCommandFieldBase(TBaseModule* AModule, const char* AFieldName)
    : FFieldName(QString::fromLatin1(AFieldName)) {
    // The descendant's command fields are members, so they are built and added here before its
    // constructor body registers any command.
    AModule->AddCommandField(this);
}

// ------------------------------------------------------------------------------------------------
// TBaseModule

TBaseModule::TBaseModule(IManager* AManager, TGlobalUIState*, TGlobalDevState*, TBaseProtocol* AProtocol,
                         const QString& AName)
    : QObject(AManager->GetModuleOwner()), FManager(AManager) {
    setObjectName(AName);
    SetProtocol(AProtocol);
    FEnabled.store(false);
    FManager->AddModule(this);
}

TBaseModule::~TBaseModule() = default;

void TBaseModule::SetProtocol(TBaseProtocol* Value) {
    if (!Value) {
        return;
    }
    // An empty handler means the protocol is free; a handler of another type or for another module
    // means it is taken.
    if (Value->FSetDeviceCompatible) {
        const auto* setter = Value->FSetDeviceCompatible.target<TModuleCompatibleSetter>();
        if (!setter || setter->Module != this) {
            throw EProgrammingError(
                QStringLiteral("Unable to use a protocol with initialized SetDeviceCompatible (protocol used "
                               "in another module)"));
        }
    }
    FProtocol = Value;
    // Binding the same protocol to this module again only replaces its handler with an identical
    // one.
    FProtocol->FSetDeviceCompatible = TModuleCompatibleSetter{this};
}

bool TBaseModule::GetModuleCompatible() {
    // The offline mode and the enabled flag are checked before the parent chain is asked.
    if (FManager->IsOffLineModeActive() || !FEnabled.load()) {
        return false;
    }
    if (FParent) {
        if (!FParent->GetModuleCompatible()) {
            return false;
        }
    } else if (!FManager->TopModuleGetCompatible(this)) {
        return false;
    }
    return FModuleCompatible.load();
}

void TBaseModule::SetModuleCompatible(bool Value) {
    // exchange returns the old value: true to false goes on, false to false and any change to true
    // stop here.
    if (FModuleCompatible.exchange(Value) == Value || Value) {
        return;
    }
    // Losing compatibility goes up the chain and ends the manager's mode at the top.
    if (FParent) {
        FParent->SetModuleCompatible(false);
    } else {
        FManager->TopModuleCompatibleLost(this);
    }
}

int TBaseModule::GetModuleVersion() {
    // Without a version variable the version is 0.
    return FVersionVariable ? FVersionVariable->IntValue() : 0;
}

void TBaseModule::AddRecorderVariables(TVariableRecList*) {}

void TBaseModule::SetStandardSettings(const TSectionNames&) {}

void TBaseModule::WriteAllParameters(const TDataTransferOptions&) {}

void TBaseModule::ReconfigureCommands(std::uint8_t, std::uint8_t) {}

void TBaseModule::EnableAllCommands() {
    for (TModuleCommand* command : FAllCommands) {
        command->SetEnabled(true);
    }
}

void TBaseModule::SetLogic(ILogic* Value) {
    // Commands registered later receive the logic from RegisterCommand.
    FLogic = Value;
    for (TModuleCommand* command : FAllCommands) {
        command->SetLogic(Value);
    }
}

void TBaseModule::AddCommandField(TCommandFieldBase* Field) {
    // Field names must be unique within a module, compared exactly.
    const bool declared =
        std::any_of(FCommandFields.begin(), FCommandFields.end(),
                    [Field](const TCommandFieldBase* f) { return f->FieldName() == Field->FieldName(); });
    if (declared) {
        throw EProgrammingError(QStringLiteral("Command field %s declared twice in module %s"),
                                {Field->FieldName(), objectName()});
    }
    FCommandFields.push_back(Field);
}

void TBaseModule::AssignField(QObject* Command) {
    // The command "GetSpeed" fills the field "FGetSpeed".
    const QString fieldName = QStringLiteral("F") + Command->objectName();
    auto it = std::find_if(FCommandFields.begin(), FCommandFields.end(),
                           [&fieldName](const TCommandFieldBase* f) { return f->FieldName() == fieldName; });
    if (it == FCommandFields.end()) {
        throw EProgrammingError(QStringLiteral("No command field %s in module %s"),
                                {fieldName, objectName()});
    }
    if ((*it)->Filled()) {
        throw EProgrammingError(QStringLiteral("Command field %s of module %s filled twice"),
                                {fieldName, objectName()});
    }
    // Fill refuses a command whose class differs from the field's type.
    if (!(*it)->Fill(Command)) {
        throw EProgrammingError(QStringLiteral("Command field %s of module %s cannot hold that command"),
                                {fieldName, objectName()});
    }
}

void TBaseModule::CheckCommandFields() const {
    for (const TCommandFieldBase* field : FCommandFields) {
        if (!field->Filled()) {
            throw EProgrammingError(QStringLiteral("Command field %s of module %s not filled"),
                                    {field->FieldName(), objectName()});
        }
    }
}

void TBaseModule::RegisterCommand(TModuleCommand* ACommand, bool Assign) {
    // The command joins FAllCommands before AssignField, so a failed assignment still leaves it
    // listed.
    FAllCommands.push_back(ACommand);
    ACommand->SetLogic(FLogic);
    if (Assign) {
        AssignField(ACommand);
    }
}

TGetCommand* TBaseModule::RegisterGetCommand(const QString& AName, std::uint8_t CommandCode) {
    auto* command = new TGetCommand(this, QStringLiteral("Get") + AName, CommandCode);
    RegisterCommand(command, true);
    return command;
}

void TBaseModule::RegisterGetCommand(const QString& AName, std::uint8_t CommandCode, TGetCommand*& Field) {
    Field = new TGetCommand(this, QStringLiteral("Get") + AName, CommandCode);
    // Here the caller's own variable receives the command and no named field is filled.
    RegisterCommand(Field, false);
}

TReadWriteCommand* TBaseModule::RegisterReadWriteCommand(const QString& AName, std::uint8_t ReadCode,
                                                         std::uint8_t WriteCode) {
    TReadWriteCommand* pair = nullptr;
    RegisterReadWriteCommand(AName, ReadCode, WriteCode, pair);
    // The pair's own object name chooses the field; its read and write commands fill none.
    AssignField(pair);
    return pair;
}

void TBaseModule::RegisterReadWriteCommand(const QString& AName, std::uint8_t ReadCode,
                                           std::uint8_t WriteCode, TReadWriteCommand*& Field) {
    Field = new TReadWriteCommand(this, AName, ReadCode, WriteCode);
    RegisterCommand(Field->ReadCommand(), false);
    RegisterCommand(Field->WriteCommand(), false);
    FReadWriteCommands.push_back(Field);
}

TWriteCommand* TBaseModule::RegisterWriteCommand(const QString& AName, std::uint8_t CommandCode) {
    // Unlike the other registrations, this one passes ctWriteOnly to the command.
    auto* command = new TWriteCommand(this, QStringLiteral("Write") + AName, CommandCode, ctWriteOnly);
    RegisterCommand(command, true);
    return command;
}

TCustomCommand* TBaseModule::RegisterCustomCommand(const QString& AName, std::uint8_t CommandCode) {
    auto* command = new TCustomCommand(this, AName, CommandCode);
    RegisterCommand(command, true);
    return command;
}
