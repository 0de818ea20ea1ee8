// labels: core
// The main controller's tuning values: model and map points, correction points and curves, the
// correction-map cells under every value type, and the correction maps with their break-points,
// load check, copy, transpose and names. Expected values are worked out by hand from the
// controller's conversions.

#include "Modules.Common.h"
#include "Modules.Tarvo.Maps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Runs Fn and passes only if it throws an E whose Message() contains Text as a substring, so the
// expected text may be just part of the full message. A normal return records a failure, and an
// exception of any other type is not caught here.
template <typename E, typename F>
void ExpectRaises(F&& Fn, const QString& Text) {
    try {
        Fn();
        // ADD_FAILURE records the failure without returning, so the calling test goes on with its
        // later checks.
        ADD_FAILURE() << "nothing raised, expected: " << Text.toStdString();
    } catch (const E& e) {
        EXPECT_TRUE(e.Message().contains(Text)) << e.Message().toStdString();
    }
}

// A device state whose four constructor pointers are all null; the tests use it only to own and
// name the variables they create.
class TTestState : public TBaseDevState {
public:
    TTestState() : TBaseDevState(nullptr, nullptr, nullptr, nullptr) {}
};

// A state with the common module, as the controller module has it.
class TarvoMaps : public ::testing::Test {
protected:
    // Supplies conversion handlers through Handler, such as the signed-byte reading bound to the
    // LinearCorrs fixture's actual correction.
    TModuleCommon Common;
    // Every variable a test makes registers here; VariableSection picks the section that prefixes
    // the full names of later variables, as in "TarvoModel:ModelPoints_3_Tb".
    TTestState State;

    TRawData Raw(TVariable* V) const { return V->RawData(); }
    // Writes a one-byte payload straight into the raw data, so a test can check how the same
    // stored byte reads under different steps, units and value types without the value-to-byte
    // conversion.
    void SetRaw(TVariable* V, std::uint8_t Byte) { V->SetRawData(TRawData{Byte}, true); }
};

// ------------------------------------------------------------------------------------------------
// Model and map points

struct TModelCase {
    // Tb and Tg are written as values; Valid is the expected IsValidModelPoint result and Disabled
    // the flag it is expected to write.
    const char* Name;
    double Tb, Tg;
    bool Valid, Disabled;
};

// The cases show the accepted ranges: 0 to 25 for Tb and 0 to 60 for Tg, with 0.001 of tolerance,
// so 25.0005 and -0.0005 pass while 25.002, -0.002 and 60.002 fail. 65535 in both fields counts as
// valid, while 65535 in one field only is invalid but still sets the disabled flag.
TEST_F(TarvoMaps, ModelPointValidity) {
    // clang-format off
    const TModelCase cases[] = {
        {.Name = "both disabled", .Tb = 65535, .Tg = 65535, .Valid = true, .Disabled = true},
        {.Name = "one disabled", .Tb = 65535, .Tg = 10, .Valid = false, .Disabled = true},
        {.Name = "the other disabled", .Tb = 10, .Tg = 65535, .Valid = false, .Disabled = true},
        {.Name = "Tb within tolerance", .Tb = 25.0005, .Tg = 10, .Valid = true, .Disabled = false},
        {.Name = "Tb above", .Tb = 25.002, .Tg = 10, .Valid = false, .Disabled = false},
        {.Name = "Tg slightly negative", .Tb = 10, .Tg = -0.0005, .Valid = true, .Disabled = false},
        {.Name = "Tg negative", .Tb = 10, .Tg = -0.002, .Valid = false, .Disabled = false},
        {.Name = "Tg above", .Tb = 10, .Tg = 60.002, .Valid = false, .Disabled = false},
        {.Name = "Tb negative", .Tb = -0.002, .Tg = 10, .Valid = false, .Disabled = false},
    };
    // clang-format on
    State.VariableSection(snTarvoModel);
    // Each field is named with the formatted prefix followed by the field name, so index 3 gives
    // "ModelPoints_3_Tb" and "ModelPoints_3_Tg".
    TModelPoint* point = TModelPoint::Create(&State, State.VarNameF("ModelPoints_%d_", {3}));
    EXPECT_EQ(point->FTb->FullName(), "TarvoModel:ModelPoints_3_Tb");
    EXPECT_EQ(point->FTg->FullName(), "TarvoModel:ModelPoints_3_Tg");
    // A new point is a disabled parameter: all ones.
    EXPECT_EQ(Raw(point->FTb), (TRawData{0xFF, 0xFF}));
    // A new point starts with both fields at the all-ones marker, so it is a disabled point before
    // any value is written.
    EXPECT_TRUE(point->IsDisabledPoint());
    EXPECT_TRUE(point->FTb->Persistable());

    // All cases reuse one point and overwrite both fields, so no case depends on the one before
    // it.
    for (const TModelCase& c : cases) {
        SCOPED_TRACE(c.Name);
        point->FTb->SetDoubleValue(c.Tb);
        point->FTg->SetDoubleValue(c.Tg);
        // Seeded with the opposite of the expected flag, so the check below passes only if
        // IsValidModelPoint writes its output parameter in every case.
        bool disabled = !c.Disabled;
        EXPECT_EQ(IsValidModelPoint(point, disabled), c.Valid);
        EXPECT_EQ(disabled, c.Disabled);
        // The output flag is set when either field is 65535, but IsDisabledPoint is true only when
        // both are.
        EXPECT_EQ(point->IsDisabledPoint(), c.Tb == 65535 && c.Tg == 65535);
    }

    // CreateLocal makes variables flagged as local, as checked below, while Create made
    // persistable ones.
    TModelPoint* local = TModelPoint::CreateLocal(&State, "Local_");
    point->FTb->SetDoubleValue(1.0);
    point->FTg->SetDoubleValue(2.0);
    // The copy stores the source's values in its own raw form.
    local->CopyFrom(point);
    EXPECT_TRUE(local->FTb->LocalVariable());
    // Two bytes, high one first: 0x00C3 is 195.
    EXPECT_EQ(Raw(local->FTb), (TRawData{0x00, 0xC3}));  // 1 ms = 195 ticks
    EXPECT_DOUBLE_EQ(local->FTg->DoubleValue(), 2.0);
}

// A full map point registers ten variables and an Rpm map point three. Copying between them moves
// only the fields both have, and the local pressure is derived from the pressure class.
TEST_F(TarvoMaps, MapPointsCopyAndLocalPressure) {
    State.VariableSection(snTarvoMapPetrol);
    // Counting variables before and after each Create shows how many each kind of point registers.
    const int before = State.VariableCount();
    TMapPoint* map = TMapPoint::Create(&State, State.VarNameF("MapPetrolPoint_%d_", {0}));
    EXPECT_EQ(State.VariableCount() - before, 10);
    EXPECT_EQ(map->FPcolClass->FullName(), "TarvoMapPetrol:MapPetrolPoint_0_PcolClass");
    TMapPoint* other = TMapPoint::Create(&State, "Other_");
    const int rpmBefore = State.VariableCount();
    TRpmMapPoint* rpm = TRpmMapPoint::Create(&State, "Rpm_");
    EXPECT_EQ(State.VariableCount() - rpmBefore, 3);  // Tb, PcolClass, LocalPcol
    // The Rpm point has no fuel-pressure variable, so no copy can carry the pressure into it.
    EXPECT_EQ(rpm->FFuelPressure, nullptr);

    map->FTb->SetDoubleValue(4.0);
    map->FPcolClass->SetIntValue(12);
    map->FFuelPressure->SetDoubleValue(2.5);
    EXPECT_EQ(Raw(map->FFuelPressure), TRawData{0x80});  // 2.5 V * 256 / 5
    // Trims are signed bytes: -2 is stored as 0xFE, as the copy check below confirms.
    map->FStFtB1->SetDoubleValue(-2);
    map->FLtFtB2->SetDoubleValue(7);

    // Only Tb and PcolClass exist in both kinds of point, and both arrive with their values.
    rpm->CopyFrom(map);
    EXPECT_DOUBLE_EQ(rpm->FTb->DoubleValue(), 4.0);
    EXPECT_EQ(rpm->FPcolClass->IntValue(), 12);

    other->CopyFrom(map);
    EXPECT_DOUBLE_EQ(other->FFuelPressure->DoubleValue(), 2.5);
    EXPECT_DOUBLE_EQ(other->FStFtB1->DoubleValue(), -2);
    EXPECT_EQ(Raw(other->FStFtB1), TRawData{0xFE});
    EXPECT_DOUBLE_EQ(other->FLtFtB2->DoubleValue(), 7);

    // The expected 0.8 matches the class of 12 set above times 0.05, plus 0.2. EXPECT_NEAR allows
    // for rounding in the double arithmetic.
    map->CalculateLocalValues(0.05, 0.2);
    EXPECT_NEAR(map->FLocalPcol->DoubleValue(), 0.8, 1e-6);

    // ResetDefault brings the fields back to zero, and Clear leaves zero bytes in the other point.
    map->ResetDefault();
    EXPECT_DOUBLE_EQ(map->FTb->DoubleValue(), 0);
    EXPECT_DOUBLE_EQ(map->FStFtB1->DoubleValue(), 0);
    other->Clear();
    EXPECT_EQ(Raw(other->FLtFtB2), TRawData{0x00});
}

// ------------------------------------------------------------------------------------------------
// Correction points

enum TWay { Read, Write };

// Mult is the value of one raw step, and Signed makes the byte two's complement. Raw is the byte
// that is read or that a write must produce, and Value is the expected reading or the value
// written.
struct TPointCase {
    const char* Name;
    double Mult;
    bool Signed;
    TWay Way;
    std::uint8_t Raw;
    double Value;
};

// The disabled marker is 255 for unsigned and -128 for signed points. Reading the marker gives it
// unscaled, and only the exact marker value writes the marker byte. A value that rounds onto the
// marker, or lies past the range, saturates one step inside: 2.55 / 0.01 = 255 and 300 steps both
// give 0xFE, while -127.6 rounds to -128 and becomes 0x81, like -300. Halves go to even: 2.5 gives
// 2 and 3.5 gives 4.
TEST_F(TarvoMaps, CorrectionPointConversions) {
    // clang-format off
    const TPointCase cases[] = {
        {.Name = "pressure", .Mult = 0.01, .Signed = false, .Way = Read, .Raw = 120, .Value = 1.2},
        {.Name = "unsigned marker read unscaled", .Mult = 0.01, .Signed = false, .Way = Read, .Raw = 0xFF, .Value = 255},
        {.Name = "unsigned marker written", .Mult = 0.01, .Signed = false, .Way = Write, .Raw = 0xFF, .Value = 255},
        {.Name = "rounding onto the marker saturates below it", .Mult = 0.01, .Signed = false, .Way = Write, .Raw = 0xFE, .Value = 2.55},
        {.Name = "beyond the range saturates", .Mult = 0.01, .Signed = false, .Way = Write, .Raw = 0xFE, .Value = 3.0},
        {.Name = "below zero saturates", .Mult = 0.01, .Signed = false, .Way = Write, .Raw = 0x00, .Value = -1.0},
        {.Name = "temperature", .Mult = 1, .Signed = true, .Way = Read, .Raw = 0xF6, .Value = -10},
        {.Name = "signed marker", .Mult = 1, .Signed = true, .Way = Read, .Raw = 0x80, .Value = -128},
        {.Name = "signed marker written", .Mult = 1, .Signed = true, .Way = Write, .Raw = 0x80, .Value = -128},
        {.Name = "half to even down", .Mult = 1, .Signed = true, .Way = Write, .Raw = 0x02, .Value = 2.5},
        {.Name = "half to even up", .Mult = 1, .Signed = true, .Way = Write, .Raw = 0x04, .Value = 3.5},
        {.Name = "rounding onto the signed marker", .Mult = 1, .Signed = true, .Way = Write, .Raw = 0x81, .Value = -127.6},
        {.Name = "signed beyond the top", .Mult = 1, .Signed = true, .Way = Write, .Raw = 0x7F, .Value = 200},
        {.Name = "signed beyond the bottom", .Mult = 1, .Signed = true, .Way = Write, .Raw = 0x81, .Value = -300},
    };
    // clang-format on
    for (const TPointCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case builds its point in a new state, so every case starts from a freshly created
        // point.
        TTestState state;
        // Range and value get the same multiplier and signedness, so both must give the same byte
        // or reading.
        TCorrectionPoint* p =
            TCorrectionPoint::Create(&state, "P_", "", c.Mult, c.Signed, "", c.Mult, c.Signed);
        // The range marker follows the signedness alone: -128 for signed and 255 for unsigned.
        EXPECT_EQ(p->FDisabledRange, c.Signed ? -128 : 255);
        if (c.Way == Read) {
            // Both bytes are written raw, so each reading comes only from the read conversion.
            SetRaw(p->FRange, c.Raw);
            SetRaw(p->FValue, c.Raw);
            EXPECT_DOUBLE_EQ(p->FRange->DoubleValue(), c.Value);
            EXPECT_DOUBLE_EQ(p->FValue->DoubleValue(), c.Value);
        } else {
            p->FRange->SetDoubleValue(c.Value);
            p->FValue->SetDoubleValue(c.Value);
            EXPECT_EQ(Raw(p->FRange), TRawData{c.Raw});
            EXPECT_EQ(Raw(p->FValue), TRawData{c.Raw});
        }
    }
}

// Reconfiguring changes how the existing range byte is read but not the byte itself. Copying
// adopts the source's multiplier before writing the source's value.
TEST_F(TarvoMaps, CorrectionPointReconfigureKeepsTheByte) {
    TCorrectionPoint* p = TCorrectionPoint::Create(&State, "P_", "C.deg", 1, true, "%", 1, true);
    TUniverCorrectionPoint* u = TUniverCorrectionPoint::Create(&State, "U_", "", 1, false, "", 1, false);
    // Only the universal point's range is a TFileRawDataDoubleVariable.
    EXPECT_NE(dynamic_cast<TFileRawDataDoubleVariable*>(u->FRange), nullptr);
    EXPECT_EQ(dynamic_cast<TFileRawDataDoubleVariable*>(p->FRange), nullptr);
    SetRaw(p->FRange, 40);
    // Switching to unsigned with a step of 25 and the unit "Rpm" leaves the byte at 40, which now
    // reads 40 * 25 = 1000. The range marker becomes the unsigned 255, and the value marker stays
    // -128 because the value side keeps its signed setting.
    p->ReconfigureRanges("Rpm", false, 25);
    EXPECT_EQ(Raw(p->FRange), TRawData{40});
    EXPECT_DOUBLE_EQ(p->FRange->DoubleValue(), 1000);
    EXPECT_EQ(p->FRangeUnit, "Rpm");
    EXPECT_EQ(p->FDisabledRange, 255);
    EXPECT_EQ(p->FDisabledValue, -128);

    // Copying takes the other's meaning first: its 50 (raw 50 at step 1) is written as raw 50 here,
    // though this point's raw 2 also read 50 under its old step of 25.
    SetRaw(u->FRange, 50);
    SetRaw(p->FRange, 2);
    p->CopyFrom(u);
    EXPECT_DOUBLE_EQ(p->FRangeMult, 1);
    // The byte is 50, not 2, because the point first took the step of 1 from u and then wrote u's
    // reading of 50.
    EXPECT_EQ(Raw(p->FRange), TRawData{50});
}

// The device state and the UI state are built by the same code and get each other's handlers at
// start-up; afterwards each twin still reads its bytes in its own map's and curve's meaning.
TEST_F(TarvoMaps, TwinListsSynchroniseTheirHandlers) {
    // Builds one curve and one correction map in the given state the same way for both twins. The
    // curve's three selectors are created as parameters at 0, and BindOptionHandlers is called
    // only after they are assigned.
    auto build = [](TTestState& S, TMapCorrs*& Map, TLinearCorrs*& Curve, TByteVariable*& Range) {
        S.VariableSection(snTarvoCorrUniver1);
        Curve = new TLinearCorrs(&S, 0, 10, ctUniver1);
        Curve->FCorrFunc = TByteVariable::CreateParam(&S, "Func", 0);
        Curve->FRangeType = Range = TByteVariable::CreateParam(&S, "Range", 0);
        Curve->FValueType = TByteVariable::CreateParam(&S, "Value", 0);
        Curve->BindOptionHandlers();
        Map = new TMapCorrs(&S, cmCorrsMap1, snTarvoMapCorrs1, snTarvoMapCorrsVal1, nullptr, nullptr);
    };
    TTestState ui;
    TMapCorrs *devMap = nullptr, *uiMap = nullptr;
    TLinearCorrs *devCurve = nullptr, *uiCurve = nullptr;
    TByteVariable *devRange = nullptr, *uiRange = nullptr;
    build(State, devMap, devCurve, devRange);
    build(ui, uiMap, uiCurve, uiRange);
    // SyncEvents links the UI state's handlers with the device state's and must not throw.
    ASSERT_NO_THROW(ui.SyncEvents(&State));

    // Only the UI map gets a value type; the device map keeps type 0, under which a cell reads its
    // bare byte.
    uiMap->FCorrsValuesTypeRW->SetIntValue(MapCorrs_ValueTYPE_RW_AngleOffset_DI);
    SetRaw(uiMap->Cell(0, 0), 20);
    SetRaw(devMap->Cell(0, 0), 20);
    // The UI cell reads 20 * 5 = 100 under the angle type, and the device cell reads 20.
    EXPECT_DOUBLE_EQ(uiMap->Cell(0, 0)->DoubleValue(), 100);
    EXPECT_DOUBLE_EQ(devMap->Cell(0, 0)->DoubleValue(), 20);

    // Likewise only the UI curve gets the Rpm range: byte 40 reads 40 * 25 = 1000 there, and 40 on
    // the device twin, whose selector is still 0.
    uiRange->SetIntValue(LinearCorr_Range_Rpm);
    SetRaw(uiCurve->GetCorrPoint(0)->FRange, 40);
    SetRaw(devCurve->GetCorrPoint(0)->FRange, 40);
    EXPECT_DOUBLE_EQ(uiCurve->GetCorrPoint(0)->FRange->DoubleValue(), 1000);
    EXPECT_DOUBLE_EQ(devCurve->GetCorrPoint(0)->FRange->DoubleValue(), 40);
}

// ------------------------------------------------------------------------------------------------
// Linear corrections

class LinearCorrs : public TarvoMaps {
protected:
    // Selectors the fixture creates and assigns to each new curve; tests drive the curve's
    // handlers by changing them with SetIntValue.
    TByteVariable* Func = nullptr;
    TByteVariable* RangeType = nullptr;
    TByteVariable* ValueType = nullptr;
    // Actual correction variable that starts with the signed-byte reading; the curve sets its unit
    // from the value type.
    TDoubleVariable* Actual = nullptr;
    // Every variable passed to the curve's options after-change callback, in call order.
    std::vector<TVariable*> AfterChange;

    // Makes a curve of the given type and point count in a section, and each call repoints the
    // fixture's selector fields at the new curve's. BindOptionHandlers runs only after every field
    // it may read is assigned; the fixed-curve test shows it computing the limits from the
    // selectors at that moment.
    TLinearCorrs* Make(TCorrType Type, int Count, TSectionName Section) {
        State.VariableSection(Section);
        // FDetails.CorrColor holds this colour argument, as PointsByKind checks.
        auto* corr = new TLinearCorrs(&State, 0x78ACB0, Count, Type);
        Func = TByteVariable::CreateParam(&State, "Func", 0);
        RangeType = TByteVariable::CreateParam(&State, "RangeType", 0);
        ValueType = TByteVariable::CreateParam(&State, "ValueType", 0);
        Actual = TDoubleVariable::Create(&State, "Actual", "", 1);
        Actual->SetOnRawToValue(Common.Handler(&TModuleCommon::RawSignedByteToDoubleValue));
        corr->FCorrFunc = Func;
        corr->FRangeType = RangeType;
        corr->FValueType = ValueType;
        corr->FActualCorr = Actual;
        corr->FCorrOptionsAfterChange = [this](TVariable* V) { AfterChange.push_back(V); };
        corr->BindOptionHandlers();
        return corr;
    }
};

// The curve kind decides the point count, the variable names, the range step and unit, and the
// point class.
TEST_F(LinearCorrs, PointsByKind) {
    TLinearCorrs* psys = Make(ctPsys, 10, snTarvoCorrPsys);
    ASSERT_EQ(psys->FCorrPoints.size(), 10u);
    EXPECT_EQ(psys->GetCorrPoint(9)->FValue->FullName(), "TarvoCorrPsys:CorrPsys_9_Value");
    // The ctPsys range step is 0.01, so byte 120 shows "1.2"; its value byte is signed, so 0xF6
    // shows "-10".
    SetRaw(psys->GetCorrPoint(0)->FRange, 120);
    EXPECT_EQ(psys->GetCorrPoint(0)->FRange->Formatted(), "1.2");
    SetRaw(psys->GetCorrPoint(0)->FValue, 0xF6);
    EXPECT_EQ(psys->GetCorrPoint(0)->FValue->Formatted(), "-10");

    TLinearCorrs* rpm = Make(ctRpms, 10, snTarvoCorrRpm);
    // The ctRpms range step is 25, so byte 40 shows "1000".
    SetRaw(rpm->GetCorrPoint(1)->FRange, 40);
    EXPECT_EQ(rpm->GetCorrPoint(1)->FRange->Formatted(), "1000");
    EXPECT_EQ(rpm->GetCorrPoint(1)->FRangeUnit, "r/min");

    TLinearCorrs* internal = Make(ctPsysInt, 20, snTarvoCorrPsysInt);
    EXPECT_EQ(internal->FCorrPoints.size(), 20u);
    EXPECT_EQ(internal->GetCorrPoint(19)->FRange->FullName(), "TarvoCorrPsysInt:CorrPsysInt_19_Range");
    TLinearCorrs* univer = Make(ctUniver1, 10, snTarvoCorrUniver1);
    EXPECT_NE(dynamic_cast<TUniverCorrectionPoint*>(univer->GetCorrPoint(0)), nullptr);
    EXPECT_EQ(univer->FDetails.CorrColor, 0x78ACB0);

    // The constructor does not know curve type 9 and raises EProgrammingError.
    ExpectRaises<EProgrammingError>([&] { TLinearCorrs(&State, 0, 10, static_cast<TCorrType>(9)); },
                                    "CorrType is UNKNOWN");
}

// The range selector changes only how each point reads its stored byte, and the curve's limits;
// the byte stays as written.
TEST_F(LinearCorrs, RangeTypeRereadsTheSameBytes) {
    TLinearCorrs* corr = Make(ctUniver1, 10, snTarvoCorrUniver1);
    TCorrectionPoint* p = corr->GetCorrPoint(0);
    // Under LinearCorr_Range_Tgas on a universal curve, byte 40 reads 40, and the limits are -40
    // to 120.
    RangeType->SetIntValue(LinearCorr_Range_Tgas);
    SetRaw(p->FRange, 40);
    EXPECT_DOUBLE_EQ(p->FRange->DoubleValue(), 40);
    EXPECT_DOUBLE_EQ(corr->FDetails.RangeMin, -40);
    EXPECT_DOUBLE_EQ(corr->FDetails.RangeMax, 120);

    AfterChange.clear();
    // Switching to Rpm keeps the byte 40 and rereads it as 40 * 25 = 1000 with a step of 25. Only
    // the range selector reaches the callback.
    RangeType->SetIntValue(LinearCorr_Range_Rpm);
    EXPECT_EQ(Raw(p->FRange), TRawData{40});
    EXPECT_DOUBLE_EQ(p->FRange->DoubleValue(), 1000);
    EXPECT_EQ(p->FRangeUnit, "Rpm");
    EXPECT_DOUBLE_EQ(corr->FDetails.RangeMin, 0);
    EXPECT_DOUBLE_EQ(corr->FDetails.RangeMax, 6000);
    EXPECT_DOUBLE_EQ(corr->FDetails.RangeStep, 25);
    EXPECT_DOUBLE_EQ(corr->FDetails.RangeIncrement, 30);
    EXPECT_EQ(AfterChange, (std::vector<TVariable*>{RangeType}));

    // 200 is 72 after the modulo: unknown, and the edit increment stays.
    RangeType->SetIntValue(200);
    // Under an unknown range type the limits fall back to 0..254 with a step of 1 and a distance
    // of 3, and the byte reads bare. The increment of 30 set for Rpm carries over.
    EXPECT_DOUBLE_EQ(corr->FDetails.RangeMin, 0);
    EXPECT_DOUBLE_EQ(corr->FDetails.RangeMax, 254);
    EXPECT_DOUBLE_EQ(corr->FDetails.RangeStep, 1);
    EXPECT_DOUBLE_EQ(corr->FDetails.RangeDist, 3);
    EXPECT_DOUBLE_EQ(corr->FDetails.RangeIncrement, 30);
    EXPECT_DOUBLE_EQ(p->FRange->DoubleValue(), 40);
    EXPECT_EQ(corr->GetRangeType(), LinearCorr_Range_UNKNOWN);
    // 132 is 4 after the modulo.
    RangeType->SetIntValue(132);
    EXPECT_EQ(corr->GetRangeType(), LinearCorr_Range_Rpm);
    EXPECT_DOUBLE_EQ(p->FRange->DoubleValue(), 1000);
}

// Curve is the curve type, Func, RangeType and ValueType are the selector values written, and the
// rest are the expected FDetails limits.
struct TLimitsCase {
    const char* Name;
    TCorrType Curve;
    int Func, RangeType, ValueType;
    double RangeMin, RangeMax, ValueMin, ValueMax;
};

// The same kind of selector gives different limits on different curves. ctTgas with range type 6
// gives -30..100, while ctUniver2 with type 8 gives -40..120. Range type 9 gives 0..2.5 and ±80 on
// ctPsys, but 0.2..2.5 with values up to 127 on ctPsysInt. Function 3 caps values at 0, and its
// range ends at 254 * 5/256 = 4.9609375. Value type 4 gives -64..63, and value type 11 gives the
// raw 0..254.
TEST_F(LinearCorrs, LimitsDependOnTheCurve) {
    // clang-format off
    const TLimitsCase cases[] = {
        {.Name = "temperature, fixed curve", .Curve = ctTgas, .Func = 2, .RangeType = 6, .ValueType = 2, .RangeMin = -30, .RangeMax = 100, .ValueMin = -80, .ValueMax = 80},
        {.Name = "temperature, universal", .Curve = ctUniver2, .Func = 2, .RangeType = 8, .ValueType = 2, .RangeMin = -40, .RangeMax = 120, .ValueMin = -80, .ValueMax = 80},
        {.Name = "pressure, gas pressure curve", .Curve = ctPsys, .Func = 2, .RangeType = 9, .ValueType = 2, .RangeMin = 0, .RangeMax = 2.5, .ValueMin = -80, .ValueMax = 80},
        {.Name = "pressure, internal curve", .Curve = ctPsysInt, .Func = 2, .RangeType = 9, .ValueType = 2, .RangeMin = 0.2, .RangeMax = 2.5, .ValueMin = -80, .ValueMax = 127},
        {.Name = "EZP correction", .Curve = ctUniver1, .Func = 3, .RangeType = 14, .ValueType = 2, .RangeMin = 0, .RangeMax = 4.9609375, .ValueMin = -80, .ValueMax = 0},
        {.Name = "half percent", .Curve = ctUniver1, .Func = 2, .RangeType = 31, .ValueType = 4, .RangeMin = 9, .RangeMax = 15.5, .ValueMin = -64, .ValueMax = 63},
        {.Name = "value type beyond the table", .Curve = ctUniver1, .Func = 2, .RangeType = 30, .ValueType = 11, .RangeMin = 0, .RangeMax = 140, .ValueMin = 0, .ValueMax = 254},
    };
    // clang-format on
    for (const TLimitsCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case gets a fresh curve; the section only affects the variable names.
        TLinearCorrs* corr = Make(c.Curve, 10, snTarvoCorrUniver1);
        // All three selectors are written, with the function last, so the limits checked follow
        // the final change.
        ValueType->SetIntValue(c.ValueType);
        RangeType->SetIntValue(c.RangeType);
        Func->SetIntValue(c.Func);
        EXPECT_DOUBLE_EQ(corr->FDetails.RangeMin, c.RangeMin);
        EXPECT_DOUBLE_EQ(corr->FDetails.RangeMax, c.RangeMax);
        EXPECT_DOUBLE_EQ(corr->FDetails.ValueMin, c.ValueMin);
        EXPECT_DOUBLE_EQ(corr->FDetails.ValueMax, c.ValueMax);
    }
}

// A fixed curve's selectors are constants that never change: its limits hold from the start.
TEST_F(LinearCorrs, FixedSelectorsGiveLimitsWithoutAChange) {
    // The selectors are created at their fixed values and never set afterwards, so the limits must
    // already be in FDetails when BindOptionHandlers returns.
    State.VariableSection(snTarvoCorrTgas);
    auto* corr = new TLinearCorrs(&State, 0, 10, ctTgas);
    corr->FCorrFunc = TByteVariable::CreateParam(&State, "Func", 2);
    corr->FRangeType = TByteVariable::CreateParam(&State, "RangeType", 6);
    corr->FValueType = TByteVariable::CreateParam(&State, "ValueType", 2);
    corr->BindOptionHandlers();
    EXPECT_DOUBLE_EQ(corr->FDetails.RangeMin, -30);
    EXPECT_DOUBLE_EQ(corr->FDetails.RangeMax, 100);
    EXPECT_DOUBLE_EQ(corr->FDetails.ValueMin, -80);
    EXPECT_DOUBLE_EQ(corr->FDetails.ValueMax, 80);
}

// One stored byte, 0xFE, reads -2 as signed percent, -1 as signed half percent and 254 as unsigned
// percent, while the byte itself never changes. The XgateLoopUs_DI type sets the unit "us" on both
// the point and the actual correction.
TEST_F(LinearCorrs, FunctionAndValueTypeChanges) {
    TLinearCorrs* corr = Make(ctUniver1, 10, snTarvoCorrUniver1);
    TCorrectionPoint* p = corr->GetCorrPoint(2);
    SetRaw(p->FValue, 0xFE);
    // The actual correction holds the same byte, so its unit can be checked next to the point's.
    SetRaw(Actual, 0xFE);
    ValueType->SetIntValue(LinearCorr_Value_PercentSigned);
    EXPECT_DOUBLE_EQ(p->FValue->DoubleValue(), -2);
    ValueType->SetIntValue(LinearCorr_Value_PercentSignedHalf);
    EXPECT_DOUBLE_EQ(p->FValue->DoubleValue(), -1);
    EXPECT_DOUBLE_EQ(corr->FDetails.DisplayValueMin, -70);
    ValueType->SetIntValue(LinearCorr_Value_PercentUnsigned);
    EXPECT_DOUBLE_EQ(p->FValue->DoubleValue(), 254);
    EXPECT_EQ(Raw(p->FValue), TRawData{0xFE});
    ValueType->SetIntValue(LinearCorr_Value_XgateLoopUs_DI);
    EXPECT_EQ(Actual->VarUnit(), "us");
    EXPECT_EQ(p->FValueUnit, "us");

    AfterChange.clear();
    // A function change calls back for the range selector, then the value selector, then itself,
    // unlike the range change above, which reported only the range selector.
    Func->SetIntValue(LinearCorr_FUNC_EzpCorr);
    EXPECT_EQ(AfterChange, (std::vector<TVariable*>{RangeType, ValueType, Func}));
    EXPECT_TRUE(corr->IsEzpCorrection());
    EXPECT_FALSE(corr->IsGasCorrCorrection());
    EXPECT_EQ(corr->GetCorrFunc(), LinearCorr_FUNC_EzpCorr);
    // 7 is no known function, so GetCorrFunc reports the unknown one.
    Func->SetIntValue(7);
    EXPECT_EQ(corr->GetCorrFunc(), LinearCorr_FUNC_UNKNOWN);
}

// ------------------------------------------------------------------------------------------------
// Correction-map cells

struct TCellCase {
    // Type is the value written to the selector; Shown is the expected Formatted text for reads
    // and goes unused for writes.
    const char* Name;
    int Type;
    TWay Way;
    std::uint8_t Raw;
    double Value;
    const char* Shown;  // for reads
};

// One cell is reread under each value type. 0xFB is -5, which halves to -2.5, and 0x80 halves to
// 64 unsigned. Loop microseconds give 10 * 10 = 100, and milliseconds give 25 / 10 = 2.5.
// Microseconds give 39 steps of 200/39, or 200. Voltage gives 128 * 5/256 = 2.5, wide voltage 64 *
// 5/64 = 5, and angle 20 * 5 = 100. Type 140 reads as the angle, and type 77 as a plain unsigned
// byte. Zero shows as "0" even under a three-decimal format.
TEST_F(TarvoMaps, CellValueTypes) {
    // clang-format off
    const TCellCase cases[] = {
        {.Name = "unknown", .Type = 0, .Way = Read, .Raw = 200, .Value = 200, .Shown = "200"},
        {.Name = "raw data", .Type = 1, .Way = Read, .Raw = 0xFF, .Value = 255, .Shown = "255"},
        {.Name = "signed percent", .Type = 2, .Way = Read, .Raw = 0xF6, .Value = -10, .Shown = "-10"},
        {.Name = "signed percent written", .Type = 2, .Way = Write, .Raw = 0xF5, .Value = -11, .Shown = ""},
        {.Name = "unsigned percent", .Type = 3, .Way = Read, .Raw = 0xF6, .Value = 246, .Shown = "246"},
        {.Name = "signed half percent", .Type = 4, .Way = Read, .Raw = 0xFB, .Value = -2.5, .Shown = "-2.5"},
        {.Name = "signed half percent, half to even", .Type = 4, .Way = Write, .Raw = 0x04, .Value = 2.25, .Shown = ""},
        {.Name = "unsigned half percent", .Type = 5, .Way = Read, .Raw = 0x80, .Value = 64, .Shown = "64"},
        {.Name = "loop microseconds", .Type = 6, .Way = Read, .Raw = 0x0A, .Value = 100, .Shown = "100"},
        {.Name = "milliseconds", .Type = 7, .Way = Read, .Raw = 25, .Value = 2.5, .Shown = "2.5"},
        {.Name = "microseconds", .Type = 8, .Way = Read, .Raw = 39, .Value = 200, .Shown = "200.0"},
        {.Name = "converter counts", .Type = 9, .Way = Read, .Raw = 0x80, .Value = 128, .Shown = "128"},
        {.Name = "voltage", .Type = 10, .Way = Read, .Raw = 0x80, .Value = 2.5, .Shown = "2.500"},
        {.Name = "wide voltage", .Type = 11, .Way = Read, .Raw = 0x40, .Value = 5, .Shown = "5.000"},
        {.Name = "angle", .Type = 12, .Way = Read, .Raw = 20, .Value = 100, .Shown = "100"},
        {.Name = "zero is 0 whatever the format", .Type = 10, .Way = Read, .Raw = 0, .Value = 0, .Shown = "0"},
        {.Name = "140 is the angle", .Type = 140, .Way = Read, .Raw = 20, .Value = 100, .Shown = "100"},
        {.Name = "any other type", .Type = 77, .Way = Read, .Raw = 0xF6, .Value = 246, .Shown = "246"},
        {.Name = "any other type, above the byte", .Type = 13, .Way = Write, .Raw = 0xFF, .Value = 300, .Shown = ""},
        {.Name = "signed above the byte saturates", .Type = 2, .Way = Write, .Raw = 0x7F, .Value = 200, .Shown = ""},
        {.Name = "signed below the byte saturates", .Type = 2, .Way = Write, .Raw = 0x80, .Value = -200, .Shown = ""},
        {.Name = "unsigned below zero saturates", .Type = 3, .Way = Write, .Raw = 0x00, .Value = -5, .Shown = ""},
        {.Name = "milliseconds above the byte saturate", .Type = 7, .Way = Write, .Raw = 0xFF, .Value = 30, .Shown = ""},
    };
    // clang-format on
    TByteVariable* type = TByteVariable::CreateParam(&State, "ValueType", 0);
    // Init ties the cell to the selector, so each later SetIntValue on the selector changes how
    // the cell converts and formats its byte.
    TMapCorrsValueVariable* cell = TMapCorrsValueVariable::CreateParam(&State, "", 0, "Cell");
    cell->Init(type);
    for (const TCellCase& c : cases) {
        SCOPED_TRACE(c.Name);
        type->SetIntValue(c.Type);
        if (c.Way == Read) {
            SetRaw(cell, c.Raw);
            EXPECT_NEAR(cell->DoubleValue(), c.Value, 1e-9);
            EXPECT_EQ(cell->Formatted(), c.Shown);
        } else {
            // Writes saturate at the ends of the byte. 300 under type 13 and 30 ms (300 steps of
            // 0.1) give 0xFF, and signed 200 and -200 give 0x7F and 0x80. Unsigned -5 gives 0, and
            // 2.25 at half percent is 4.5 steps, which rounds to even 4.
            cell->SetDoubleValue(c.Value);
            EXPECT_EQ(Raw(cell), TRawData{c.Raw});
        }
    }
}

// Under each listed type, including ones with no case of their own, such as 13, 127 and 255, every
// byte is turned into its value by ValueTypeRawToValue and written back. The result must be the
// same byte, so no two bytes share a value under any type.
TEST_F(TarvoMaps, EveryCellByteComesBackUnderEveryType) {
    TByteVariable* type = TByteVariable::CreateParam(&State, "ValueType", 0);
    TMapCorrsValueVariable* cell = TMapCorrsValueVariable::CreateParam(&State, "", 0, "Cell");
    cell->Init(type);
    for (int t : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 127, 255}) {
        type->SetIntValue(t);
        for (int b = 0; b < 256; ++b) {
            // The cell is reset to 0x55 before each write, so the checked byte comes from this
            // write and not from the previous iteration.
            SetRaw(cell, 0x55);
            const double value = TMapCorrsValueVariable::ValueTypeRawToValue(t, static_cast<std::uint8_t>(b));
            cell->SetNewValue(value);
            // ASSERT stops at the first mismatch instead of reporting every remaining byte.
            ASSERT_EQ(Raw(cell), TRawData{static_cast<std::uint8_t>(b)}) << "type " << t << " byte " << b;
        }
    }
}

// Changing the type rereads the same byte, 20 as signed percent and 100 as angle. Limits are then
// checked case by case, with an optional maximum taken from another variable. At the end,
// SetNewValue notifies only when the value changes.
TEST_F(TarvoMaps, CellFollowsItsValueTypeAndLimits) {
    TByteVariable* type = TByteVariable::CreateParam(&State, "ValueType", 0);
    TDoubleVariable* refDelay = TDoubleVariable::Create(&State, "RefDelay", "", 8);
    refDelay->UseStandardConversion();
    TMapCorrsValueVariable* cell = TMapCorrsValueVariable::CreateParam(&State, "", 0, "Cell");
    cell->Init(type);
    int notified = 0;
    cell->SetOnAfterChange([&notified](TVariable*) { ++notified; });

    type->SetIntValue(MapCorrs_ValueTYPE_RW_PercentSigned);
    SetRaw(cell, 20);
    EXPECT_DOUBLE_EQ(cell->DoubleValue(), 20);
    type->SetIntValue(MapCorrs_ValueTYPE_RW_AngleOffset_DI);
    EXPECT_DOUBLE_EQ(cell->DoubleValue(), 100);
    EXPECT_EQ(Raw(cell), TRawData{20});

    // Limits, with 0.001 of tolerance, and a maximum that another variable overrides.
    struct {
        int Type;
        double Value;
        // A nonzero Max is written to the reference variable, which is attached as the override; 0
        // attaches none.
        double Max;  // 0: no override
        bool Invalid;
    } const limits[] = {
        {MapCorrs_ValueTYPE_RW_PercentSigned, 99, 0, false},
        {MapCorrs_ValueTYPE_RW_PercentSigned, 100, 0, true},
        {MapCorrs_ValueTYPE_RW_PercentSigned, -99, 0, false},
        {MapCorrs_ValueTYPE_RW_PercentSigned, -100, 0, true},
        {MapCorrs_ValueTYPE_RW_PercentUnsigned, 64, 0, true},
        {MapCorrs_ValueTYPE_RW_AngleOffset_DI, 725, 0, true},
        {MapCorrs_ValueTYPE_RW_AngleOffset_DI, 300, 300, false},
        {MapCorrs_ValueTYPE_RW_AngleOffset_DI, 300, 299.9995, false},
        {MapCorrs_ValueTYPE_RW_AngleOffset_DI, 300, 299.998, true},
    };
    // Each case attaches or drops the override, sets its maximum, selects the type and then writes
    // the value; UpdateInvalidValueFlag is called before the flag is read.
    for (const auto& l : limits) {
        SCOPED_TRACE(l.Value);
        cell->InitOverrideVariables(nullptr, l.Max != 0 ? refDelay : nullptr);
        refDelay->SetDoubleValue(l.Max);
        type->SetIntValue(l.Type);
        cell->SetNewValue(l.Value);
        cell->UpdateInvalidValueFlag();
        // Signed percent ±99 passes and ±100 fails, and 64 fails as unsigned percent. An angle of
        // 725 fails with no override. With the override, 300 passes at a maximum of 300 and at
        // 299.9995, which is within 0.001, but fails at 299.998.
        EXPECT_EQ(cell->IsInvalidValue(), l.Invalid);
    }

    notified = 0;
    // Writing the value the cell already holds triggers no notification, while a change of 5
    // triggers at least one.
    cell->SetNewValue(cell->DoubleValue());
    EXPECT_EQ(notified, 0);
    cell->SetNewValue(cell->DoubleValue() + 5);
    EXPECT_GT(notified, 0);
}

// A cell created without Init has no value-type selector, so each of these four methods raises
// EProgrammingError. The texts are matched as substrings.
TEST_F(TarvoMaps, CellWithoutValueTypeRaises) {
    TMapCorrsValueVariable* cell = TMapCorrsValueVariable::Create(&State, "", "Cell");
    double min = 0, max = 0;
    ExpectRaises<EProgrammingError>([&] { cell->CorrsValueTypeDoubleValue(1); },
                                    "$$$$  Not assigned FValueTypeRWVar (see: CorrsValueTypeDoubleValue)");
    ExpectRaises<EProgrammingError>([&] { cell->CorrsValueTypeRawByte(1); },
                                    "Not assigned FValueTypeRWVar (see: CorrsValueTypeRWRawByte)");
    ExpectRaises<EProgrammingError>([&] { cell->GetValidValuesMinMax(min, max); },
                                    "Not assigned FValueTypeRWVar (see: CorrsValueTypeRWValidValues)");
    ExpectRaises<EProgrammingError>([&] { cell->CorrsValueTypeFormatString(); },
                                    "Not assigned FValueTypeRWVar (see: CorrsValueTypeFormatString)");
}

// ------------------------------------------------------------------------------------------------
// Correction maps

class MapCorrs : public TarvoMaps {
protected:
    // Makes map Number with its own actual value and actual range variables, and places the map's
    // two sections at the first map's sections offset by the number. FOnGetRangeName names an axis
    // type "R" plus its number, which is the text the load-check messages end with.
    TMapCorrs* Make(TMapCorrsNumber Number) {
        State.VariableSection(snTarvoReadingsStd);
        auto* value = TMapCorrsValueVariable::Create(&State, "%", "ActualVal" + QString::number(Number));
        auto* range = TByteVariable::Create(&State, "ActualRange" + QString::number(Number));
        auto* map = new TMapCorrs(&State, Number, static_cast<TSectionName>(snTarvoMapCorrs1 + int(Number)),
                                  static_cast<TSectionName>(snTarvoMapCorrsVal1 + int(Number)), value, range);
        map->FOnGetRangeName = [](TMapCorrsRangeType T) { return QStringLiteral("R%1").arg(int(T)); };
        return map;
    }
    // Raw bytes of both axes from the default tables of their present types.
    static void Defaults(TMapCorrs* Map, int Rows, int Cols) {
        // Each selector is written before its Change call, so the loaded bytes are read under the
        // type the map then holds; rows are loaded before columns.
        Map->FCorrsRangeRows->SetIntValue(Rows);
        Map->ChangeMapCorrsRangeRows(Rows);
        Map->FCorrsRangeCols->SetIntValue(Cols);
        Map->ChangeMapCorrsRangeCols(Cols);
    }
    QString Check(TMapCorrs* Map, bool Repair) {
        // Seeded with non-empty text, so an empty result shows that CheckLoadedMapCorrs wrote the
        // message.
        QString msg = "stale";
        Map->CheckLoadedMapCorrs(Repair, msg);
        return msg;
    }
    // Joins every variable's raw bytes in the order State.Variables() gives them, for comparing
    // the whole state before and after an operation.
    TRawData AllBytes() const {
        TRawData all;
        for (TVariable* v : State.Variables()) {
            all.insert(all.end(), v->RawData().begin(), v->RawData().end());
        }
        return all;
    }
};

TEST_F(MapCorrs, VariablesInPayloadOrder) {
    TMapCorrs* map = Make(cmCorrsMap3);
    QStringList config;
    for (TVariable* v : State.GetVariablesFromSection("TarvoMapCorrs3")) {
        auto* flag = dynamic_cast<TBoolVariable*>(v);
        // Local variables and bool variables that have a Source are left out; the remaining names
        // must match the expected order exactly.
        if (!v->LocalVariable() && !(flag && flag->Source())) {
            config << v->Name();
        }
    }
    QStringList expected = {"MapCorrs3_CorrsRangeType", "MapCorrs3_CorrsBank", "MapCorrs3_CorrsBitOptions"};
    // Fifteen break-points per axis, X first, then Y.
    for (int i = 0; i < 15; ++i) {
        expected << QStringLiteral("MapCorrs3_RangeX_%1").arg(i);
    }
    for (int i = 0; i < 15; ++i) {
        expected << QStringLiteral("MapCorrs3_RangeY_%1").arg(i);
    }
    expected << "MapCorrs3_CorrsFunction"
             << "MapCorrs3_CorrsValuesTypeRW"
             << "MapCorrs3_CorrsRangeRows"
             << "MapCorrs3_CorrsRangeCols";
    EXPECT_EQ(config, expected);
    EXPECT_EQ(map->Cell(1, 2)->FullName(), "TarvoMapCorrsVal3:MapCorrs3_CorrValue_1_2");
    // Cells are stored row by row, 15 to a row, so cell (1, 2) is index 1 * 15 + 2 = 17.
    EXPECT_EQ(map->Cell(1, 2), map->FCorrValue[17]);
    EXPECT_TRUE(map->Cell(14, 14)->Persistable());
    EXPECT_TRUE(map->FLocalDefaultCorrValue->LocalVariable());
    EXPECT_EQ(map->FLocalRangeRowDebug->VarDesc(), "MC_3_Row");

    // Enabled and read-only are bits 0 and 1 of the option byte.
    map->FCorrsBitOptions->SetIntValue(0x02);
    // 0x02 has bit 1 set and bit 0 clear.
    EXPECT_FALSE(map->FCorrsEnabled->Enabled());
    EXPECT_TRUE(map->FCorrsReadOnly->Enabled());
    // The applied cell: row in the high nibble, column in the low one.
    map->FActualRange->SetIntValue(0x3A);
    // In 0x3A the high nibble 3 is the row, and the low nibble 0xA = 10 is the column.
    EXPECT_EQ(map->FLocalRangeRowDebug->IntValue(), 3);
    EXPECT_EQ(map->FLocalRangeColDebug->IntValue(), 10);
    // The applied value follows the map's value type.
    map->FCorrsValuesTypeRW->SetIntValue(MapCorrs_ValueTYPE_RW_PercentSignedHalf);
    // 0xFB is -5 as a signed byte, which halves to -2.5.
    SetRaw(map->FActualValue, 0xFB);
    EXPECT_DOUBLE_EQ(map->FActualValue->DoubleValue(), -2.5);
}

// Rows start as Rpm with a step of 25, so byte 16 reads 400. Writes round to the nearest step,
// take halves to even and saturate at the byte, and a type change rereads the stored bytes.
TEST_F(MapCorrs, BreakPointsSnapAndKeepTheirBytes) {
    TMapCorrs* map = Make(cmCorrsMap1);
    map->FCorrsRangeRows->SetIntValue(MapCorrs_Range_Rpm);
    SetRaw(map->FRangeX[0], 16);
    EXPECT_DOUBLE_EQ(map->FLocalRangeX[0]->DoubleValue(), 400);
    EXPECT_EQ(map->FLocalRangeX[0]->Formatted(), "400");

    // 412 / 25 rounds to 16, so the local value snaps back to 400.
    map->FLocalRangeX[0]->SetDoubleValue(412);  // 16.48 steps
    EXPECT_EQ(map->FRangeX[0]->IntValue(), 16);
    EXPECT_DOUBLE_EQ(map->FLocalRangeX[0]->DoubleValue(), 400);
    // 18 reads 18 * 25 = 450.
    map->FLocalRangeX[1]->SetDoubleValue(437.5);  // 17.5 steps: to even
    EXPECT_EQ(map->FRangeX[1]->IntValue(), 18);
    EXPECT_DOUBLE_EQ(map->FLocalRangeX[1]->DoubleValue(), 450);
    // 9000 / 25 = 360 does not fit and saturates at 255.
    map->FLocalRangeX[2]->SetDoubleValue(9000);  // beyond the byte
    EXPECT_EQ(map->FRangeX[2]->IntValue(), 255);

    map->FCorrsRangeRows->SetIntValue(MapCorrs_Range_Tgas);
    // Under Tgas the byte is signed: 0xF6 reads -10, and RangeXRawValue gives the signed raw -10.
    SetRaw(map->FRangeX[3], 0xF6);
    EXPECT_DOUBLE_EQ(map->FLocalRangeX[3]->DoubleValue(), -10);
    EXPECT_EQ(map->RangeXRawValue(-10), -10);
    // -200 saturates at the signed bottom, 0x80 = -128.
    map->FLocalRangeX[4]->SetDoubleValue(-200);
    EXPECT_EQ(map->FRangeX[4]->IntValue(), 0x80);
    // Back under Rpm, 0xF6 is unsigned 246 and reads 246 * 25 = 6150.
    map->FCorrsRangeRows->SetIntValue(MapCorrs_Range_Rpm);
    EXPECT_EQ(map->FRangeX[3]->IntValue(), 0xF6);
    EXPECT_DOUBLE_EQ(map->FLocalRangeX[3]->DoubleValue(), 6150);

    // 130 reads as Rpm but shows in the format of an unknown type; 40 is unknown: step 0.
    map->FCorrsRangeRows->SetIntValue(130);
    // Byte 16 still reads 400, shown with two decimals.
    EXPECT_EQ(map->FLocalRangeX[0]->Formatted(), "400.00");
    // An unknown type has a step of 0, so every byte reads 0 and RangeXRawValue gives 0, while the
    // stored 16 stays.
    map->FCorrsRangeRows->SetIntValue(40);
    EXPECT_DOUBLE_EQ(map->FLocalRangeX[0]->DoubleValue(), 0);
    EXPECT_EQ(map->RangeXRawValue(5), 0);
    EXPECT_EQ(map->FRangeX[0]->IntValue(), 16);

    // Columns start as engine speed.
    SetRaw(map->FRangeY[0], 16);
    // Columns read byte 16 as 16 * 25 = 400; under Pcol the same byte shows "0.16".
    EXPECT_DOUBLE_EQ(map->FLocalRangeY[0]->DoubleValue(), 400);
    map->FCorrsRangeCols->SetIntValue(MapCorrs_Range_Pcol);
    EXPECT_EQ(map->FLocalRangeY[0]->Formatted(), "0.16");
}

// Type is the axis type and Step its expected step. First and Last are the expected first row and
// last column values, and Signed tells whether row bytes are signed.
struct TDefaultsCase {
    int Type;
    double Step, First, Last;
    bool Signed;
};

// Loads each axis type's default table into both axes. Table values need not be whole steps, so
// each loaded value is checked within half a step: 0.801 at a step of 0.01953125 loads as 41
// steps, or 0.80078125. Every loaded map must pass the load check with no message.
TEST_F(MapCorrs, EveryDefaultTableLoadsAndPassesTheCheck) {
    // clang-format off
    const TDefaultsCase cases[] = {
        {1, 0.1, 1, 22, false}, {2, 25, 400, 6000, false}, {3, 0.01, 0.2, 2.1, false}, {4, 0.1, 0.5, 12, false},
        {5, 0.01953125, 0.801, 3.809, false}, {6, 0.01953125, 0.801, 3.809, false}, {7, 0.01953125, 0.801, 3.809, false},
        {8, 0.01953125, 0.801, 3.809, false}, {9, 0.01953125, 0.801, 3.809, false}, {10, 0.01953125, 0.801, 3.809, false},
        {11, 0.078125, 0, 19.922, false}, {12, 0.2, 1, 29, false}, {13, 50, 400, 8800, false}, {14, 0.02, 0.2, 3.1, false},
        {15, 0.02, 1.4, 2.8, false}, {16, 1, -10, 60, true}, {17, 1, 15, 85, true}, {18, 1, 50, 106, true},
        {19, 0.01, 0.4, 1.8, false}, {20, 0.02, 0.4, 3.0, false}, {21, 0.1, -3, 3, true}, {22, 0.1, -0.7, 0.7, true},
        {23, 0.01, -1.2, 1.2, true}, {24, 0.01953125, -1.094, 1.094, true}, {25, 0.01953125, -1.094, 1.094, true},
        {26, 1, 15, 85, false}, {27, 1, 15, 85, false}, {28, 1, 15, 85, false}, {29, 1, 15, 85, false},
        {30, 1, 10, 150, false}, {31, 0.0625, 11, 14.5, false}, {32, 0.01, 0.2, 2.1, false}, {33, 0.02, 0.2, 3.1, false},
    };
    // clang-format on
    TMapCorrs* map = Make(cmCorrsMap2);
    for (const TDefaultsCase& c : cases) {
        SCOPED_TRACE(c.Type);
        Defaults(map, c.Type, c.Type);
        EXPECT_DOUBLE_EQ(map->FRangeXStep->DoubleValue(), c.Step);
        EXPECT_EQ(map->FSignedRangeRows, c.Signed);
        EXPECT_LE(std::fabs(map->FLocalRangeX[0]->DoubleValue() - c.First), c.Step / 2);
        EXPECT_LE(std::fabs(map->FLocalRangeY[14]->DoubleValue() - c.Last), c.Step / 2);
        const auto* table = TMapCorrs::MapCorrsRangeDefaults(c.Type);
        ASSERT_NE(table, nullptr);
        for (int i = 0; i < 15; ++i) {
            const double local = map->FLocalRangeX[static_cast<std::size_t>(i)]->DoubleValue();
            EXPECT_LE(std::fabs(local - (*table)[static_cast<std::size_t>(i)]), c.Step / 2) << i;
            // The local value must equal the conversion of its own stored byte, so the local and
            // raw sides agree after loading.
            EXPECT_DOUBLE_EQ(local,
                             map->RangeXDoubleValue(map->FRangeX[static_cast<std::size_t>(i)]->IntValue()));
        }
        EXPECT_EQ(Check(map, false), "");
    }
    // 0 and 40 have no table, and 130 gets the same table as 2.
    EXPECT_EQ(TMapCorrs::MapCorrsRangeDefaults(0), nullptr);
    EXPECT_EQ(TMapCorrs::MapCorrsRangeDefaults(40), nullptr);
    EXPECT_EQ(TMapCorrs::MapCorrsRangeDefaults(130), TMapCorrs::MapCorrsRangeDefaults(2));
    // Tgas -10 is stored as the signed byte.
    Defaults(map, MapCorrs_Range_Tgas, MapCorrs_Range_Rpm);
    EXPECT_EQ(map->FRangeX[0]->IntValue(), 0xF6);
}

// A break-point out of order or out of range gives a message with the axis, index and range name
// plus the restoration notice, and several messages are joined with "\r\n". Repair writes the
// default byte but still returns the message, and a later check comes back empty.
TEST_F(MapCorrs, LoadCheckMessagesAndRepair) {
    const QString required = "\r\n     --> REQUIRED RESTORATION OF DEFAULT VALUES";
    TMapCorrs* map = Make(cmCorrsMap1);

    Defaults(map, MapCorrs_Range_Rpm, MapCorrs_Range_Pcol);
    // 36 * 25 = 900 equals the break-point before it, so index 2 counts as out of order: the
    // points must strictly rise.
    SetRaw(map->FRangeX[2], 36);  // 400, 900, 900, ...
    EXPECT_EQ(Check(map, false),
              "  Corrections map ranges for rows are set in wrong order [2] R2" + required);
    EXPECT_EQ(map->FRangeX[2]->IntValue(), 36);
    EXPECT_EQ(Check(map, true), "  Corrections map ranges for rows are set in wrong order [2] R2" + required);
    // Repair writes the default table's byte for index 2: 48 = 1200 / 25.
    EXPECT_EQ(map->FRangeX[2]->IntValue(), 48);  // 1200 r/min
    EXPECT_EQ(Check(map, false), "");

    SetRaw(map->FRangeX[0], 10);    // 250 r/min, below 400
    SetRaw(map->FRangeY[14], 255);  // 2.55 bar, above 2.5
    // "(-)" marks a value below the allowed range and "(+)" one above it; rows are reported before
    // columns.
    EXPECT_EQ(Check(map, false), "  Invalid corrections map rows ranges(-) [0] R2" + required + "\r\n" +
                                     "  Invalid corrections map columns ranges(+) [14] R3" + required);
    Check(map, true);
    // Repair restores the default bytes: 16 for 400 r/min, and 210 for the last Pcol default, 2.1.
    EXPECT_EQ(map->FRangeX[0]->IntValue(), 16);
    EXPECT_EQ(map->FRangeY[14]->IntValue(), 210);
    EXPECT_EQ(Check(map, false), "");

    // An axis type beyond the table is not checked.
    map->FCorrsRangeRows->SetIntValue(40);
    // With an axis type that has no table, even a repairing check has nothing to report.
    EXPECT_EQ(Check(map, true), "");

    // With no range-name callback, naming an axis raises EProgrammingError.
    ExpectRaises<EProgrammingError>(
        [&] {
            map->FOnGetRangeName = nullptr;
            map->GetMapRangeRows();
        },
        "GetMapCorrsRangeName - OnGetRangeName not assigned");
}

// The load check turns a nonzero combined axis type into separate row and column types and clears
// it to 0, but it writes the new types only when the axes pass. Type 3 gives Pcol rows and Rpm
// columns, and 133 gives Rpm rows and Tb columns.
TEST_F(MapCorrs, OlderAxisPairIsConvertedOnlyWhenTheAxesPass) {
    TMapCorrs* map = Make(cmCorrsMap4);
    Defaults(map, MapCorrs_Range_Rpm, MapCorrs_Range_Pcol);
    map->FCorrsRangeType->SetIntValue(3);
    EXPECT_EQ(Check(map, false), "");
    EXPECT_EQ(map->FCorrsRangeRows->IntValue(), MapCorrs_Range_Pcol);
    EXPECT_EQ(map->FCorrsRangeCols->IntValue(), MapCorrs_Range_Rpm);
    EXPECT_EQ(map->FCorrsRangeType->IntValue(), 0);

    Defaults(map, MapCorrs_Range_Rpm, MapCorrs_Range_Pcol);
    map->FCorrsRangeType->SetIntValue(128 + 5);  // 5 after the modulo
    EXPECT_EQ(Check(map, false), "");
    EXPECT_EQ(map->FCorrsRangeRows->IntValue(), MapCorrs_Range_Rpm);
    EXPECT_EQ(map->FCorrsRangeCols->IntValue(), MapCorrs_Range_Tb);

    Defaults(map, MapCorrs_Range_Rpm, MapCorrs_Range_Pcol);
    SetRaw(map->FRangeX[0], 10);
    map->FCorrsRangeType->SetIntValue(3);
    // With a failing break-point the check reports a message and the axis types stay as loaded,
    // but the combined type is still cleared.
    EXPECT_NE(Check(map, false), "");
    EXPECT_EQ(map->FCorrsRangeRows->IntValue(), MapCorrs_Range_Rpm);
    EXPECT_EQ(map->FCorrsRangeCols->IntValue(), MapCorrs_Range_Pcol);
    EXPECT_EQ(map->FCorrsRangeType->IntValue(), 0);
}

// FInvalidValueLevel counts the cells outside their limits and stays current through value edits,
// raw writes, value-type changes, override changes and resets.
TEST_F(MapCorrs, InvalidCellCounterFollowsEditsAndTypeChanges) {
    TMapCorrs* map = Make(cmCorrsMap8);
    TDoubleVariable* refDelay = TDoubleVariable::Create(&State, "RefDelay", "", 8);
    refDelay->UseStandardConversion();
    // 720 is the first maximum the angle override allows.
    refDelay->SetDoubleValue(720);
    struct TStep {
        const char* What;
        std::function<void()> Do;
        int Expected;
    };
    // 100 and -120 are out of the signed-percent range. Rewriting (3, 4) with -110 keeps it
    // invalid, and 50 brings (0, 0) back inside. As raw data nothing is out of range, and as
    // unsigned percent only 146 is. As angles, 730 exceeds 720, and under a maximum of 200 both
    // 730 and 250 do. Raw byte 10 puts (0, 0) back at 50 degrees.
    const TStep steps[] = {
        {"signed percent", [&] { map->FCorrsValuesTypeRW->SetIntValue(MapCorrs_ValueTYPE_RW_PercentSigned); },
         0},
        {"cell above 99", [&] { map->Cell(0, 0)->SetNewValue(100); }, 1},
        {"cell below -99", [&] { map->Cell(3, 4)->SetNewValue(-120); }, 2},
        {"same cell again", [&] { map->Cell(3, 4)->SetNewValue(-110); }, 2},
        {"back inside", [&] { map->Cell(0, 0)->SetNewValue(50); }, 1},
        // -110 is the byte 0x92 = 146; 50 stays 50.
        {"raw data", [&] { map->FCorrsValuesTypeRW->SetIntValue(MapCorrs_ValueTYPE_RW_RawData); }, 0},
        {"unsigned percent",
         [&] { map->FCorrsValuesTypeRW->SetIntValue(MapCorrs_ValueTYPE_RW_PercentUnsigned); }, 1},
        // Angles: 146 * 5 = 730 and 50 * 5 = 250, against the 720 that the override allows.
        {"angle with an override",
         [&] {
             // The override goes onto every cell before the value type changes, so the recount at
             // the type change already sees the 720 maximum.
             for (TMapCorrsValueVariable* cell : map->FCorrValue) {
                 cell->InitOverrideVariables(nullptr, refDelay);
             }
             map->FCorrsValuesTypeRW->SetIntValue(MapCorrs_ValueTYPE_RW_AngleOffset_DI);
         },
         1},
        {"smaller override", [&] { refDelay->SetDoubleValue(200); }, 2},
        {"raw byte edit", [&] { map->Cell(0, 0)->SetRawData(TRawData{10}, true); }, 1},
        {"reset to the default", [&] { map->ResetCorrValues(); }, 0},
    };
    for (const TStep& s : steps) {
        s.Do();
        EXPECT_EQ(map->FInvalidValueLevel, s.Expected) << s.What;
    }
}

// Transform swaps the axis types, the two break-point arrays and the cells across the diagonal;
// doing it twice restores every byte in the state.
TEST_F(MapCorrs, TransposeAndCopy) {
    TMapCorrs* map = Make(cmCorrsMap1);
    map->FCorrsRangeRows->SetIntValue(MapCorrs_Range_Tgas);
    map->FCorrsRangeCols->SetIntValue(MapCorrs_Range_Rpm);
    map->FCorrsValuesTypeRW->SetIntValue(MapCorrs_ValueTYPE_RW_PercentSigned);
    for (int i = 0; i < 15; ++i) {
        // Every byte is distinct: row break-point i holds i, column break-point i holds 100 + i,
        // and cell c holds c.
        SetRaw(map->FRangeX[static_cast<std::size_t>(i)], static_cast<std::uint8_t>(i));
        SetRaw(map->FRangeY[static_cast<std::size_t>(i)], static_cast<std::uint8_t>(100 + i));
    }
    for (int c = 0; c < 225; ++c) {
        SetRaw(map->FCorrValue[static_cast<std::size_t>(c)], static_cast<std::uint8_t>(c));
    }
    // The snapshot covers every variable in the state, so the final comparison also shows that
    // nothing outside the axes and cells changed.
    const TRawData before = AllBytes();
    map->Transform();
    EXPECT_EQ(map->FCorrsRangeRows->IntValue(), MapCorrs_Range_Rpm);
    EXPECT_EQ(map->FCorrsRangeCols->IntValue(), MapCorrs_Range_Tgas);
    EXPECT_EQ(map->FRangeX[3]->IntValue(), 103);
    EXPECT_EQ(map->FRangeY[3]->IntValue(), 3);
    // X[0] now holds 100 under Rpm, so 100 * 25 = 2500, and Y[5] holds 5 under Tgas, which reads
    // 5.
    EXPECT_DOUBLE_EQ(map->FLocalRangeX[0]->DoubleValue(), 2500);
    EXPECT_DOUBLE_EQ(map->FLocalRangeY[5]->DoubleValue(), 5);
    // Old cell (2, 1) is index 2 * 15 + 1 = 31 and old (1, 2) is 17, while (7, 7), index 112, lies
    // on the diagonal and stays put.
    EXPECT_EQ(Raw(map->Cell(1, 2)), TRawData{31});  // was cell (2, 1)
    EXPECT_EQ(Raw(map->Cell(2, 1)), TRawData{17});
    EXPECT_EQ(Raw(map->Cell(7, 7)), TRawData{112});
    map->Transform();
    EXPECT_EQ(AllBytes(), before);

    // The copy takes the options before the cells, and the cells as bytes.
    TMapCorrs* target = Make(cmCorrsMap2);
    // The source is set to milliseconds with cell (0, 0) = 25, bank 2 and the enabled bit.
    map->FCorrsValuesTypeRW->SetIntValue(MapCorrs_ValueTYPE_RW_ByteMs);
    SetRaw(map->Cell(0, 0), 25);  // 2.5 ms
    map->FCorrsBank->SetIntValue(MapCorrs_BANK_2);
    map->FCorrsBitOptions->SetIntValue(1);
    target->FCorrsBank->SetIntValue(MapCorrs_BANK_1);
    // The first flag selects the ranges. With all three set, the options arrive before the cells,
    // so the copied byte 25 reads 2.5 ms under the copied type.
    target->CopyMapCorrs(map, true, true, true);
    EXPECT_EQ(target->FCorrsValuesTypeRW->IntValue(), MapCorrs_ValueTYPE_RW_ByteMs);
    EXPECT_EQ(Raw(target->Cell(0, 0)), TRawData{25});
    EXPECT_DOUBLE_EQ(target->Cell(0, 0)->DoubleValue(), 2.5);
    EXPECT_EQ(Raw(target->Cell(14, 3)), Raw(map->Cell(14, 3)));
    // The enabled bit comes across with the option byte, but the bank stays the target's.
    EXPECT_TRUE(target->FCorrsEnabled->Enabled());
    EXPECT_EQ(target->FCorrsBank->IntValue(), MapCorrs_BANK_1);
    EXPECT_EQ(target->FCorrsRangeRows->IntValue(), MapCorrs_Range_Tgas);
    // Break-points arrive as bytes: column 4 holds 104, which reads 104 * 25 = 2600 under the
    // copied Rpm column type.
    EXPECT_EQ(target->FRangeY[4]->IntValue(), 104);
    EXPECT_DOUBLE_EQ(target->FLocalRangeY[4]->DoubleValue(), 2600);

    // Ranges only: neither options nor cells.
    TMapCorrs* ranges = Make(cmCorrsMap3);
    // The column type arrives with the ranges, while the value type and the cells keep the zeros
    // they were made with.
    ranges->CopyMapCorrs(map, true, false, false);
    EXPECT_EQ(ranges->FCorrsRangeCols->IntValue(), MapCorrs_Range_Rpm);
    EXPECT_EQ(ranges->FCorrsValuesTypeRW->IntValue(), 0);
    EXPECT_EQ(Raw(ranges->Cell(0, 0)), TRawData{0});
}

TEST_F(MapCorrs, StandardLayoutValuesAndUses) {
    TMapCorrs* map = Make(cmCorrsMap5);
    map->FCorrsRangeType->SetIntValue(4);
    map->SetStandardMapCorrs(MapCorrs_Range_Pcol, MapCorrs_Range_Teng, MapCorrs_BANK_1_AND_2, 1,
                             MapCorrs_FUNC_PetrolAdd_MPI, MapCorrs_ValueTYPE_RW_ByteUs);
    // The combined type is cleared to 0 even though it was 4.
    EXPECT_EQ(map->FCorrsRangeType->IntValue(), 0);
    // The standard layout loads the default axis tables, so these are the Pcol table's last entry
    // and the Teng table's first.
    EXPECT_EQ(map->FRangeX[14]->IntValue(), 210);  // 2.1 bar
    EXPECT_EQ(map->FRangeY[0]->IntValue(), 50);    // 50 C
    EXPECT_EQ(map->FCorrsFunction->IntValue(), MapCorrs_FUNC_PetrolAdd_MPI);
    // Under MapCorrs_ValueTYPE_RW_ByteUs one byte is a step of 200/39 = 5.128205128.
    EXPECT_NEAR(map->GetMapCorrsValueStepFromValuesTypeRW(), 5.128205128, 1e-8);
    // The columns use Teng and not speed, and disabling the map turns the Teng check false as
    // well.
    EXPECT_TRUE(map->IsCorrActiveAndUsingTeng());
    EXPECT_FALSE(map->IsCorrActiveAndUsingSpeed());
    map->FCorrsEnabled->SetEnabled(false);
    EXPECT_FALSE(map->IsCorrActiveAndUsingTeng());

    EXPECT_FALSE(map->HasCorrValues());
    // 200 / (200/39) = 39 steps. ResetCorrValues writes this default into every cell, after which
    // the map reports values, where the all-zero cells reported none.
    map->FLocalDefaultCorrValue->SetDoubleValue(200);  // 39 raw
    map->ResetCorrValues();
    EXPECT_EQ(Raw(map->Cell(9, 9)), TRawData{39});
    EXPECT_TRUE(map->HasCorrValues());

    // 140 steps 5, like the angle type, and 50 falls back to a step of 1.
    map->FCorrsValuesTypeRW->SetIntValue(140);
    EXPECT_DOUBLE_EQ(map->GetMapCorrsValueStepFromValuesTypeRW(), 5);
    map->FCorrsValuesTypeRW->SetIntValue(50);
    EXPECT_DOUBLE_EQ(map->GetMapCorrsValueStepFromValuesTypeRW(), 1);
}

// Covers the full description and the short caption of all 12 map numbers, the caption and bank
// assignment for each bank value, and the axis display formats.
TEST_F(MapCorrs, NamesAndCaptions) {
    struct TName {
        const char* Full;
        const char* Short;
    };
    const TName names[] = {
        {"Corrections map 1", "M 1"},      {"Corrections map 2", "M 2"},
        {"Corrections map 3", "M 3"},      {"Corrections map 4", "M 4"},
        {"Adding petrol map 1", "Add. 1"}, {"Adding petrol map 2", "Add. 2"},
        {"Adding petrol map 3", "Add. 3"}, {"Gas angle offset map", ".Ang. offset"},
        {"Adding petrol map 4", "Add. 4"}, {"Corrections map 5", "M 5"},
        {"..Analog map 1", "..An. 1"},     {"..Analog map 2", "..An. 2"},
    };
    std::vector<TMapCorrs*> maps;
    // The map number is both the Make argument and the index into names, so names must stay in
    // map-number order.
    for (int n = 0; n < 12; ++n) {
        maps.push_back(Make(static_cast<TMapCorrsNumber>(n)));
        EXPECT_EQ(maps.back()->FormatMapCorrsName(cfoFullDesc), names[n].Full);
        EXPECT_EQ(maps.back()->FormatMapCorrsName(cfoShortCaption), names[n].Short);
    }
    struct TBank {
        int Map, Bank;
        const char* Caption;
        const char* Assignment;
    };
    const TBank banks[] = {
        {2, 2, "M 3: B2", "B2"}, {2, 1, "M 3: B1", "B1"},       {7, 4, ".Ang. offset", "B1+B2"},
        {2, 3, "M 3", "B1+B2"},  {2, 0, "M 3: (?)", "Unknown"}, {2, 9, "M 3: (?)", "Unknown [9]"},
    };
    // Map index 2 adds ": B1" or ": B2" for one bank, nothing for bank 3, and ": (?)" for 0 and 9;
    // its assignment reads "Unknown" for 0 and "Unknown [9]" for 9. Map index 7 shows its bare
    // name with bank 4 and assignment "B1+B2".
    for (const TBank& b : banks) {
        SCOPED_TRACE(b.Caption);
        TMapCorrs* map = maps[static_cast<std::size_t>(b.Map)];
        map->FCorrsBank->SetIntValue(b.Bank);
        EXPECT_EQ(map->FormatMapCorrsCaption(), b.Caption);
        EXPECT_EQ(map->FormatBankAssignment(), b.Assignment);
    }
    EXPECT_EQ(TMapCorrs::GetMapCorrsRangeDisplayFormat(MapCorrs_Range_Tb), "%.01f");
    EXPECT_EQ(TMapCorrs::GetMapCorrsRangeDisplayFormat(MapCorrs_Range_Supply12VwG), "%.2f");
    // An axis type with no format of its own, 129, gets a plain "%f".
    EXPECT_EQ(TMapCorrs::GetMapCorrsRangeDisplayFormat(129), "%f");
}

}  // namespace
