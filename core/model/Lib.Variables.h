#pragma once
// Typed controller values held as raw controller bytes, and ordered lists of them.
//
// A variable keeps its value twice: as the bytes it travels in (RawData, exactly DataLength bytes)
// and as a typed value with its shown text (Formatted). Setting one side updates the other and
// tells the listeners. A variable does not lock by itself: whoever touches a variable that another
// thread may touch holds the variables section (TVariable::TSectionLock). Flags that other threads
// read without it (Dirty, PreventAutoSave) are atomic.

#include "Lib.Enum.h"
#include "Lib.Interfaces.h"
#include "Lib.Rtl.h"
#include "Lib.Types.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

ORVEX_ENUM(TVariableType, vtypeReadOnly, vtypeIntParam, vtypeDoubleParam, vtypeStringParam, vtypeIntConst,
           vtypeDoubleConst, vtypeStringConst);
// vcCopyRefresh is a forced copy; listeners hear it as vcCopyData.
ORVEX_ENUM(TVariableReasonChange, vcInternal, vcValue, vcRawData, vcCopyData, vcCopyRefresh);
ORVEX_ENUM(TByteOrder, boBigEndian, boLittleEndian);
// Steers the copies between twin lists (TVariableList::CopyFrom).
ORVEX_ENUM(TVariableCopyOption, vcopyReadOnly, vcopyWriteOnly, vcopyRefreshBindings, vcopyRefreshVariables,
           vcopyToDevState, vcopyFromDevState);

class TVariable;
class TVariableList;
class TBoolVariable;

using TRawData = std::vector<std::uint8_t>;
using TVariables = std::vector<TVariable*>;
using TModuleVersionArray = std::vector<std::uint8_t>;

// A handler that compares like a Delphi method pointer: equal to another made from the same object
// and method, or from the same function; one made from any other callable equals only its copies.
// Variables compare conversion handlers, so twins created by the same code must install handlers
// made from methods or functions, not fresh lambdas. A handler made from a method or a function
// holds no heap block: the program's variables carry some ten thousand of them.
template <typename Sig>
class TMethod;

template <typename R, typename... A>
class TMethod<R(A...)> {
public:
    TMethod() = default;
    TMethod(std::nullptr_t) {}
    TMethod(R (*Fn)(A...)) {
        if (Fn) {
            FInvoke = &CallFunction;
            FCode[0] = reinterpret_cast<std::uintptr_t>(Fn);
        }
    }
    template <typename C, typename B>
    requires std::is_base_of_v<B, C> TMethod(C* Object, R (B::*Method)(A...)) {
        SetMethod<B>(static_cast<B*>(Object), Method);
    }
    template <typename C, typename B>
    requires std::is_base_of_v<B, C> TMethod(C* Object, R (B::*Method)(A...) const) {
        SetMethod<const B>(static_cast<const B*>(Object), Method);
    }
    template <typename F>
    requires(!std::is_same_v<std::decay_t<F>, TMethod> && !std::is_pointer_v<std::decay_t<F>> &&
             std::is_invocable_r_v<R, F&, A...>) TMethod(F Fn) {
        if constexpr (std::is_constructible_v<bool, const F&>) {
            if (!static_cast<bool>(Fn)) {
                return;  // an empty std::function is no handler
            }
        }
        FObject = static_cast<const TCallableBase*>(new TCallable<F>(std::move(Fn)));
        FInvoke = &TCallable<F>::Call;
        FCode[1] = KCallableMark;
    }
    TMethod(const TMethod& Other) : FInvoke(Other.FInvoke), FObject(Other.FObject), FCode(Other.FCode) {
        if (IsCallable()) {
            Callable()->Refs.fetch_add(1, std::memory_order_relaxed);
        }
    }
    TMethod(TMethod&& Other) noexcept : FInvoke(Other.FInvoke), FObject(Other.FObject), FCode(Other.FCode) {
        Other.Forget();
    }
    TMethod& operator=(const TMethod& Other) {
        TMethod copy(Other);
        Swap(copy);
        return *this;
    }
    TMethod& operator=(TMethod&& Other) noexcept {
        TMethod moved(std::move(Other));
        Swap(moved);
        return *this;
    }
    ~TMethod() { Release(); }

    explicit operator bool() const { return FInvoke != nullptr; }
    R operator()(A... Args) const {
        if (!FInvoke) {
            throw std::bad_function_call();
        }
        return FInvoke(*this, std::forward<A>(Args)...);
    }
    bool operator==(const TMethod& Other) const { return FObject == Other.FObject && FCode == Other.FCode; }

private:
    // A callable that is neither a function nor a method, shared by the copies of its handler: its
    // address is the handler's identity.
    struct TCallableBase {
        virtual ~TCallableBase() = default;
        mutable std::atomic<std::size_t> Refs{1};
    };
    template <typename F>
    struct TCallable final : TCallableBase {
        explicit TCallable(F&& AFn) : Fn(std::move(AFn)) {}
        static R Call(const TMethod& Self, A... Args) {
            return static_cast<const TCallable*>(Self.Callable())->Fn(std::forward<A>(Args)...);
        }
        mutable F Fn;
    };
    using TInvoke = R (*)(const TMethod& Self, A... Args);
    static constexpr std::uintptr_t KCallableMark = ~std::uintptr_t(0);  // never a function's or method's

    static R CallFunction(const TMethod& Self, A... Args) {
        return reinterpret_cast<R (*)(A...)>(Self.FCode[0])(std::forward<A>(Args)...);
    }
    template <typename B, typename M>
    static R CallMethod(const TMethod& Self, A... Args) {
        M method;
        std::memcpy(&method, Self.FCode.data(), sizeof(M));
        return (static_cast<B*>(const_cast<void*>(Self.FObject))->*method)(std::forward<A>(Args)...);
    }
    template <typename B, typename M>
    void SetMethod(B* Object, M Method) {
        static_assert(sizeof(M) <= sizeof(FCode), "member function pointer wider than expected");
        FInvoke = &CallMethod<B, M>;
        FObject = Object;
        std::memcpy(FCode.data(), &Method, sizeof(M));
    }
    bool IsCallable() const { return FInvoke && FCode[1] == KCallableMark; }
    const TCallableBase* Callable() const { return static_cast<const TCallableBase*>(FObject); }
    void Release() {
        if (IsCallable() && Callable()->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete Callable();
        }
    }
    void Forget() {
        FInvoke = nullptr;
        FObject = nullptr;
        FCode = {};
    }
    void Swap(TMethod& Other) noexcept {
        std::swap(FInvoke, Other.FInvoke);
        std::swap(FObject, Other.FObject);
        std::swap(FCode, Other.FCode);
    }

    // Calling goes through FInvoke (nullptr: unassigned); FObject and FCode are also the key that
    // handlers compare by: a method's object and member pointer, a function's address, or a
    // callable's shared block with a mark no function or method has.
    TInvoke FInvoke = nullptr;
    const void* FObject = nullptr;
    std::array<std::uintptr_t, 2> FCode{};
};

// RawData is the variable's own bytes: a raw-to-value handler reads them and sets the value, a
// value-to-raw handler writes the encoding of the current value into them in place.
using TRawValueConversion = TMethod<void(TVariable* Variable, std::span<std::uint8_t> RawData)>;
using TValueToStringConversion = TMethod<void(TVariable* Variable, QString& Formatted)>;
using TValueToColorConversion = TMethod<void(TVariable* Variable, TColor& Color)>;
using TVariableEvent = std::function<void(TVariable* Variable)>;
using TVariableReasonEvent = std::function<void(TVariable* Variable, TVariableReasonChange Change)>;
// Kept for the variable's users; the variable never calls it. A validator that corrects a value the
// connected firmware cannot hold returns true with the texts of the old and new value and of the
// firmware that brings the old one.
using TValueVersionValidation =
    std::function<bool(TVariable* Variable, QString& OldValue, QString& NewValue, QString& AvailableFrom)>;

// What a list's owner hears of each of its variables: every change and every text change. One set
// is shared by all the variables it is installed on.
struct TVariableListeners {
    TVariableReasonEvent OnChange;
    TVariableEvent OnStringChange;
};

// The untranslated texts of one variable, kept so the texts can be translated again.
struct TVariableTranslation {
    QString VarUnit, VarDesc, VarHint, VarExtra;
    QString DblUnit, DblDesc, DblHint, DblExtra;
};

// The translation of a variable's label, hint or unit; a text beginning with "*" is not translated.
QString TranslateVariableText(const QString& Text);

class TVariable {
public:
    virtual ~TVariable();
    TVariable(const TVariable&) = delete;
    TVariable& operator=(const TVariable&) = delete;

    // --- the variables section: process-wide and re-entrant. Taken for copies between twins, by
    // the UI state's change handling, the binder, the pending-write queue, the autosave and the logic.
    static std::recursive_mutex& AtomicSection();
    // Msg and DebugThreads only name the caller.
    static void EnterAtomicSection(const QString& Msg = QString(), bool DebugThreads = false);
    static void LeaveAtomicSection(const QString& Msg = QString(), bool DebugThreads = false);
    class TSectionLock {
    public:
        explicit TSectionLock(const char* Msg = "") : FLock(AtomicSection()) { (void)Msg; }

    private:
        std::lock_guard<std::recursive_mutex> FLock;
    };

    // --- virtual operations
    virtual void FormatValue() = 0;
    virtual void DecodeRawData() = 0;
    virtual int QueryIntValue() = 0;
    virtual void PutIntValue(int Value) = 0;
    virtual double QueryDoubleValue() = 0;
    virtual void PutDoubleValue(double Value) = 0;
    // Raises EVariableError when Data is not DataLength bytes long. Equal bytes decode and notify
    // nothing unless Reason is vcCopyRefresh.
    virtual void SetRawData(const TRawData& Data, TVariableReasonChange Reason, bool Notify);
    void SetRawData(const TRawData& Data, bool Notify) { SetRawData(Data, vcRawData, Notify); }
    // The value as text where values are stored in or entered as text.
    virtual QString GetValueAsString() = 0;
    virtual void SetValueFromString(const QString& str) = 0;
    // The value nearest to Value that SetDoubleValue takes without refusing it: integer kinds
    // limit it to their range (a NaN stays NaN and is still refused); other kinds answer Value.
    // For values from outside (files) that must not fail on one bad number.
    virtual double NearestValue(double Value) const { return Value; }
    virtual bool RawDataContainsOnly(std::uint8_t Pattern);
    virtual void RawDataFillWith(std::uint8_t Pattern);
    virtual void ResetDefault(bool Notify);
    virtual void Refresh(bool Notify);

    // --- properties
    const TRawData& RawData() const { return FRawData; }
    // No range check: the caller keeps index below DataLength.
    std::uint8_t GetRawByte(int index) const { return FRawData[static_cast<std::size_t>(index)]; }
    int DataLength() const { return static_cast<int>(FRawData.size()); }
    const QString& Name() const { return FName; }
    // The hash the lists file Name under, made once: a name never changes.
    std::uint32_t NameHash() const { return FNameHash; }
    static std::uint32_t HashName(QStringView Name);
    const QString& Section() const;
    // Section text, ":" and the name (just the name when there is no section).
    QString FullName() const;
    const QString& VarUnit() const { return FVarUnit; }
    const QString& VarDesc() const { return FVarDesc; }
    const QString& VarHint() const { return RareParts().VarHint; }
    const QString& VarExtra() const { return RareParts().VarExtra; }
    const QString& DblUnit() const;
    const QString& DblDesc() const { return RareParts().DblDesc; }
    const QString& DblHint() const { return RareParts().DblHint; }
    const QString& DblExtra() const { return RareParts().DblExtra; }
    // The text setters fire OnStringChange when the text differs.
    void PutVarUnit(const QString& Value);
    void PutVarDesc(const QString& Value);
    void PutVarHint(const QString& Value);
    void PutVarExtra(const QString& Value);
    void PutDblUnit(const QString& Value);
    void PutDblDesc(const QString& Value);
    void PutDblHint(const QString& Value);
    void PutDblExtra(const QString& Value);
    const QString& DisplayFormat() const { return FDisplayFormat; }
    void PutDisplayFormat(const QString& Value);
    const QString& Formatted() const { return FFormatted; }
    TVariableType VariableType() const { return FVariableType; }
    bool ReadOnly() const { return FVariableType == vtypeReadOnly; }
    bool Persistable() const { return FPersistable; }
    bool LocalVariable() const { return FLocalVariable; }
    void SetLocalVariable(bool Value) { FLocalVariable = Value; }
    bool Dirty() const { return FDirty.load(); }
    void SetDirty(bool Value) { FDirty.store(Value); }
    // A user's change kept across a reconnect until its write: copies from the device state leave
    // the variable alone, so the UI keeps showing the user's value.
    bool HeldForWrite() const { return FHeldForWrite.load(); }
    void SetHeldForWrite(bool Value) { FHeldForWrite.store(Value); }
    std::uint8_t MinimumVersion() const { return FMinimumVersion; }
    void SetMinimumVersion(std::uint8_t Value) { FMinimumVersion = Value; }
    bool PreventAutoSave() const { return FPreventAutoSave.load(); }
    void SetPreventAutoSave(bool Value) { FPreventAutoSave.store(Value); }
    bool RefreshRawData() const { return FRefreshRawData; }
    void SetRefreshRawData(bool Value) { FRefreshRawData = Value; }
    bool IgnoreValueReset() const { return FIgnoreValueReset; }
    void SetIgnoreValueReset(bool Value) { FIgnoreValueReset = Value; }
    int IntValue() { return QueryIntValue(); }
    void SetIntValue(int Value) { PutIntValue(Value); }
    double DoubleValue() { return QueryDoubleValue(); }
    void SetDoubleValue(double Value) { PutDoubleValue(Value); }

    // --- events
    const TRawValueConversion& OnRawToValue() const { return FOnRawToValue; }
    // Decodes the current bytes with the new handler.
    void SetOnRawToValue(const TRawValueConversion& Value);
    const TRawValueConversion& OnValueToRaw() const { return FOnValueToRaw; }
    // Encodes the current value with the new handler. Raises EVariableError when a different
    // decoder is already installed: the encoder always goes in first.
    void SetOnValueToRaw(const TRawValueConversion& Value);
    const TValueToStringConversion& OnValueToString() const { return FOnValueToString; }
    void SetOnValueToString(const TValueToStringConversion& Value);
    const TValueToColorConversion& OnValueToColor() const { return RareParts().OnValueToColor; }
    void SetOnValueToColor(const TValueToColorConversion& Value);
    const TVariableReasonEvent& OnChange() const { return Listeners().OnChange; }
    // Leaves OnStringChange as it is; so does SetOnStringChange OnChange.
    void SetOnChange(const TVariableReasonEvent& Value);
    const TVariableEvent& OnAfterChange() const { return FOnAfterChange; }
    void SetOnAfterChange(const TVariableEvent& Value) { FOnAfterChange = Value; }
    const TVariableEvent& OnStringChange() const { return Listeners().OnStringChange; }
    void SetOnStringChange(const TVariableEvent& Value);
    // Installs both listeners at once, sharing Value with every other variable it is installed on.
    void SetListeners(const std::shared_ptr<const TVariableListeners>& Value) { FListeners = Value; }
    const TValueVersionValidation& OnValidateValue() const { return RareParts().OnValidateValue; }
    void SetOnValidateValue(const TValueVersionValidation& Value);
    // Installs the assigned handlers, encoder first; an unassigned argument keeps the current one.
    void SetEvents(const TRawValueConversion& _OnRawToValue, const TRawValueConversion& _OnValueToRaw,
                   const TValueToStringConversion& _OnValueToString = nullptr,
                   const TValueToColorConversion& _OnValueToColor = nullptr,
                   const TVariableEvent& _OnAfterChange = nullptr);

    // --- other operations
    // Makes the variable a constant with this default and sets the value to it. Without
    // StandardConversion the raw bytes keep what they hold.
    void SetConstDefaultIntValue(int DefaultValue, bool StandardConversion);
    void SetConstDefaultDoubleValue(double DefaultValue, bool StandardConversion);
    // Zero bytes (decoded even when they were zero already), Dirty cleared; vcInternal when Notify.
    void Clear(bool Notify);
    void SetCustomFormatting(const QString& ADisplayFormat, const TValueToStringConversion& Handler);
    // stdColor, or what OnValueToColor makes of it.
    TColor GetColor(TColor stdColor);
    bool HasDependentVariable(TVariable* Variable) const;
    // Dependants are refreshed whenever this variable notifies; a flag variable brings its bit views.
    void AddDependentVariables(std::initializer_list<TVariable*> Vars);
    void AddDependentVariables(const TVariables& Vars);
    void MarkAsReadOnly() { FPersistable = false; }
    // Copies the eight texts (VarHint stands in for an empty DblHint).
    void PrepareTranslation(TVariableTranslation& Trans) const;
    // Sets each text whose untranslated text is not empty to its translation; no OnStringChange.
    void Translate(const TVariableTranslation& Trans);
    void SetStrings(const QString& ADesc, const QString& AHint, const QString& ADisplayFormat);
    // The display format changes only when ADisplayFormat is not empty.
    void SetStrings(const QString& ADesc, const QString& AHint, const QString& ADoubleDesc,
                    const QString& ADoubleHint, const QString& ADisplayFormat);
    // Comparisons on DoubleValue; values within Epsilon are equal.
    bool IsDefaultValue();
    bool EqualTo(double AValue, double Epsilon);
    bool Diffrent(double AValue, double Epsilon) { return !EqualTo(AValue, Epsilon); }
    bool GreatherThan(double AValue, double Epsilon);
    bool GreatherOrEqual(double AValue, double Epsilon);
    bool LessThan(double AValue, double Epsilon) { return !GreatherOrEqual(AValue, Epsilon); }
    bool LessOrEqual(double AValue, double Epsilon) { return !GreatherThan(AValue, Epsilon); }
    double IncrementIfLessThan(double AValue, double Epsilon);
    int IncrementIfLessThan(int AValue);

    // OnChange with the reason (vcCopyRefresh is reported as vcCopyData), Refresh(True) on every
    // dependant in the order added, then OnAfterChange.
    void NotifyChange(TVariableReasonChange Reason);

protected:
    // Name may carry a section before its first ":". Registers with AOwner, whose Add may change
    // MinimumVersion. The concrete kind calls FormatValue once it is complete.
    TVariable(TVariableList* AOwner, const QString& Name, const QString& VarUnit, int DataLength,
              const QString& DisplayFormat);

    bool DoRawToValue();
    bool DoValueToRaw();
    bool DoValueToString();
    // A number's text without a handler is Format(FDisplayFormat, value) and nothing else: kept with
    // the value and format it came from, so that a refresh of all variables (after every settings
    // load) formats only those whose value or format changed.
    void FormatNumber(const TVarRec& Value, std::uint64_t ValueBits);
    // Turns a value into a parameter with a default; the kind sets the value afterwards.
    void MakeIntParam(int DefaultValue);
    void MakeDoubleParam(double DefaultValue);
    void RaiseNoDefault() const;

    // Set while a conversion handler is being installed: a real value is then only stored.
    bool ChangeInProgress() const { return FChangeInProgress; }

    // Deletes a variable whose creation failed after it registered with AOwner.
    static void DiscardFailed(TVariable* Variable, TVariableList* AOwner);
    template <typename T, typename Fn>
    static T* FinishCreate(T* Variable, TVariableList* AOwner, Fn&& Init) {
        try {
            Init(Variable);
        } catch (...) {
            DiscardFailed(Variable, AOwner);
            throw;
        }
        return Variable;
    }

    TRawData FRawData;
    QString FFormatted;
    QString FDisplayFormat;
    std::uint64_t FNumberTextBits = 0;  // FormatNumber's last value; valid while neither a handler
    bool FNumberTextValid = false;      // nor a new display format has changed the text since
    TVariableType FVariableType = vtypeReadOnly;
    bool FPersistable = false;
    std::int32_t FDefaultInt = 0;
    double FDefaultDouble = 0;
    TRawValueConversion FOnRawToValue;
    TRawValueConversion FOnValueToRaw;
    TValueToStringConversion FOnValueToString;

private:
    class TChangeGuard;
    void SetText(QString& Field, const QString& Value);
    // What only a few variables have, kept apart so the many others do not carry it. Of the texts,
    // a few hundred of the program's ~20,000 variables have a hint, fewer the others here.
    struct TRareParts {
        TValueToColorConversion OnValueToColor;
        TValueVersionValidation OnValidateValue;
        std::vector<TVariable*> DependentVariables;  // not owned
        QString Section;                             // when the shared section texts are full
        QString VarHint, VarExtra, DblDesc, DblHint, DblExtra;
        // The real-value unit is the unit until either is set on its own (rarely: a dozen).
        bool OwnDblUnit = false;
        QString DblUnit;
    };
    // The installed listeners, or a shared empty set.
    const TVariableListeners& Listeners() const;
    // The real-value unit takes its own copy of the unit.
    void PinDblUnit();
    // An empty text needs no rare parts where there are none yet.
    void SetRareText(QString TRareParts::*Field, const QString& Value);
    // The variable's own, or a shared empty set while it has none.
    const TRareParts& RareParts() const;
    TRareParts& OwnRareParts();

    QString FName;
    QString FVarUnit, FVarDesc;
    bool FLocalVariable = false;
    std::atomic<bool> FDirty{false};
    std::atomic<bool> FHeldForWrite{false};
    std::uint8_t FMinimumVersion = 1;
    bool FRefreshRawData = false;
    bool FIgnoreValueReset = false;
    bool FChangeInProgress = false;
    bool FDecoding = false;  // the decoder runs: the raw bytes are the source, never re-encoded
    TVariableEvent FOnAfterChange;
    // Never changed in place: a change installs a new set (the old may be shared).
    std::shared_ptr<const TVariableListeners> FListeners;
    std::unique_ptr<TRareParts> FRareParts;
    std::atomic<bool> FPreventAutoSave{false};
    // The section as an index into the shared section texts; 0 for none.
    std::uint16_t FSectionId = 0;
    std::uint32_t FNameHash = 0;
};

// Integer kinds: the text goes through the integer value. A value that the kind's raw bytes cannot
// hold is refused (8- and 16-bit kinds) or clamped to the nearest one they hold, never wrapped.
class TBaseIntegerVariable : public TVariable {
public:
    void FormatValue() override;
    void DecodeRawData() override;
    int QueryIntValue() override { return StoredValue(); }
    void PutIntValue(int Value) override;
    double QueryDoubleValue() override { return QueryIntValue(); }
    // Rounded half to even.
    void PutDoubleValue(double Value) override;
    QString GetValueAsString() override;
    // 0 for empty or invalid text; "$" starts a hexadecimal number.
    void SetValueFromString(const QString& str) override;
    double NearestValue(double Value) const override;

protected:
    TBaseIntegerVariable(TVariableList* AOwner, const QString& Name, const QString& VarUnit, int DataLength)
        : TVariable(AOwner, Name, VarUnit, DataLength, QStringLiteral("%d")) {}
    virtual int StoredValue() const = 0;
    virtual void StoreValue(int Value) = 0;
    // The value to store: raises EVariableError or clamps when the raw bytes cannot hold it.
    virtual int CheckedValue(int Value) const = 0;
    // The values CheckedValue takes without refusing them.
    virtual int LowestValue() const { return std::numeric_limits<std::int32_t>::min(); }
    virtual int HighestValue() const { return std::numeric_limits<std::int32_t>::max(); }
    virtual void EncodeValue(TRawData& Bytes) const = 0;
    virtual int DecodeValue(const TRawData& Bytes) const = 0;
    void InitIntParam(int DefaultValue);
};

// Create (a value read from the controller), CreateLocal and CreateParam of the integer kinds.
// AOwner owns the variable when it owns its variables; otherwise the caller does.
template <typename T>
struct TIntegerCreators {
    static T* Create(TVariableList* AOwner, const QString& Name, const QString& VarUnit = QString()) {
        return new T(AOwner, Name, VarUnit);
    }
    static T* CreateLocal(TVariableList* AOwner, const QString& Name, const QString& VarUnit = QString()) {
        T* v = new T(AOwner, Name, VarUnit);
        v->SetLocalVariable(true);
        return v;
    }
    static T* CreateParam(TVariableList* AOwner, const QString& Name, int DefaultValue,
                          const QString& VarUnit = QString()) {
        return T::FinishCreateParam(new T(AOwner, Name, VarUnit), AOwner, DefaultValue);
    }
};

// What each fixed-width integer kind declares: its Create constructor and its byte layout.
#define ORVEX_INTEGER_KIND(Kind)                                                                    \
public:                                                                                             \
    Kind(TVariableList* AOwner, const QString& Name, const QString& VarUnit = QString());           \
                                                                                                    \
private:                                                                                            \
    friend struct TIntegerCreators<Kind>;                                                           \
    static Kind* FinishCreateParam(Kind* V, TVariableList* AOwner, int DefaultValue) {              \
        return FinishCreate(V, AOwner, [DefaultValue](Kind* x) { x->InitIntParam(DefaultValue); }); \
    }                                                                                               \
                                                                                                    \
protected:                                                                                          \
    int StoredValue() const override;                                                               \
    void StoreValue(int Value) override;                                                            \
    int CheckedValue(int Value) const override;                                                     \
    void EncodeValue(TRawData& Bytes) const override;                                               \
    int DecodeValue(const TRawData& Bytes) const override

// 1 byte, 0..255.
class TByteVariable : public TBaseIntegerVariable, public TIntegerCreators<TByteVariable> {
    ORVEX_INTEGER_KIND(TByteVariable);
    int LowestValue() const override { return 0; }
    int HighestValue() const override { return 255; }
    std::uint8_t FByteValue = 0;
};

// 1 byte, -128..127, two's complement.
class TShortIntVariable : public TBaseIntegerVariable, public TIntegerCreators<TShortIntVariable> {
    ORVEX_INTEGER_KIND(TShortIntVariable);
    int LowestValue() const override { return -128; }
    int HighestValue() const override { return 127; }
    std::int8_t FShortIntValue = 0;
};

// 2 bytes, 0..65535, high byte first.
class TWordVariable : public TBaseIntegerVariable, public TIntegerCreators<TWordVariable> {
    ORVEX_INTEGER_KIND(TWordVariable);
    int LowestValue() const override { return 0; }
    int HighestValue() const override { return 65535; }
    std::uint16_t FWordValue = 0;
};

// 2 bytes, -32768..32767, high byte first, two's complement.
class TSmallIntVariable : public TBaseIntegerVariable, public TIntegerCreators<TSmallIntVariable> {
    ORVEX_INTEGER_KIND(TSmallIntVariable);
    int LowestValue() const override { return -32768; }
    int HighestValue() const override { return 32767; }
    std::int16_t FSmallIntValue = 0;
};

// 3 bytes, 0..16777215, unsigned; high byte first unless ByteOrder is boLittleEndian. Values
// outside the range are clamped to it.
class TMediumIntVariable : public TBaseIntegerVariable, public TIntegerCreators<TMediumIntVariable> {
    ORVEX_INTEGER_KIND(TMediumIntVariable);

public:
    TByteOrder ByteOrder() const { return FByteOrder; }
    // A change decodes the bytes again and notifies vcValue.
    void SetByteOrder(TByteOrder Value);

private:
    std::int32_t FIntValue = 0;
    TByteOrder FByteOrder = boBigEndian;
};

// 4 bytes, the whole 32-bit signed range, most significant byte first.
class TIntVariable : public TBaseIntegerVariable, public TIntegerCreators<TIntVariable> {
    ORVEX_INTEGER_KIND(TIntVariable);
    std::int32_t FIntValue = 0;
};

#undef ORVEX_INTEGER_KIND

// Real kinds: the text goes through the real value.
class TBaseRealVariable : public TVariable {
public:
    void FormatValue() override;
    // Rounded half to even (clamped to the 32-bit range).
    int QueryIntValue() override;
    void PutIntValue(int Value) override { PutDoubleValue(Value); }
    // Fixed notation with two decimals and "." whatever the locale.
    QString GetValueAsString() override;
    // "." is the decimal separator; 0 for empty or invalid text.
    void SetValueFromString(const QString& str) override;

protected:
    TBaseRealVariable(TVariableList* AOwner, const QString& Name, const QString& VarUnit, int DataLength)
        : TVariable(AOwner, Name, VarUnit, DataLength, QStringLiteral("%f")) {}
};

// A real value whose raw bytes come only from its conversion handlers (usually a scaled integer),
// or with UseStandardConversion the 8 bytes of the IEEE 754 double, little-endian.
class TDoubleVariable : public TBaseRealVariable {
public:
    TDoubleVariable(TVariableList* AOwner, const QString& Name, const QString& VarUnit, int DataLength);
    static TDoubleVariable* Create(TVariableList* AOwner, const QString& Name, const QString& VarUnit,
                                   int DataLength);
    static TDoubleVariable* CreateLocal(TVariableList* AOwner, const QString& Name, const QString& VarUnit,
                                        int DataLength);
    // The value takes the default; the raw bytes wait for the encoder.
    static TDoubleVariable* CreateParam(TVariableList* AOwner, const QString& Name, double DefaultValue,
                                        const QString& VarUnit, int DataLength);

    void DecodeRawData() override;
    double QueryDoubleValue() override { return FDoubleValue; }
    // Without an encoder a parameter or constant refuses a new value (EVariableError); a read-only
    // variable just takes it.
    void PutDoubleValue(double Value) override;
    // Exact comparison; a NaN always differs.
    virtual bool ValueDiffers(double Value);
    // Raises EVariableError unless DataLength is 8.
    void UseStandardConversion();

protected:
    double FDoubleValue = 0;
};

// Settings files keep the raw byte of this variable, not its real value.
class TFileRawDataDoubleVariable : public TDoubleVariable {
public:
    using TDoubleVariable::TDoubleVariable;
    static TFileRawDataDoubleVariable* Create(TVariableList* AOwner, const QString& Name,
                                              const QString& VarUnit, int DataLength);
    static TFileRawDataDoubleVariable* CreateLocal(TVariableList* AOwner, const QString& Name,
                                                   const QString& VarUnit, int DataLength);
    static TFileRawDataDoubleVariable* CreateParam(TVariableList* AOwner, const QString& Name,
                                                   double DefaultValue, const QString& VarUnit,
                                                   int DataLength);
    // The decimal text of raw byte 0.
    QString GetValueAsString() override;
    // Text without "." is the raw byte (clamped to 0..255); text with "." is the real value.
    void SetValueFromString(const QString& str) override;
};

// 4 bytes: the IEEE 754 single, little-endian. Values within 1e-5 are the same value.
class TSingleVariable : public TDoubleVariable {
public:
    TSingleVariable(TVariableList* AOwner, const QString& Name, const QString& VarUnit = QString());
    static TSingleVariable* Create(TVariableList* AOwner, const QString& Name,
                                   const QString& VarUnit = QString());
    static TSingleVariable* CreateLocal(TVariableList* AOwner, const QString& Name,
                                        const QString& VarUnit = QString());
    static TDoubleVariable* CreateParam(...) = delete;
    bool ValueDiffers(double Value) override;
};

// Text stored as UTF-8 in DataLength bytes, padded with zero bytes; a longer text is cut at a
// character boundary.
class TStringVariable : public TVariable {
public:
    TStringVariable(TVariableList* AOwner, const QString& Name, const QString& VarUnit, int DataLength);
    static TStringVariable* Create(TVariableList* AOwner, const QString& Name, const QString& VarUnit,
                                   int DataLength);
    static TStringVariable* CreateParam(TVariableList* AOwner, const QString& Name,
                                        const QString& DefaultValue, const QString& VarUnit, int DataLength);
    // A local text constant.
    static TStringVariable* CreateLocal(TVariableList* AOwner, const QString& Name,
                                        const QString& DefaultValue, const QString& VarUnit, int DataLength);

    QString StringValue() const;
    void SetStringValue(const QString& Value);

    void FormatValue() override;
    void DecodeRawData() override;
    // The length of Formatted.
    int QueryIntValue() override { return static_cast<int>(FFormatted.size()); }
    void PutIntValue(int) override {}
    double QueryDoubleValue() override { return QueryIntValue(); }
    void PutDoubleValue(double) override {}
    // The text form keeps the text on one line and reads back as it was: a CR LF pair is the two
    // characters "\n" (as every stored file has it), a lone LF "\x0A", a lone CR "\x0D", and a
    // backslash that would start one of these "\x5C". Any other backslash stays as it is, so a
    // stored "C:\dir" or "a\nb" reads as it always did.
    QString GetValueAsString() override;
    void SetValueFromString(const QString& str) override;
    static QString TextToValueString(const QString& Text);
    static QString ValueStringToText(const QString& Value);
    void ResetDefault(bool Notify) override;

private:
    QString FDefaultString;
};

// A flag variable (1 byte, or 2 bytes low byte first) or a bit view of one. A view carries no bytes
// of its own: it reads and writes its bits of the source, and the source tells the views whose
// bits changed.
class TBoolVariable : public TBaseIntegerVariable {
public:
    // Raises EVariableError "Unsupported DataLength (%d)" unless DataLength is 1 or 2.
    TBoolVariable(TVariableList* AOwner, const QString& Name, const QString& VarUnit, int DataLength);

    int QueryIntValue() override;
    void PutIntValue(int Value) override;
    double QueryDoubleValue() override { return QueryIntValue(); }
    void PutDoubleValue(double Value) override;
    void FormatValue() override;
    void DecodeRawData() override;
    // A view ignores raw data.
    void SetRawData(const TRawData& Data, TVariableReasonChange Reason, bool Notify) override;
    using TVariable::SetRawData;

    bool Enabled() { return QueryIntValue() != 0; }
    void SetEnabled(bool Value) { PutEnabled(Value); }
    void InvertBoolValue() { PutEnabled(!Enabled()); }
    // The mask of a view; 0 for a variable that is not a view.
    std::uint16_t Mask() const { return FSource ? FValue : 0; }
    TBoolVariable* Source() const { return FSource; }
    bool HasMaskedVariables() const { return !FMaskedVars.empty(); }
    const std::vector<TBoolVariable*>& MaskedVariables() const { return FMaskedVars; }
    // The first view with exactly this name, or nullptr.
    TBoolVariable* GetMaskedVariable(const QString& MaskedVariableName) const;
    // A view with mask 1 shl i for each non-empty name, named section:name + AOwner's suffix
    // ("_Unknown" without AOwner), with this variable's MinimumVersion. Masks are one byte.
    void CreateMaskedVariables(TVariableList* AOwner, const QStringList& Names);
    // Names formatted from AFormat with ALow, ALow + 1, ... (ACnt of them).
    void CreateMaskedVariables(TVariableList* AOwner, const QString& AFormat, int ALow, int ACnt);

protected:
    void PutEnabled(bool Value);
    int StoredValue() const override { return FValue; }
    void StoreValue(int Value) override { FValue = static_cast<std::uint16_t>(Value); }
    int CheckedValue(int Value) const override;
    void EncodeValue(TRawData& Bytes) const override;
    int DecodeValue(const TRawData& Bytes) const override;

    std::uint16_t FValue = 0;  // a flag's value, a view's mask
    std::uint16_t FOldValue = 0;
    bool FOldValueValid = false;
    TBoolVariable* FSource = nullptr;
    bool FIsBit = false;
    std::vector<TBoolVariable*> FMaskedVars;  // not owned

private:
    friend class TBoolByteVariable;
    static int CheckLength(int DataLength);
    // Each view at most once, in registration order.
    void RegisterView(TBoolVariable* View);
};

// The flag byte used throughout the program, and the class of every bit view.
class TBoolByteVariable : public TBoolVariable {
public:
    TBoolByteVariable(TVariableList* AOwner, const QString& Name, const QString& VarUnit = QString());
    static TBoolByteVariable* Create(TVariableList* AOwner, const QString& Name,
                                     const QString& VarUnit = QString());
    static TBoolByteVariable* CreateLocal(TVariableList* AOwner, const QString& Name,
                                          const QString& VarUnit = QString());
    static TBoolByteVariable* CreateParam(TVariableList* AOwner, const QString& Name, int DefaultValue,
                                          const QString& VarUnit = QString());
    static TBoolByteVariable* CreateParam(TVariableList* AOwner, const QString& Name, bool DefaultValue,
                                          const QString& VarUnit = QString());
    // A view of Source's bits in Mask.
    static TBoolByteVariable* CreateMasked(TVariableList* AOwner, const QString& Name, const QString& VarUnit,
                                           TBoolVariable* Source, std::uint8_t Mask);

private:
    TBoolByteVariable(TVariableList* AOwner, const QString& Name, const QString& VarUnit,
                      TBoolVariable* Source, std::uint8_t Mask);
};

// Sets Target's raw bytes to a copy of Source's, with notification.
void CopyVariableRawData(TVariable* Source, TVariable* Target);
// True when a byte differs; EVariableError "[%s] and [%s] differs" when the lengths differ.
bool RawDataDiffers(TVariable* A, TVariable* B);
// Exchanges the two real values.
void SwapVariableValues(TVariable* A, TVariable* B);
// The views of Variable in registration order (reversed with Reversed); empty without views.
void MaskedVariablesToArray(TVariable* Variable, bool Reversed, TVariables& Vars);

// An ordered, named collection of variables. Twin lists (a module's device state and UI state, the
// global device state and UI state) hold the same variables in the same order, so every copy
// between them goes by index and moves raw bytes. A list has no lock; lookups are read-only and
// lists do not change after start-up.
class TVariableList : public QObject {
public:
    // An owning, empty list.
    explicit TVariableList(QObject* AOwner = nullptr);
    ~TVariableList() override;

    // --- virtual operations
    // Appends without checking for duplicates; every variable constructor calls it on its owner.
    virtual void Add(TVariable* Variable);
    // Installs Other's conversion handlers index by index. Raises EVariableError when the names
    // at an index differ.
    virtual void SyncEvents(TVariableList* Other);
    virtual void ClearValues();
    virtual void ClearValues(const QString& SectionName);
    // Over all variables (Category empty) or one section: read-only ones cleared, others reset.
    virtual void ResetDefaultValues(const QString& Category);
    virtual void TranslateVariables() {}
    virtual void CopyFrom(TVariableList* Other, const TVariableCopyOptions& CopyOptions);
    // Copies Other's variables into this list's at the same indices, under CopyOptions.
    virtual void CopyFrom(TVariableList* Other, const QString& Category,
                          const TVariableCopyOptions& CopyOptions);
    // Copies Variable's twin in Other into Variable; nothing without a twin.
    virtual void CopyFrom(TVariableList* Other, TVariable* Variable);

    // --- other operations
    // Adds Other's variables from StartIdx up to, not including, EndIdx (negative: Other's count).
    void Append(TVariableList* Other, int StartIdx, int EndIdx);
    void MarkAllVariablesClean();
    TVariables GetVariablesFromSection(const QString& ASection) const;
    // The indices of ASection's variables (Section exactly ASection), ascending; empty when none.
    std::vector<int> SectionIndices(const QString& ASection) const;
    // The last variable whose Name is exactly VarName; -1 or nullptr when there is none.
    int GetVariableIndex(const QString& VarName) const;
    TVariable* GetVariableByName(const QString& VarName) const;
    // std::out_of_range for an index outside the list.
    TVariable* GetVariableByIndex(int VarIndex) const {
        return FVariablesList.at(static_cast<std::size_t>(VarIndex));
    }
    TVariable* Variable(const QString& VarName) const { return GetVariableByName(VarName); }
    TVariable* VariableIndexed(int VarIndex) const { return GetVariableByIndex(VarIndex); }
    int VariableCount() const { return static_cast<int>(FVariablesList.size()); }
    const TVariables& Variables() const { return FVariablesList; }
    bool OwnsObjects() const { return FOwnsObjects; }
    // Raises EVariableError when the list is not empty.
    void SetOwnsObjects(bool Value);
    const QString& VariableSuffix() const { return FVariableSuffix; }
    // Raises EVariableError when the list is not empty.
    void SetVariableSuffix(const QString& Suff);

    // The index of Variable in this list, and Other's variable at that index; nullptr when there
    // is none.
    TVariable* FindCounterpart(TVariableList* Other, TVariable* Variable) const;
    // True without a counterpart or when the bytes equal the counterpart's.
    bool SameRawDataAs(TVariableList* Other, TVariable* Variable) const;

protected:
    // Inside the variables section: Target takes Source's bytes (reason vcCopyRefresh when Refresh,
    // else vcCopyData) with notification.
    static void CopyVariableValue(TVariable* Source, TVariable* Target, bool Refresh);

private:
    friend class TVariable;
    void Remove(TVariable* Variable);
    // Enters the variable at Index into the indexes below.
    void IndexVariable(int Index);
    void ClearIndexes();
    // Room for Count distinct names without growing the name table.
    void ReserveNames(std::size_t Count);
    void GrowNames(std::size_t Capacity);

    TVariables FVariablesList;
    // Lookups by name and section without a scan of the list: a variable's name and section never
    // change once it is made, so Add keeps these current and Remove (only a failed construction)
    // rebuilds them. They change only where the list changes: while the program is built, on the
    // main thread.
    // The names: an open-addressed table (linear probing, a power of two in size, at most half full)
    // keyed by the variables' own name hashes, holding the last index of each name. The program's
    // lists hold thousands of variables and most appear in several lists: growing the table or
    // filing a variable again never hashes its name again.
    struct TNameSlot {
        std::uint32_t Hash = 0;
        std::int32_t Index = -1;  // -1: empty
    };
    std::vector<TNameSlot> FNameSlots;
    std::size_t FNameCount = 0;
    QHash<QString, std::vector<int>> FSectionIndex;  // each section's indices, ascending
    // The section last filed into and its entry: variables come section by section. The pointer
    // is taken after the latest insertion into FSectionIndex and dropped when it is cleared.
    QString FLastSection;
    std::vector<int>* FLastSectionIndices = nullptr;
    bool FOwnsObjects = true;
    QString FVariableSuffix;
};
