// labels: core
// Variables as the controller sees them: values against raw bytes in each kind's byte order, the
// change notifications that the UI state and the bindings rely on, flag bytes with their bit
// views, and the copies between twin lists.

#include "Lib.Translate.h"
#include "Lib.Variables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// One recorded OnChange call: the variable that fired and the reason it gave. The defaulted
// comparison lets a test check a whole sequence of events with one EXPECT_EQ.
struct TEvent {
    TVariable* Source;
    TVariableReasonChange Reason;
    bool operator==(const TEvent&) const = default;
};

// Records every OnChange of the variables it watches, in order.
struct TRecorder {
    // Events are appended in the order the variables call their handlers, so tests can assert both
    // which events occurred and their order.
    std::vector<TEvent> Events;
    // Installs a handler that captures this, so the recorder must outlive every change the watched
    // variable still reports. Watching a variable replaces the change handler it had, which the
    // shared-listener test relies on.
    void Watch(TVariable* V) {
        V->SetOnChange([this](TVariable* Source, TVariableReasonChange Reason) {
            Events.push_back({Source, Reason});
        });
    }
    // Counts only the events fired by V. The copy test uses it to check that each target heard
    // either exactly one notification or none.
    int CountFor(TVariable* V) const {
        return static_cast<int>(
            std::count_if(Events.begin(), Events.end(), [V](const TEvent& e) { return e.Source == V; }));
    }
};

// Passes only if Fn throws E and the message contains Text. Text is matched as a substring, so a
// fragment such as "(32768)" is enough. If Fn returns normally, the test fails with the expected
// text. An exception of another type is not caught here and reaches gtest as an error.
template <typename E, typename F>
void ExpectRaises(F&& Fn, const QString& Text) {
    try {
        Fn();
        ADD_FAILURE() << "nothing raised, expected: " << Text.toStdString();
    } catch (const E& e) {
        EXPECT_TRUE(e.Message().contains(Text)) << e.Message().toStdString();
    }
}

// Conversions a module would install: scaled by 10 into one byte.
struct TTenths {
    // Decodes one byte as tenths, so a byte of 25 reads as 2.5 and a byte of 33 reads as 3.3.
    void Decode(TVariable* V, std::span<std::uint8_t> Raw) { V->SetDoubleValue(Raw[0] / 10.0); }
    void Encode(TVariable* V, std::span<std::uint8_t> Raw) {
        // The reverse of Decode: 2.5 * 10 = 25 is rounded and stored as one byte.
        Raw[0] = static_cast<std::uint8_t>(Round(V->DoubleValue() * 10));
    }
};

// ------------------------------------------------------------------------------------------------
// Every kind: value to raw bytes and back.

struct TKindRow {
    // Kind names the row in SCOPED_TRACE so a failure shows which kind it came from.
    const char* Kind;
    // Called twice per row, so that encoding and decoding each start from a fresh variable and
    // neither pass can inherit the other's state.
    std::function<TVariable*()> Make;
    std::function<void(TVariable*)> SetValue;
    // Raw holds the bytes that SetValue must produce and that decoding must read back as Value and
    // as the text in Formatted.
    TRawData Raw;
    double Value;
    const char* Formatted;
};

// Each row is checked in both directions: the value is encoded and compared to Raw, then Raw is
// decoded in a second variable and compared to Value and the text.
TEST(VariableKinds, ValueAndRawBytesInEachKindsByteOrder) {
    // Returns a maker bound to one byte order, set before any value, so that both passes of a row
    // use the same order.
    auto medium = [](TByteOrder Order) {
        return [Order] {
            auto* v = TMediumIntVariable::Create(nullptr, "M");
            v->SetByteOrder(Order);
            return v;
        };
    };
    // Eight bytes with the standard conversion. Without it, the decode pass would raise for a real
    // variable that has no OnRawToValue.
    auto standardDouble = [] {
        auto* v = TDoubleVariable::Create(nullptr, "D", "", 8);
        v->UseStandardConversion();
        return v;
    };
    auto setInt = [](int X) { return [X](TVariable* v) { v->SetIntValue(X); }; };
    auto setDouble = [](double X) { return [X](TVariable* v) { v->SetDoubleValue(X); }; };
    // The two MediumInt rows decode the same bytes {1, 2, 3}: big-endian gives 1*65536 + 2*256 + 3
    // = 66051, and little-endian gives 3*65536 + 2*256 + 1 = 197121. Word stores 0x1234 as 12 34,
    // while the two-byte flag stores it as 34 12 and shows "1".
    const TKindRow rows[] = {
        {"Byte", [] { return TByteVariable::Create(nullptr, "B"); }, setInt(200), {0xC8}, 200, "200"},
        {"ShortInt", [] { return TShortIntVariable::Create(nullptr, "S"); }, setInt(-2), {0xFE}, -2, "-2"},
        {"Word",
         [] { return TWordVariable::Create(nullptr, "W"); },
         setInt(0x1234),
         {0x12, 0x34},
         0x1234,
         "4660"},
        {"SmallInt",
         [] { return TSmallIntVariable::Create(nullptr, "S"); },
         setInt(-2),
         {0xFF, 0xFE},
         -2,
         "-2"},
        {"MediumInt big-endian",
         medium(boBigEndian),
         setInt(0x010203),
         {0x01, 0x02, 0x03},
         0x010203,
         "66051"},
        {"MediumInt little-endian",
         medium(boLittleEndian),
         setInt(0x030201),
         {0x01, 0x02, 0x03},
         0x030201,
         "197121"},
        {"Int -1",
         [] { return TIntVariable::Create(nullptr, "I"); },
         setInt(-1),
         {0xFF, 0xFF, 0xFF, 0xFF},
         -1,
         "-1"},
        {"Int",
         [] { return TIntVariable::Create(nullptr, "I"); },
         setInt(0x01020304),
         {1, 2, 3, 4},
         0x01020304,
         "16909060"},
        {"Single",
         [] { return TSingleVariable::Create(nullptr, "F"); },
         setDouble(1.5),
         {0x00, 0x00, 0xC0, 0x3F},
         1.5,
         "1.50"},
        {"Double standard", standardDouble, setDouble(-2.0), {0, 0, 0, 0, 0, 0, 0x00, 0xC0}, -2.0, "-2.00"},
        {"Bool byte", [] { return TBoolByteVariable::Create(nullptr, "F"); }, setInt(1), {0x01}, 1, "1"},
        {"Bool word",
         [] { return new TBoolVariable(nullptr, "F", "", 2); },
         setInt(0x1234),
         {0x34, 0x12},
         0x1234,
         "1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Kind);
        // Created without an owner, so the unique_ptr is what frees the variable.
        std::unique_ptr<TVariable> encoded(row.Make());
        row.SetValue(encoded.get());
        EXPECT_EQ(encoded->RawData(), row.Raw);

        std::unique_ptr<TVariable> decoded(row.Make());
        TRecorder rec;
        rec.Watch(decoded.get());
        // The decode pass is watched so the test can check which reason the notification carried.
        decoded->SetRawData(row.Raw, true);
        EXPECT_DOUBLE_EQ(decoded->DoubleValue(), row.Value);
        EXPECT_EQ(decoded->Formatted(), QString::fromUtf8(row.Formatted));
        // ASSERT stops the row before back() is called on an empty vector.
        ASSERT_FALSE(rec.Events.empty());
        // Only the last event is checked, because decoding a real value reports vcValue before the
        // raw-data reason (see the DecodingARealValue test).
        EXPECT_EQ(rec.Events.back().Reason, vcRawData);
    }
}

// Reals become integers by rounding half to even: 2.5→2, 3.5→4, 0.5→0, 254.5→254, while 2.4999→2
// rounds normally. The stored byte must equal the resulting integer.
TEST(VariableKinds, RealValuesBecomeIntegersHalfToEven) {
    struct Row {
        double Value;
        int Expected;
    } rows[] = {{2.5, 2}, {3.5, 4}, {0.5, 0}, {1.5, 2}, {254.5, 254}, {2.4999, 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Value);
        // A fresh variable for each row, so no earlier value can hide a wrong result.
        TByteVariable v(nullptr, "B");
        v.SetDoubleValue(row.Value);
        EXPECT_EQ(v.IntValue(), row.Expected);
        EXPECT_EQ(v.GetRawByte(0), row.Expected);
    }
    // Negative halves also go to the even integer: -2.5 gives -2.
    TShortIntVariable s(nullptr, "S");
    s.SetDoubleValue(-2.5);
    EXPECT_EQ(s.IntValue(), -2);
    TDoubleVariable d(nullptr, "D", "", 1);
    d.SetDoubleValue(6.5);  // read-only: takes the value without an encoder
    // 6.5 also rounds to the even integer, 6.
    EXPECT_EQ(d.IntValue(), 6);
}

// A value beyond the kind's range is refused and the value kept; its nearest value (what a value
// from a file is limited to) is the range's end.
TEST(VariableKinds, RangeChecksRefuseAndKeepTheValue) {
    // Good is a value the kind can hold, set first so the test can check that it survives the
    // refused Bad value. Nearest is the end of the range that Bad lies beyond.
    struct Row {
        const char* Kind;
        std::function<TVariable*()> Make;
        int Good;
        int Bad;
        const char* Message;
        int Nearest;
    } rows[] = {
        {"Byte", [] { return TByteVariable::Create(nullptr, "B"); }, 7, 256, "Value (256) out of Byte range",
         255},
        {"Byte negative", [] { return TByteVariable::Create(nullptr, "B"); }, 7, -1,
         "Value (-1) out of Byte range", 0},
        {"ShortInt", [] { return TShortIntVariable::Create(nullptr, "S"); }, -7, 128, "out of ShortInt range",
         127},
        {"ShortInt low", [] { return TShortIntVariable::Create(nullptr, "S"); }, -7, -129,
         "out of ShortInt range", -128},
        {"Word", [] { return TWordVariable::Create(nullptr, "W"); }, 7, 65536,
         "Value (65536) out of Word range", 65535},
        {"SmallInt", [] { return TSmallIntVariable::Create(nullptr, "S"); }, 7, 32768, "(32768)", 32767},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Kind);
        std::unique_ptr<TVariable> v(row.Make());
        v->SetIntValue(row.Good);
        // Snapshot of the bytes before the refused write, compared after it.
        const TRawData before = v->RawData();
        TRecorder rec;
        rec.Watch(v.get());
        // The refusal raises EVariableError, and for Byte and Word the message includes the
        // offending value.
        ExpectRaises<EVariableError>([&] { v->SetIntValue(row.Bad); }, QString::fromUtf8(row.Message));
        EXPECT_EQ(v->IntValue(), row.Good);
        EXPECT_EQ(v->RawData(), before);
        // A refused value fires no notification.
        EXPECT_TRUE(rec.Events.empty());
        // NearestValue clamps to the range end: 256→255 for Byte, -1→0, 65536→65535 for Word.
        EXPECT_EQ(v->NearestValue(row.Bad), row.Nearest);
        // Multiplying by 1e300 gives a double far beyond any integer with Bad's sign, such as
        // 256e300→255 or -129e300→-128, so clamping does not depend on the value first fitting in
        // an int.
        EXPECT_EQ(v->NearestValue(row.Bad * 1e300), row.Nearest);
        EXPECT_EQ(v->NearestValue(row.Good), row.Good);
        // NaN is returned as NaN, not clamped to either end.
        EXPECT_TRUE(std::isnan(v->NearestValue(std::nan(""))));
    }
    TDoubleVariable d(nullptr, "D", "", 8);
    // A real variable has no integer range here: NearestValue returns 1e300 unchanged.
    EXPECT_EQ(d.NearestValue(1e300), 1e300);
}

// Values the raw bytes cannot hold end at the nearest value they hold; they never wrap into a
// different, valid-looking value.
TEST(VariableKinds, UnheldValuesAreClampedNeverWrapped) {
    // Unlike Byte's refusal, these kinds clamp silently. 0x1000005 needs four bytes, so the
    // three-byte value ends at FF FF FF rather than wrapping to 00 00 05.
    TMediumIntVariable m(nullptr, "M");
    m.SetIntValue(0x1000005);
    EXPECT_EQ(m.RawData(), (TRawData{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(m.IntValue(), 0xFFFFFF);
    // Negative values end at zero, not at FF FF FF.
    m.SetIntValue(-1);
    EXPECT_EQ(m.RawData(), (TRawData{0, 0, 0}));

    // 0x105 in a one-byte flag becomes FF rather than 05.
    TBoolByteVariable flag(nullptr, "F");
    flag.SetIntValue(0x105);
    EXPECT_EQ(flag.RawData(), TRawData{0xFF});
    TBoolVariable word(nullptr, "W", "", 2);
    // 70000 exceeds 65535, so the two-byte flag ends at FF FF.
    word.SetIntValue(70000);
    EXPECT_EQ(word.RawData(), (TRawData{0xFF, 0xFF}));

    TIntVariable i(nullptr, "I");
    // 3e9 is above the largest positive Int, so the bytes end at 7F FF FF FF (big-endian).
    i.SetDoubleValue(3e9);
    EXPECT_EQ(i.RawData(), (TRawData{0x7F, 0xFF, 0xFF, 0xFF}));
    // 2^32 + 5 would wrap to a byte of 5.
    TByteVariable b(nullptr, "B");
    ExpectRaises<EVariableError>([&] { b.SetDoubleValue(4294967301.0); }, "out of Byte range");
    // The refused value leaves the byte at its starting 0.
    EXPECT_EQ(b.IntValue(), 0);

    // A one-byte file variable with only a decoder. A value of 300 read from text is limited to
    // the byte's range and reads back as 255.
    TFileRawDataDoubleVariable f(nullptr, "F", "", 1);
    f.SetOnRawToValue(
        TRawValueConversion([](TVariable* V, std::span<std::uint8_t> Raw) { V->SetDoubleValue(Raw[0]); }));
    f.SetValueFromString("300");
    EXPECT_EQ(f.GetRawByte(0), 0xFF);
    EXPECT_EQ(f.GetValueAsString(), "255");

    TSingleVariable s(nullptr, "S");
    s.SetDoubleValue(1e300);
    EXPECT_EQ(s.RawData(), (TRawData{0xFF, 0xFF, 0x7F, 0x7F}));  // the largest finite single
}

// CreateParam(owner, name, default, unit) makes a persistable parameter whose bytes start at the
// default of 7.
TEST(VariableKinds, ParametersStartAtTheirDefault) {
    std::unique_ptr<TByteVariable> b(TByteVariable::CreateParam(nullptr, "Cfg:B", 7, "ms"));
    EXPECT_EQ(b->VariableType(), vtypeIntParam);
    EXPECT_TRUE(b->Persistable());
    EXPECT_EQ(b->RawData(), TRawData{7});
    EXPECT_TRUE(b->IsDefaultValue());
    // Changing the value and marking it dirty moves it away from its default.
    b->SetIntValue(9);
    b->SetDirty(true);
    EXPECT_FALSE(b->IsDefaultValue());
    TRecorder rec;
    rec.Watch(b.get());
    // ResetDefault brings back 7, clears Dirty and reports vcInternal.
    b->ResetDefault(true);
    EXPECT_EQ(b->IntValue(), 7);
    EXPECT_FALSE(b->Dirty());
    EXPECT_EQ(rec.Events.back().Reason, vcInternal);

    // A real parameter takes its default before it has an encoder; the bytes wait for it.
    std::unique_ptr<TDoubleVariable> d(TDoubleVariable::CreateParam(nullptr, "D", 2.5, "", 1));
    // The value holds 2.5 while the bytes stay 0 until an encoder exists.
    EXPECT_DOUBLE_EQ(d->DoubleValue(), 2.5);
    EXPECT_EQ(d->RawData(), TRawData{0});
    TTenths conv;
    // Installing the encoder writes the pending value: 2.5 * 10 = 25.
    d->SetEvents(TRawValueConversion(&conv, &TTenths::Decode), TRawValueConversion(&conv, &TTenths::Encode));
    EXPECT_EQ(d->RawData(), TRawData{25});
    EXPECT_DOUBLE_EQ(d->DoubleValue(), 2.5);

    // Decoding never rewrites the bytes it decoded, even where the conversion is not exactly
    // reversible (0.0064 ms ticks shown with two decimals: 1 tick reads 0.01, which encodes as 2).
    struct TTicks {
        void Decode(TVariable* V, std::span<std::uint8_t> Raw) {
            // One tick: round(1 * 0.64) = 1, then 1 / 100 = 0.01.
            V->SetDoubleValue(std::round(Raw[0] * 0.64) / 100);
        }
        void Encode(TVariable* V, std::span<std::uint8_t> Raw) {
            Raw[0] = static_cast<std::uint8_t>(Round(V->DoubleValue() / 0.0064));
        }
    } ticks;
    std::unique_ptr<TDoubleVariable> t(TDoubleVariable::Create(nullptr, "T", "ms", 1));
    t->SetEvents(TRawValueConversion(&ticks, &TTicks::Decode), TRawValueConversion(&ticks, &TTicks::Encode));
    t->SetRawData(TRawData{1}, true);
    EXPECT_DOUBLE_EQ(t->DoubleValue(), 0.01);
    // The decoded byte stays 1, even though re-encoding 0.01 would give 2.
    EXPECT_EQ(t->RawData(), TRawData{1});
    t->SetDoubleValue(0.02);  // a value the user sets is encoded as before
    EXPECT_EQ(t->RawData(), TRawData{3});

    // A four-byte text parameter whose default is "AB", with its own parameter type.
    std::unique_ptr<TStringVariable> s(TStringVariable::CreateParam(nullptr, "S", "AB", "", 4));
    EXPECT_EQ(s->VariableType(), vtypeStringParam);
    s->SetStringValue("XYZ");
    s->ResetDefault(false);
    EXPECT_EQ(s->StringValue(), "AB");

    // A plain Create has no default, so resetting it raises with the variable's name.
    std::unique_ptr<TByteVariable> r(TByteVariable::Create(nullptr, "R"));
    ExpectRaises<EVariableError>([&] { r->ResetDefault(true); },
                                 "Variable \"R\" has no default data, use CreateParam constructor first");
    // With IgnoreValueReset set, ResetDefault returns without raising.
    r->SetIgnoreValueReset(true);
    r->ResetDefault(true);  // left alone: nothing raised

    // A default the kind cannot hold fails the creation and leaves nothing behind in the owner.
    TVariableList list;
    // 300 does not fit a Byte, so the creation raises and the list stays empty.
    ExpectRaises<EVariableError>([&] { TByteVariable::CreateParam(&list, "X", 300); }, "out of Byte range");
    EXPECT_EQ(list.VariableCount(), 0);
}

// SetConstDefaultIntValue with false sets the value to 5 but keeps the bytes 12 34, and turns the
// variable into a non-persistable constant.
TEST(VariableKinds, ConstantsWithoutStandardConversionKeepTheirBytes) {
    TWordVariable w(nullptr, "W");
    w.SetRawData({0x12, 0x34}, false);
    w.SetConstDefaultIntValue(5, false);
    EXPECT_EQ(w.IntValue(), 5);
    EXPECT_EQ(w.RawData(), (TRawData{0x12, 0x34}));
    EXPECT_EQ(w.VariableType(), vtypeIntConst);
    EXPECT_FALSE(w.Persistable());
    // Passing true writes the constant into the bytes: 6 becomes 00 06.
    w.SetConstDefaultIntValue(6, true);
    EXPECT_EQ(w.RawData(), (TRawData{0x00, 0x06}));
}

// The section is the text before the first colon, and the name is everything after it, including
// later colons. VarDesc starts out as the name.
TEST(VariableKinds, NamesSplitAtTheFirstColon) {
    TByteVariable a(nullptr, "Cfg:Speed");
    EXPECT_EQ(a.Section(), "Cfg");
    EXPECT_EQ(a.Name(), "Speed");
    EXPECT_EQ(a.VarDesc(), "Speed");
    TByteVariable b(nullptr, "A:B:C");
    EXPECT_EQ(b.Section(), "A");
    EXPECT_EQ(b.Name(), "B:C");
    // With no colon, the section is empty and the full name is just the name.
    TByteVariable c(nullptr, "Plain");
    EXPECT_EQ(c.Section(), "");
    EXPECT_EQ(c.FullName(), "Plain");
    // A real variable with a data length of 0 is refused by its constructor.
    ExpectRaises<EVariableError>([] { TDoubleVariable(nullptr, "Z", "", 0); }, "DataLength too low: 0");
}

// Section texts are shared between variables: each variable must still answer its own section,
// when sections come back after others and beyond any number of distinct sections.
TEST(VariableKinds, EachVariableKeepsItsOwnSection) {
    std::vector<std::unique_ptr<TByteVariable>> vars;
    std::vector<QString> sections;
    // 2400 variables, so that many distinct sections accumulate.
    for (int i = 0; i < 2400; ++i) {
        // Every third variable goes back to an earlier section.
        sections.push_back(i % 3 == 2 ? sections[static_cast<std::size_t>(i / 2)]
                                      : "Sec" + QString::number(i));
        vars.push_back(std::make_unique<TByteVariable>(nullptr, sections.back() + ":V" + QString::number(i)));
    }
    // The checks run only after all variables exist, so a later variable that changed shared
    // section text would be caught on an earlier one.
    for (std::size_t i = 0; i < vars.size(); ++i) {
        const QString name = "V" + QString::number(i);
        ASSERT_EQ(vars[i]->Section(), sections[i]) << i;
        ASSERT_EQ(vars[i]->Name(), name) << i;
        ASSERT_EQ(vars[i]->FullName(), sections[i] + ":" + name) << i;
    }
}

// ------------------------------------------------------------------------------------------------
// Change notification

TEST(VariableNotification, EqualBytesNotifyNothingUnlessTheCopyIsForced) {
    // Writing bytes equal to the current ones with vcRawData or vcCopyData, or setting the same
    // integer, reports nothing.
    TWordVariable w(nullptr, "W");
    w.SetIntValue(0x1234);
    TRecorder rec;
    rec.Watch(&w);
    w.SetRawData({0x12, 0x34}, vcRawData, true);
    w.SetRawData({0x12, 0x34}, vcCopyData, true);
    w.SetIntValue(0x1234);
    EXPECT_TRUE(rec.Events.empty());
    // vcCopyRefresh forces a notification even though the bytes are equal, and the reason reported
    // is vcCopyData.
    w.SetRawData({0x12, 0x34}, vcCopyRefresh, true);
    EXPECT_EQ(rec.Events, (std::vector<TEvent>{{&w, vcCopyData}}));

    // A raw write of the wrong size raises with both sizes and leaves the bytes as they were.
    ExpectRaises<EVariableError>([&] { w.SetRawData({1}, true); },
                                 "Internal data size (2) and passed data size (1) do not match");
    EXPECT_EQ(w.RawData(), (TRawData{0x12, 0x34}));
}

// The expected order is: the source's own change with vcValue, then each dependant with
// vcCopyData, then the source's after-change handler last.
TEST(VariableNotification, ListenersHearTheChangeThenDependantsThenAfterChange) {
    TByteVariable source(nullptr, "S");
    TByteVariable dependant(nullptr, "D");
    std::vector<QString> order;
    source.SetOnChange(
        [&](TVariable*, TVariableReasonChange r) { order.push_back("change " + EnumName(r)); });
    dependant.SetOnChange(
        [&](TVariable*, TVariableReasonChange r) { order.push_back("dependant " + EnumName(r)); });
    source.SetOnAfterChange([&](TVariable*) { order.push_back("after"); });
    source.AddDependentVariables({&dependant});
    EXPECT_TRUE(source.HasDependentVariable(&dependant));
    source.SetIntValue(3);
    EXPECT_EQ(order, (std::vector<QString>{"change vcValue", "dependant vcCopyData", "after"}));
}

// While IgnoreValueReset is set, Clear leaves the value, the dirty mark and the listeners
// untouched.
TEST(VariableNotification, ClearZeroesCleansAndNotifiesInternal) {
    TWordVariable w(nullptr, "W");
    w.SetIntValue(9);
    w.SetDirty(true);
    TRecorder rec;
    rec.Watch(&w);
    w.SetIgnoreValueReset(true);
    w.Clear(true);
    EXPECT_EQ(w.IntValue(), 9);
    EXPECT_TRUE(w.Dirty());
    EXPECT_TRUE(rec.Events.empty());
    w.SetIgnoreValueReset(false);
    // Once it is cleared, Clear zeroes both bytes, clears Dirty and reports one vcInternal event.
    w.Clear(true);
    EXPECT_EQ(w.RawData(), (TRawData{0, 0}));
    EXPECT_FALSE(w.Dirty());
    EXPECT_EQ(rec.Events, (std::vector<TEvent>{{&w, vcInternal}}));
}

// The bytes are set before watching, so the recorder hears only the byte-order switch.
TEST(VariableNotification, AByteOrderChangeDecodesAgainAndNotifies) {
    TMediumIntVariable m(nullptr, "M");
    m.SetRawData({1, 2, 3}, false);
    TRecorder rec;
    rec.Watch(&m);
    // The same bytes {1, 2, 3} are decoded again little-endian: 3*65536 + 2*256 + 1 = 197121. This
    // is reported as vcValue, since the bytes themselves did not change.
    m.SetByteOrder(boLittleEndian);
    EXPECT_EQ(m.IntValue(), 0x030201);
    EXPECT_EQ(m.Formatted(), "197121");
    EXPECT_EQ(rec.Events, (std::vector<TEvent>{{&m, vcValue}}));
}

// ------------------------------------------------------------------------------------------------
// Conversion handlers

TEST(VariableHandlers, ADecoderWithoutEncoderMakesTheBytesInputOnly) {
    // A decoder that doubles: the byte 4 reads as 8.
    TByteVariable in(nullptr, "In");
    in.SetRawData({4}, false);
    in.SetOnRawToValue(
        TRawValueConversion([](TVariable* V, std::span<std::uint8_t> Raw) { V->SetIntValue(Raw[0] * 2); }));
    EXPECT_EQ(in.IntValue(), 8);
    // With no encoder, a value set by the program does not reach the bytes, which stay 4.
    in.SetIntValue(100);
    EXPECT_EQ(in.RawData(), TRawData{4});

    // An encoder alone works: 100 / 2 = 50 is written.
    TByteVariable out(nullptr, "Out");
    out.SetOnValueToRaw(TRawValueConversion([](TVariable* V, std::span<std::uint8_t> Raw) {
        Raw[0] = static_cast<std::uint8_t>(V->IntValue() / 2);
    }));
    out.SetIntValue(100);
    EXPECT_EQ(out.RawData(), TRawData{50});
}

// The encoder must be installed before the decoder. Installing an encoder after a decoder raises,
// naming the variable.
TEST(VariableHandlers, TheEncoderGoesInFirstAndTheSameHandlerIsNotInstalledAgain) {
    TTenths conv;
    TDoubleVariable d(nullptr, "Volts", "", 1);
    d.SetOnRawToValue(TRawValueConversion(&conv, &TTenths::Decode));
    ExpectRaises<EVariableError>([&] { d.SetOnValueToRaw(TRawValueConversion(&conv, &TTenths::Encode)); },
                                 "Assign OnRawToValue after OnValueToRaw in Volts");

    // Twins made by the same code install equal handlers: installing them again is no change.
    TDoubleVariable twin(nullptr, "Volts", "", 1);
    // SetEvents takes the decoder first and the encoder second, and installs them in the order the
    // variable accepts.
    twin.SetEvents(TRawValueConversion(&conv, &TTenths::Decode),
                   TRawValueConversion(&conv, &TTenths::Encode));
    // The same object and method compare equal to the installed handlers, so installing them again
    // is accepted.
    twin.SetOnRawToValue(TRawValueConversion(&conv, &TTenths::Decode));
    twin.SetOnValueToRaw(TRawValueConversion(&conv, &TTenths::Encode));
    TTenths other;
    // The same method on another object is a different handler, so replacing the encoder after the
    // decoder raises.
    ExpectRaises<EVariableError>([&] { twin.SetOnValueToRaw(TRawValueConversion(&other, &TTenths::Encode)); },
                                 "Assign OnRawToValue after OnValueToRaw");
}

// A handler's object may be a base that does not start its object.
struct TPadding {
    virtual ~TPadding() = default;
    int Pad = 0;
};
// Binding TTenths methods to a TOffsetTenths converts the pointer to its TTenths base, which is
// declared after TPadding.
struct TOffsetTenths : TPadding, TTenths {
    int Calls = 0;
    // Each call counts up and writes the count, so the first call gives "1" and the second "2".
    void Count(TVariable*, QString& Text) { Text = QString::number(++Calls); }
    // A const member function is accepted as a handler as well.
    void Fixed(TVariable*, QString& Text) const { Text = QStringLiteral("fixed"); }
};

// Free functions, so handlers can also be compared by function pointer.
void FormatA(TVariable*, QString& Text) {
    Text = QStringLiteral("A");
}
void FormatB(TVariable*, QString& Text) {
    Text = QStringLiteral("B");
}

// Handlers compare equal when they have the same object and method, the same function, a callable
// and its own copy, or are both unassigned. Everything else compares unequal.
TEST(VariableHandlers, HandlersCompareLikeMethodPointersAndCallTheirTarget) {
    TOffsetTenths obj, other;
    const TValueToStringConversion lambda([](TVariable*, QString& Text) { Text = QStringLiteral("L"); });
    const TValueToStringConversion lambdaCopy = lambda;
    struct TRow {
        const char* Case;
        TValueToStringConversion A, B;
        bool Equal;
    } rows[] = {
        {"same object and method", {&obj, &TOffsetTenths::Count}, {&obj, &TOffsetTenths::Count}, true},
        {"other object", {&obj, &TOffsetTenths::Count}, {&other, &TOffsetTenths::Count}, false},
        {"other method", {&obj, &TOffsetTenths::Count}, {&obj, &TOffsetTenths::Fixed}, false},
        {"same function", &FormatA, &FormatA, true},
        {"other function", &FormatA, &FormatB, false},
        {"function against method", &FormatA, {&obj, &TOffsetTenths::Count}, false},
        {"a callable and its copy", lambda, lambdaCopy, true},
        {"two callables", lambda, [](TVariable*, QString& Text) { Text = QStringLiteral("M"); }, false},
        {"two unassigned", nullptr, {}, true},
        {"unassigned against a function", nullptr, &FormatA, false},
    };
    for (const TRow& row : rows) {
        // Each pair is compared both ways, so equality must be symmetric.
        EXPECT_EQ(row.A == row.B, row.Equal) << row.Case;
        EXPECT_EQ(row.B == row.A, row.Equal) << row.Case;
    }

    TByteVariable v(nullptr, "V");
    QString text;
    // Two separate temporaries bound to obj both act on obj: Calls reaches 2 and the text is "2",
    // while other is untouched.
    TValueToStringConversion(&obj, &TOffsetTenths::Count)(&v, text);
    TValueToStringConversion(&obj, &TOffsetTenths::Count)(&v, text);
    EXPECT_EQ(text, "2");
    EXPECT_EQ(obj.Calls, 2);
    EXPECT_EQ(other.Calls, 0);
    TValueToStringConversion(&obj, &TOffsetTenths::Fixed)(&v, text);
    EXPECT_EQ(text, "fixed");
    TDoubleVariable d(nullptr, "D", "", 1);
    // Handlers from TTenths methods, called through a TOffsetTenths, still encode 2.5 as 25.
    d.SetEvents(TRawValueConversion(&obj, &TTenths::Decode), TRawValueConversion(&obj, &TTenths::Encode));
    d.SetDoubleValue(2.5);
    EXPECT_EQ(d.RawData(), TRawData{25});

    // A copy keeps its callable when the handler it came from is gone.
    auto first = std::make_unique<TValueToStringConversion>(
        [tag = QStringLiteral("kept")](TVariable*, QString& Text) { Text = tag; });
    // The copy is taken before the original is destroyed, and it must still produce the captured
    // text afterwards.
    const TValueToStringConversion kept = *first;
    first.reset();
    kept(&v, text);
    EXPECT_EQ(text, "kept");

    // A handler built from an empty std::function converts to false.
    EXPECT_FALSE(TValueToStringConversion(std::function<void(TVariable*, QString&)>()));
    // Calling a handler that was never assigned throws std::bad_function_call.
    EXPECT_THROW(TValueToStringConversion()(&v, text), std::bad_function_call);
}

TEST(VariableHandlers, AnotherCallableReplacesTheTextHandler) {
    TByteVariable v(nullptr, "V");
    v.SetOnValueToString([](TVariable*, QString& Text) { Text = QStringLiteral("first"); });
    EXPECT_EQ(v.Formatted(), "first");
    // The display format is kept and only the callable changes, which is enough for the new text
    // to replace the old one.
    v.SetCustomFormatting(v.DisplayFormat(),
                          [](TVariable*, QString& Text) { Text = QStringLiteral("second"); });
    EXPECT_EQ(v.Formatted(), "second");
}

// Variables that share one set of listeners each keep it until one of them installs its own.
TEST(VariableHandlers, SharedListenersStayWithTheOthersWhenOneChangesItsOwn) {
    std::vector<QString> heard;
    // One shared pair of listeners: a change listener and a text listener.
    const auto shared = std::make_shared<const TVariableListeners>(TVariableListeners{
        [&](TVariable* V, TVariableReasonChange) { heard.push_back("change " + V->Name()); },
        [&](TVariable* V) { heard.push_back("text " + V->Name()); }});
    TByteVariable a(nullptr, "A"), b(nullptr, "B");
    a.SetListeners(shared);
    b.SetListeners(shared);
    // a gets its own change handler, but a keeps the shared text listener and b keeps both shared
    // listeners.
    a.SetOnChange([&](TVariable* V, TVariableReasonChange) { heard.push_back("own " + V->Name()); });
    a.SetIntValue(1);
    b.SetIntValue(1);
    a.PutVarHint("a");
    b.PutVarHint("b");
    // This removes b's text listener only, so the hint "c" is silent while b's next value change
    // is still heard.
    b.SetOnStringChange(nullptr);
    b.PutVarHint("c");
    b.SetIntValue(2);
    // Trace: a's value → "own A"; b's value → "change B"; a's hint → "text A"; b's hint → "text
    // B"; hint "c" → nothing; b's value 2 → "change B".
    EXPECT_EQ(heard, (std::vector<QString>{"own A", "change B", "text A", "text B", "change B"}));
    EXPECT_FALSE(b.OnStringChange());
    EXPECT_TRUE(a.OnStringChange());
}

TEST(VariableHandlers, ARealParameterNeedsAnEncoderAReadingDoesNot) {
    // A real parameter has no encoder yet, so setting its value raises and the default of 1.0 is
    // kept.
    std::unique_ptr<TDoubleVariable> p(TDoubleVariable::CreateParam(nullptr, "P", 1.0, "", 2));
    ExpectRaises<EVariableError>([&] { p->SetDoubleValue(2.0); },
                                 "OnValueToRaw event handler for variable: P");
    EXPECT_DOUBLE_EQ(p->DoubleValue(), 1.0);

    // A real variable created with Create takes a value without an encoder and reports vcValue.
    // Writing its bytes, however, requires a decoder.
    TDoubleVariable r(nullptr, "R", "", 2);
    TRecorder rec;
    rec.Watch(&r);
    r.SetDoubleValue(2.0);
    EXPECT_DOUBLE_EQ(r.DoubleValue(), 2.0);
    EXPECT_EQ(rec.Events, (std::vector<TEvent>{{&r, vcValue}}));
    ExpectRaises<EVariableError>(
        [&] {
            r.SetRawData({1, 2}, true);
        },
        "please set OnRawToValue event handler for variable: R");

    // The standard conversion is accepted only when the data length equals sizeof(double), so a
    // length of 4 raises.
    TDoubleVariable wrong(nullptr, "Wrong", "", 4);
    ExpectRaises<EVariableError>([&] { wrong.UseStandardConversion(); },
                                 "when raw data length is equal to SizeOf(Double)");
}

TEST(VariableHandlers, DecodingARealValueNotifiesTheValueThenTheBytes) {
    TTenths conv;
    TDoubleVariable d(nullptr, "D", "", 1);
    d.SetEvents(TRawValueConversion(&conv, &TTenths::Decode), TRawValueConversion(&conv, &TTenths::Encode));
    TRecorder rec;
    rec.Watch(&d);
    // The byte 33 decodes to 3.3 and shows with two decimals. The value change is reported first,
    // then the reason passed in, vcCopyData.
    d.SetRawData({33}, vcCopyData, true);
    EXPECT_DOUBLE_EQ(d.DoubleValue(), 3.3);
    EXPECT_EQ(d.Formatted(), "3.30");
    EXPECT_EQ(rec.Events, (std::vector<TEvent>{{&d, vcValue}, {&d, vcCopyData}}));
}

// A Single ignores a change of 5e-6 from 1.25: its value and its listeners are left as they were.
// A change of 5e-5 is reported once.
TEST(VariableHandlers, ASingleIgnoresChangesWithinItsTolerance) {
    TSingleVariable s(nullptr, "S");
    s.SetDoubleValue(1.25);
    TRecorder rec;
    rec.Watch(&s);
    s.SetDoubleValue(1.25 + 5e-6);
    EXPECT_DOUBLE_EQ(s.DoubleValue(), 1.25);
    EXPECT_TRUE(rec.Events.empty());
    s.SetDoubleValue(1.25 + 5e-5);
    EXPECT_EQ(rec.Events.size(), 1u);
}

TEST(VariableHandlers, FormattingColoursAndComparisons) {
    TByteVariable b(nullptr, "B");
    b.SetIntValue(42);
    // "%.3d" pads 42 to "042". The null handler leaves the format in charge.
    b.SetCustomFormatting("%.3d", nullptr);
    EXPECT_EQ(b.Formatted(), "042");
    b.SetOnValueToString(TValueToStringConversion(
        [](TVariable* V, QString& Text) { Text = QString("<%1>").arg(V->IntValue()); }));
    EXPECT_EQ(b.Formatted(), "<42>");
    // Without a colour handler, GetColor returns the default it was given.
    EXPECT_EQ(b.GetColor(clRed), clRed);
    b.SetOnValueToColor(TValueToColorConversion([](TVariable*, TColor& C) { C = 0x6E6EFF; }));
    EXPECT_EQ(b.GetColor(clRed), 0x6E6EFF);

    // Comparisons use the given tolerance: 42 equals 42.0005, since 0.0005 < 0.001, but is not
    // greater than 41.9995, which lies within it.
    EXPECT_TRUE(b.EqualTo(42.0005, 0.001));
    EXPECT_TRUE(b.GreatherThan(41.9, 0.001));
    EXPECT_FALSE(b.GreatherThan(41.9995, 0.001));
    EXPECT_TRUE(b.LessOrEqual(41.9995, 0.001));
    EXPECT_TRUE(b.LessThan(43, 0.001));
    // 42 is below 43 and steps up to 43. The second call is already at the limit and stays 43.
    // Both calls return 43.
    EXPECT_EQ(b.IncrementIfLessThan(43), 43);
    EXPECT_EQ(b.IncrementIfLessThan(43), 43);

    TByteVariable a(nullptr, "A");
    a.SetIntValue(1);
    // The values swap: a gets 43 and b gets 1.
    SwapVariableValues(&a, &b);
    EXPECT_EQ(a.IntValue(), 43);
    EXPECT_EQ(b.IntValue(), 1);
}

// The shown text follows whichever of value, display format and text handler changed last, also
// when the others come back to what they were.
TEST(VariableHandlers, TheTextFollowsValueFormatAndHandler) {
    // Eight bytes with the standard conversion, so every step can set values freely.
    TDoubleVariable d(nullptr, "D", "", 8);
    d.UseStandardConversion();
    const TValueToStringConversion handler([](TVariable*, QString& Text) { Text = "<h>"; });
    // Each step's expected text. The value returns to 2.5 after 1.25, and the handler and format
    // are removed and restored, so a text kept from an earlier state would show up as a mismatch.
    const std::vector<std::pair<std::function<void()>, QString>> steps = {
        {[&] { d.SetDoubleValue(2.5); }, "2.50"},
        {[&] { d.PutDisplayFormat("%.2f"); }, "2.50"},
        {[&] { d.PutDisplayFormat("%.0f"); }, "3"},
        {[&] { d.SetOnValueToString(handler); }, "<h>"},
        {[&] { d.SetOnValueToString(nullptr); }, "3"},
        {[&] { d.SetDoubleValue(1.25); }, "1"},
        {[&] { d.SetDoubleValue(2.5); }, "3"},
        {[&] { d.SetRawData(d.RawData(), vcCopyRefresh, true); }, "3"},
        {[&] { d.SetOnValueToString(handler); }, "<h>"},
        {[&] { d.SetDoubleValue(2.5); }, "<h>"},
        {[&] { d.SetOnValueToString(nullptr); }, "3"},
        {[&] { d.SetCustomFormatting("%.1f", nullptr); }, "2.5"},
        {[&] { d.SetCustomFormatting("%.1f", handler); }, "<h>"},
        {[&] { d.SetCustomFormatting("%.0f", nullptr); }, "3"},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].first();
        // The step index identifies which change produced a wrong text.
        EXPECT_EQ(d.Formatted(), steps[i].second) << "step " << i;
    }
}

// ------------------------------------------------------------------------------------------------
// Text

TEST(StringVariable, TextIsCutAtACharacterBoundaryAndPadded) {
    // Length is the number of raw bytes. Shorter text is padded with zeros, and IntValue is the
    // character count of the text read back.
    struct Row {
        QString Text;
        int Length;
        TRawData Raw;
        QString ReadBack;
    } rows[] = {
        {"ABCDEF", 4, {0x41, 0x42, 0x43, 0x44}, "ABCD"},
        {"AB", 4, {0x41, 0x42, 0, 0}, "AB"},
        {QString::fromUtf8("ABC\xC3\x84"), 4, {0x41, 0x42, 0x43, 0}, "ABC"},  // Ä: 2 bytes
        {QString::fromUtf8("A\xE2\x82\xAC"), 3, {0x41, 0, 0}, "A"},           // €: 3 bytes
        {QString::fromUtf8("\xC3\x84\xC3\x84"),
         4,
         {0xC3, 0x84, 0xC3, 0x84},
         QString::fromUtf8("\xC3\x84\xC3\x84")},
    };
    // Ä needs bytes 4 and 5 of a 4-byte field, so it is dropped whole, leaving "ABC" and a zero. €
    // needs bytes 2 to 4 of 3, leaving "A". Two Ä fill exactly 4 bytes.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Text.toStdString());
        TStringVariable s(nullptr, "S", "", row.Length);
        s.SetStringValue(row.Text);
        EXPECT_EQ(s.RawData(), row.Raw);
        EXPECT_EQ(s.StringValue(), row.ReadBack);
        EXPECT_EQ(s.Formatted(), row.ReadBack);
        EXPECT_EQ(s.IntValue(), row.ReadBack.size());
    }
}

// The two characters backslash and n in a value string become CR LF in the text, and are written
// back the same way.
TEST(StringVariable, LineBreaksTravelAsBackslashN) {
    TStringVariable s(nullptr, "S", "", 16);
    s.SetValueFromString("a\\nb");
    EXPECT_EQ(s.StringValue(), "a\r\nb");
    EXPECT_EQ(s.GetValueAsString(), "a\\nb");
}

// A text's value string stays on one line and reads back as the text; what stored files hold ("\n"
// for CR LF, any other backslash as it is) reads as it always did.
TEST(StringVariable, EveryTextReadsBackFromItsValueString) {
    const std::pair<const char*, const char*> rows[] = {
        {"a\r\nb", "a\\nb"},
        {"a\nb\n", "a\\x0Ab\\x0A"},
        {"a\rb", "a\\x0Db"},
        {"\n\r", "\\x0A\\x0D"},
        {"C:\\dir\\\\server", "C:\\dir\\\\server"},
        {"C:\\new", "C:\\x5Cnew"},  // typed, not a line break
        {"\\x0A\\x0D\\x5C", "\\x5Cx0A\\x5Cx0D\\x5Cx5C"},
        {"a\\\r\nb\\", "a\\\\nb\\"},
        {"a\\\nb", "a\\\\x0Ab"},
    };
    // Each text is written out as a value string and must read back as the original.
    for (const auto& [text, value] : rows) {
        SCOPED_TRACE(value);
        TStringVariable s(nullptr, "S", "", 64);
        s.SetStringValue(text);
        EXPECT_EQ(s.GetValueAsString(), value);
        // The text is overwritten first, so reading the value string must rebuild it rather than
        // leave the old text in place.
        s.SetStringValue("-");
        s.SetValueFromString(value);
        EXPECT_EQ(s.StringValue(), text);
    }
}

TEST(VariableText, ValuesAsTextUseTheFixedFormat) {
    TWordVariable w(nullptr, "W");
    // "$1F" is read as hex: 31.
    w.SetValueFromString("$1F");
    EXPECT_EQ(w.IntValue(), 31);
    // Text with trailing non-digits reads as 0.
    w.SetValueFromString("12a");
    EXPECT_EQ(w.IntValue(), 0);
    TDoubleVariable d(nullptr, "D", "", 2);
    // A two-byte real shows two decimals, so 3.14159 reads back as "3.14".
    d.SetValueFromString("3.14159");
    EXPECT_EQ(d.GetValueAsString(), "3.14");
    // A comma is not accepted as the decimal mark, so the value becomes 0.
    d.SetValueFromString("3,5");
    EXPECT_DOUBLE_EQ(d.DoubleValue(), 0.0);
}

TEST(VariableText, TranslationKeepsTheUntranslatedTextsAndSkipsStarredLabels) {
    // The test translator wraps each id as "T(id)".
    SetTranslator([](const QString&, const QString& Id) { return "T(" + Id + ")"; });
    TByteVariable b(nullptr, "B", "ms");
    b.SetStrings("Speed", "Hint", "");
    TByteVariable star(nullptr, "S");
    // A description starting with "*" is not translated.
    star.PutVarDesc("*Raw");
    int stringChanges = 0;
    b.SetOnStringChange([&](TVariable*) { ++stringChanges; });

    TVariableTranslation trans, starTrans;
    b.PrepareTranslation(trans);
    star.PrepareTranslation(starTrans);
    EXPECT_EQ(trans.DblHint, "Hint");  // VarHint stands in for an empty DblHint
    // Translation does not fire OnStringChange, which stays at 0. A later PutVarHint does fire it.
    b.Translate(trans);
    star.Translate(starTrans);
    // The translator is global, so it is removed before any other test runs.
    SetTranslator(nullptr);

    EXPECT_EQ(b.VarDesc(), "T(Speed)");
    EXPECT_EQ(b.VarUnit(), "T(ms)");
    EXPECT_EQ(b.DblHint(), "T(Hint)");
    // An empty text stays empty instead of becoming "T()".
    EXPECT_EQ(b.VarExtra(), "");
    EXPECT_EQ(star.VarDesc(), "*Raw");
    EXPECT_EQ(stringChanges, 0);
    b.PutVarHint("Other");
    EXPECT_EQ(stringChanges, 1);
}

// Each text is its own: setting, clearing and translating one leaves the others as they were.
TEST(VariableText, EachTextIsSetAndTranslatedOnItsOwn) {
    using TSetter = void (TVariable::*)(const QString&);
    using TGetter = const QString& (TVariable::*)() const;
    const struct {
        const char* Text;
        TSetter Set;
        TGetter Get;
    } texts[] = {
        {"VarUnit", &TVariable::PutVarUnit, &TVariable::VarUnit},
        {"VarDesc", &TVariable::PutVarDesc, &TVariable::VarDesc},
        {"VarHint", &TVariable::PutVarHint, &TVariable::VarHint},
        {"VarExtra", &TVariable::PutVarExtra, &TVariable::VarExtra},
        {"DblUnit", &TVariable::PutDblUnit, &TVariable::DblUnit},
        {"DblDesc", &TVariable::PutDblDesc, &TVariable::DblDesc},
        {"DblHint", &TVariable::PutDblHint, &TVariable::DblHint},
        {"DblExtra", &TVariable::PutDblExtra, &TVariable::DblExtra},
    };
    // What a fresh variable named "N" with unit "u" holds.
    const auto fresh = [](const char* Text) -> QString {
        // A fresh variable holds "N" as VarDesc and "u" in both VarUnit and DblUnit. Every other
        // text is empty.
        const QString text = Text;
        return text == "VarDesc" ? "N" : text.endsWith("Unit") ? "u" : "";
    };
    SetTranslator([](const QString&, const QString& Id) { return "T(" + Id + ")"; });
    // Each pass sets one text and checks that all eight getters still return their fresh values
    // except the one that was set.
    for (const auto& set : texts) {
        TByteVariable v(nullptr, "N", "u");
        int changes = 0;
        v.SetOnStringChange([&](TVariable*) { ++changes; });
        (v.*set.Set)(fresh(set.Text));
        // Setting a text to the value it already holds reports no string change. Setting a new
        // value reports exactly one.
        EXPECT_EQ(changes, 0) << set.Text;
        (v.*set.Set)(set.Text);
        EXPECT_EQ(changes, 1) << set.Text;
        for (const auto& get : texts) {
            EXPECT_EQ((v.*get.Get)(), get.Set == set.Set ? QString(set.Text) : fresh(get.Text))
                << set.Text << " read as " << get.Text;
        }

        // Once translated, non-empty texts become "T(...)" and empty ones stay empty.
        TVariableTranslation trans;
        v.PrepareTranslation(trans);
        v.Translate(trans);
        for (const auto& get : texts) {
            QString untranslated = get.Set == set.Set ? QString(set.Text) : fresh(get.Text);
            // A set VarHint also fills the empty DblHint, which is then translated too.
            if (get.Set == &TVariable::PutDblHint && set.Set == &TVariable::PutVarHint) {
                untranslated = set.Text;  // VarHint stands in for an empty DblHint
            }
            EXPECT_EQ((v.*get.Get)(), untranslated.isEmpty() ? QString() : "T(" + untranslated + ")")
                << set.Text << " translated, read as " << get.Text;
        }
        (v.*set.Set)(QString());
        // Clearing with an empty QString leaves the text empty.
        EXPECT_EQ((v.*set.Get)(), "") << set.Text;
    }
    SetTranslator(nullptr);
}

// ------------------------------------------------------------------------------------------------
// Flag bytes and bit views

struct FlagWithViews : ::testing::Test {
    TVariableList List;
    // The flag is created in the member initializer, before SetUp, and is owned by List.
    TBoolByteVariable* Flag = TBoolByteVariable::Create(&List, "Cfg:Flags");
    TBoolVariable* Bit0 = nullptr;
    TBoolVariable* Bit3 = nullptr;
    TRecorder Rec;
    void SetUp() override {
        // A name's position in the list is its bit. The two empty names skip bits 1 and 2, so only
        // bits 0 and 3 get views.
        Flag->CreateMaskedVariables(&List, QStringList{"Bit0", "", "", "Bit3"});
        Bit0 = Flag->GetMaskedVariable("Bit0");
        Bit3 = Flag->GetMaskedVariable("Bit3");
        // If a view is missing, ASSERT in SetUp stops the test before the pointers are used.
        ASSERT_TRUE(Bit0 && Bit3);
        Rec.Watch(Flag);
        Rec.Watch(Bit0);
        Rec.Watch(Bit3);
    }
};

TEST_F(FlagWithViews, ViewsNotifyOnlyForTheirChangedBits) {
    // 0x09 sets bits 0 and 3, so both views report vcRawData before the flag does.
    Flag->SetRawData({0x09}, true);
    EXPECT_EQ(Rec.Events, (std::vector<TEvent>{{Bit0, vcRawData}, {Bit3, vcRawData}, {Flag, vcRawData}}));
    EXPECT_EQ(Bit0->Formatted(), "1");
    Rec.Events.clear();
    // 0x08 changes only bit 0, so Bit3 stays silent.
    Flag->SetRawData({0x08}, true);
    EXPECT_EQ(Rec.Events, (std::vector<TEvent>{{Bit0, vcRawData}, {Flag, vcRawData}}));
    EXPECT_EQ(Bit0->Formatted(), "0");
    EXPECT_EQ(Bit3->IntValue(), 1);
}

TEST_F(FlagWithViews, AViewWritesItsBitThroughTheFlag) {
    Flag->SetIntValue(0x01);
    Rec.Events.clear();
    // Setting bit 3 on the flag's 0x01 gives 0x09. The view reports vcRawData and the flag reports
    // vcValue.
    Bit3->SetEnabled(true);
    EXPECT_EQ(Flag->RawData(), TRawData{0x09});
    EXPECT_EQ(Rec.Events, (std::vector<TEvent>{{Bit3, vcRawData}, {Flag, vcValue}}));
    // Inverting bit 0 clears it: 0x09 becomes 0x08.
    Bit0->InvertBoolValue();
    EXPECT_EQ(Flag->IntValue(), 0x08);
    Bit3->SetRawData({0x00}, true);  // a view carries no bytes
    EXPECT_EQ(Flag->IntValue(), 0x08);
}

TEST_F(FlagWithViews, NamesMasksVersionsAndText) {
    // The flag plus its two views.
    EXPECT_EQ(List.VariableCount(), 3);
    EXPECT_EQ(Bit0->Section(), "Cfg");
    EXPECT_EQ(Bit0->Mask(), 1);
    // A view's mask is 1 shifted by its position: position 3 gives 8. The flag itself has mask 0.
    EXPECT_EQ(Bit3->Mask(), 8);
    EXPECT_EQ(Bit3->Source(), Flag);
    EXPECT_EQ(Flag->Mask(), 0);
    TVariables views;
    // With true, Bit3 comes before Bit0 in the array.
    MaskedVariablesToArray(Flag, true, views);
    EXPECT_EQ(views, (TVariables{Bit3, Bit0}));
    Flag->SetIntValue(5);
    EXPECT_EQ(Flag->Formatted(), "5");  // a flag with views shows its value

    // A plain flag with the value 5 has no views.
    std::unique_ptr<TBoolByteVariable> plain(TBoolByteVariable::CreateParam(nullptr, "P", 5));
    EXPECT_EQ(plain->Formatted(), "1");  // a plain flag shows Enabled
    EXPECT_TRUE(plain->Enabled());

    // Masks are one byte: a view of a position above 7 always reads 0.
    TVariableList other;
    TBoolByteVariable* wide = TBoolByteVariable::Create(&other, "X:W");
    // Nine views, B0 to B8. Position 8 would need the mask 256, which does not fit a byte, so its
    // mask is 0 and it reads 0 even when the flag is 0xFF.
    wide->CreateMaskedVariables(&other, "B%d", 0, 9);
    EXPECT_EQ(wide->MaskedVariables().size(), 9u);
    EXPECT_EQ(wide->MaskedVariables()[8]->Mask(), 0);
    wide->SetIntValue(0xFF);
    EXPECT_EQ(wide->MaskedVariables()[8]->IntValue(), 0);
}

TEST(FlagVariable, AViewOfSeveralBitsReadsThemInPlace) {
    TVariableList list;
    TBoolByteVariable* flag = TBoolByteVariable::Create(&list, "F");
    // A view over bits 1 and 2 (mask 0x06).
    TBoolByteVariable* pair = TBoolByteVariable::CreateMasked(&list, "Pair", "", flag, 0x06);
    flag->SetIntValue(0x04);
    // The view reads its bits in place: 0x04 gives 4, not 2.
    EXPECT_EQ(pair->IntValue(), 4);
    EXPECT_TRUE(pair->Enabled());
    flag->SetIntValue(0x0F);
    // Disabling clears both masked bits: 0x0F becomes 0x09.
    pair->SetEnabled(false);
    EXPECT_EQ(flag->IntValue(), 0x09);
    // 0x02 sets bit 1 and keeps bit 2 clear, leaving the bits outside the mask alone: 0x09 becomes
    // 0x0B.
    pair->SetIntValue(0x02);  // only the view's bits change
    EXPECT_EQ(flag->IntValue(), 0x0B);
    // A flag of length 3 is refused.
    ExpectRaises<EVariableError>([] { TBoolVariable(nullptr, "B", "", 3); }, "Unsupported DataLength (3)");
}

TEST(FlagVariable, ADependantFlagBringsItsViews) {
    TVariableList list;
    TByteVariable* source = TByteVariable::Create(&list, "S");
    TBoolByteVariable* flag = TBoolByteVariable::Create(&list, "F");
    flag->CreateMaskedVariables(&list, QStringList{"A", "B"});
    // Adding a flag as a dependant also adds each of its views.
    source->AddDependentVariables({flag});
    EXPECT_TRUE(source->HasDependentVariable(flag));
    EXPECT_TRUE(source->HasDependentVariable(flag->GetMaskedVariable("A")));
    EXPECT_TRUE(source->HasDependentVariable(flag->GetMaskedVariable("B")));
}

// ------------------------------------------------------------------------------------------------
// Lists

// A variable whose creation fails leaves the list: no lookup finds it or shifts past it.
TEST(VariableList, AFailedCreationLeavesNoTraceInTheLookups) {
    TVariableList list, twin;
    TByteVariable* kept = TByteVariable::Create(&list, "A:Same");
    TByteVariable* twinKept = TByteVariable::Create(&twin, "A:Same");
    // The failed creation leaves no slot behind, so "B:After" gets index 1.
    EXPECT_THROW(TByteVariable::CreateParam(&list, "A:Same", 300), EVariableError);
    TByteVariable* after = TByteVariable::Create(&list, "B:After");
    TByteVariable* twinAfter = TByteVariable::Create(&twin, "B:After");
    EXPECT_EQ(list.VariableCount(), 2);
    EXPECT_EQ(list.GetVariableByName("Same"), kept);
    EXPECT_EQ(list.GetVariableIndex("After"), 1);
    EXPECT_EQ(list.GetVariablesFromSection("A"), (TVariables{kept}));
    EXPECT_EQ(list.GetVariablesFromSection("B"), (TVariables{after}));
    // FindCounterpart maps a variable to its twin in the other list.
    EXPECT_EQ(list.FindCounterpart(&twin, after), twinAfter);
    EXPECT_EQ(twin.FindCounterpart(&list, twinKept), kept);

    // A section's copy reaches exactly that section's twins.
    twinKept->SetIntValue(7);
    twinAfter->SetIntValue(9);
    // Only section "B" is copied, so kept stays 0 while after takes 9.
    list.CopyFrom(&twin, "B", {vcopyReadOnly, vcopyWriteOnly});
    EXPECT_EQ(kept->IntValue(), 0);
    EXPECT_EQ(after->IntValue(), 9);
}

TEST(VariableList, LookupsAppendAndGuards) {
    TVariableList list;
    TByteVariable* first = TByteVariable::Create(&list, "A:Same");
    TByteVariable* second = TByteVariable::Create(&list, "B:Same");
    TByteVariable::Create(&list, "A:Other");
    // With duplicate names, the later variable, "B:Same", is found.
    EXPECT_EQ(list.GetVariableByName("Same"), second);
    EXPECT_EQ(list.GetVariableIndex("Nothing"), -1);
    EXPECT_EQ(list.GetVariableByName("Nothing"), nullptr);
    EXPECT_EQ(list.GetVariablesFromSection("A"), (TVariables{first, list.GetVariableByIndex(2)}));
    // An index past the end throws std::out_of_range.
    EXPECT_THROW(list.GetVariableByIndex(3), std::out_of_range);
    // Ownership and the variable suffix can be changed only while the list is empty.
    ExpectRaises<EVariableError>([&] { list.SetOwnsObjects(false); },
                                 "Unable to change OwnsObjects, the list is not empty");
    ExpectRaises<EVariableError>([&] { list.SetVariableSuffix("_X"); },
                                 "Cannot set variable suffix after adding variables");

    TVariableList view;
    // A non-owning view, so the same variables can sit in two lists.
    view.SetOwnsObjects(false);
    // Starts at index 1 and runs to the end (-1). Appending with (0, 0) adds nothing.
    view.Append(&list, 1, -1);
    EXPECT_EQ(view.Variables(), (TVariables{second, list.GetVariableByIndex(2)}));
    view.Append(&list, 0, 0);
    EXPECT_EQ(view.VariableCount(), 2);
}

// Lists the size of the program's own: every name is found at its last index while the lookups
// grow, after some names come again, after a view takes the list in parts, and after a failed
// creation in the middle.
TEST(VariableList, LargeListsFindEveryNameAtItsLastIndex) {
    // 3000 names in section "Old", then every third name again in section "New": 1000 more, for
    // 4000 variables in all.
    constexpr int KCount = 3000;
    TVariableList list;
    TVariables expected;      // the variable each name must find
    std::vector<int> places;  // and its index
    TVariables renamed;       // the section "New", in order
    const auto name = [](int i) { return QStringLiteral("V%1").arg(i); };
    for (int i = 0; i < KCount; ++i) {
        expected.push_back(TByteVariable::Create(&list, QStringLiteral("Old:") + name(i)));
        places.push_back(i);
        // Looked up while the list grows, as the modules do while they build it.
        ASSERT_EQ(list.GetVariableByName(name(i)), expected.back()) << i;
    }
    for (int i = 0; i < KCount; i += 3) {  // the second of a name wins
        expected[static_cast<std::size_t>(i)] =
            TByteVariable::Create(&list, QStringLiteral("New:") + name(i));
        // Each new variable's index is the count minus one: i = 0 gets 3000 and i = 3 gets 3001.
        places[static_cast<std::size_t>(i)] = list.VariableCount() - 1;
        renamed.push_back(expected[static_cast<std::size_t>(i)]);
    }
    // A failed creation of an existing name must not change which variable the name finds.
    EXPECT_THROW(TByteVariable::CreateParam(&list, "New:V5", 300), EVariableError);
    TVariableList view;
    view.SetOwnsObjects(false);
    // The view is filled in two parts and must give the same indices as the list itself.
    view.Append(&list, 0, 1000);
    view.Append(&list, 1000, -1);
    for (TVariableList* l : {&list, &view}) {
        for (int i = 0; i < KCount; ++i) {
            ASSERT_EQ(l->GetVariableByName(name(i)), expected[static_cast<std::size_t>(i)]) << i;
            ASSERT_EQ(l->GetVariableIndex(name(i)), places[static_cast<std::size_t>(i)]) << i;
        }
        // "V3000" does not exist, and "V" must not match by prefix.
        EXPECT_EQ(l->GetVariableIndex(name(KCount)), -1);
        EXPECT_EQ(l->GetVariableIndex("V"), -1);
        EXPECT_EQ(l->GetVariablesFromSection("New"), renamed);
        // The "Old" variables stay in the list, so that section still has all 3000.
        EXPECT_EQ(l->SectionIndices("Old").size(), std::size_t{KCount});
    }
}

TEST(VariableList, ResetDefaultValuesClearsReadingsAndResetsSettings) {
    TVariableList list;
    TWordVariable* reading = TWordVariable::Create(&list, "S:R");
    TWordVariable* setting = TWordVariable::CreateParam(&list, "S:P", 7);
    TWordVariable* elsewhere = TWordVariable::CreateParam(&list, "T:P", 7);
    reading->SetIntValue(5);
    setting->SetIntValue(9);
    elsewhere->SetIntValue(9);
    // In section S, the reading without a default is zeroed and the setting returns to 7. Section
    // T is untouched.
    list.ResetDefaultValues("S");
    EXPECT_EQ(reading->RawData(), (TRawData{0, 0}));
    EXPECT_EQ(setting->IntValue(), 7);
    EXPECT_EQ(elsewhere->IntValue(), 9);
    // An empty section resets every section.
    list.ResetDefaultValues("");
    EXPECT_EQ(elsewhere->IntValue(), 7);
}

TEST(VariableList, SyncEventsNeedsMatchingNames) {
    TTenths conv;
    TVariableList dev, ui;
    for (TVariableList* l : {&dev, &ui}) {
        TDoubleVariable::Create(l, "S:D", "", 1)
            ->SetEvents(TRawValueConversion(&conv, &TTenths::Decode),
                        TRawValueConversion(&conv, &TTenths::Encode));
    }
    TByteVariable::Create(&dev, "S:A");
    TByteVariable::Create(&ui, "S:B");
    // Names are compared index by index. Index 0 matches, and index 1 pairs A with B, so the call
    // raises naming both.
    ExpectRaises<EVariableError>([&] { ui.SyncEvents(&dev); }, "Incompatible variables at index 1 (A - B)");
}

// ------------------------------------------------------------------------------------------------
// Copies between twin lists

struct TCopyRow {
    const char* Name;
    TVariableCopyOptions Options;
    QString Category;
    // Indices 0 to 2 of the two lists, as described above the test.
    std::vector<int> DirtySources;  // indices
    std::vector<int> DirtyTargets;
    std::vector<int> Copied;  // targets that end with the source's value
    // Which sources and targets must still be dirty after the copy.
    std::vector<int> DirtySourcesAfter;
    std::vector<int> DirtyTargetsAfter;
    bool EqualBytes = false;    // targets start with the source's bytes
    // Targets that must have heard exactly one event. All others must have heard none.
    std::vector<int> Notified;  // targets that hear vcCopyData
};

// Index 0: reading of section S1; 1: setting of S1; 2: setting of S2.
TEST(VariableListCopy, CopyOptions) {
    // A dirty target is the user's edit. Copying from the device keeps it unless
    // vcopyRefreshVariables forces the copy. Copying to the device cleans only the sources it
    // copied: source 2 in S2 and the reading 0 in the settings-only row stay dirty.
    const TCopyRow rows[] = {
        {"readings only", {vcopyReadOnly}, "", {}, {}, {0}, {}, {}, false, {0}},
        {"settings only", {vcopyWriteOnly}, "", {}, {}, {1, 2}, {}, {}, false, {1, 2}},
        {"one section", {vcopyReadOnly, vcopyWriteOnly}, "S1", {}, {}, {0, 1}, {}, {}, false, {0, 1}},
        {"bindings refresh copies nothing", {vcopyRefreshBindings}, "", {}, {}, {}, {}, {}, false, {}},
        {"from the device keeps the user's edit",
         {vcopyReadOnly, vcopyWriteOnly, vcopyFromDevState},
         "",
         {},
         {1},
         {0, 2},
         {},
         {1},
         false,
         {0, 2}},
        {"forced from the device overwrites it",
         {vcopyReadOnly, vcopyWriteOnly, vcopyFromDevState, vcopyRefreshVariables},
         "",
         {},
         {1},
         {0, 1, 2},
         {},
         {},
         false,
         {0, 1, 2}},
        {"to the device cleans what it copies, keeps skipped marks",
         {vcopyReadOnly, vcopyWriteOnly, vcopyToDevState},
         "S1",
         {1, 2},
         {},
         {0, 1},
         {2},
         {},
         false,
         {0, 1}},
        {"to the device, settings only",
         {vcopyWriteOnly, vcopyToDevState},
         "",
         {0, 1},
         {},
         {1, 2},
         {0},
         {},
         false,
         {1, 2}},
        {"equal bytes notify nothing",
         {vcopyReadOnly, vcopyWriteOnly},
         "",
         {},
         {},
         {0, 1, 2},
         {},
         {},
         true,
         {}},
        {"forced copy notifies equal bytes",
         {vcopyReadOnly, vcopyWriteOnly, vcopyRefreshVariables},
         "",
         {},
         {},
         {0, 1, 2},
         {},
         {},
         true,
         {0, 1, 2}},
    };
    auto contains = [](const std::vector<int>& v, int i) {
        return std::find(v.begin(), v.end(), i) != v.end();
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TVariableList source, target;
        // Both lists have the same three variables in the same order, so they are twins index by
        // index.
        for (TVariableList* l : {&source, &target}) {
            TByteVariable::Create(l, "S1:Reading");
            TByteVariable::CreateParam(l, "S1:Setting", 0);
            TByteVariable::CreateParam(l, "S2:Setting", 0);
        }
        TRecorder rec;
        for (int i = 0; i < 3; ++i) {
            // Sources hold 10 to 12. Targets hold 50 to 52, or the source's own values when the
            // row tests equal bytes.
            source.GetVariableByIndex(i)->SetIntValue(10 + i);
            target.GetVariableByIndex(i)->SetIntValue(row.EqualBytes ? 10 + i : 50 + i);
            source.GetVariableByIndex(i)->SetDirty(contains(row.DirtySources, i));
            target.GetVariableByIndex(i)->SetDirty(contains(row.DirtyTargets, i));
            rec.Watch(target.GetVariableByIndex(i));
        }
        target.CopyFrom(&source, row.Category, row.Options);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            TVariable* t = target.GetVariableByIndex(i);
            // A target ends at the source's value if it was copied or started equal. Otherwise it
            // keeps 50 plus its index.
            EXPECT_EQ(t->IntValue(), contains(row.Copied, i) || row.EqualBytes ? 10 + i : 50 + i);
            EXPECT_EQ(source.GetVariableByIndex(i)->Dirty(), contains(row.DirtySourcesAfter, i));
            EXPECT_EQ(t->Dirty(), contains(row.DirtyTargetsAfter, i));
            EXPECT_EQ(rec.CountFor(t), contains(row.Notified, i) ? 1 : 0);
        }
        // Even forced copies report vcCopyData.
        for (const auto& e : rec.Events) {
            EXPECT_EQ(e.Reason, vcCopyData);
        }
    }
}

TEST(VariableListCopy, TwinsOfDifferentLengthCopyTheCommonIndices) {
    TVariableList ten, twelve;
    for (int i = 0; i < 12; ++i) {
        // The first ten names exist in both lists, holding 1 to 10 in ten.
        if (i < 10) {
            TByteVariable::Create(&ten, Format("S:V%d", {i}))->SetIntValue(i + 1);
        }
        TByteVariable::Create(&twelve, Format("S:V%d", {i}));
    }
    // Only indices 0 to 9 have twins. Indices 10 and 11 stay 0.
    twelve.CopyFrom(&ten, {vcopyReadOnly});
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(twelve.GetVariableByIndex(i)->IntValue(), i < 10 ? i + 1 : 0) << i;
    }
    // A single variable takes its twin's bytes; one without a twin is left alone.
    ten.GetVariableByIndex(4)->SetIntValue(99);
    EXPECT_FALSE(twelve.SameRawDataAs(&ten, twelve.GetVariableByIndex(4)));
    // Copying a single variable takes its twin's bytes: 99.
    twelve.CopyFrom(&ten, twelve.GetVariableByIndex(4));
    EXPECT_EQ(twelve.GetVariableByIndex(4)->IntValue(), 99);
    // Index 11 has no twin. It counts as having the same bytes, and copying leaves it at 0.
    EXPECT_TRUE(twelve.SameRawDataAs(&ten, twelve.GetVariableByIndex(11)));
    twelve.CopyFrom(&ten, twelve.GetVariableByIndex(11));
    EXPECT_EQ(twelve.GetVariableByIndex(11)->IntValue(), 0);

    TWordVariable w(nullptr, "W");
    // Comparing a Byte with a Word raises, naming both variables.
    ExpectRaises<EVariableError>([&] { RawDataDiffers(ten.GetVariableByIndex(0), &w); },
                                 "[V0] and [W] differs");
}

}  // namespace
