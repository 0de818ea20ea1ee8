/*
 * Models controller values as typed variables, each holding a fixed-length raw byte image and a
 * decoded value. The two are kept in step by optional decoder and encoder callbacks, or else by
 * each kind's own byte layout. A new value goes through the setter, then the encoder or built-in
 * layout, SetRawData, formatting and NotifyChange; incoming bytes go through SetRawData,
 * DecodeRawData, formatting and notification. Flag variables can carry bit views that read and
 * write masked bits of their source. TVariableList owns or borrows variables in order, indexes
 * them by name with an open-addressed hash table and by section, and copies raw data between lists
 * matched by position.
 */
#include "Lib.Variables.h"
#include "Lib.Common.h"
#include "Lib.Translate.h"

#include <QStringList>
#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

// Saturates instead of wrapping: 3000000000 becomes 2147483647 and -3000000000 becomes
// -2147483648.
int ClampToInt(std::int64_t Value) {
    return static_cast<int>(std::clamp<std::int64_t>(Value, std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max()));
}

// Half to even; a value beyond the 32-bit range becomes its nearest end, never a wrapped number.
int RoundToInt(double Value) {
    return ClampToInt(Round(Value));
}

// Built-in codec for eight-byte doubles. The IEEE bit pattern is written least significant byte
// first on any host, so 1.0 (bits 0x3FF0000000000000) is stored as 00 00 00 00 00 00 F0 3F. Any
// other length throws before a byte is touched.
void StandardDoubleToRaw(TVariable* Variable, std::span<std::uint8_t> RawData) {
    if (RawData.size() != sizeof(double)) {
        throw EVariableError(QStringLiteral(
            "Pointer conversion double to raw bytes can be performed only, when raw data length is equal to "
            "SizeOf(Double)"));
    }
    const auto bits = std::bit_cast<std::uint64_t>(Variable->DoubleValue());
    for (std::size_t i = 0; i < sizeof(double); ++i) {
        RawData[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

// Inverse of StandardDoubleToRaw: the bytes are assembled least significant first and the
// resulting double is handed to SetDoubleValue.
void StandardRawToDouble(TVariable* Variable, std::span<std::uint8_t> RawData) {
    if (RawData.size() != sizeof(double)) {
        throw EVariableError(QStringLiteral(
            "Pointer conversion raw bytes to double can be performed only, when raw data length is equal to "
            "SizeOf(Double)"));
    }
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < sizeof(double); ++i) {
        bits |= std::uint64_t(RawData[i]) << (8 * i);
    }
    Variable->SetDoubleValue(std::bit_cast<double>(bits));
}

// Writes four bytes, least significant first, without checking RawData's size; TSingleVariable
// constructs with exactly four. Values beyond float range, infinities included, are first pinned
// to plus or minus FLT_MAX, so 1e39 is stored as the largest float. NaN skips the clamp and stays
// NaN.
void SingleToRaw(TVariable* Variable, std::span<std::uint8_t> RawData) {
    double value = Variable->DoubleValue();
    if (!std::isnan(value)) {
        value = std::clamp(value, double(-FLT_MAX), double(FLT_MAX));
    }
    const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(value));
    for (std::size_t i = 0; i < 4; ++i) {
        RawData[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

// Reads four bytes least significant first as a float and widens it to double; like SingleToRaw it
// relies on RawData holding at least four bytes.
void RawToSingle(TVariable* Variable, std::span<std::uint8_t> RawData) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        bits |= std::uint32_t(RawData[i]) << (8 * i);
    }
    Variable->SetDoubleValue(std::bit_cast<float>(bits));
}

// Stands in for the encoder while a constant's default is set without touching its bytes.
void KeepRawData(TVariable*, std::span<std::uint8_t>) {}

// Section texts, one shared copy per distinct text: every variable names one and the program has
// only a few dozen sections. A variable keeps the index; the array never moves, so a text read
// through an index another thread published stays valid. Variables are made section by section,
// so the last text found usually matches at once.
constexpr std::uint16_t KNoSection = 0;
constexpr std::uint16_t KOwnSection = 0xFFFF;  // the variable keeps its own copy
constexpr std::size_t KKeptSections = 1024;    // far above the program's sections; a bound all the same
using TSectionTexts = std::array<QString, KKeptSections>;

TSectionTexts& SectionTexts() {
    static auto* texts = new TSectionTexts();  // kept to the end: variables outlive static objects
    return *texts;
}

// Returns the index of Text in SectionTexts, adding it if new. Index 0 means no section, so stored
// texts take 1 to 1023; once all are used, a new text gets KOwnSection and the caller keeps its
// own copy. Lookups try the last index returned, then scan. All of this runs under one mutex,
// while Section() indexes the array without it, relying on a slot never being written again once
// its index has been returned.
std::uint16_t SharedSectionId(QStringView Text) {
    if (Text.isEmpty()) {
        return KNoSection;
    }
    static std::mutex lock;
    static std::size_t count = 1;
    static std::size_t last = 0;
    std::lock_guard guard(lock);
    TSectionTexts& texts = SectionTexts();
    // last stays 0 until the first text is stored, so the shortcut is skipped on the first calls.
    if (last != 0 && texts[last] == Text) {
        return static_cast<std::uint16_t>(last);
    }
    for (std::size_t i = 1; i < count; ++i) {
        if (texts[i] == Text) {
            last = i;
            return static_cast<std::uint16_t>(i);
        }
    }
    if (count >= KKeptSections) {
        return KOwnSection;
    }
    // The text is written before its index is returned, so no caller can hold the index before its
    // slot is filled.
    texts[count] = Text.toString();
    last = count++;
    return static_cast<std::uint16_t>(last);
}

}  // namespace

// A text starting with '*' is returned whole, asterisk included, and is not translated.
QString TranslateVariableText(const QString& Text) {
    if (Text.startsWith(QLatin1Char('*'))) {
        return Text;
    }
    return ::Translate(Text);
}

// ------------------------------------------------------------------------------------------------
// TVariable

class TVariable::TChangeGuard {
public:
    // Marks the variable as mid-change for one scope, during which TDoubleVariable's DecodeRawData
    // and PutDoubleValue accept a missing converter instead of throwing. The destructor clears the
    // flag even when an exception leaves the scope. Because it sets and clears one bool, the exit
    // of an inner guard also clears the mark of an outer one.
    explicit TChangeGuard(TVariable* V) : FVariable(V) { FVariable->FChangeInProgress = true; }
    ~TChangeGuard() { FVariable->FChangeInProgress = false; }

private:
    TVariable* FVariable;
};

// Splits Name at its first colon: "Motor:Speed" gives section "Motor" and name "Speed", while
// "Speed" gets no section. The description starts out as the short name. A length of zero or less
// throws before the variable is added to AOwner, since registering with the owner is the last
// step.
TVariable::TVariable(TVariableList* AOwner, const QString& Name, const QString& VarUnit, int DataLength,
                     const QString& DisplayFormat) {
    const auto colon = Name.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        const QStringView section = QStringView(Name).left(colon);
        FSectionId = SharedSectionId(section);
        if (FSectionId == KOwnSection) {
            // A section beyond the shared table's room is kept per variable in the rare parts.
            OwnRareParts().Section = section.toString();
        }
        FName = Name.mid(colon + 1);
    } else {
        FName = Name;
    }
    FVarUnit = VarUnit;
    FVarDesc = FName;
    if (DataLength <= 0) {
        throw EVariableError(QStringLiteral("DataLength too low: %d"), {DataLength});
    }
    FRawData.assign(static_cast<std::size_t>(DataLength), 0);
    FDisplayFormat = DisplayFormat;
    FMinimumVersion = 1;
    // The hash is computed once here and then read by every list's name index.
    FNameHash = HashName(FName);
    if (AOwner) {
        AOwner->Add(this);
    }
}

std::uint32_t TVariable::HashName(QStringView Name) {
    // A fixed seed: the hash is kept with the variable and shared by every list it is in.
    const std::size_t h = qHash(Name, 0);
    // Folds the hash to 32 bits by xoring the high half into the low half, so both halves affect
    // the slot that a list's mask selects.
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

TVariable::~TVariable() = default;

// A variable without rare parts reads one shared, empty, immutable TRareParts; writers go through
// OwnRareParts, which allocates on first need.
const TVariable::TRareParts& TVariable::RareParts() const {
    static const TRareParts none;
    return FRareParts ? *FRareParts : none;
}

TVariable::TRareParts& TVariable::OwnRareParts() {
    if (!FRareParts) {
        FRareParts = std::make_unique<TRareParts>();
    }
    return *FRareParts;
}

// Same scheme as RareParts: with no listeners installed, a shared empty set is read.
const TVariableListeners& TVariable::Listeners() const {
    static const TVariableListeners none;
    return FListeners ? *FListeners : none;
}

// Copy-on-write: a new listener set is built from the current one and swapped in. A set already
// held by a running NotifyChange stays unchanged and alive until that call drops it.
void TVariable::SetOnChange(const TVariableReasonEvent& Value) {
    auto listeners = std::make_shared<TVariableListeners>(Listeners());
    listeners->OnChange = Value;
    FListeners = std::move(listeners);
}

void TVariable::SetOnStringChange(const TVariableEvent& Value) {
    auto listeners = std::make_shared<TVariableListeners>(Listeners());
    listeners->OnStringChange = Value;
    FListeners = std::move(listeners);
}

// Clearing a handler that was never set allocates nothing; setting one, or clearing one once rare
// parts exist, writes through OwnRareParts.
void TVariable::SetOnValueToColor(const TValueToColorConversion& Value) {
    if (Value || FRareParts) {
        OwnRareParts().OnValueToColor = Value;
    }
}

void TVariable::SetOnValidateValue(const TValueVersionValidation& Value) {
    if (Value || FRareParts) {
        OwnRareParts().OnValidateValue = Value;
    }
}

// One recursive mutex for the whole process, so the thread holding it can enter again through
// nested calls. Enter and Leave ignore their name and flag arguments and must be paired on the
// same thread.
std::recursive_mutex& TVariable::AtomicSection() {
    static std::recursive_mutex section;
    return section;
}

void TVariable::EnterAtomicSection(const QString&, bool) {
    AtomicSection().lock();
}

void TVariable::LeaveAtomicSection(const QString&, bool) {
    AtomicSection().unlock();
}

// Removes the variable from AOwner before deleting it, so the list holds no pointer to freed
// memory; with a null owner it only deletes.
void TVariable::DiscardFailed(TVariable* Variable, TVariableList* AOwner) {
    if (AOwner) {
        AOwner->Remove(Variable);
    }
    delete Variable;
}

// Ids other than KOwnSection index the shared table. Id 0 reads slot 0, which SharedSectionId
// never fills, so a variable without a section reads an empty text.
const QString& TVariable::Section() const {
    if (FSectionId == KOwnSection) {
        return RareParts().Section;
    }
    return SectionTexts()[FSectionId];
}

// Rebuilds "Section:Name" from the split parts; a variable without a section gives its short name
// alone.
QString TVariable::FullName() const {
    const QString& section = Section();
    return section.isEmpty() ? FName : section + QLatin1Char(':') + FName;
}

// Returns false when no decoder is set, which tells callers to fall back to the kind's own layout.
bool TVariable::DoRawToValue() {
    if (!FOnRawToValue) {
        return false;
    }
    // The decoder sets the value through the value setters; those must not encode it back, or a
    // conversion that is not exactly reversible would change the bytes the controller sent.
    const bool outer = FDecoding;
    // The previous flag is restored rather than cleared, so a nested decode of the same variable
    // leaves the outer one still marked; the catch restores it before rethrowing.
    FDecoding = true;
    try {
        FOnRawToValue(this, std::span<std::uint8_t>(FRawData));
    } catch (...) {
        FDecoding = outer;
        throw;
    }
    FDecoding = outer;
    return true;
}

// While decoding it returns true without calling the encoder, so callers treat the bytes as
// current. It returns false only when no encoder exists, which leaves the built-in layout to the
// caller.
bool TVariable::DoValueToRaw() {
    if (FDecoding) {
        return true;
    }
    if (!FOnValueToRaw) {
        return false;
    }
    FOnValueToRaw(this, std::span<std::uint8_t>(FRawData));
    return true;
}

// A custom text handler writes FFormatted directly, so the cached number text is marked invalid
// before the handler runs.
bool TVariable::DoValueToString() {
    if (!FOnValueToString) {
        return false;
    }
    FNumberTextValid = false;
    FOnValueToString(this, FFormatted);
    return true;
}

// Skips formatting when the value's bit pattern equals the last one formatted with the current
// format. Integers pass their 32-bit pattern and reals their 64-bit one, so 0.0 and -0.0 are
// formatted separately. The flag drops before Format runs, so if Format throws, the cache stays
// invalid rather than paired with the wrong bits.
void TVariable::FormatNumber(const TVarRec& Value, std::uint64_t ValueBits) {
    if (FNumberTextValid && FNumberTextBits == ValueBits) {
        return;
    }
    FNumberTextValid = false;
    FFormatted = Format(FDisplayFormat, {Value});
    FNumberTextBits = ValueBits;
    FNumberTextValid = true;
}

// Installing a decoder decodes the bytes already held right away; installing a null one only
// reformats. Both steps run with ChangeInProgress set, and the value is formatted once more after
// the guard has ended.
void TVariable::SetOnRawToValue(const TRawValueConversion& Value) {
    if (Value == FOnRawToValue) {
        return;
    }
    {
        TChangeGuard guard(this);
        FOnRawToValue = Value;
        DoRawToValue();
        FormatValue();
    }
    FormatValue();
}

// Encoders must be set before decoders: once a decoder exists, a different encoder throws, while
// an equal one returns early. A new encoder rewrites the bytes from the current value at once,
// under the change guard.
void TVariable::SetOnValueToRaw(const TRawValueConversion& Value) {
    if (Value == FOnValueToRaw) {
        return;
    }
    if (FOnRawToValue) {
        throw EVariableError(QStringLiteral("Assign OnRawToValue after OnValueToRaw in %s"), {FName});
    }
    TChangeGuard guard(this);
    FOnValueToRaw = Value;
    DoValueToRaw();
    FormatValue();
}

void TVariable::SetOnValueToString(const TValueToStringConversion& Value) {
    FOnValueToString = Value;
    FormatValue();
}

// Applies only the handlers that are not null, encoder before decoder to keep SetOnValueToRaw's
// order rule; null arguments leave the existing handlers in place.
void TVariable::SetEvents(const TRawValueConversion& _OnRawToValue, const TRawValueConversion& _OnValueToRaw,
                          const TValueToStringConversion& _OnValueToString,
                          const TValueToColorConversion& _OnValueToColor,
                          const TVariableEvent& _OnAfterChange) {
    if (_OnValueToRaw) {
        SetOnValueToRaw(_OnValueToRaw);
    }
    if (_OnRawToValue) {
        SetOnRawToValue(_OnRawToValue);
    }
    if (_OnValueToString) {
        SetOnValueToString(_OnValueToString);
    }
    if (_OnValueToColor) {
        SetOnValueToColor(_OnValueToColor);
    }
    if (_OnAfterChange) {
        SetOnAfterChange(_OnAfterChange);
    }
}

// Runs in a fixed order: change listeners, then each dependant's Refresh with notification, then
// the after-change handler. Listeners hear a forced refresh as an ordinary copy.
void TVariable::NotifyChange(TVariableReasonChange Reason) {
    if (Reason == vcCopyRefresh) {
        Reason = vcCopyData;
    }
    // Held while it runs: a listener may install others.
    if (const auto listeners = FListeners; listeners && listeners->OnChange) {
        listeners->OnChange(this, Reason);
    }
    // By index, and through the pointer each time: a handler may add dependants.
    for (std::size_t i = 0; FRareParts && i < FRareParts->DependentVariables.size(); ++i) {
        FRareParts->DependentVariables[i]->Refresh(true);
    }
    if (FOnAfterChange) {
        FOnAfterChange(this);
    }
}

// A size mismatch throws before any byte changes. Bytes are copied one at a time, and only a real
// difference goes on to decode, format and notify, unless the reason is vcCopyRefresh, which
// forces them. Example: writing {1,2} over {1,2} with vcCopyData returns quietly, while
// vcCopyRefresh decodes again.
void TVariable::SetRawData(const TRawData& Data, TVariableReasonChange Reason, bool Notify) {
    if (Data.size() != FRawData.size()) {
        throw EVariableError(QStringLiteral("Internal data size (%d) and passed data size (%d) do not match"),
                             {DataLength(), static_cast<int>(Data.size())});
    }
    bool changed = false;
    for (std::size_t i = 0; i < Data.size(); ++i) {
        if (FRawData[i] != Data[i]) {
            FRawData[i] = Data[i];
            changed = true;
        }
    }
    if (!changed && Reason != vcCopyRefresh) {
        return;
    }
    DecodeRawData();
    FormatValue();
    if (Notify) {
        NotifyChange(Reason);
    }
}

bool TVariable::RawDataContainsOnly(std::uint8_t Pattern) {
    return std::all_of(FRawData.begin(), FRawData.end(), [Pattern](std::uint8_t b) { return b == Pattern; });
}

void TVariable::RawDataFillWith(std::uint8_t Pattern) {
    SetRawData(TRawData(FRawData.size(), Pattern), true);
}

// A variable set to ignore resets is left untouched. The zero bytes are forced through decoding
// even when already zero, so a value that was set without touching the bytes is brought back in
// line. The dirty mark is dropped, and listeners hear vcInternal instead of a copy reason.
void TVariable::Clear(bool Notify) {
    if (FIgnoreValueReset) {
        return;
    }
    SetRawData(TRawData(FRawData.size(), 0), vcCopyRefresh, false);
    SetDirty(false);
    if (Notify) {
        NotifyChange(vcInternal);
    }
}

// Always throws: a read-only variable gets a message pointing to CreateParam, and any other kind
// gets an unknown-type message.
void TVariable::RaiseNoDefault() const {
    if (FVariableType == vtypeReadOnly) {
        throw EVariableError(
            QStringLiteral("Variable \"%s\" has no default data, use CreateParam constructor first"),
            {FName});
    }
    throw EVariableError(QStringLiteral("Variable \"%s\" has unknown VariableType (%d)"),
                         {FName, static_cast<int>(FVariableType)});
}

// Only int and double param or const kinds have a default here; any other kind throws through
// RaiseNoDefault before the dirty mark or the listeners are touched.
void TVariable::ResetDefault(bool Notify) {
    if (FIgnoreValueReset) {
        return;
    }
    switch (FVariableType) {
        case vtypeIntParam:
        case vtypeIntConst:
            SetIntValue(FDefaultInt);
            break;
        case vtypeDoubleParam:
        case vtypeDoubleConst:
            SetDoubleValue(FDefaultDouble);
            break;
        default:
            RaiseNoDefault();
    }
    // The default takes the value its raw bytes hold: one between two steps of the raw grid would
    // be saved as itself and read back as a neighbouring step.
    if (DoRawToValue()) {
        FormatValue();
    }
    SetDirty(false);
    if (Notify) {
        NotifyChange(vcInternal);
    }
}

// Decodes again only when FRefreshRawData is set, otherwise it only reformats. Listeners hear
// vcCopyData. NotifyChange calls this with Notify true on each dependant.
void TVariable::Refresh(bool Notify) {
    if (FRefreshRawData) {
        DecodeRawData();
    }
    FormatValue();
    if (Notify) {
        NotifyChange(vcCopyData);
    }
}

// Only marks the variable: neither value nor bytes change until ResetDefault or a setter runs.
// InitIntParam does both steps.
void TVariable::MakeIntParam(int DefaultValue) {
    FVariableType = vtypeIntParam;
    FPersistable = true;
    FDefaultInt = DefaultValue;
}

void TVariable::MakeDoubleParam(double DefaultValue) {
    FVariableType = vtypeDoubleParam;
    FPersistable = true;
    FDefaultDouble = DefaultValue;
}

// Constants are not persisted. With StandardConversion the default goes through the normal encoder
// into the bytes. Otherwise the encoder is swapped for KeepRawData, so only the value changes and
// the bytes keep what they had; the real encoder is restored even if the setter throws.
void TVariable::SetConstDefaultIntValue(int DefaultValue, bool StandardConversion) {
    FVariableType = vtypeIntConst;
    FPersistable = false;
    FDefaultInt = DefaultValue;
    if (StandardConversion) {
        SetIntValue(DefaultValue);
        return;
    }
    TRawValueConversion encoder = FOnValueToRaw;
    FOnValueToRaw = TRawValueConversion(&KeepRawData);
    try {
        SetIntValue(DefaultValue);
    } catch (...) {
        FOnValueToRaw = encoder;
        throw;
    }
    FOnValueToRaw = encoder;
}

// Same scheme for doubles. For a TDoubleVariable, KeepRawData also counts as an encoder, so
// PutDoubleValue formats and notifies instead of throwing for lack of one.
void TVariable::SetConstDefaultDoubleValue(double DefaultValue, bool StandardConversion) {
    FVariableType = vtypeDoubleConst;
    FPersistable = false;
    FDefaultDouble = DefaultValue;
    if (StandardConversion) {
        SetDoubleValue(DefaultValue);
        return;
    }
    TRawValueConversion encoder = FOnValueToRaw;
    FOnValueToRaw = TRawValueConversion(&KeepRawData);
    try {
        SetDoubleValue(DefaultValue);
    } catch (...) {
        FOnValueToRaw = encoder;
        throw;
    }
    FOnValueToRaw = encoder;
}

// Repeating the same format and handler does nothing. A new format also drops the cached number
// text, since that cache is keyed only on the value's bits.
void TVariable::SetCustomFormatting(const QString& ADisplayFormat, const TValueToStringConversion& Handler) {
    const bool newFormat = ADisplayFormat != FDisplayFormat;
    const bool changed = newFormat || !(Handler == FOnValueToString);
    if (newFormat) {
        FNumberTextValid = false;
    }
    FDisplayFormat = ADisplayFormat;
    FOnValueToString = Handler;
    if (changed) {
        FormatValue();
    }
}

// Starts from stdColor and lets the color handler, if one is set, overwrite it; without a handler
// the standard color is returned unchanged.
TColor TVariable::GetColor(TColor stdColor) {
    TColor color = stdColor;
    if (const auto& handler = RareParts().OnValueToColor) {
        handler(this, color);
    }
    return color;
}

bool TVariable::HasDependentVariable(TVariable* Variable) const {
    const TVariables& dependants = RareParts().DependentVariables;
    return std::find(dependants.begin(), dependants.end(), Variable) != dependants.end();
}

void TVariable::AddDependentVariables(std::initializer_list<TVariable*> Vars) {
    AddDependentVariables(TVariables(Vars));
}

// Appends each variable, repeats included. For a flag with bit views it also appends those views,
// recursively, so a refresh of this variable reaches every view of that flag.
void TVariable::AddDependentVariables(const TVariables& Vars) {
    for (TVariable* v : Vars) {
        OwnRareParts().DependentVariables.push_back(v);
        if (auto* flag = dynamic_cast<TBoolVariable*>(v); flag && flag->HasMaskedVariables()) {
            TVariables views;
            MaskedVariablesToArray(flag, false, views);
            AddDependentVariables(views);
        }
    }
}

// OnStringChange fires only on a real change, through a held copy of the listener set.
void TVariable::SetText(QString& Field, const QString& Value) {
    if (Field == Value) {
        return;
    }
    Field = Value;
    if (const auto listeners = FListeners; listeners && listeners->OnStringChange) {
        listeners->OnStringChange(this);
    }
}

// Clearing a text that was never set allocates nothing.
void TVariable::SetRareText(QString TRareParts::*Field, const QString& Value) {
    if (Value.isEmpty() && !FRareParts) {
        return;
    }
    SetText(OwnRareParts().*Field, Value);
}

// The real-value unit follows FVarUnit until it is pinned, and is stored separately from then on.
const QString& TVariable::DblUnit() const {
    return FRareParts && FRareParts->OwnDblUnit ? FRareParts->DblUnit : FVarUnit;
}

void TVariable::PinDblUnit() {
    TRareParts& rare = OwnRareParts();
    rare.DblUnit = FVarUnit;
    rare.OwnDblUnit = true;
}

// Example: with unit "mm" and no pin, setting "cm" first pins the real-value unit at "mm" and only
// then changes the unit.
void TVariable::PutVarUnit(const QString& Value) {
    if (Value != FVarUnit && !RareParts().OwnDblUnit) {
        PinDblUnit();  // the real-value unit keeps the present unit
    }
    SetText(FVarUnit, Value);
}
void TVariable::PutVarDesc(const QString& Value) {
    SetText(FVarDesc, Value);
}
void TVariable::PutVarHint(const QString& Value) {
    SetRareText(&TRareParts::VarHint, Value);
}
void TVariable::PutVarExtra(const QString& Value) {
    SetRareText(&TRareParts::VarExtra, Value);
}
// While unpinned, setting the real-value unit to the unit itself does nothing. Any other value
// pins first, copying the current unit, and then overwrites it, so OnStringChange fires only when
// the new text differs from the unit.
void TVariable::PutDblUnit(const QString& Value) {
    if (!RareParts().OwnDblUnit) {
        if (Value == FVarUnit) {
            return;
        }
        PinDblUnit();
    }
    SetText(FRareParts->DblUnit, Value);
}
void TVariable::PutDblDesc(const QString& Value) {
    SetRareText(&TRareParts::DblDesc, Value);
}
void TVariable::PutDblHint(const QString& Value) {
    SetRareText(&TRareParts::DblHint, Value);
}
void TVariable::PutDblExtra(const QString& Value) {
    SetRareText(&TRareParts::DblExtra, Value);
}

// A new format drops the cached number text before formatting; an unchanged one returns at once.
void TVariable::PutDisplayFormat(const QString& Value) {
    if (Value == FDisplayFormat) {
        return;
    }
    FNumberTextValid = false;
    FDisplayFormat = Value;
    FormatValue();
}

// Fills Trans with the current texts as translation sources. The real-value hint falls back to the
// unit's hint when empty, and the real-value unit is whatever DblUnit() returns.
void TVariable::PrepareTranslation(TVariableTranslation& Trans) const {
    Trans.VarUnit = FVarUnit;
    Trans.VarDesc = FVarDesc;
    const TRareParts& rare = RareParts();
    Trans.VarHint = rare.VarHint;
    Trans.VarExtra = rare.VarExtra;
    Trans.DblUnit = DblUnit();
    Trans.DblDesc = rare.DblDesc;
    Trans.DblHint = rare.DblHint.isEmpty() ? rare.VarHint : rare.DblHint;
    Trans.DblExtra = rare.DblExtra;
}

// Assigns the translated texts directly, so OnStringChange does not fire; an empty source leaves
// its field as it is.
void TVariable::Translate(const TVariableTranslation& Trans) {
    const auto translate = [](QString& Field, const QString& Source) {
        if (!Source.isEmpty()) {
            Field = TranslateVariableText(Source);
        }
    };
    // The rare parts are made only for a text that is set.
    const auto translateRare = [this](QString TRareParts::*Field, const QString& Source) {
        if (!Source.isEmpty()) {
            OwnRareParts().*Field = TranslateVariableText(Source);
        }
    };
    translate(FVarUnit, Trans.VarUnit);
    translate(FVarDesc, Trans.VarDesc);
    translateRare(&TRareParts::VarHint, Trans.VarHint);
    translateRare(&TRareParts::VarExtra, Trans.VarExtra);
    // A real-value unit that follows the unit and comes from the same text follows it still.
    if (!Trans.DblUnit.isEmpty() && (RareParts().OwnDblUnit || Trans.DblUnit != Trans.VarUnit)) {
        TRareParts& rare = OwnRareParts();
        rare.DblUnit = TranslateVariableText(Trans.DblUnit);
        rare.OwnDblUnit = true;
    }
    translateRare(&TRareParts::DblDesc, Trans.DblDesc);
    translateRare(&TRareParts::DblHint, Trans.DblHint);
    translateRare(&TRareParts::DblExtra, Trans.DblExtra);
}

// Keeps the current real-value texts by passing them back in.
void TVariable::SetStrings(const QString& ADesc, const QString& AHint, const QString& ADisplayFormat) {
    SetStrings(ADesc, AHint, DblDesc(), DblHint(), ADisplayFormat);
}

void TVariable::SetStrings(const QString& ADesc, const QString& AHint, const QString& ADoubleDesc,
                           const QString& ADoubleHint, const QString& ADisplayFormat) {
    // The double texts may be this variable's own: take copies before the first setter runs.
    const QString doubleDesc = ADoubleDesc;
    const QString doubleHint = ADoubleHint;
    PutVarDesc(ADesc);
    PutVarHint(AHint);
    PutDblDesc(doubleDesc);
    PutDblHint(doubleHint);
    if (!ADisplayFormat.isEmpty()) {
        PutDisplayFormat(ADisplayFormat);
    }
}

// Compares with a tolerance of 0.001, for int kinds too; a kind without a default throws.
bool TVariable::IsDefaultValue() {
    switch (FVariableType) {
        case vtypeIntParam:
        case vtypeIntConst:
            return EqualTo(FDefaultInt, 0.001);
        case vtypeDoubleParam:
        case vtypeDoubleConst:
            return EqualTo(FDefaultDouble, 0.001);
        default:
            RaiseNoDefault();
    }
    return false;
}

// Example with Epsilon 0.001, value 5.0005 and AValue 5: EqualTo is true, GreatherThan false and
// GreatherOrEqual true, because values within Epsilon count as equal.
bool TVariable::EqualTo(double AValue, double Epsilon) {
    return std::fabs(DoubleValue() - AValue) <= Epsilon;
}

bool TVariable::GreatherThan(double AValue, double Epsilon) {
    return DoubleValue() > AValue && !EqualTo(AValue, Epsilon);
}

bool TVariable::GreatherOrEqual(double AValue, double Epsilon) {
    return DoubleValue() > AValue || EqualTo(AValue, Epsilon);
}

// Adds 1 through SetDoubleValue when LessThan holds, and returns the value read back afterwards,
// which reflects any rounding the kind applies.
double TVariable::IncrementIfLessThan(double AValue, double Epsilon) {
    if (LessThan(AValue, Epsilon)) {
        SetDoubleValue(DoubleValue() + 1);
    }
    return DoubleValue();
}

// Uses a tolerance of 0.001 and returns the value as an int after the step.
int TVariable::IncrementIfLessThan(int AValue) {
    IncrementIfLessThan(static_cast<double>(AValue), 0.001);
    return IntValue();
}

// ------------------------------------------------------------------------------------------------
// Integer kinds

void TBaseIntegerVariable::FormatValue() {
    // Without a text handler, the int is formatted and its 32-bit pattern serves as the cache key,
    // so -1 is keyed as 0xFFFFFFFF.
    if (!DoValueToString()) {
        const int value = QueryIntValue();
        FormatNumber(value, static_cast<std::uint32_t>(value));
    }
}

void TBaseIntegerVariable::DecodeRawData() {
    // A decoder takes precedence; otherwise the kind's DecodeValue reads the bytes and StoreValue
    // keeps the result without notifying anyone.
    if (!DoRawToValue()) {
        StoreValue(DecodeValue(FRawData));
    }
}

// CheckedValue throws or narrows the value according to the kind before the equality test, so a
// value out of range never reaches the bytes. When no encoder handles the value and no decoder
// exists, the kind's own layout fills a fresh buffer that goes through SetRawData. Then the value
// is formatted and listeners hear vcValue.
void TBaseIntegerVariable::PutIntValue(int Value) {
    Value = CheckedValue(Value);
    if (Value == StoredValue()) {
        return;
    }
    StoreValue(Value);
    // A decoder without an encoder makes the raw bytes input only.
    if (!DoValueToRaw() && !FOnRawToValue) {
        TRawData bytes(FRawData.size());
        EncodeValue(bytes);
        SetRawData(bytes, false);
    }
    FormatValue();
    NotifyChange(vcValue);
}

// Example: 300.4 sent to a byte rounds to 300, which CheckedValue rejects by throwing.
void TBaseIntegerVariable::PutDoubleValue(double Value) {
    PutIntValue(RoundToInt(Value));
}

// NaN is returned as it is; any other value is pinned between the kind's lowest and highest
// values.
double TBaseIntegerVariable::NearestValue(double Value) const {
    if (std::isnan(Value)) {
        return Value;
    }
    return std::clamp(Value, static_cast<double>(LowestValue()), static_cast<double>(HighestValue()));
}

QString TBaseIntegerVariable::GetValueAsString() {
    return QString::number(QueryIntValue());
}

void TBaseIntegerVariable::SetValueFromString(const QString& str) {
    SetIntValue(TCommon::StringToInt(str));
}

// Records the default and then applies it, so bytes and text reflect it at once.
void TBaseIntegerVariable::InitIntParam(int DefaultValue) {
    MakeIntParam(DefaultValue);
    SetIntValue(DefaultValue);
}

TByteVariable::TByteVariable(TVariableList* AOwner, const QString& Name, const QString& VarUnit)
    : TBaseIntegerVariable(AOwner, Name, VarUnit, 1) {
    // Formatting here rather than in TVariable's constructor reaches this kind's FormatValue,
    // because virtual calls made inside a base constructor stop at the base.
    FormatValue();
}
int TByteVariable::StoredValue() const {
    return FByteValue;
}
void TByteVariable::StoreValue(int Value) {
    FByteValue = static_cast<std::uint8_t>(Value);
}
// A value out of range throws instead of wrapping: 256 and -1 both raise.
int TByteVariable::CheckedValue(int Value) const {
    if (Value < 0 || Value > 255) {
        throw EVariableError(QStringLiteral("Value (%d) out of Byte range"), {Value});
    }
    return Value;
}
void TByteVariable::EncodeValue(TRawData& Bytes) const {
    Bytes[0] = FByteValue;
}
int TByteVariable::DecodeValue(const TRawData& Bytes) const {
    return Bytes[0];
}

TShortIntVariable::TShortIntVariable(TVariableList* AOwner, const QString& Name, const QString& VarUnit)
    : TBaseIntegerVariable(AOwner, Name, VarUnit, 1) {
    FormatValue();
}
int TShortIntVariable::StoredValue() const {
    return FShortIntValue;
}
void TShortIntVariable::StoreValue(int Value) {
    FShortIntValue = static_cast<std::int8_t>(Value);
}
int TShortIntVariable::CheckedValue(int Value) const {
    if (Value < -128 || Value > 127) {
        throw EVariableError(QStringLiteral("Value (%d) out of ShortInt range"), {Value});
    }
    return Value;
}
// The byte holds the two's-complement pattern: -2 is stored as 0xFE and read back through int8_t
// as -2.
void TShortIntVariable::EncodeValue(TRawData& Bytes) const {
    Bytes[0] = static_cast<std::uint8_t>(FShortIntValue);
}
int TShortIntVariable::DecodeValue(const TRawData& Bytes) const {
    return static_cast<std::int8_t>(Bytes[0]);
}

TWordVariable::TWordVariable(TVariableList* AOwner, const QString& Name, const QString& VarUnit)
    : TBaseIntegerVariable(AOwner, Name, VarUnit, 2) {
    FormatValue();
}
int TWordVariable::StoredValue() const {
    return FWordValue;
}
void TWordVariable::StoreValue(int Value) {
    FWordValue = static_cast<std::uint16_t>(Value);
}
int TWordVariable::CheckedValue(int Value) const {
    if (Value < 0 || Value > 65535) {
        throw EVariableError(QStringLiteral("Value (%d) out of Word range"), {Value});
    }
    return Value;
}
// Big-endian: 0x1234 is stored as 12 34.
void TWordVariable::EncodeValue(TRawData& Bytes) const {
    Bytes[0] = static_cast<std::uint8_t>(FWordValue >> 8);
    Bytes[1] = static_cast<std::uint8_t>(FWordValue);
}
int TWordVariable::DecodeValue(const TRawData& Bytes) const {
    return Bytes[0] << 8 | Bytes[1];
}

TSmallIntVariable::TSmallIntVariable(TVariableList* AOwner, const QString& Name, const QString& VarUnit)
    : TBaseIntegerVariable(AOwner, Name, VarUnit, 2) {
    FormatValue();
}
int TSmallIntVariable::StoredValue() const {
    return FSmallIntValue;
}
void TSmallIntVariable::StoreValue(int Value) {
    FSmallIntValue = static_cast<std::int16_t>(Value);
}
int TSmallIntVariable::CheckedValue(int Value) const {
    if (Value < -32768 || Value > 32767) {
        throw EVariableError(QStringLiteral("Value (%d) out of SmallInt range"), {Value});
    }
    return Value;
}
// -2 becomes 0xFFFE and is stored as FF FE; decoding passes through uint16_t and then int16_t to
// restore the sign.
void TSmallIntVariable::EncodeValue(TRawData& Bytes) const {
    const auto w = static_cast<std::uint16_t>(FSmallIntValue);
    Bytes[0] = static_cast<std::uint8_t>(w >> 8);
    Bytes[1] = static_cast<std::uint8_t>(w);
}
int TSmallIntVariable::DecodeValue(const TRawData& Bytes) const {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(Bytes[0] << 8 | Bytes[1]));
}

TMediumIntVariable::TMediumIntVariable(TVariableList* AOwner, const QString& Name, const QString& VarUnit)
    : TBaseIntegerVariable(AOwner, Name, VarUnit, 3) {
    FormatValue();
}
int TMediumIntVariable::StoredValue() const {
    return FIntValue;
}
void TMediumIntVariable::StoreValue(int Value) {
    FIntValue = Value;
}
// Unlike the smaller kinds this clamps instead of throwing: -5 becomes 0 and 0x1000000 becomes
// 0xFFFFFF.
int TMediumIntVariable::CheckedValue(int Value) const {
    return std::clamp(Value, 0, 0xFFFFFF);
}
// The middle byte always sits at index 1, and the byte order decides which end holds the high
// byte. Example 0x123456: big-endian stores 12 34 56, the other order 56 34 12.
void TMediumIntVariable::EncodeValue(TRawData& Bytes) const {
    const auto v = static_cast<std::uint32_t>(FIntValue);
    const std::size_t high = FByteOrder == boBigEndian ? 0 : 2;
    Bytes[high] = static_cast<std::uint8_t>(v >> 16);
    Bytes[1] = static_cast<std::uint8_t>(v >> 8);
    Bytes[2 - high] = static_cast<std::uint8_t>(v);
}
int TMediumIntVariable::DecodeValue(const TRawData& Bytes) const {
    const std::size_t high = FByteOrder == boBigEndian ? 0 : 2;
    return Bytes[high] << 16 | Bytes[1] << 8 | Bytes[2 - high];
}
// Reads the bytes already held under the new order without rewriting them: 12 34 56, read as
// 0x123456, becomes 0x563412 after switching away from big-endian. Listeners hear vcValue although
// the bytes stayed the same.
void TMediumIntVariable::SetByteOrder(TByteOrder Value) {
    if (Value == FByteOrder) {
        return;
    }
    FByteOrder = Value;
    DecodeRawData();
    FormatValue();
    NotifyChange(vcValue);
}

TIntVariable::TIntVariable(TVariableList* AOwner, const QString& Name, const QString& VarUnit)
    : TBaseIntegerVariable(AOwner, Name, VarUnit, 4) {
    FormatValue();
}
int TIntVariable::StoredValue() const {
    return FIntValue;
}
void TIntVariable::StoreValue(int Value) {
    FIntValue = Value;
}
// Every int fits, so no value is rejected.
int TIntVariable::CheckedValue(int Value) const {
    return Value;
}
// Big-endian over four bytes: -1 is stored as FF FF FF FF and decodes back to -1 through the
// uint32 to int32 conversion.
void TIntVariable::EncodeValue(TRawData& Bytes) const {
    const auto v = static_cast<std::uint32_t>(FIntValue);
    for (std::size_t i = 0; i < 4; ++i) {
        Bytes[i] = static_cast<std::uint8_t>(v >> (8 * (3 - i)));
    }
}
int TIntVariable::DecodeValue(const TRawData& Bytes) const {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        v = v << 8 | Bytes[i];
    }
    return static_cast<std::int32_t>(v);
}

// ------------------------------------------------------------------------------------------------
// Real kinds

void TBaseRealVariable::FormatValue() {
    // Reals key the number-text cache by their full 64-bit pattern.
    if (!DoValueToString()) {
        const double value = QueryDoubleValue();
        FormatNumber(value, std::bit_cast<std::uint64_t>(value));
    }
}

// The rounding saturates, so 1e12 reads as 2147483647.
int TBaseRealVariable::QueryIntValue() {
    return RoundToInt(QueryDoubleValue());
}

QString TBaseRealVariable::GetValueAsString() {
    return TCommon::DoubleAsString(QueryDoubleValue());
}

void TBaseRealVariable::SetValueFromString(const QString& str) {
    SetDoubleValue(TCommon::StringAsDouble(str));
}

// Any raw length is accepted here. Without converters, DecodeRawData and PutDoubleValue throw, so
// a caller installs converters or calls UseStandardConversion.
TDoubleVariable::TDoubleVariable(TVariableList* AOwner, const QString& Name, const QString& VarUnit,
                                 int DataLength)
    : TBaseRealVariable(AOwner, Name, VarUnit, DataLength) {
    FormatValue();
}

TDoubleVariable* TDoubleVariable::Create(TVariableList* AOwner, const QString& Name, const QString& VarUnit,
                                         int DataLength) {
    return new TDoubleVariable(AOwner, Name, VarUnit, DataLength);
}

TDoubleVariable* TDoubleVariable::CreateLocal(TVariableList* AOwner, const QString& Name,
                                              const QString& VarUnit, int DataLength) {
    auto* v = new TDoubleVariable(AOwner, Name, VarUnit, DataLength);
    v->SetLocalVariable(true);
    return v;
}

// The default is written straight into the value, bypassing PutDoubleValue and any encoder, so the
// bytes stay zero until something encodes them; only the text is refreshed.
TDoubleVariable* TDoubleVariable::CreateParam(TVariableList* AOwner, const QString& Name, double DefaultValue,
                                              const QString& VarUnit, int DataLength) {
    auto* v = new TDoubleVariable(AOwner, Name, VarUnit, DataLength);
    v->MakeDoubleParam(DefaultValue);
    v->FDoubleValue = DefaultValue;
    v->FormatValue();
    return v;
}

// A decoder handles the bytes. Without one this throws, except while ChangeInProgress, which
// SetOnRawToValue and SetOnValueToRaw hold while converters are being installed.
void TDoubleVariable::DecodeRawData() {
    if (DoRawToValue() || ChangeInProgress()) {
        return;
    }
    throw EVariableError(
        QStringLiteral("Uncertain how to convert array of bytes to Double, please set OnRawToValue "
                       "event handler for variable: %s"),
        {Name()});
}

// The new value is set first so the encoder sees it, and the old one comes back if encoding
// throws. With no encoder, a read-only variable keeps the value and notifies, a change in progress
// keeps it without notifying, and any other case restores the old value and throws.
void TDoubleVariable::PutDoubleValue(double Value) {
    if (!ValueDiffers(Value)) {
        return;
    }
    const double previous = FDoubleValue;
    FDoubleValue = Value;
    bool converted = false;
    try {
        converted = DoValueToRaw();
    } catch (...) {
        // A value the raw form cannot hold (the converter raised) is not kept either.
        FDoubleValue = previous;
        throw;
    }
    if (converted || FVariableType == vtypeReadOnly) {
        FormatValue();
        NotifyChange(vcValue);
    } else if (!ChangeInProgress()) {
        FDoubleValue = previous;
        throw EVariableError(QStringLiteral("Uncertain how to convert Double to array of bytes, please set "
                                            "OnValueToRaw event handler for variable: %s"),
                             {Name()});
    }
}

// Exact comparison, and a NaN on either side always counts as a change.
bool TDoubleVariable::ValueDiffers(double Value) {
    return Value != FDoubleValue || std::isnan(Value) || std::isnan(FDoubleValue);
}

// The two codecs accept only eight bytes. SetEvents runs the encoder at once, so a variable of any
// other length throws here.
void TDoubleVariable::UseStandardConversion() {
    SetEvents(TRawValueConversion(&StandardRawToDouble), TRawValueConversion(&StandardDoubleToRaw));
}

TFileRawDataDoubleVariable* TFileRawDataDoubleVariable::Create(TVariableList* AOwner, const QString& Name,
                                                               const QString& VarUnit, int DataLength) {
    return new TFileRawDataDoubleVariable(AOwner, Name, VarUnit, DataLength);
}

TFileRawDataDoubleVariable* TFileRawDataDoubleVariable::CreateLocal(TVariableList* AOwner,
                                                                    const QString& Name,
                                                                    const QString& VarUnit, int DataLength) {
    auto* v = new TFileRawDataDoubleVariable(AOwner, Name, VarUnit, DataLength);
    v->SetLocalVariable(true);
    return v;
}

TFileRawDataDoubleVariable* TFileRawDataDoubleVariable::CreateParam(TVariableList* AOwner,
                                                                    const QString& Name, double DefaultValue,
                                                                    const QString& VarUnit, int DataLength) {
    auto* v = new TFileRawDataDoubleVariable(AOwner, Name, VarUnit, DataLength);
    v->MakeDoubleParam(DefaultValue);
    v->FDoubleValue = DefaultValue;
    v->FormatValue();
    return v;
}

// The value string is the first raw byte in decimal, not the decoded double.
QString TFileRawDataDoubleVariable::GetValueAsString() {
    return QString::number(GetRawByte(0));
}

// Text containing '.' is parsed as a double and set through the encoder. Any other text is read as
// an integer, clamped to 0..255 and written as a one-byte buffer, which SetRawData's size check
// accepts only for one-byte variables. Example: "300" stores the byte 255.
void TFileRawDataDoubleVariable::SetValueFromString(const QString& str) {
    if (str.contains(QLatin1Char('.'))) {
        SetDoubleValue(TCommon::StringAsDouble(str));
        return;
    }
    SetRawData(TRawData{static_cast<std::uint8_t>(std::clamp(TCommon::StringToInt(str), 0, 255))}, true);
}

// Four bytes, with the single-precision codec installed in encoder-then-decoder order.
TSingleVariable::TSingleVariable(TVariableList* AOwner, const QString& Name, const QString& VarUnit)
    : TDoubleVariable(AOwner, Name, VarUnit, 4) {
    SetEvents(TRawValueConversion(&RawToSingle), TRawValueConversion(&SingleToRaw));
}

TSingleVariable* TSingleVariable::Create(TVariableList* AOwner, const QString& Name, const QString& VarUnit) {
    return new TSingleVariable(AOwner, Name, VarUnit);
}

TSingleVariable* TSingleVariable::CreateLocal(TVariableList* AOwner, const QString& Name,
                                              const QString& VarUnit) {
    auto* v = new TSingleVariable(AOwner, Name, VarUnit);
    v->SetLocalVariable(true);
    return v;
}

// Differences up to 1e-5 count as no change. A NaN on either side makes the comparison false, so
// it counts as a change.
bool TSingleVariable::ValueDiffers(double Value) {
    return !(std::fabs(Value - FDoubleValue) <= 1e-5);
}

// ------------------------------------------------------------------------------------------------
// Text

TStringVariable::TStringVariable(TVariableList* AOwner, const QString& Name, const QString& VarUnit,
                                 int DataLength)
    : TVariable(AOwner, Name, VarUnit, DataLength, QStringLiteral("%s")) {
    FormatValue();
}

TStringVariable* TStringVariable::Create(TVariableList* AOwner, const QString& Name, const QString& VarUnit,
                                         int DataLength) {
    return new TStringVariable(AOwner, Name, VarUnit, DataLength);
}

// A string parameter is persisted and starts at its default through the normal setter, so its
// bytes hold the default at once.
TStringVariable* TStringVariable::CreateParam(TVariableList* AOwner, const QString& Name,
                                              const QString& DefaultValue, const QString& VarUnit,
                                              int DataLength) {
    auto* v = new TStringVariable(AOwner, Name, VarUnit, DataLength);
    v->FVariableType = vtypeStringParam;
    v->FPersistable = true;
    v->FDefaultString = DefaultValue;
    v->SetStringValue(DefaultValue);
    return v;
}

// A local string is a constant kind and is not persisted, but it still starts at its default.
TStringVariable* TStringVariable::CreateLocal(TVariableList* AOwner, const QString& Name,
                                              const QString& DefaultValue, const QString& VarUnit,
                                              int DataLength) {
    auto* v = new TStringVariable(AOwner, Name, VarUnit, DataLength);
    v->FVariableType = vtypeStringConst;
    v->SetLocalVariable(true);
    v->FDefaultString = DefaultValue;
    v->SetStringValue(DefaultValue);
    return v;
}

// The bytes are UTF-8 and end at the first zero byte, or at the buffer's end when it is full, so a
// text exactly DataLength bytes long has no terminator.
QString TStringVariable::StringValue() const {
    const auto end = std::find(FRawData.begin(), FRawData.end(), std::uint8_t(0));
    return QString::fromUtf8(reinterpret_cast<const char*>(FRawData.data()), end - FRawData.begin());
}

// Shorter texts are padded with zeros, longer ones cut at a character boundary. Example with
// DataLength 4: "abcé" is 61 62 63 C3 A9; byte 4 is a continuation byte, so the cut moves back to
// 3 and "abc" is kept.
void TStringVariable::SetStringValue(const QString& Value) {
    if (Value == StringValue()) {
        return;
    }
    const QByteArray utf8 = Value.toUtf8();
    auto length = std::min<qsizetype>(utf8.size(), DataLength());
    // Never keep part of a character: back off over continuation bytes (10xxxxxx).
    if (length < utf8.size()) {
        while (length > 0 && (static_cast<std::uint8_t>(utf8[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    TRawData bytes(FRawData.size(), 0);
    std::copy_n(utf8.constData(), length, bytes.begin());
    SetRawData(bytes, true);
}

// Strings are formatted on every call; unlike numbers, they have no bit-pattern cache.
void TStringVariable::FormatValue() {
    if (!DoValueToString()) {
        FFormatted = Format(FDisplayFormat, {StringValue()});
    }
}

// Without a decoder the text is read straight from the bytes, so decoding only means formatting
// again.
void TStringVariable::DecodeRawData() {
    if (!DoRawToValue()) {
        FormatValue();
    }
}

namespace {

// The escapes of a text's value string: what follows the backslash, and the text it stands for.
struct TTextEscape {
    QLatin1String Code;
    QLatin1String Text;
};
// EscapeAfter tries these codes in turn; none is a prefix of another, so their order does not
// change which one matches.
const TTextEscape KTextEscapes[] = {
    {QLatin1String("n"), QLatin1String("\r\n")},
    {QLatin1String("x0A"), QLatin1String("\n")},
    {QLatin1String("x0D"), QLatin1String("\r")},
    {QLatin1String("x5C"), QLatin1String("\\")},
};

// The escape that the characters of Text after position At begin, or nullptr.
const TTextEscape* EscapeAfter(const QString& Text, qsizetype At) {
    const QStringView rest = QStringView(Text).mid(At + 1);
    for (const TTextEscape& e : KTextEscapes) {
        if (rest.startsWith(e.Code)) {
            return &e;
        }
    }
    return nullptr;
}

}  // namespace

// Line breaks become escapes: CR LF as \n, a lone LF as \x0A, a lone CR as \x0D. A backslash
// becomes \x5C only when the characters after it would read as an escape; any other backslash
// passes unchanged. Example: C:\new becomes C:\x5Cnew, while C:\abc stays as it is.
QString TStringVariable::TextToValueString(const QString& Text) {
    QString value;
    value.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c == QLatin1Char('\r') && i + 1 < Text.size() && Text[i + 1] == QLatin1Char('\n')) {
            value += QLatin1String("\\n");
            ++i;
        } else if (c == QLatin1Char('\n')) {
            value += QLatin1String("\\x0A");
        } else if (c == QLatin1Char('\r')) {
            value += QLatin1String("\\x0D");
        } else if (c == QLatin1Char('\\') && EscapeAfter(Text, i)) {
            value += QLatin1String("\\x5C");
        } else {
            value += c;
        }
    }
    return value;
}

// Inverse of TextToValueString: each escape found is replaced by its text and its code is skipped,
// while the loop's own increment passes the backslash. Example: C:\x5Cnew gives back C:\new, and
// a\nb gives a, CR, LF, b.
QString TStringVariable::ValueStringToText(const QString& Value) {
    QString text;
    text.reserve(Value.size());
    for (qsizetype i = 0; i < Value.size(); ++i) {
        const TTextEscape* e = Value[i] == QLatin1Char('\\') ? EscapeAfter(Value, i) : nullptr;
        if (e) {
            text += e->Text;
            i += e->Code.size();
        } else {
            text += Value[i];
        }
    }
    return text;
}

QString TStringVariable::GetValueAsString() {
    return TextToValueString(StringValue());
}

void TStringVariable::SetValueFromString(const QString& str) {
    SetStringValue(ValueStringToText(str));
}

// String kinds reset to their text default; any other kind falls back to the base numeric reset.
void TStringVariable::ResetDefault(bool Notify) {
    if (FVariableType != vtypeStringParam && FVariableType != vtypeStringConst) {
        TVariable::ResetDefault(Notify);
        return;
    }
    if (IgnoreValueReset()) {
        return;
    }
    SetStringValue(FDefaultString);
    if (Notify) {
        NotifyChange(vcInternal);
    }
}

// ------------------------------------------------------------------------------------------------
// Flags and bit views

int TBoolVariable::CheckLength(int DataLength) {
    // Runs in the constructor's base initialiser, so an unsupported length throws before TVariable
    // is constructed.
    if (DataLength != 1 && DataLength != 2) {
        throw EVariableError(QStringLiteral("Unsupported DataLength (%d)"), {DataLength});
    }
    return DataLength;
}

TBoolVariable::TBoolVariable(TVariableList* AOwner, const QString& Name, const QString& VarUnit,
                             int DataLength)
    : TBaseIntegerVariable(AOwner, Name, VarUnit, CheckLength(DataLength)) {
    FormatValue();
}

// A view reads its mask against the source's current value: mask 0x04 over source 0x0C yields 1,
// while a multi-bit mask 0x06 over 0x0C yields 0x04 unchanged. A flag without a source returns its
// own value.
int TBoolVariable::QueryIntValue() {
    if (!FSource) {
        return FValue;
    }
    const int bits = FValue & FSource->QueryIntValue();
    return FIsBit ? (bits != 0 ? 1 : 0) : bits;
}

// For a view, sets or clears the mask's bits in the source: enabling mask 0x04 over source 0x01
// gives 0x05. A flag without a source stores 1 or 0.
void TBoolVariable::PutEnabled(bool Value) {
    if (!FSource) {
        PutIntValue(Value ? 1 : 0);
        return;
    }
    const int source = FSource->QueryIntValue();
    FSource->PutIntValue(Value ? (source | FValue) : (source & ~FValue));
}

// Clamps to the flag's width: a one-byte flag turns 300 into 255.
int TBoolVariable::CheckedValue(int Value) const {
    return std::clamp(Value, 0, DataLength() == 1 ? 0xFF : 0xFFFF);
}

// A view writes through its source and stores nothing itself. A flag without a source remembers
// its previous value so that DecodeRawData can find the changed bits; the guard withdraws that
// record when the call ends, even on a throw.
void TBoolVariable::PutIntValue(int Value) {
    if (FSource) {
        if (FIsBit) {
            PutEnabled(Value != 0);
        } else {
            // Only the view's bits of the source change.
            const int source = FSource->QueryIntValue();
            // Example: source 0x0F, mask 0x06, value 0x02 gives 0x09 | 0x02 = 0x0B.
            FSource->PutIntValue((source & ~FValue) | (Value & FValue));
        }
        return;
    }
    Value = CheckedValue(Value);
    if (Value == FValue) {
        return;
    }
    struct TOldValueGuard {
        bool& Valid;
        ~TOldValueGuard() { Valid = false; }
    } guard{FOldValueValid};
    FOldValue = FValue;
    FOldValueValid = true;
    FValue = static_cast<std::uint16_t>(Value);
    if (!DoValueToRaw()) {
        TRawData bytes(FRawData.size());
        EncodeValue(bytes);
        SetRawData(bytes, false);
    }
    FormatValue();
    NotifyChange(vcValue);
}

void TBoolVariable::PutDoubleValue(double Value) {
    PutIntValue(RoundToInt(Value));
}

// A flag with views shows its whole value; a view, or a flag without views, shows 0 or 1 from
// Enabled().
void TBoolVariable::FormatValue() {
    if (DoValueToString()) {
        return;
    }
    if (!FSource && HasMaskedVariables()) {
        FFormatted = Format(FDisplayFormat, {static_cast<int>(FValue)});
    } else {
        FFormatted = Format(FDisplayFormat, {Enabled() ? 1 : 0});
    }
}

// Unlike TWordVariable, two-byte flags are little-endian: 0x0102 is stored as 02 01.
void TBoolVariable::EncodeValue(TRawData& Bytes) const {
    Bytes[0] = static_cast<std::uint8_t>(FValue);
    if (Bytes.size() == 2) {
        Bytes[1] = static_cast<std::uint8_t>(FValue >> 8);
    }
}

int TBoolVariable::DecodeValue(const TRawData& Bytes) const {
    return Bytes.size() == 2 ? (Bytes[1] << 8 | Bytes[0]) : Bytes[0];
}

// Views hold no bytes of their own. For a source, each view whose mask overlaps the bits changed
// since FOldValue reformats and hears vcRawData. Example: old value 0x01 and new 0x05 differ in
// 0x04, so only a view covering that bit is told.
void TBoolVariable::DecodeRawData() {
    if (FSource) {
        return;
    }
    FValue = static_cast<std::uint16_t>(DecodeValue(FRawData));
    const int changedBits = FOldValue ^ FValue;
    for (std::size_t i = 0; i < FMaskedVars.size(); ++i) {
        TBoolVariable* view = FMaskedVars[i];
        if (view->FValue & changedBits) {
            view->FormatValue();
            view->NotifyChange(vcRawData);
        }
    }
}

// Views ignore incoming bytes. Outside PutIntValue, the current value becomes the baseline that
// DecodeRawData compares against.
void TBoolVariable::SetRawData(const TRawData& Data, TVariableReasonChange Reason, bool Notify) {
    if (FSource) {
        return;
    }
    if (!FOldValueValid) {
        FOldValue = FValue;
    }
    TBaseIntegerVariable::SetRawData(Data, Reason, Notify);
}

// Adding the same view twice keeps a single entry.
void TBoolVariable::RegisterView(TBoolVariable* View) {
    if (std::find(FMaskedVars.begin(), FMaskedVars.end(), View) == FMaskedVars.end()) {
        FMaskedVars.push_back(View);
    }
}

// Matches on the view's short name, without section, and returns the first match or nullptr.
TBoolVariable* TBoolVariable::GetMaskedVariable(const QString& MaskedVariableName) const {
    for (TBoolVariable* view : FMaskedVars) {
        if (view->Name() == MaskedVariableName) {
            return view;
        }
    }
    return nullptr;
}

// A view's bit follows its position in Names, so an empty entry skips a bit: {"A", "", "C"} gives
// A the mask 0x01 and C the mask 0x04. Each view is named Section:name plus the list's suffix, or
// "_Unknown" without an owner, and takes this flag's minimum version.
void TBoolVariable::CreateMaskedVariables(TVariableList* AOwner, const QStringList& Names) {
    const QString suffix = AOwner ? AOwner->VariableSuffix() : QStringLiteral("_Unknown");
    for (int i = 0; i < Names.size(); ++i) {
        if (Names[i].isEmpty()) {
            continue;
        }
        // Masks are one byte: a position above 7 gives a view that always reads 0.
        const auto mask = static_cast<std::uint8_t>(i < 8 ? 1u << i : 0u);
        auto* view = TBoolByteVariable::CreateMasked(
            AOwner, Format(QStringLiteral("%s:%s%s"), {Section(), Names[i], suffix}), QString(), this, mask);
        view->SetMinimumVersion(MinimumVersion());
    }
}

// Names come from AFormat with numbers counting up from ALow: "Bit%d", 1, 3 gives Bit1, Bit2 and
// Bit3 at masks 0x01, 0x02 and 0x04.
void TBoolVariable::CreateMaskedVariables(TVariableList* AOwner, const QString& AFormat, int ALow, int ACnt) {
    QStringList names;
    for (int i = 0; i < ACnt; ++i) {
        names << Format(AFormat, {ALow + i});
    }
    CreateMaskedVariables(AOwner, names);
}

TBoolByteVariable::TBoolByteVariable(TVariableList* AOwner, const QString& Name, const QString& VarUnit)
    : TBoolVariable(AOwner, Name, VarUnit, 1) {}

// A view takes its source's length and keeps the mask in FValue. FIsBit is true only for one-bit
// masks, so mask 0 counts as a multi-bit view and always reads 0.
TBoolByteVariable::TBoolByteVariable(TVariableList* AOwner, const QString& Name, const QString& VarUnit,
                                     TBoolVariable* Source, std::uint8_t Mask)
    : TBoolVariable(AOwner, Name, VarUnit, Source->DataLength()) {
    FSource = Source;
    FValue = Mask;
    FIsBit = std::has_single_bit(static_cast<unsigned>(Mask));
    Source->RegisterView(this);
    FormatValue();
}

TBoolByteVariable* TBoolByteVariable::Create(TVariableList* AOwner, const QString& Name,
                                             const QString& VarUnit) {
    return new TBoolByteVariable(AOwner, Name, VarUnit);
}

TBoolByteVariable* TBoolByteVariable::CreateLocal(TVariableList* AOwner, const QString& Name,
                                                  const QString& VarUnit) {
    auto* v = new TBoolByteVariable(AOwner, Name, VarUnit);
    v->SetLocalVariable(true);
    return v;
}

TBoolByteVariable* TBoolByteVariable::CreateParam(TVariableList* AOwner, const QString& Name,
                                                  int DefaultValue, const QString& VarUnit) {
    auto* v = new TBoolByteVariable(AOwner, Name, VarUnit);
    v->InitIntParam(DefaultValue);
    return v;
}

TBoolByteVariable* TBoolByteVariable::CreateParam(TVariableList* AOwner, const QString& Name,
                                                  bool DefaultValue, const QString& VarUnit) {
    return CreateParam(AOwner, Name, DefaultValue ? 1 : 0, VarUnit);
}

TBoolByteVariable* TBoolByteVariable::CreateMasked(TVariableList* AOwner, const QString& Name,
                                                   const QString& VarUnit, TBoolVariable* Source,
                                                   std::uint8_t Mask) {
    return new TBoolByteVariable(AOwner, Name, VarUnit, Source, Mask);
}

// ------------------------------------------------------------------------------------------------
// Procedures

void CopyVariableRawData(TVariable* Source, TVariable* Target) {
    Target->SetRawData(Source->RawData(), true);
}

// Different lengths throw instead of returning true; equal lengths are compared byte by byte.
bool RawDataDiffers(TVariable* A, TVariable* B) {
    if (A->DataLength() != B->DataLength()) {
        throw EVariableError(QStringLiteral("[%s] and [%s] differs"), {A->Name(), B->Name()});
    }
    return A->RawData() != B->RawData();
}

// Both values are read before either is written, so the second write does not see the first.
void SwapVariableValues(TVariable* A, TVariable* B) {
    const double a = A->DoubleValue();
    const double b = B->DoubleValue();
    A->SetDoubleValue(b);
    B->SetDoubleValue(a);
}

// Vars is cleared first, so a variable that is not a flag leaves it empty; Reversed puts the views
// in reverse order of registration.
void MaskedVariablesToArray(TVariable* Variable, bool Reversed, TVariables& Vars) {
    Vars.clear();
    auto* flag = dynamic_cast<TBoolVariable*>(Variable);
    if (!flag) {
        return;
    }
    Vars.assign(flag->MaskedVariables().begin(), flag->MaskedVariables().end());
    if (Reversed) {
        std::reverse(Vars.begin(), Vars.end());
    }
}

// ------------------------------------------------------------------------------------------------
// TVariableList

TVariableList::TVariableList(QObject* AOwner) : QObject(AOwner) {}

// Deletes the variables only when the list owns them; a borrowing list leaves them to their owner.
TVariableList::~TVariableList() {
    if (FOwnsObjects) {
        for (TVariable* v : FVariablesList) {
            delete v;
        }
    }
}

// Appends the variable and then indexes its position; the name table may grow inside
// IndexVariable.
void TVariableList::Add(TVariable* Variable) {
    FVariablesList.push_back(Variable);
    IndexVariable(VariableCount() - 1);
}

// The name table cannot delete entries, so removal rebuilds both indexes from scratch over the
// remaining variables, whose later positions have shifted down.
void TVariableList::Remove(TVariable* Variable) {
    FVariablesList.erase(std::remove(FVariablesList.begin(), FVariablesList.end(), Variable),
                         FVariablesList.end());
    ClearIndexes();
    ReserveNames(FVariablesList.size());
    for (int i = 0; i < VariableCount(); ++i) {
        IndexVariable(i);
    }
}

void TVariableList::ClearIndexes() {
    FNameSlots.clear();
    FNameCount = 0;
    FSectionIndex.clear();
    FLastSection.clear();
    FLastSectionIndices = nullptr;
}

// Keeps the table at most half full, with a power-of-two size of at least 16, so probing always
// ends at an empty slot and a mask can stand in for a modulo. Example: 9 names need 18 slots, more
// than 16, so the table grows to 32.
void TVariableList::ReserveNames(std::size_t Count) {
    if (Count * 2 > FNameSlots.size()) {
        GrowNames(std::bit_ceil(std::max<std::size_t>(Count * 2, 16)));
    }
}

// The swap leaves FNameSlots at the new size and old with the previous slots. Each used slot is
// reinserted by linear probing from its hash masked to the new size; a negative Index marks an
// empty slot.
void TVariableList::GrowNames(std::size_t Capacity) {
    std::vector<TNameSlot> old(Capacity);
    old.swap(FNameSlots);
    const std::size_t mask = Capacity - 1;
    for (const TNameSlot& slot : old) {
        if (slot.Index < 0) {
            continue;
        }
        std::size_t i = slot.Hash & mask;
        while (FNameSlots[i].Index >= 0) {
            i = (i + 1) & mask;
        }
        FNameSlots[i] = slot;
    }
}

// Inserts by linear probing; a slot with the same hash and name is overwritten, so with duplicate
// names a lookup finds the later position. The section index reuses the last section's list while
// the next variables share that section.
void TVariableList::IndexVariable(int Index) {
    const TVariable* v = FVariablesList[static_cast<std::size_t>(Index)];
    ReserveNames(FNameCount + 1);
    const std::uint32_t hash = v->NameHash();
    const std::size_t mask = FNameSlots.size() - 1;
    std::size_t i = hash & mask;
    for (;; i = (i + 1) & mask) {
        TNameSlot& slot = FNameSlots[i];
        if (slot.Index < 0) {
            slot = TNameSlot{hash, Index};
            ++FNameCount;
            break;
        }
        if (slot.Hash == hash && FVariablesList[static_cast<std::size_t>(slot.Index)]->Name() == v->Name()) {
            slot.Index = Index;  // the last of a name wins
            break;
        }
    }
    const QString& section = v->Section();
    if (!FLastSectionIndices || section != FLastSection) {
        FLastSectionIndices = &FSectionIndex[section];
        FLastSection = section;
    }
    FLastSectionIndices->push_back(Index);
}

// Returns a copy; an unknown section gives an empty list.
std::vector<int> TVariableList::SectionIndices(const QString& ASection) const {
    return FSectionIndex.value(ASection);
}

// The lists are matched by position; a name mismatch at any shared index throws, possibly after
// earlier variables have already been updated.
void TVariableList::SyncEvents(TVariableList* Other) {
    const int count = std::min(VariableCount(), Other->VariableCount());
    for (int i = 0; i < count; ++i) {
        TVariable* source = Other->FVariablesList[i];
        TVariable* target = FVariablesList[i];
        if (source->Name() != target->Name()) {
            throw EVariableError(QStringLiteral("Incompatible variables at index %d (%s - %s)"),
                                 {i, source->Name(), target->Name()});
        }
        target->SetOnRawToValue(source->OnRawToValue());
        target->SetOnValueToRaw(source->OnValueToRaw());
        target->SetOnValueToString(source->OnValueToString());
    }
}

void TVariableList::ClearValues() {
    for (TVariable* v : FVariablesList) {
        v->Clear(true);
    }
}

void TVariableList::ClearValues(const QString& SectionName) {
    for (int i : SectionIndices(SectionName)) {
        FVariablesList[static_cast<std::size_t>(i)]->Clear(true);
    }
}

// Read-only variables are cleared instead of reset; an empty category covers the whole list.
void TVariableList::ResetDefaultValues(const QString& Category) {
    const auto reset = [](TVariable* v) {
        if (v->ReadOnly()) {
            v->Clear(true);
        } else {
            v->ResetDefault(true);
        }
    };
    if (Category.isEmpty()) {
        for (TVariable* v : FVariablesList) {
            reset(v);
        }
        return;
    }
    for (int i : SectionIndices(Category)) {
        reset(FVariablesList[static_cast<std::size_t>(i)]);
    }
}

void TVariableList::CopyFrom(TVariableList* Other, const TVariableCopyOptions& CopyOptions) {
    CopyFrom(Other, QString(), CopyOptions);
}

// Both lists are matched by position, and only positions both lists hold are visited. A section's
// indices are taken from the source list and used for both lists. A variable is copied only when
// vcopyReadOnly selects read-only sources or vcopyWriteOnly selects the others, so with neither
// option nothing is copied.
void TVariableList::CopyFrom(TVariableList* Other, const QString& Category,
                             const TVariableCopyOptions& CopyOptions) {
    const bool refresh = CopyOptions.Contains(vcopyRefreshVariables);
    const int count = std::min(VariableCount(), Other->VariableCount());
    // A section's copy visits only the source's variables of that section (taken as a copy of the
    // index: a change handler may add to a list meanwhile).
    const std::vector<int> indices =
        Category.isEmpty() ? std::vector<int>() : Other->SectionIndices(Category);
    const int visits = Category.isEmpty() ? count : static_cast<int>(indices.size());
    for (int n = 0; n < visits; ++n) {
        const int i = Category.isEmpty() ? n : indices[static_cast<std::size_t>(n)];
        // Section indices ascend in the order the variables were added, so the first index past
        // the shared range ends the loop.
        if (i >= count) {
            break;
        }
        TVariable* source = Other->FVariablesList[i];
        TVariable* target = FVariablesList[i];
        const bool selected = (CopyOptions.Contains(vcopyReadOnly) && source->ReadOnly()) ||
                              (CopyOptions.Contains(vcopyWriteOnly) && !source->ReadOnly());
        if (!selected) {
            // A skipped source keeps its dirty mark: its user edit is still to be written.
            continue;
        }
        // The marks are read and the value copied in one hold of the section: a user's edit made
        // between the two (on the main thread) would otherwise be overwritten by the controller's
        // older value, or written without its mark.
        TVariable::TSectionLock lock("VariableList.CopyFrom");
        if (CopyOptions.Contains(vcopyToDevState)) {
            source->SetDirty(false);
        }
        if (CopyOptions.Contains(vcopyFromDevState) && target->HeldForWrite()) {
            continue;  // the user's change waits for its write across a reconnect
        }
        if (CopyOptions.Contains(vcopyFromDevState) && target->Dirty()) {
            if (!refresh) {
                // The user's value, not yet written, is not overwritten by the controller's.
                continue;
            }
            // With refresh, the controller's value wins and the unwritten edit is dropped.
            target->SetDirty(false);
        }
        CopyVariableValue(source, target, refresh);
    }
}

// Copies from the variable at the same position in Other; a variable not in this list, or a
// position past Other's end, copies nothing.
void TVariableList::CopyFrom(TVariableList* Other, TVariable* Variable) {
    if (TVariable* counterpart = FindCounterpart(Other, Variable)) {
        CopyVariableValue(counterpart, Variable, false);
    }
}

void TVariableList::CopyVariableValue(TVariable* Source, TVariable* Target, bool Refresh) {
    // Source's bytes are read inside the section too: another thread may be writing them.
    TVariable::TSectionLock lock("VariableList.CopyData");
    const TRawData bytes = Source->RawData();
    // vcCopyRefresh forces decoding and notification even when the bytes already match.
    Target->SetRawData(bytes, Refresh ? vcCopyRefresh : vcCopyData, true);
}

// Finds Variable's position by linear search and returns the variable at that position in Other.
TVariable* TVariableList::FindCounterpart(TVariableList* Other, TVariable* Variable) const {
    const auto it = std::find(FVariablesList.begin(), FVariablesList.end(), Variable);
    if (it == FVariablesList.end()) {
        return nullptr;
    }
    const auto index = static_cast<std::size_t>(it - FVariablesList.begin());
    return index < Other->FVariablesList.size() ? Other->FVariablesList[index] : nullptr;
}

// A variable without a counterpart counts as the same. Otherwise the lengths are compared, then
// the bytes, last byte first.
bool TVariableList::SameRawDataAs(TVariableList* Other, TVariable* Variable) const {
    TVariable* counterpart = FindCounterpart(Other, Variable);
    if (!counterpart) {
        return true;
    }
    const TRawData& mine = Variable->RawData();
    const TRawData& theirs = counterpart->RawData();
    if (mine.size() != theirs.size()) {
        return false;
    }
    for (std::size_t i = mine.size(); i-- > 0;) {
        if (mine[i] != theirs[i]) {
            return false;
        }
    }
    return true;
}

// An EndIdx below zero means up to the end of Other; a StartIdx at or past EndIdx adds nothing.
void TVariableList::Append(TVariableList* Other, int StartIdx, int EndIdx) {
    if (EndIdx < 0) {
        EndIdx = Other->VariableCount();
    }
    // The program-wide lists take thousands of variables at once: room for them in one step.
    if (EndIdx > StartIdx) {
        const auto added = static_cast<std::size_t>(EndIdx - StartIdx);
        FVariablesList.reserve(FVariablesList.size() + added);
        ReserveNames(FNameCount + added);
    }
    for (int i = StartIdx; i < EndIdx; ++i) {
        Add(Other->GetVariableByIndex(i));
    }
}

void TVariableList::MarkAllVariablesClean() {
    for (TVariable* v : FVariablesList) {
        v->SetDirty(false);
    }
}

TVariables TVariableList::GetVariablesFromSection(const QString& ASection) const {
    TVariables result;
    for (int i : SectionIndices(ASection)) {
        result.push_back(FVariablesList[static_cast<std::size_t>(i)]);
    }
    return result;
}

// Probes from the name's hash until the name matches or an empty slot ends the search; the table
// being at most half full ensures an empty slot exists. An empty table, as after ClearIndexes,
// finds nothing.
int TVariableList::GetVariableIndex(const QString& VarName) const {
    if (FNameSlots.empty()) {
        return -1;
    }
    const std::uint32_t hash = TVariable::HashName(VarName);
    const std::size_t mask = FNameSlots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const TNameSlot& slot = FNameSlots[i];
        if (slot.Index < 0) {
            return -1;
        }
        if (slot.Hash == hash && FVariablesList[static_cast<std::size_t>(slot.Index)]->Name() == VarName) {
            return slot.Index;
        }
    }
}

TVariable* TVariableList::GetVariableByName(const QString& VarName) const {
    const int index = GetVariableIndex(VarName);
    return index >= 0 ? FVariablesList[index] : nullptr;
}

// Ownership can change only while the list is empty, so it applies alike to every variable the
// list holds.
void TVariableList::SetOwnsObjects(bool Value) {
    if (Value == FOwnsObjects) {
        return;
    }
    if (!FVariablesList.empty()) {
        throw EVariableError(QStringLiteral("Unable to change OwnsObjects, the list is not empty"));
    }
    FOwnsObjects = Value;
}

// The suffix can be set only while the list is empty; CreateMaskedVariables appends it to the name
// of each view it creates.
void TVariableList::SetVariableSuffix(const QString& Suff) {
    if (!FVariablesList.empty()) {
        throw EVariableError(QStringLiteral("Cannot set variable suffix after adding variables"));
    }
    FVariableSuffix = Suff;
}
