#pragma once
// The value objects of the main controller's tuning data: model points, recorded map points, points
// of the one-dimensional corrections, the nine correction curves, the twelve correction maps and
// their cells. Each object creates the variables of one controller row in the list it is given and
// keeps references to them; the list owns the variables, the object's QObject parent (the list)
// owns the object. Objects and their variables live as long as that list.
//
// Raw bytes are what the controller stores; every conversion from a shown value back to a byte
// rounds half to even and saturates at the ends of the byte's range. A "disabled" marker (0xFF
// unsigned, 0x80 signed) is produced only by its own marker value, never by a number that happens
// to round onto it.
//
// Handlers installed on the variables are functions or methods of the variable itself, so the
// twin lists (device state and UI state) stay in step when their handlers are synchronised. The
// change handlers run on the thread that changes the variable, under the variables section.

#include "Lib.BaseDevState.h"
#include "Lib.ModuleCommands.h"
#include "Lib.Rtl.h"
#include "Lib.Types.h"
#include "Lib.Variables.h"
#include "Modules.Types.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class TModelPoint;

// Model times in ms; 65535 marks a disabled time. True when both times agree about being disabled;
// Disabled tells whether they are (true also when exactly one is, which is the failing case).
bool GetModelTimesDisabled(double Tb, double Tg, bool& Disabled);
// Both times hold 65535.
bool AreModelTimesDisabled(double Tb, double Tg);
// Whether the point may be sent to the controller: both times disabled, or both active with Tb in
// 0..25 ms and Tg in 0..60 ms (each limit with a tolerance of 0.001).
bool IsValidModelPoint(TModelPoint* Point, bool& Disabled);

// One point of the gas model: petrol time Tb and gas time Tg, two-byte ms values, 0xFFFF disabled.
class TModelPoint : public QObject {
public:
    // Controller parameters (default 65535, a disabled point) named APrefix + "Tb" / "Tg".
    static TModelPoint* Create(TVariableList* AOwner, const QString& APrefix);
    static TModelPoint* CreateLocal(TVariableList* AOwner, const QString& APrefix);

    bool IsDisabledPoint();
    // Tb, then Tg, as real values.
    void CopyFrom(TModelPoint* Other);

    TDoubleVariable* FTb = nullptr;
    TDoubleVariable* FTg = nullptr;

private:
    TModelPoint(TVariableList* AOwner, const QString& APrefix, bool Local);
};

// One recorded map point: petrol time, manifold-pressure class, the five recorded parameters
// (fuel pressure, output 1, input 3 in V; four fuel trims in %) and the local manifold pressure.
class TMapPoint : public QObject, public ITransferable {
public:
    static TMapPoint* Create(TVariableList* AOwner, const QString& APrefix);
    static TMapPoint* CreateLocal(TVariableList* AOwner, const QString& APrefix);

    virtual bool HasParams() { return true; }
    // Tb, then PcolClass; the parameters travel in their own commands.
    void AddVariables(TDataCommand* Command) override;
    // LocalPcol := PcolClass * PcolClassStep + MinInterestingPcol (bar), the two values the
    // controller reports in its session.
    void CalculateLocalValues(double PcolClassStep, double MinInterestingPcol);
    // Tb and PcolClass; the seven parameters only when both points have them.
    void CopyFrom(TMapPoint* Other);
    // With notification, on Tb, PcolClass and the parameters.
    void ResetDefault();
    void Clear();

    TDoubleVariable* FTb = nullptr;
    TByteVariable* FPcolClass = nullptr;
    TDoubleVariable* FFuelPressure = nullptr;
    TDoubleVariable* FOutput1 = nullptr;
    TDoubleVariable* FInput3 = nullptr;
    TDoubleVariable* FStFtB1 = nullptr;
    TDoubleVariable* FLtFtB1 = nullptr;
    TDoubleVariable* FStFtB2 = nullptr;
    TDoubleVariable* FLtFtB2 = nullptr;
    TSingleVariable* FLocalPcol = nullptr;

protected:
    explicit TMapPoint(TVariableList* AOwner) : QObject(AOwner) {}
    void CreateVariables(TVariableList* AOwner, const QString& APrefix, bool Local);
    // The seven parameters in field order (nullptr without parameters).
    std::array<TVariable*, 7> Params() const;
};

// A point of an RPM map: Tb, PcolClass and LocalPcol only.
class TRpmMapPoint : public TMapPoint {
public:
    static TRpmMapPoint* Create(TVariableList* AOwner, const QString& APrefix);
    static TRpmMapPoint* CreateLocal(TVariableList* AOwner, const QString& APrefix);
    bool HasParams() override { return false; }

private:
    explicit TRpmMapPoint(TVariableList* AOwner) : TMapPoint(AOwner) {}
};

// One point of a linear correction: its position (range) and correction (value), one raw byte each.
// A raw byte is read as byte * multiplier (signed or not); 0xFF (unsigned) and 0x80 (signed) are the
// disabled markers, read as 255 and -128 unscaled.
class TCorrectionPoint : public QObject, public ITransferable {
public:
    static TCorrectionPoint* Create(TVariableList* AOwner, const QString& APrefix, const QString& ARangeUnit,
                                    double ARangeMult, bool ARangeSigned, const QString& AValueUnit,
                                    double AValueMult, bool AValueSigned);

    void AddVariables(TDataCommand* Command) override;
    // Units, multipliers, signedness and markers, then range and value as real values.
    void CopyFrom(TCorrectionPoint* Other);
    // The same raw byte shown in a new unit: stores the axis' settings and decodes it again.
    void ReconfigureRanges(const QString& AUnit, bool ASigned, double AMult);
    void ReconfigureValues(const QString& AUnit, bool ASigned, double AMult);

    TDoubleVariable* FRange = nullptr;
    TDoubleVariable* FValue = nullptr;
    QString FRangeUnit, FValueUnit;
    double FRangeMult = 1, FValueMult = 1;
    bool FRangeSigned = false, FValueSigned = false;
    double FDisabledRange = 255, FDisabledValue = 255;

    // One axis' conversion: the marker is kept as it is, any other value is scaled.
    static double AxisRawToValue(std::uint8_t Raw, double Mult, bool Signed);
    static std::uint8_t AxisValueToRaw(double Value, double Mult, bool Signed);

protected:
    explicit TCorrectionPoint(TVariableList* AOwner) : QObject(AOwner) {}
    // The variable kind of range and value (settings files keep a TFileRawDataDoubleVariable's byte).
    virtual TDoubleVariable* PointVariableClass(TVariableList* AOwner, const QString& AName,
                                                const QString& AUnit);
    void Initialize(TVariableList* AOwner, const QString& APrefix, const QString& ARangeUnit,
                    double ARangeMult, bool ARangeSigned, const QString& AValueUnit, double AValueMult,
                    bool AValueSigned);
    void UpdateMarkers();
};

// A point of the two universal corrections: settings files keep its raw bytes.
class TUniverCorrectionPoint : public TCorrectionPoint {
public:
    static TUniverCorrectionPoint* Create(TVariableList* AOwner, const QString& APrefix,
                                          const QString& ARangeUnit, double ARangeMult, bool ARangeSigned,
                                          const QString& AValueUnit, double AValueMult, bool AValueSigned);

protected:
    explicit TUniverCorrectionPoint(TVariableList* AOwner) : TCorrectionPoint(AOwner) {}
    TDoubleVariable* PointVariableClass(TVariableList* AOwner, const QString& AName,
                                        const QString& AUnit) override;
};

using TLinearCorrsPointArray = std::vector<TCorrectionPoint*>;

// The axes of a correction curve as editors and charts use them.
struct TCorrTypeDetails {
    TColor CorrColor = 0;
    double RangeMin = 0, RangeMax = 0, DisplayRangeMin = 0, DisplayRangeMax = 0;
    double ValueMin = 0, ValueMax = 0, DisplayValueMin = 0, DisplayValueMax = 0;
    double RangeStep = 0, ValueStep = 0;            // value of one raw step
    double RangeDist = 0, ValueDist = 0;            // distance kept between neighbouring points
    double RangeIncrement = 0, ValueIncrement = 0;  // step of an edit button
};

// One range or value type of a correction curve (Unit untranslated; empty means none).
struct TLinearCorrAxisType {
    const char* Unit;
    bool TranslateUnit;
    bool Signed;
    double Step;
    double Min, Max;
    double DisplayMin, DisplayMax;
    double Dist;
    double Increment;  // NaN: an edit increment the type leaves as it was
};

// One of the nine one-dimensional correction curves. Its function, range type and value type are
// byte variables of the owner; a change of any of them re-reads every point's raw bytes in the new
// meaning and calls FCorrOptionsAfterChange (three times for a function change: range, value,
// function).
class TLinearCorrs : public QObject {
public:
    // Creates ACount points in the owner's current section, named from the kind's pattern. Raises
    // EProgrammingError "CorrType is UNKNOWN" for a kind outside TCorrType.
    TLinearCorrs(TBaseDevState* AOwner, TColor AColor, int ACount, TCorrType ACorrType);

    TCorrectionPoint* GetCorrPoint(int Index) const { return FCorrPoints[static_cast<std::size_t>(Index)]; }
    // The bytes taken modulo 128; bytes beyond the enumeration give its UNKNOWN value.
    TLinearCorrFunc GetCorrFunc() const;
    TLinearCorrRangeType GetRangeType() const;
    TLinearCorrValueType GetValueType() const;
    bool IsGasCorrCorrection() const;
    bool IsEzpCorrection() const;
    // The owner's variables: set FCorrFunc, FRangeType, FValueType and FActualCorr first.
    void BindOptionHandlers();

    // The row of the range-type and value-type tables that a type byte selects for this curve.
    TLinearCorrAxisType RangeTypeDetails(int RangeTypeByte) const;
    TLinearCorrAxisType ValueTypeDetails(int ValueTypeByte) const;

    // The integer value through the variable's display format ("%d").
    static void IntValueToString(TVariable* Variable, QString& Formatted);

    TCorrType FCorrType;
    TByteVariable* FCorrFunc = nullptr;
    TByteVariable* FRangeType = nullptr;
    TByteVariable* FValueType = nullptr;
    int FCorrPointCount = 0;
    TLinearCorrsPointArray FCorrPoints;
    TVariable* FActualCorr = nullptr;
    TCorrTypeDetails FDetails;
    TVariableEvent FCorrOptionsAfterChange;

private:
    void RangeTypeChanged(TVariable* Variable);
    void ValueTypeChanged(TVariable* Variable);
    void CorrFuncChanged(TVariable* Variable);
};

// The controller's cell of a correction map: one raw byte whose meaning follows the map's value type.
class TMapCorrsValueVariable : public TFileRawDataDoubleVariable {
public:
    // A reading of an applied cell value.
    static TMapCorrsValueVariable* Create(TVariableList* AOwner, const QString& AUnit, const QString& AName);
    // A map cell: a parameter with a default.
    static TMapCorrsValueVariable* CreateParam(TVariableList* AOwner, const QString& AUnit, int ADefault,
                                               const QString& AName);

    // Follows AValueTypeRWVar from now on: decoded again from its raw byte whenever it changes.
    void Init(TByteVariable* AValueTypeRWVar);
    // Optional variables whose values replace the valid minimum and maximum (nullptr: none).
    void InitOverrideVariables(TVariable* AMin, TVariable* AMax);

    double CorrsValueTypeDoubleValue(std::uint8_t RawByte) const;
    std::uint8_t CorrsValueTypeRawByte(double Value) const;
    void GetValidValuesMinMax(double& Min, double& Max) const;
    QString CorrsValueTypeFormatString() const;
    // Exactly 0 shows as "0" whatever the type.
    void CorrsValueToString(TVariable* Variable, QString& Formatted);
    // Stores the raw byte of Value with notification; nothing when Value equals the present value.
    void SetNewValue(double Value);
    void UpdateInvalidValueFlag();
    bool IsInvalidValue() const { return FIsInvalidValue; }
    TByteVariable* ValueTypeRWVar() const { return FValueTypeRWVar; }

    // The type table applied to a type byte (taken modulo 128); for the map's edit step and tests.
    static double ValueTypeRawToValue(int TypeByte, std::uint8_t RawByte);
    static std::uint8_t ValueTypeValueToRaw(int TypeByte, double Value);
    static void ValueTypeMinMax(int TypeByte, double& Min, double& Max);
    static QString ValueTypeFormat(int TypeByte);
    static double ValueTypeEditStep(int TypeByte);

private:
    using TFileRawDataDoubleVariable::TFileRawDataDoubleVariable;
    int RequireValueType(const char* Where) const;

    TByteVariable* FValueTypeRWVar = nullptr;
    TVariable* FMinOverrideVar = nullptr;
    TVariable* FMaxOverrideVar = nullptr;
    bool FIsInvalidValue = false;
};

// The axis of one correction-map range type: raw step (= edit increment) and the allowed quantities.
struct TMapCorrsRange {
    bool Signed = false;
    double RangeStep = 0;
    double RangeMin = 0;
    double RangeMax = 0;
    double RangeInc = 0;
};

inline constexpr int KMapCorrsPoints = 15;
inline constexpr int KMapCorrsCells = KMapCorrsPoints * KMapCorrsPoints;

// One 15 x 15 correction map with its break-points and options, in the owner's sections.
class TMapCorrs : public QObject {
public:
    // Creates the map's variables: options and break-points in AConfigSection, cells and locals in
    // AValuesSection. AActualValue and AActualRange are the owner's readings of the applied cell.
    TMapCorrs(TBaseDevState* AOwner, TMapCorrsNumber ACorrNum, TSectionName AConfigSection,
              TSectionName AValuesSection, TMapCorrsValueVariable* AActualValue, TByteVariable* AActualRange);

    // The descriptor of a range type byte (taken modulo 128; types beyond the table are all zeros).
    static TMapCorrsRange MapCorrsRange(int RangeType);
    // The 15 default break-points of a range type byte (modulo 128), or nullptr when it has none.
    static const std::array<double, KMapCorrsPoints>* MapCorrsRangeDefaults(int RangeType);
    // From the whole byte: 34 and above (also 128 and above) give "%f".
    static QString GetMapCorrsRangeDisplayFormat(int MapRange);

    TMapCorrsRange CorrsRangeX() const;
    TMapCorrsRange CorrsRangeY() const;
    double RangeXDoubleValue(int Raw) const;
    double RangeYDoubleValue(int Raw) const;
    // Signed axes give -128..127, others 0..255; 0 while the axis step is 0.
    int RangeXRawValue(double Value) const;
    int RangeYRawValue(double Value) const;

    void ChangeMapCorrsRangeRows(int NewMapRange);
    void ChangeMapCorrsRangeCols(int NewMapRange);
    void SetStandardMapCorrs(int ARangeRows, int ARangeCols, int ABank, int ABitOptions, int AFunction,
                             int AValueType);
    // Options are copied before the cells, and cells as raw bytes, so no cell is re-rounded under
    // the old value type. The bank is never copied.
    void CopyMapCorrs(TMapCorrs* Source, bool CopyRanges, bool CopyValues, bool CopyOptions);
    void ResetCorrValues();
    bool HasCorrValues() const;
    // Checks the break-points of a loaded settings file; Msg holds one line per failed axis.
    void CheckLoadedMapCorrs(bool bRepair, QString& Msg);
    double GetMapCorrsValueStepFromValuesTypeRW() const;
    QString GetMapCorrsRangeName(int MapRange) const;
    QString GetMapRangeRows() const;
    QString GetMapRangeCols() const;
    QString FormatMapCorrsName(TMapCorrsFormatOption Option) const;
    QString FormatMapCorrsCaption() const;
    QString FormatBankAssignment() const;
    // Transposes: range types, break-points and cells across the diagonal.
    void Transform();
    bool IsCorrActiveAndUsingTeng() const;
    bool IsCorrActiveAndUsingObdLoad() const;
    bool IsCorrActiveAndUsingSpeed() const;

    TMapCorrsValueVariable* Cell(int Row, int Col) const {
        return FCorrValue[static_cast<std::size_t>(Row * KMapCorrsPoints + Col)];
    }

    TMapCorrsNumber FCorrNum;
    bool FSignedRangeRows = false;
    bool FSignedRangeCols = false;
    TByteVariable* FCorrsRangeType = nullptr;
    TByteVariable* FCorrsBank = nullptr;
    int FInvalidValueLevel = 0;
    TBoolByteVariable* FCorrsBitOptions = nullptr;
    TBoolByteVariable* FCorrsEnabled = nullptr;
    TBoolByteVariable* FCorrsReadOnly = nullptr;
    std::array<TByteVariable*, KMapCorrsPoints> FRangeX{};
    std::array<TByteVariable*, KMapCorrsPoints> FRangeY{};
    TByteVariable* FCorrsFunction = nullptr;
    TByteVariable* FCorrsValuesTypeRW = nullptr;
    TByteVariable* FCorrsRangeRows = nullptr;
    TByteVariable* FCorrsRangeCols = nullptr;
    std::array<TDoubleVariable*, KMapCorrsPoints> FLocalRangeX{};
    std::array<TDoubleVariable*, KMapCorrsPoints> FLocalRangeY{};
    TIntVariable* FLocalSpreadXMin = nullptr;
    TIntVariable* FLocalSpreadXMax = nullptr;
    TIntVariable* FLocalSpreadYMin = nullptr;
    TIntVariable* FLocalSpreadYMax = nullptr;
    TDoubleVariable* FRangeXStep = nullptr;
    TDoubleVariable* FRangeYStep = nullptr;
    std::array<TMapCorrsValueVariable*, KMapCorrsCells> FCorrValue{};
    TMapCorrsValueVariable* FActualValue = nullptr;
    TMapCorrsValueVariable* FLocalDefaultCorrValue = nullptr;
    TByteVariable* FActualRange = nullptr;
    TByteVariable* FLocalRangeRow = nullptr;
    TByteVariable* FLocalRangeCol = nullptr;
    TByteVariable* FLocalRangeRowDebug = nullptr;
    TByteVariable* FLocalRangeColDebug = nullptr;
    TBoolByteVariable* FLocalProblemsWithFuncOrValueRW = nullptr;
    TMapCorrsGetRangeNameEvent FOnGetRangeName;

private:
    // The per-axis state, so rows and columns share one implementation.
    struct TAxis {
        TByteVariable* RangeType;
        std::array<TByteVariable*, KMapCorrsPoints>* Raw;
        std::array<TDoubleVariable*, KMapCorrsPoints>* Local;
        TDoubleVariable* Step;
        bool* Signed;
    };
    TAxis Rows();
    TAxis Cols();
    static double AxisDoubleValue(const TAxis& Axis, int Raw);
    static int AxisRawValue(const TAxis& Axis, double Value);
    void AxisRangeTypeChanged(const TAxis& Axis);
    void AxisRawChanged(const TAxis& Axis, int Index);
    void AxisLocalChanged(const TAxis& Axis, int Index);
    void RecomputeLocal(const TAxis& Axis, int Index);
    void RecomputeAllLocals();
    void LoadDefaultBreakPoints(const TAxis& Axis);
    void ChangeRange(const TAxis& Axis, int NewMapRange);
    // False with Msg extended when the axis fails the load check.
    bool CheckAxis(const TAxis& Axis, const char* RangeTitle, const char* OrderTitle,
                   const QString& RangeName, QString& Msg) const;
    void CellChanged(TVariable* Variable);

    QString FName;         // "MapCorrs" and the map number
    int FRecomputing = 0;  // locals being recomputed from raw bytes: no write-back
};
