#include "Modules.Tarvo.Maps.h"

#include "Lib.Translate.h"
#include "Modules.Common.h"

#include <QScopeGuard>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Tb or Tg equal to this marks a model point as disabled; GetModelTimesDisabled treats the pair as
// consistent only when both carry it or neither does, and non-local model times are created with
// it as their default.
constexpr double KDisabledModelTime = 65535;
// Slack added to the 0..KMaxModelTb and 0..KMaxModelTg bounds in IsValidModelPoint, so a value at
// an edge with rounding error still passes, e.g. Tg 60.0005 passes while 60.01 fails.
constexpr double KModelTolerance = 0.001;
constexpr double KMaxModelTb = 25;
constexpr double KMaxModelTg = 60;
// Slack for the cell limit check in UpdateInvalidValueFlag and for HasCorrValues, which counts a
// cell as empty while its magnitude stays within it.
constexpr double KCellTolerance = 0.001;
// NaN marks a row with no increment. SetRangeLimits tests it with isnan and then leaves
// Details.RangeIncrement as it was; SetValueLimits copies Increment unconditionally. Only the
// UNKNOWN linear range row uses it.
constexpr double KNoIncrement = std::numeric_limits<double>::quiet_NaN();

// Keeps only the low 8 bits, so out-of-range results wrap rather than saturate: -1 gives 0xFF, 256
// gives 0, -15 gives 0xF1.
std::uint8_t ToByte(std::int64_t Value) {
    return static_cast<std::uint8_t>(Value & 0xFF);
}

// With Signed the byte is read as two's complement (0xF6 gives -10, 0x80 gives -128); otherwise it
// stays 0..255.
int ByteValue(std::uint8_t Raw, bool Signed) {
    return Signed ? static_cast<std::int8_t>(Raw) : Raw;
}

// Range and value type bytes of the controller are taken modulo 128.
int TypeIndex(int TypeByte) {
    // Masks to a byte before the modulo, so 0x85 and 5 both give index 5, and 0xFF gives 127;
    // callers then clamp or reject indices past their table.
    return (TypeByte & 0xFF) % 128;
}

// Table checks throw from inside a function-local static initializer; the row number is the enum
// position of the faulty entry.
[[noreturn]] void TableFault(const char* Table, int Row, const char* What) {
    throw EProgrammingError(QStringLiteral("Table %s, row %d: %s"), {Table, Row, What});
}

// ------------------------------------------------------------------------------------------------
// Correction-map cells: the value types

struct TCellType {
    // When set, the byte is read as int8 before scaling, e.g. PercentSigned byte 0xF6 shows as
    // -10.
    bool Signed;
    double Mul;  // value = byte * Mul / Div; byte = Round(value * Div / Mul)
    double Div;
    // Valid-value limits returned by ValueTypeMinMax; UpdateInvalidValueFlag uses them unless the
    // cell has override variables.
    double Min, Max;
    // printf pattern used by CorrsValueToString for every non-zero cell of this type.
    const char* Format;
    // Step returned by ValueTypeEditStep, i.e. by TMapCorrs::GetMapCorrsValueStepFromValuesTypeRW,
    // for editing cells of this type.
    double EditStep;
};

// Divisor of the ByteUs row, so byte b shows as b / 0.195, e.g. byte 39 shows as 200, and the
// maximum is 255 / KByteUs.
constexpr double KByteUs = 0.195;

// Rows 0..12 are the value types; the last row serves every other type byte.
// clang-format off
constexpr std::array<TCellType, EnumCount<TMapCorrsValueTypeRW>() + 1> KCellTypeRows = {{
    /* UNKNOWN             */ {false, 1, 1, 0, 255, "%.0f", 1},
    /* RawData             */ {false, 1, 1, 0, 255, "%.0f", 1},
    /* PercentSigned       */ {true, 1, 1, -99, 99, "%.0f", 1},
    /* PercentUnsigned     */ {false, 1, 1, 0, 63, "%.0f", 1},
    /* PercentSignedHalf   */ {true, 1, 2, -64, 63, "%.1f", 0.5},
    /* PercentUnsignedHalf */ {false, 1, 2, 0, 63, "%.0f", 0.5},
    /* XgateLoopUs_DI      */ {false, 10, 1, 0, 2540, "%.0f", 10},
    /* ByteMs              */ {false, 1, 10, 0, 25.5, "%.1f", 0.1},
    /* ByteUs              */ {false, 1, KByteUs, 0, 255 / KByteUs, "%.1f", 1 / KByteUs},
    /* Atd                 */ {false, 1, 1, 0, 255, "%.0f", 1},
    /* AtdVoltage          */ {false, 5.0 / 256, 1, 0, 4.98046875, "%.3f", 0.02},
    /* AtdVoltageWide      */ {false, 0.078125, 1, 0, 19.921875, "%.3f", 0.08},
    /* AngleOffset_DI      */ {false, 5, 1, 0, 720, "%.0f", 5},
    /* any other           */ {false, 1, 1, 0, 255, "%.0f", 1},
}};
// clang-format on

double CellRawToValue(const TCellType& Row, std::uint8_t Raw) {
    // Worked values: PercentSignedHalf byte 0xFB reads as -5, then -5 * 1 / 2 = -2.5; AtdVoltage
    // byte 128 gives 128 * (5/256) = 2.5; XgateLoopUs_DI byte 7 gives 70.
    return ByteValue(Raw, Row.Signed) * Row.Mul / Row.Div;
}

std::uint8_t CellValueToRaw(const TCellType& Row, double Value) {
    // Reverses the scaling back into byte units; NearestRaw is given the signed or unsigned byte
    // limits, and ToByte masks the result. Example: PercentSignedHalf -2.5 becomes -5, stored as
    // 0xFB.
    const double scaled = Value * Row.Div / Row.Mul;
    return ToByte(NearestRaw(scaled, Row.Signed ? KRawShortInt : KRawByte));
}

// Every type reads each byte as a different value, so each byte must come back unchanged.
const std::array<TCellType, KCellTypeRows.size()>& CellTypes() {
    // The static reference is initialized once, on the first call. If the check throws, the
    // initialization does not complete and the next call runs the check again. The loop covers
    // every row of the table and all 256 byte values.
    static const auto& rows = []() -> const std::array<TCellType, KCellTypeRows.size()>& {
        for (std::size_t r = 0; r < KCellTypeRows.size(); ++r) {
            for (int b = 0; b < 256; ++b) {
                const auto raw = static_cast<std::uint8_t>(b);
                // Each byte must come back as itself: e.g. ByteMs byte 37 reads as 3.7 and 3.7 *
                // 10 / 1 encodes back to 37. A row whose scale lets two bytes land on one value
                // fails here.
                if (CellValueToRaw(KCellTypeRows[r], CellRawToValue(KCellTypeRows[r], raw)) != raw) {
                    TableFault("cell value types", static_cast<int>(r), "a byte does not come back");
                }
            }
        }
        // Returns the constexpr table itself; the static only holds a reference to it, so the
        // check is the only work done on first use.
        return KCellTypeRows;
    }
    ();
    return rows;
}

const TCellType& CellType(int TypeByte) {
    // Type bytes go through TypeIndex, so 0x87 selects the ByteMs row just as 7 does.
    const int index = TypeIndex(TypeByte);
    const auto& rows = CellTypes();
    // Any index past the named types clamps to the last, catch-all row (plain 0..255 bytes), e.g.
    // type byte 13 or 127.
    return rows[static_cast<std::size_t>(std::min(index, static_cast<int>(rows.size()) - 1))];
}

// ------------------------------------------------------------------------------------------------
// Correction-map break-points: the range types

struct TMapRangeRow {
    // Signedness, step and limits of the axis. MapRow passes the step twice: as the second member
    // and as the last member.
    TMapCorrsRange Range;
    const char* Format;
    // Points at a table of KMapCorrsPoints break-points, or is null for UNKNOWN;
    // LoadDefaultBreakPoints then does nothing.
    const std::array<double, KMapCorrsPoints>* Defaults;
};

using TDefaults = std::array<double, KMapCorrsPoints>;

// clang-format off
constexpr TDefaults KDefTb = {1, 2.5, 4, 5.5, 7, 8.5, 10, 11.5, 13, 14.5, 16, 17.5, 19, 20.5, 22};
// Every default axis must be strictly ascending and lie within half a step of the raw grid;
// MapRangeRows checks this. Rpm 900 is exactly 36 steps of 25.
constexpr TDefaults KDefRpm = {400, 900, 1200, 1600, 2000, 2400, 2800, 3200, 3600, 4000, 4400, 4800, 5200, 5600, 6000};
constexpr TDefaults KDefPcol = {0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.3, 1.5, 1.7, 1.9, 2.1};
constexpr TDefaults KDefRawTbDI = {0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 6, 7, 8, 10, 12};
constexpr TDefaults KDefVolt = {0.801, 1.016, 1.23, 1.445, 1.66, 1.875, 2.09, 2.305, 2.52, 2.734, 2.949, 3.164, 3.379, 3.594, 3.809};
// These are accepted although not exact multiples: 1.406 / 0.078125 is about 17.99, which is
// stored as 18 steps and read back as 1.40625, within half a step.
constexpr TDefaults KDefVoltIn5 = {0, 1.406, 2.813, 4.296, 5.703, 7.109, 8.516, 9.922, 11.406, 12.813, 14.219, 15.625, 17.031, 18.516, 19.922};
constexpr TDefaults KDefTbWide = {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29};
constexpr TDefaults KDefRpmWide = {400, 1000, 1600, 2200, 2800, 3400, 4000, 4600, 5200, 5800, 6400, 7000, 7600, 8200, 8800};
constexpr TDefaults KDefPcolWide = {0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.5, 1.9, 2.3, 2.7, 3.1};
constexpr TDefaults KDefPred = {1.4, 1.5, 1.6, 1.7, 1.8, 1.9, 2.0, 2.1, 2.2, 2.3, 2.4, 2.5, 2.6, 2.7, 2.8};
constexpr TDefaults KDefTgas = {-10, -5, 0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60};
constexpr TDefaults KDefTred = {15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85};
constexpr TDefaults KDefTeng = {50, 54, 58, 62, 66, 70, 74, 78, 82, 86, 90, 94, 98, 102, 106};
constexpr TDefaults KDefPsys = {0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8};
constexpr TDefaults KDefPsysWide = {0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.3, 1.4, 1.8, 2.2, 2.6, 3.0};
constexpr TDefaults KDefTbDelta = {-3, -2.8, -2.5, -2, -1.5, -1, -0.5, 0, 0.5, 1, 1.5, 2, 2.5, 2.8, 3};
constexpr TDefaults KDefRawTbDeltaDI = {-0.7, -0.6, -0.5, -0.4, -0.3, -0.2, -0.1, 0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7};
constexpr TDefaults KDefPcolDelta = {-1.2, -0.8, -0.5, -0.4, -0.3, -0.2, -0.1, 0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.8, 1.2};
// Like VoltIn5, off-grid but within half a step: 0.156 / 0.01953125 is about 7.99, which is stored
// as 8 steps and read back as 0.15625.
constexpr TDefaults KDefAnDelta = {-1.094, -0.938, -0.781, -0.625, -0.469, -0.313, -0.156, 0, 0.156, 0.313, 0.469, 0.625, 0.781, 0.938, 1.094};
constexpr TDefaults KDefLoad = {15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85};
constexpr TDefaults KDefSpeed = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150};
constexpr TDefaults KDefSupply = {11, 11.25, 11.5, 11.75, 12, 12.25, 12.5, 12.75, 13, 13.25, 13.5, 13.75, 14, 14.25, 14.5};

constexpr double KVoltStep = 0.01953125;  // 5 V / 256

// Builds the range from one step value used both as RangeStep and as the last member, so a row
// cannot carry two different steps.
constexpr TMapRangeRow MapRow(bool Signed, double Step, double Min, double Max, const char* Format,
                              const TDefaults* Defaults) {
    return {{Signed, Step, Min, Max, Step}, Format, Defaults};
}

// Indexed by TMapCorrsRangeType. UNKNOWN has step 0 and no defaults, so BreakPointRaw returns 0
// for it. Signed rows read bytes as int8, e.g. Tgas byte 0xF6 shows as -10 degrees.
constexpr std::array<TMapRangeRow, EnumCount<TMapCorrsRangeType>()> KMapRangeRows = {{
    /* UNKNOWN        */ MapRow(false, 0, 0, 0, "%f", nullptr),
    /* Tb             */ MapRow(false, 0.1, 0.1, 25.5, "%.01f", &KDefTb),
    /* Rpm            */ MapRow(false, 25, 400, 6375, "%.0f", &KDefRpm),
    /* Pcol           */ MapRow(false, 0.01, 0.1, 2.5, "%.02f", &KDefPcol),
    /* RawTb_DI       */ MapRow(false, 0.1, 0.1, 25.5, "%.01f", &KDefRawTbDI),
    /* VoltAnIn1      */ MapRow(false, KVoltStep, 0, 4.98046875, "%.3f", &KDefVolt),
    /* VoltAnIn2      */ MapRow(false, KVoltStep, 0, 4.98046875, "%.3f", &KDefVolt),
    /* VoltAnIn3      */ MapRow(false, KVoltStep, 0, 4.98046875, "%.3f", &KDefVolt),
    /* VoltAnOut1     */ MapRow(false, KVoltStep, 0, 4.98046875, "%.3f", &KDefVolt),
    /* VoltAnOut2     */ MapRow(false, KVoltStep, 0, 4.98046875, "%.3f", &KDefVolt),
    /* VoltAnIn4      */ MapRow(false, KVoltStep, 0, 4.98046875, "%.3f", &KDefVolt),
    /* VoltAnIn5      */ MapRow(false, 0.078125, 0, 19.921875, "%.3f", &KDefVoltIn5),
    /* TbWide         */ MapRow(false, 0.2, 0, 50, "%.01f", &KDefTbWide),
    /* RpmWide        */ MapRow(false, 50, 0, 9900, "%.0f", &KDefRpmWide),
    /* PcolWide       */ MapRow(false, 0.02, 0, 5, "%.02f", &KDefPcolWide),
    /* Pred           */ MapRow(false, 0.02, 0, 5, "%.02f", &KDefPred),
    /* Tgas           */ MapRow(true, 1, -50, 120, "%.0f", &KDefTgas),
    /* Tred           */ MapRow(true, 1, -50, 120, "%.0f", &KDefTred),
    /* Teng           */ MapRow(true, 1, -50, 120, "%.0f", &KDefTeng),
    /* Psys           */ MapRow(false, 0.01, 0.4, 2.5, "%.02f", &KDefPsys),
    /* PsysWide       */ MapRow(false, 0.02, 0, 5, "%.02f", &KDefPsysWide),
    /* TbDelta        */ MapRow(true, 0.1, -12.7, 12.6, "%.01f", &KDefTbDelta),
    /* RawTbDelta_DI  */ MapRow(true, 0.1, -12.7, 12.6, "%.01f", &KDefRawTbDeltaDI),
    /* PcolDelta      */ MapRow(true, 0.01, -1.25, 1.25, "%.02f", &KDefPcolDelta),
    /* AnIn1Delta     */ MapRow(true, KVoltStep, -2.48046875, 2.4609375, "%.3f", &KDefAnDelta),
    /* AnOut1Delta    */ MapRow(true, KVoltStep, -2.48046875, 2.4609375, "%.3f", &KDefAnDelta),
    /* LoadTb         */ MapRow(false, 1, 0, 100, "%.0f", &KDefLoad),
    /* LoadTg         */ MapRow(false, 1, 0, 100, "%.0f", &KDefLoad),
    /* LoadEngine     */ MapRow(false, 1, 0, 100, "%.0f", &KDefLoad),
    /* LoadObd        */ MapRow(false, 1, 0, 100, "%.0f", &KDefLoad),
    /* SpeedObd       */ MapRow(false, 1, 0, 255, "%.0f", &KDefSpeed),
    /* Supply12VwG    */ MapRow(false, 0.0625, 0, 15.9375, "%.2f", &KDefSupply),
    /* CalcedPcol     */ MapRow(false, 0.01, 0.1, 2.5, "%.02f", &KDefPcol),
    /* CalcedPcolWide */ MapRow(false, 0.02, 0, 5, "%.02f", &KDefPcolWide),
}};
// clang-format on

double BreakPointValue(const TMapCorrsRange& Range, int Raw) {
    // The int is masked to a byte first, then read with the range's signedness and multiplied by
    // the step: TbDelta raw 0xF1 gives -15 * 0.1 = -1.5, Rpm raw 36 gives 900.
    return ByteValue(ToByte(Raw), Range.Signed) * Range.RangeStep;
}

int BreakPointRaw(const TMapCorrsRange& Range, double Value) {
    // A zero step (the UNKNOWN row, or an axis whose step variable is 0) yields raw 0 instead of
    // dividing by zero.
    if (Range.RangeStep == 0) {
        return 0;
    }
    // Value in whole steps before rounding, e.g. Rpm 910 / 25 = 36.4; NearestRaw turns it into an
    // integer within the signed or unsigned byte limits.
    const double steps = Value / Range.RangeStep;
    return static_cast<int>(NearestRaw(steps, Range.Signed ? KRawShortInt : KRawByte));
}

// Each default table, stored and read back, lies within half a step of itself, inside the type's
// limits and strictly ascending, so a repaired axis passes the load check.
const std::array<TMapRangeRow, KMapRangeRows.size()>& MapRangeRows() {
    // The same once-only static pattern as CellTypes. Every row's minimum and maximum are checked;
    // the default tables are checked only for rows that have one.
    static const auto& rows = []() -> const std::array<TMapRangeRow, KMapRangeRows.size()>& {
        for (std::size_t r = 0; r < KMapRangeRows.size(); ++r) {
            const TMapRangeRow& row = KMapRangeRows[r];
            const int index = static_cast<int>(r);
            if (row.Range.RangeMin > row.Range.RangeMax) {
                TableFault("correction-map ranges", index, "minimum above maximum");
            }
            if (!row.Defaults) {
                continue;
            }
            double previous = 0;
            for (std::size_t i = 0; i < row.Defaults->size(); ++i) {
                const double wanted = (*row.Defaults)[i];
                // The default as it will actually be shown after one trip through the raw byte,
                // e.g. VoltAnIn5 1.406 becomes 1.40625.
                const double stored = BreakPointValue(row.Range, BreakPointRaw(row.Range, wanted));
                // A gap over half a step means the raw limits clipped the default, so it cannot be
                // stored at all.
                if (std::fabs(stored - wanted) > row.Range.RangeStep / 2) {
                    TableFault("correction-map ranges", index, "a default is off the raw grid");
                }
                if (stored < row.Range.RangeMin || stored > row.Range.RangeMax) {
                    TableFault("correction-map ranges", index, "a default is outside the limits");
                }
                // Compares stored values, not the table values, so two defaults that round to the
                // same byte fail here as well; this is the same ordering rule CheckAxis applies on
                // load.
                if (i > 0 && !(previous < stored)) {
                    TableFault("correction-map ranges", index, "defaults not ascending");
                }
                previous = stored;
            }
        }
        return KMapRangeRows;
    }
    ();
    return rows;
}

const TMapRangeRow* MapRangeRow(int RangeType) {
    const int index = TypeIndex(RangeType);
    const auto& rows = MapRangeRows();
    // A type index past the table (after the modulo, e.g. 40) gives null; MapCorrsRange then
    // returns a default-constructed range and MapCorrsRangeDefaults returns null.
    return index < static_cast<int>(rows.size()) ? &rows[static_cast<std::size_t>(index)] : nullptr;
}

// ------------------------------------------------------------------------------------------------
// Linear corrections: the range and value types

// clang-format off
constexpr std::array<TLinearCorrAxisType, EnumCount<TLinearCorrRangeType>()> KLinearRangeRows = {{
    /* UNKNOWN        */ {"", false, false, 1, 0, 254, 0, 254, 3, KNoIncrement},
    /* Tb             */ {"ms", true, false, 0.1, 0, 25.4, 0, 25.5, 0.2, 0.5},
    /* TbWide         */ {"ms", true, false, 0.2, 0, 50, 0, 50, 0.5, 2},
    /* RawTb_DI       */ {"ms", true, false, 0.1, 0, 12, 0, 12, 0.2, 0.5},
    /* Rpm            */ {"Rpm", true, false, 25, 0, 6000, 0, 6000, 150, 30},
    /* RpmWide        */ {"Rpm", true, false, 50, 0, 9900, 0, 9900, 200, 100},
    /* Tgas           */ {"C.deg", true, true, 1, -30, 100, -30, 100, 1.5, 5},
    /* Tred           */ {"C.deg", true, true, 1, -30, 100, -30, 100, 1.5, 5},
    /* Teng           */ {"C.deg", true, true, 1, -30, 100, -30, 100, 1.5, 5},
    /* Psys           */ {"bar", true, false, 0.01, 0, 2.5, 0, 2.5, 0.03, 0.1},
    /* PsysWide       */ {"bar", true, false, 0.02, 0, 5, 0, 5, 0.06, 0.2},
    /* Pcol           */ {"bar", true, false, 0.01, 0, 2.5, 0, 2.5, 0.03, 0.1},
    /* PcolWide       */ {"bar", true, false, 0.02, 0, 5, 0, 5, 0.06, 0.2},
    /* Pred           */ {"bar", true, false, 0.02, 0, 5, 0, 5, 0.06, 0.2},
    /* VoltAnIn1      */ {"V", true, false, KVoltStep, 0, 4.9609375, 0, 4.97, 0.15625, 0.25},
    /* VoltAnIn2      */ {"V", true, false, KVoltStep, 0, 4.9609375, 0, 4.97, 0.15625, 0.25},
    /* VoltAnIn3      */ {"V", true, false, KVoltStep, 0, 4.9609375, 0, 4.97, 0.15625, 0.25},
    /* VoltAnIn4      */ {"V", true, false, KVoltStep, 0, 4.9609375, 0, 4.97, 0.15625, 0.25},
    /* VoltAnIn5      */ {"V", true, false, 0.078125, 0, 19.84375, 0, 19.85, 0.625, 1},
    /* VoltAnOut1     */ {"V", true, false, KVoltStep, 0, 4.9609375, 0, 4.97, 0.15625, 0.25},
    /* VoltAnOut2     */ {"V", true, false, KVoltStep, 0, 4.9609375, 0, 4.97, 0.15625, 0.25},
    /* TbDelta        */ {"ms", true, true, 0.1, -4, 4, -4, 4, 0.09, 0.25},
    /* RawTbDelta_DI  */ {"ms", true, true, 0.1, -1.5, 1.5, -1.5, 1.5, 0.09, 0.1},
    /* PcolDelta      */ {"bar", true, true, 0.01, -1.2, 1.2, -1.2, 1.2, 0.03, 0.2},
    /* AnIn1Delta     */ {"V", true, true, KVoltStep, -1.016, 1.016, -1.016, 1.016, 0.059, 0.1},
    /* AnOut1Delta    */ {"V", true, true, KVoltStep, -1.016, 1.016, -1.016, 1.016, 0.059, 0.1},
    /* LoadTb         */ {"%", false, false, 1, 0, 100, 0, 100, 1.5, 5},
    /* LoadTg         */ {"%", false, false, 1, 0, 100, 0, 100, 1.5, 5},
    /* LoadEngine     */ {"%", false, false, 1, 0, 100, 0, 100, 1.5, 5},
    /* LoadObd        */ {"%", false, false, 1, 0, 100, 0, 100, 1.5, 5},
    /* SpeedObd       */ {"km/h", true, false, 1, 0, 140, 0, 140, 3, 5},
    /* Supply12VwG    */ {"V", true, false, 0.0625, 9, 15.5, 9, 15.5, 0.25, 0.5},
    /* CalcedPcol     */ {"bar", true, false, 0.01, 0, 2.5, 0, 2.5, 0.03, 0.1},
    /* CalcedPcolWide */ {"bar", true, false, 0.02, 0, 5, 0, 5, 0.06, 0.2},
}};

// Eleven value rows indexed by TLinearCorrValueType, with no catch-all row: LinearValueRow sends
// any index past them to row 0.
constexpr std::array<TLinearCorrAxisType, EnumCount<TLinearCorrValueType>()> KLinearValueRows = {{
    /* UNKNOWN             */ {"", false, false, 1, 0, 254, 0, 254, 6, 20},
    /* RawData             */ {"", false, false, 1, 0, 254, 0, 254, 6, 10},
    /* PercentSigned       */ {"%", true, true, 1, -80, 80, -90, 100, 4, 10},
    /* PercentUnsigned     */ {"%", true, false, 1, 0, 63, 0, 70, 6, 20},
    /* PercentSignedHalf   */ {"%", true, true, 0.5, -64, 63, -70, 70, 2, 10},
    /* PercentUnsignedHalf */ {"%", true, false, 0.5, 0, 63, 0, 70, 2, 10},
    /* XgateLoopUs_DI      */ {"us", true, false, 10, 0, 2540, 0, 2540, 30, 100},
    /* ByteMs              */ {"ms", true, false, 0.1, 0, 254, 0, 254, 6, 10},
    /* ByteUs              */ {"us", true, false, 1, 0, 254, 0, 254, 6, 10},
    /* Atd                 */ {"ATD", true, false, 1, 0, 254, 0, 254, 6, 20},
    /* AtdVoltage          */ {"V", true, false, KVoltStep, 0, 4.9609375, 0, 4.9609375, 0.15625, 0.5},
}};
// clang-format on

// The percentage row of the internal-pressure curve.
constexpr TLinearCorrAxisType KPsysIntPercentRow = {"%", true, true, 1, -80, 127, -90, 150, 4, 50};
// The temperature limits of the universal curves and the pressure minimum of the internal curve.
constexpr double KUniverTempMin = -40;
constexpr double KUniverTempMax = 120;
// Applied by RangeTypeDetails only to Min and DisplayMin, for Psys and Pcol ranges of a ctPsysInt
// curve; the maxima stay as in the table.
constexpr double KPsysIntPressureMin = 0.2;

template <std::size_t N>
const std::array<TLinearCorrAxisType, N>& CheckedLinearRows(const std::array<TLinearCorrAxisType, N>& Rows,
                                                            const char* Name) {
    for (std::size_t r = 0; r < N; ++r) {
        const TLinearCorrAxisType& row = Rows[r];
        // The negated comparisons make a NaN step or limit fail too. The rule is Step > 0 and
        // DisplayMin <= Min < Max <= DisplayMax; Increment is not checked, so the NaN marker
        // passes.
        if (!(row.Step > 0) ||
            !(row.DisplayMin <= row.Min && row.Min < row.Max && row.Max <= row.DisplayMax)) {
            TableFault(Name, static_cast<int>(r), "step or limits out of order");
        }
    }
    return Rows;
}

const TLinearCorrAxisType& LinearRangeRow(int TypeByte) {
    // Checked once, on the first lookup, through the function-local static; a faulty row throws
    // then, not at program start.
    static const auto& rows = CheckedLinearRows(KLinearRangeRows, "linear correction ranges");
    const int index = TypeIndex(TypeByte);
    // Indices past the table, e.g. type byte 40, fall back to row 0 (UNKNOWN). The row is returned
    // by reference into the static table.
    return rows[static_cast<std::size_t>(index < static_cast<int>(rows.size()) ? index : 0)];
}

const TLinearCorrAxisType& LinearValueRow(int TypeByte) {
    static const auto& rows = CheckedLinearRows(KLinearValueRows, "linear correction values");
    const int index = TypeIndex(TypeByte);
    // The same fallback to row 0 for value types past the eleven rows.
    return rows[static_cast<std::size_t>(index < static_cast<int>(rows.size()) ? index : 0)];
}

// How the points of each curve kind are made.
struct TCurveKind {
    // printf pattern filled with the point index by VarNameF to give each point's variable prefix,
    // e.g. "CorrTgas_%d_" with 3.
    const char* Pattern;
    const char* RangeUnit;
    // Initial multiplier of the range byte, e.g. ctRpms range byte 40 reads as 1000;
    // linear-correction range changes replace it with the range type's step.
    double RangeMult;
    bool RangeSigned;
    bool RangeAsInteger;  // else "%.1f"
    // Universal kinds build TUniverCorrectionPoint and get an empty value unit instead of "%".
    bool Universal;
};

// clang-format off
constexpr std::array<TCurveKind, EnumCount<TCorrType>()> KCurveKinds = {{
    /* ctPsys    */ {"CorrPsys_%d_", "bar", 0.01, false, false, false},
    /* ctTgas    */ {"CorrTgas_%d_", "C.deg", 1, true, true, false},
    /* ctRpms    */ {"CorrRpm_%d_", "r/min", 25, false, true, false},
    /* ctPcol    */ {"CorrPcol_%d_", "bar", 0.01, false, false, false},
    /* ctTred    */ {"CorrTred_%d_", "C.deg", 1, true, true, false},
    /* ctTeng    */ {"CorrTeng_%d_", "C.deg", 1, true, true, false},
    /* ctPsysInt */ {"CorrPsysInt_%d_", "bar", 0.01, false, false, false},
    /* ctUniver1 */ {"CorrUniver1_%d_", "", 1, false, false, true},
    /* ctUniver2 */ {"CorrUniver2_%d_", "", 1, false, false, true},
}};
// clang-format on

QString AxisUnit(const TLinearCorrAxisType& Row) {
    const QString unit = QString::fromUtf8(Row.Unit);
    // An empty unit is returned as is, even when TranslateUnit is set; otherwise translation only
    // happens when the row asks for it.
    return Row.TranslateUnit && !unit.isEmpty() ? Translate(unit) : unit;
}

// ------------------------------------------------------------------------------------------------
// Correction points: conversion handlers (functions, so twins compare equal)

struct TPointAxis {
    // Null until PointVariableClass assigns the owning point; PointAxis throws while it is null.
    TCorrectionPoint* Point = nullptr;
    // True for the range variable. Initialize sets it to false on the value variable, and the
    // shared handlers pick the multiplier and signedness by it.
    bool IsRange = true;
};

// The point and axis a variable belongs to; kept on the variable itself.
template <typename Base>
class TPointVariable : public Base, public TPointAxis {
public:
    TPointVariable(TVariableList* AOwner, const QString& Name, const QString& Unit)
        : Base(AOwner, Name, Unit, 1) {}
    // Makes the variable a parameter with default 0 and sets the current value to 0, then
    // refreshes the formatted text so it matches.
    void MakeParam() {
        this->MakeDoubleParam(0);
        this->FDoubleValue = 0;
        this->FormatValue();
    }
};

const TPointAxis& PointAxis(TVariable* Variable) {
    // The handlers only receive a TVariable*, so the point is found through the TPointAxis base.
    // Any variable not built by PointVariableClass, or built but not yet linked, throws.
    auto* axis = dynamic_cast<TPointAxis*>(Variable);
    if (!axis || !axis->Point) {
        throw EProgrammingError(QStringLiteral("%s is not a correction point variable"), {Variable->Name()});
    }
    return *axis;
}

void PointRawToValue(TVariable* Variable, std::span<std::uint8_t> RawData) {
    const TPointAxis& axis = PointAxis(Variable);
    const TCorrectionPoint* p = axis.Point;
    // Decodes RawData[0] with the point's current multiplier and signedness, so after
    // ReconfigureRanges or ReconfigureValues a refresh shows the same stored byte with its new
    // meaning.
    Variable->SetDoubleValue(
        axis.IsRange ? TCorrectionPoint::AxisRawToValue(RawData[0], p->FRangeMult, p->FRangeSigned)
                     : TCorrectionPoint::AxisRawToValue(RawData[0], p->FValueMult, p->FValueSigned));
}

void PointValueToRaw(TVariable* Variable, std::span<std::uint8_t> RawData) {
    const TPointAxis& axis = PointAxis(Variable);
    const TCorrectionPoint* p = axis.Point;
    const double value = Variable->DoubleValue();
    // The inverse: encodes with whichever axis settings IsRange selects, through AxisValueToRaw
    // and its marker rule.
    RawData[0] = axis.IsRange ? TCorrectionPoint::AxisValueToRaw(value, p->FRangeMult, p->FRangeSigned)
                              : TCorrectionPoint::AxisValueToRaw(value, p->FValueMult, p->FValueSigned);
}

// ------------------------------------------------------------------------------------------------
// Correction-map cells: handlers

TMapCorrsValueVariable* AsCell(TVariable* Variable) {
    // Unchecked cast. The cell handlers are installed only by TMapCorrsValueVariable::Init, and
    // CellChanged is attached only to map cells, so the variable passed in must really be one.
    return static_cast<TMapCorrsValueVariable*>(Variable);
}

void CellRawToValueHandler(TVariable* Variable, std::span<std::uint8_t> RawData) {
    // Decoding depends on the map's value-type byte at call time, through RequireValueType, which
    // throws if Init never linked a selector.
    Variable->SetDoubleValue(AsCell(Variable)->CorrsValueTypeDoubleValue(RawData[0]));
}

void CellValueToRawHandler(TVariable* Variable, std::span<std::uint8_t> RawData) {
    RawData[0] = AsCell(Variable)->CorrsValueTypeRawByte(Variable->DoubleValue());
}

void CellValueToStringHandler(TVariable* Variable, QString& Formatted) {
    // Formatting goes through the cell's own method, so zero and the per-type pattern are handled
    // in one place.
    AsCell(Variable)->CorrsValueToString(Variable, Formatted);
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// Model points

bool GetModelTimesDisabled(double Tb, double Tg, bool& Disabled) {
    // Exact comparison against the marker value; no tolerance is applied here.
    const bool tbOff = Tb == KDisabledModelTime;
    const bool tgOff = Tg == KDisabledModelTime;
    Disabled = tbOff || tgOff;
    // Returns false only for a mixed pair. Example: Tb 65535 and Tg 3 give Disabled true but a
    // false result, which marks the pair as inconsistent.
    return tbOff == tgOff;
}

bool AreModelTimesDisabled(double Tb, double Tg) {
    bool disabled = false;
    // True only when both times carry the marker; a mixed pair returns false even though Disabled
    // was set.
    return GetModelTimesDisabled(Tb, Tg, disabled) && disabled;
}

bool IsValidModelPoint(TModelPoint* Point, bool& Disabled) {
    const double tb = Point->FTb->DoubleValue();
    const double tg = Point->FTg->DoubleValue();
    // A mixed pair is invalid whatever the other time holds.
    if (!GetModelTimesDisabled(tb, tg, Disabled)) {
        return false;
    }
    if (Disabled) {
        // A fully disabled point is valid, and the range check is skipped for it.
        return true;
    }
    // Otherwise Tb must lie within -0.001..25.001 and Tg within -0.001..60.001.
    return !(tb < -KModelTolerance || tb > KMaxModelTb + KModelTolerance || tg < -KModelTolerance ||
             tg > KMaxModelTg + KModelTolerance);
}

TModelPoint::TModelPoint(TVariableList* AOwner, const QString& APrefix, bool Local) : QObject(AOwner) {
    const QString tb = APrefix + QStringLiteral("Tb");
    const QString tg = APrefix + QStringLiteral("Tg");
    // Local points are local variables; parameter points get KDisabledModelTime as their default,
    // so a new or reset point starts disabled.
    if (Local) {
        FTb = ModuleCommon->InjTimeMsLocalDisabled(AOwner, tb);
        FTg = ModuleCommon->InjTimeMsLocalDisabled(AOwner, tg);
    } else {
        FTb = ModuleCommon->InjTimeMsParamDisabled(AOwner, tb, KDisabledModelTime);
        FTg = ModuleCommon->InjTimeMsParamDisabled(AOwner, tg, KDisabledModelTime);
    }
    // Both times are shown with one decimal whatever format the factory gave them.
    FTb->PutDisplayFormat(QStringLiteral("%.1f"));
    FTg->PutDisplayFormat(QStringLiteral("%.1f"));
}

TModelPoint* TModelPoint::Create(TVariableList* AOwner, const QString& APrefix) {
    return new TModelPoint(AOwner, APrefix, false);
}

TModelPoint* TModelPoint::CreateLocal(TVariableList* AOwner, const QString& APrefix) {
    return new TModelPoint(AOwner, APrefix, true);
}

// Checks the decoded doubles, so a point counts as disabled only when both values equal the marker
// exactly.
bool TModelPoint::IsDisabledPoint() {
    return AreModelTimesDisabled(FTb->DoubleValue(), FTg->DoubleValue());
}

// Copies decoded values, not raw bytes, through each variable's own SetDoubleValue.
void TModelPoint::CopyFrom(TModelPoint* Other) {
    FTb->SetDoubleValue(Other->FTb->DoubleValue());
    FTg->SetDoubleValue(Other->FTg->DoubleValue());
}

// ------------------------------------------------------------------------------------------------
// Map points

void TMapPoint::CreateVariables(TVariableList* AOwner, const QString& APrefix, bool Local) {
    // Every member name is the prefix followed by the member text, e.g. prefix P and member "Tb"
    // give PTb.
    auto name = [&APrefix](const char* Member) { return APrefix + QString::fromLatin1(Member); };
    // The three voltages: raw byte * 5 / 256.
    auto volts = [&](const char* Member) {
        TDoubleVariable* v =
            Local ? TDoubleVariable::CreateLocal(AOwner, name(Member), QStringLiteral("V"), 1)
                  : TDoubleVariable::CreateParam(AOwner, name(Member), 0, QStringLiteral("V"), 1);
        // All three voltages use the fuel-pressure byte conversions from ModuleCommon, in both
        // directions.
        v->SetEvents(ModuleCommon->Handler(&TModuleCommon::RawByteFuelPressToDoubleValue),
                     ModuleCommon->Handler(&TModuleCommon::ValueDoubleFuelPressToRawByte));
        return v;
    };
    // The four trims are byte-percent doubles, local or parameter with default 0 as the point is.
    auto trim = [&](const char* Member) {
        return Local ? ModuleCommon->DoubleBytePercentLocal(AOwner, name(Member))
                     : ModuleCommon->DoubleBytePercentParam(AOwner, name(Member), 0);
    };
    FTb = Local ? ModuleCommon->InjTimeMsLocal(AOwner, name("Tb"))
                : ModuleCommon->InjTimeMsParam(AOwner, name("Tb"), 0);
    FPcolClass = Local ? TByteVariable::CreateLocal(AOwner, name("PcolClass"))
                       : TByteVariable::CreateParam(AOwner, name("PcolClass"), 0);
    // The seven optional variables exist only when HasParams() is true; CopyFrom, ResetDefault and
    // Clear test it again before touching Params().
    if (HasParams()) {
        FFuelPressure = volts("FuelPressure");
        FOutput1 = volts("Output1");
        FInput3 = volts("Input3");
        FStFtB1 = trim("StFtB1");
        FLtFtB1 = trim("LtFtB1");
        FStFtB2 = trim("StFtB2");
        FLtFtB2 = trim("LtFtB2");
    }
    // Always local and never added to a data command; only CalculateLocalValues writes it.
    FLocalPcol = TSingleVariable::CreateLocal(AOwner, name("LocalPcol"), QStringLiteral("bar"));
}

TMapPoint* TMapPoint::Create(TVariableList* AOwner, const QString& APrefix) {
    auto* p = new TMapPoint(AOwner);
    p->CreateVariables(AOwner, APrefix, false);
    return p;
}

TMapPoint* TMapPoint::CreateLocal(TVariableList* AOwner, const QString& APrefix) {
    auto* p = new TMapPoint(AOwner);
    p->CreateVariables(AOwner, APrefix, true);
    return p;
}

TRpmMapPoint* TRpmMapPoint::Create(TVariableList* AOwner, const QString& APrefix) {
    auto* p = new TRpmMapPoint(AOwner);
    p->CreateVariables(AOwner, APrefix, false);
    return p;
}

TRpmMapPoint* TRpmMapPoint::CreateLocal(TVariableList* AOwner, const QString& APrefix) {
    auto* p = new TRpmMapPoint(AOwner);
    p->CreateVariables(AOwner, APrefix, true);
    return p;
}

std::array<TVariable*, 7> TMapPoint::Params() const {
    // Fixed order: CopyFrom pairs entries by index between two points, so both sides must build
    // the array alike.
    return {FFuelPressure, FOutput1, FInput3, FStFtB1, FLtFtB1, FStFtB2, FLtFtB2};
}

void TMapPoint::AddVariables(TDataCommand* Command) {
    // Only Tb and the pressure class are sent with the data command; the optional params and
    // LocalPcol are not.
    Command->AddVariable(FTb);
    Command->AddVariable(FPcolClass);
}

void TMapPoint::CalculateLocalValues(double PcolClassStep, double MinInterestingPcol) {
    // Class number times step plus the lowest pressure of interest, e.g. class 3, step 0.1 and
    // minimum 0.5 give 0.8 bar.
    FLocalPcol->SetDoubleValue(FPcolClass->IntValue() * PcolClassStep + MinInterestingPcol);
}

void TMapPoint::CopyFrom(TMapPoint* Other) {
    FTb->SetDoubleValue(Other->FTb->DoubleValue());
    FPcolClass->SetIntValue(Other->FPcolClass->IntValue());
    // Both points must have params. Copying between a point with params and one without copies Tb
    // and the class only.
    if (HasParams() && Other->HasParams()) {
        const auto mine = Params();
        const auto theirs = Other->Params();
        for (std::size_t i = 0; i < mine.size(); ++i) {
            mine[i]->SetDoubleValue(theirs[i]->DoubleValue());
        }
    }
}

void TMapPoint::ResetDefault() {
    FTb->ResetDefault(true);
    FPcolClass->ResetDefault(true);
    // Resets the same set of variables that CopyFrom copies, skipping the optional ones when
    // absent.
    if (HasParams()) {
        for (TVariable* v : Params()) {
            v->ResetDefault(true);
        }
    }
}

void TMapPoint::Clear() {
    FTb->Clear(true);
    FPcolClass->Clear(true);
    // Clears the same set of variables as ResetDefault, under the same HasParams guard.
    if (HasParams()) {
        for (TVariable* v : Params()) {
            v->Clear(true);
        }
    }
}

// ------------------------------------------------------------------------------------------------
// Correction points

double TCorrectionPoint::AxisRawToValue(std::uint8_t Raw, double Mult, bool Signed) {
    // A signed byte of 0x80 decodes to exactly -128 whatever the multiplier; any other byte is
    // scaled, e.g. 0xF6 with Mult 1 gives -10.
    if (Signed) {
        return Raw == 0x80 ? -128.0 : static_cast<std::int8_t>(Raw) * Mult;
    }
    // An unsigned 0xFF decodes to exactly 255, not 255 * Mult: with Mult 25, 0xFF gives 255 while
    // byte 40 gives 1000.
    return Raw == 0xFF ? 255.0 : Raw * Mult;
}

std::uint8_t TCorrectionPoint::AxisValueToRaw(double Value, double Mult, bool Signed) {
    // The marker only from its own value; every other value stays clear of it.
    if (Signed) {
        // Only exactly -128 encodes to 0x80. Any other value is scaled and kept within
        // KRawShortIntAboveMarker, e.g. -10 with Mult 1 gives 0xF6.
        return Value == -128.0 ? 0x80 : ToByte(NearestRaw(Value / Mult, KRawShortIntAboveMarker));
    }
    // Only exactly 255 encodes to 0xFF. Otherwise the value is divided by Mult and kept within
    // KRawByteBelowMarker, e.g. 1000 with Mult 25 gives 40, and 1.23 bar with Mult 0.01 gives 123.
    return Value == 255.0 ? 0xFF : ToByte(NearestRaw(Value / Mult, KRawByteBelowMarker));
}

TDoubleVariable* TCorrectionPoint::PointVariableClass(TVariableList* AOwner, const QString& AName,
                                                      const QString& AUnit) {
    // Builds a plain double variable for this point; the universal variant below builds a
    // TFileRawDataDoubleVariable instead. Both set Point so PointAxis can find the owner.
    auto* v = new TPointVariable<TDoubleVariable>(AOwner, AName, AUnit);
    v->MakeParam();
    v->Point = this;
    return v;
}

TDoubleVariable* TUniverCorrectionPoint::PointVariableClass(TVariableList* AOwner, const QString& AName,
                                                            const QString& AUnit) {
    auto* v = new TPointVariable<TFileRawDataDoubleVariable>(AOwner, AName, AUnit);
    v->MakeParam();
    v->Point = this;
    return v;
}

void TCorrectionPoint::Initialize(TVariableList* AOwner, const QString& APrefix, const QString& ARangeUnit,
                                  double ARangeMult, bool ARangeSigned, const QString& AValueUnit,
                                  double AValueMult, bool AValueSigned) {
    // The multipliers and signedness are stored before the variables get their handlers, because
    // PointRawToValue and PointValueToRaw read them on every conversion.
    FRangeUnit = ARangeUnit;
    FRangeMult = ARangeMult;
    FRangeSigned = ARangeSigned;
    FValueUnit = AValueUnit;
    FValueMult = AValueMult;
    FValueSigned = AValueSigned;
    FRange = PointVariableClass(AOwner, APrefix + QStringLiteral("Range"), ARangeUnit);
    FValue = PointVariableClass(AOwner, APrefix + QStringLiteral("Value"), AValueUnit);
    // The cast cannot yield null here, since both PointVariableClass versions create a
    // TPointVariable; a new version must keep doing so.
    dynamic_cast<TPointAxis*>(FValue)->IsRange = false;
    // The disabled markers follow the signedness just set: -128 for a signed axis, 255 for an
    // unsigned one.
    UpdateMarkers();
    for (TDoubleVariable* v : {FRange, FValue}) {
        v->SetRefreshRawData(true);
        // Both variables share the same two functions; IsRange decides at call time which axis
        // settings apply.
        v->SetEvents(TRawValueConversion(&PointRawToValue), TRawValueConversion(&PointValueToRaw));
    }
}

TCorrectionPoint* TCorrectionPoint::Create(TVariableList* AOwner, const QString& APrefix,
                                           const QString& ARangeUnit, double ARangeMult, bool ARangeSigned,
                                           const QString& AValueUnit, double AValueMult, bool AValueSigned) {
    auto* p = new TCorrectionPoint(AOwner);
    // Construction and initialization are split so the point exists before its variables point
    // back to it.
    p->Initialize(AOwner, APrefix, ARangeUnit, ARangeMult, ARangeSigned, AValueUnit, AValueMult,
                  AValueSigned);
    return p;
}

TUniverCorrectionPoint* TUniverCorrectionPoint::Create(TVariableList* AOwner, const QString& APrefix,
                                                       const QString& ARangeUnit, double ARangeMult,
                                                       bool ARangeSigned, const QString& AValueUnit,
                                                       double AValueMult, bool AValueSigned) {
    auto* p = new TUniverCorrectionPoint(AOwner);
    p->Initialize(AOwner, APrefix, ARangeUnit, ARangeMult, ARangeSigned, AValueUnit, AValueMult,
                  AValueSigned);
    return p;
}

void TCorrectionPoint::UpdateMarkers() {
    // These are the same values AxisRawToValue returns for the 0x80 and 0xFF marker bytes, so a
    // disabled byte and its marker compare equal.
    FDisabledRange = FRangeSigned ? -128 : 255;
    FDisabledValue = FValueSigned ? -128 : 255;
}

void TCorrectionPoint::AddVariables(TDataCommand* Command) {
    // Both axes are sent together; their handlers convert through this point's current settings.
    Command->AddVariable(FRange);
    Command->AddVariable(FValue);
}

void TCorrectionPoint::CopyFrom(TCorrectionPoint* Other) {
    // Settings come first: the refresh and the value copy below must already use the source's
    // multipliers and signedness.
    FRangeUnit = Other->FRangeUnit;
    FValueUnit = Other->FValueUnit;
    FRangeMult = Other->FRangeMult;
    FValueMult = Other->FValueMult;
    FRangeSigned = Other->FRangeSigned;
    FValueSigned = Other->FValueSigned;
    FDisabledRange = Other->FDisabledRange;
    FDisabledValue = Other->FDisabledValue;
    // Decoded again first: a value that merely looks equal under the old meaning is still written.
    FRange->Refresh(false);
    FValue->Refresh(false);
    // Decoded values are copied after the refresh, so each one is encoded with the new settings
    // even if it equals the old text.
    FRange->SetDoubleValue(Other->FRange->DoubleValue());
    FValue->SetDoubleValue(Other->FValue->DoubleValue());
}

void TCorrectionPoint::ReconfigureRanges(const QString& AUnit, bool ASigned, double AMult) {
    // The fields must change before Refresh, which decodes the stored byte again with them: byte
    // 40 shows 1000 with Mult 25 and 4.0 after a change to Mult 0.1.
    FRangeUnit = AUnit;
    FRangeSigned = ASigned;
    FRangeMult = AMult;
    UpdateMarkers();
    FRange->Refresh(true);
}

void TCorrectionPoint::ReconfigureValues(const QString& AUnit, bool ASigned, double AMult) {
    // The same order as for the range axis: fields, then markers, then Refresh of the value
    // variable.
    FValueUnit = AUnit;
    FValueSigned = ASigned;
    FValueMult = AMult;
    UpdateMarkers();
    FValue->Refresh(true);
}

// ------------------------------------------------------------------------------------------------
// Linear corrections

void TLinearCorrs::IntValueToString(TVariable* Variable, QString& Formatted) {
    // Prints IntValue with the variable's display format; the constructor pairs this handler with
    // "%d".
    Formatted = Format(Variable->DisplayFormat(), {Variable->IntValue()});
}

TLinearCorrs::TLinearCorrs(TBaseDevState* AOwner, TColor AColor, int ACount, TCorrType ACorrType)
    : QObject(AOwner), FCorrType(ACorrType), FCorrPointCount(ACount) {
    // An out-of-range kind throws before KCurveKinds is indexed with it.
    if (static_cast<int>(ACorrType) >= EnumCount<TCorrType>()) {
        throw EProgrammingError(QStringLiteral("CorrType is UNKNOWN"));
    }
    FDetails.CorrColor = AColor;
    const TCurveKind& kind = KCurveKinds[ACorrType];
    const QString rangeUnit = QString::fromUtf8(kind.RangeUnit);
    // The value axis starts signed with multiplier 1 for every kind; only universal kinds have no
    // unit.
    const QString valueUnit = kind.Universal ? QString() : QStringLiteral("%");
    const TValueToStringConversion asInteger(&TLinearCorrs::IntValueToString);
    // A negative count is treated as zero: nothing is reserved and the loop creates no points.
    FCorrPoints.reserve(static_cast<std::size_t>(std::max(ACount, 0)));
    for (int i = 0; i < ACount; ++i) {
        const QString prefix = AOwner->VarNameF(QString::fromLatin1(kind.Pattern), {i});
        TCorrectionPoint* p = kind.Universal
                                  ? TUniverCorrectionPoint::Create(AOwner, prefix, rangeUnit, kind.RangeMult,
                                                                   kind.RangeSigned, valueUnit, 1, true)
                                  : TCorrectionPoint::Create(AOwner, prefix, rangeUnit, kind.RangeMult,
                                                             kind.RangeSigned, valueUnit, 1, true);
        // The variables keep the untranslated units; the point keeps them as shown.
        p->FRangeUnit = rangeUnit.isEmpty() ? rangeUnit : Translate(rangeUnit);
        // The variables keep the untranslated text; this is the shown copy, and an empty unit
        // stays empty.
        p->FValueUnit = valueUnit.isEmpty() ? valueUnit : Translate(valueUnit);
        // Temperatures and rpm ranges show as integers; pressure and universal ranges show one
        // decimal.
        if (kind.RangeAsInteger) {
            p->FRange->SetCustomFormatting(QStringLiteral("%d"), asInteger);
        } else {
            p->FRange->PutDisplayFormat(QStringLiteral("%.1f"));
        }
        // The value axis is always shown as an integer, whatever its unit.
        p->FValue->SetCustomFormatting(QStringLiteral("%d"), asInteger);
        FCorrPoints.push_back(p);
    }
}

namespace {
template <typename E>
E KnownOrUnknown(TByteVariable* Variable) {
    // A missing selector, or an index past the enum after the modulo, gives the enum's first
    // value.
    const int index = Variable ? TypeIndex(Variable->IntValue()) : 0;
    return static_cast<E>(index < EnumCount<E>() ? index : 0);
}
}  // namespace

TLinearCorrFunc TLinearCorrs::GetCorrFunc() const {
    return KnownOrUnknown<TLinearCorrFunc>(FCorrFunc);
}

TLinearCorrRangeType TLinearCorrs::GetRangeType() const {
    return KnownOrUnknown<TLinearCorrRangeType>(FRangeType);
}

TLinearCorrValueType TLinearCorrs::GetValueType() const {
    return KnownOrUnknown<TLinearCorrValueType>(FValueType);
}

bool TLinearCorrs::IsGasCorrCorrection() const {
    // Compares the raw int, not the modulo-128 index that GetCorrFunc uses, so 0x80 plus the
    // GasCorr value does not match.
    return FCorrFunc && FCorrFunc->IntValue() == LinearCorr_FUNC_GasCorr;
}

bool TLinearCorrs::IsEzpCorrection() const {
    return FCorrFunc && FCorrFunc->IntValue() == LinearCorr_FUNC_EzpCorr;
}

namespace {

void SetRangeLimits(TCorrTypeDetails& Details, const TLinearCorrAxisType& Row) {
    Details.RangeMin = Row.Min;
    Details.RangeMax = Row.Max;
    Details.DisplayRangeMin = Row.DisplayMin;
    Details.DisplayRangeMax = Row.DisplayMax;
    Details.RangeStep = Row.Step;
    Details.RangeDist = Row.Dist;
    if (!std::isnan(Row.Increment)) {
        Details.RangeIncrement = Row.Increment;
    }
}

void SetValueLimits(TCorrTypeDetails& Details, const TLinearCorrAxisType& Row) {
    Details.ValueMin = Row.Min;
    Details.ValueMax = Row.Max;
    Details.DisplayValueMin = Row.DisplayMin;
    Details.DisplayValueMax = Row.DisplayMax;
    Details.ValueStep = Row.Step;
    Details.ValueDist = Row.Dist;
    Details.ValueIncrement = Row.Increment;
}

}  // namespace

void TLinearCorrs::BindOptionHandlers() {
    // All three selectors must be assigned before binding; each one gets this object's
    // OnAfterChange hook.
    if (!FCorrFunc || !FRangeType || !FValueType) {
        throw EProgrammingError(QStringLiteral("Options of correction %s not assigned"),
                                {EnumName(FCorrType)});
    }
    // A function change re-derives both axes, because the function decides the EZP value limits.
    FCorrFunc->SetOnAfterChange([this](TVariable* v) { CorrFuncChanged(v); });
    FRangeType->SetOnAfterChange([this](TVariable* v) { RangeTypeChanged(v); });
    FValueType->SetOnAfterChange([this](TVariable* v) { ValueTypeChanged(v); });
    // Selectors that are constants never change: their types' limits apply from the start. The
    // points keep the units their kind gave them.
    SetRangeLimits(FDetails, RangeTypeDetails(FRangeType->IntValue()));
    // Limits are set here without reconfiguring the points, so the points keep the multipliers
    // their kind gave them until a selector actually changes.
    SetValueLimits(FDetails, ValueTypeDetails(FValueType->IntValue()));
}

TLinearCorrAxisType TLinearCorrs::RangeTypeDetails(int RangeTypeByte) const {
    // Starts from a copy of the table row; the overrides below change only this copy.
    TLinearCorrAxisType row = LinearRangeRow(RangeTypeByte);
    const int type = TypeIndex(RangeTypeByte);
    const bool universal = FCorrType == ctUniver1 || FCorrType == ctUniver2;
    // Universal curves with a temperature range get -40..120 for both the limits and the display
    // limits, e.g. ctUniver1 with Tgas instead of the table's -30..100.
    if (universal &&
        (type == LinearCorr_Range_Tgas || type == LinearCorr_Range_Tred || type == LinearCorr_Range_Teng)) {
        row.Min = row.DisplayMin = KUniverTempMin;
        row.Max = row.DisplayMax = KUniverTempMax;
    }
    // For the internal-pressure curve, Psys and Pcol ranges start at 0.2 instead of 0; the maximum
    // of 2.5 stays.
    if (FCorrType == ctPsysInt && (type == LinearCorr_Range_Psys || type == LinearCorr_Range_Pcol)) {
        row.Min = row.DisplayMin = KPsysIntPressureMin;
    }
    return row;
}

TLinearCorrAxisType TLinearCorrs::ValueTypeDetails(int ValueTypeByte) const {
    const int type = TypeIndex(ValueTypeByte);
    // Only PercentSigned depends on the curve: ctPsysInt gets its own -80..127 row, and an EZP
    // function caps the maximum at 0, leaving -80..0.
    if (type == LinearCorr_Value_PercentSigned) {
        if (FCorrType == ctPsysInt) {
            return KPsysIntPercentRow;
        }
        TLinearCorrAxisType row = LinearValueRow(type);
        if (IsEzpCorrection()) {
            row.Max = 0;
        }
        return row;
    }
    return LinearValueRow(type);
}

void TLinearCorrs::RangeTypeChanged(TVariable* Variable) {
    // Reads the selector itself rather than the variable passed in, so CorrFuncChanged can call
    // this with FRangeType.
    const TLinearCorrAxisType row = RangeTypeDetails(FRangeType->IntValue());
    SetRangeLimits(FDetails, row);
    const QString unit = AxisUnit(row);
    for (TCorrectionPoint* p : FCorrPoints) {
        // The row's step becomes each point's range multiplier, and the points refresh their
        // stored bytes with it.
        p->ReconfigureRanges(unit, row.Signed, row.Step);
    }
    // The owner's callback runs last, after the limits and points are consistent.
    if (FCorrOptionsAfterChange) {
        FCorrOptionsAfterChange(Variable);
    }
}

void TLinearCorrs::ValueTypeChanged(TVariable* Variable) {
    const TLinearCorrAxisType row = ValueTypeDetails(FValueType->IntValue());
    SetValueLimits(FDetails, row);
    const QString unit = AxisUnit(row);
    for (TCorrectionPoint* p : FCorrPoints) {
        p->ReconfigureValues(unit, row.Signed, row.Step);
    }
    // The actual-correction variable takes the new unit and is refreshed so it shows in it.
    if (FActualCorr) {
        FActualCorr->PutVarUnit(unit);
        FActualCorr->Refresh(true);
    }
    if (FCorrOptionsAfterChange) {
        FCorrOptionsAfterChange(Variable);
    }
}

void TLinearCorrs::CorrFuncChanged(TVariable* Variable) {
    // The value limits of an EZP correction differ, so both axes are worked out again.
    RangeTypeChanged(FRangeType);
    ValueTypeChanged(FValueType);
    if (FCorrOptionsAfterChange) {
        FCorrOptionsAfterChange(Variable);
    }
}

// ------------------------------------------------------------------------------------------------
// Correction-map cells

TMapCorrsValueVariable* TMapCorrsValueVariable::Create(TVariableList* AOwner, const QString& AUnit,
                                                       const QString& AName) {
    // A variable with no default value; callers either make it local or call Init before use.
    return new TMapCorrsValueVariable(AOwner, AName, AUnit, 1);
}

TMapCorrsValueVariable* TMapCorrsValueVariable::CreateParam(TVariableList* AOwner, const QString& AUnit,
                                                            int ADefault, const QString& AName) {
    auto* v = new TMapCorrsValueVariable(AOwner, AName, AUnit, 1);
    // Sets both the default and the current value to ADefault, then reformats the text to match.
    v->MakeDoubleParam(ADefault);
    v->FDoubleValue = ADefault;
    v->FormatValue();
    return v;
}

void TMapCorrsValueVariable::Init(TByteVariable* AValueTypeRWVar) {
    // The selector must be set before the handlers, since every conversion reads it through
    // RequireValueType.
    FValueTypeRWVar = AValueTypeRWVar;
    SetRefreshRawData(true);
    // The guard keeps a repeated Init with the same selector from registering this cell twice.
    if (!AValueTypeRWVar->HasDependentVariable(this)) {
        AValueTypeRWVar->AddDependentVariables({this});
    }
    SetEvents(TRawValueConversion(&CellRawToValueHandler), TRawValueConversion(&CellValueToRawHandler),
              TValueToStringConversion(&CellValueToStringHandler));
}

void TMapCorrsValueVariable::InitOverrideVariables(TVariable* AMin, TVariable* AMax) {
    FMinOverrideVar = AMin;
    FMaxOverrideVar = AMax;
    // Either override may be null; each present one gets this cell as a dependent variable, once
    // only.
    for (TVariable* v : {AMin, AMax}) {
        if (v && !v->HasDependentVariable(this)) {
            v->AddDependentVariables({this});
        }
    }
}

int TMapCorrsValueVariable::RequireValueType(const char* Where) const {
    // Throws when Init was never called; Where names the calling method in the message.
    if (!FValueTypeRWVar) {
        throw EProgrammingError(
            QStringLiteral("Not assigned FValueTypeRWVar (see: %1)").arg(QLatin1String(Where)));
    }
    return FValueTypeRWVar->IntValue();
}

double TMapCorrsValueVariable::ValueTypeRawToValue(int TypeByte, std::uint8_t RawByte) {
    // Static lookups through CellType, so any type byte works: unknown types use the catch-all
    // row.
    return CellRawToValue(CellType(TypeByte), RawByte);
}

std::uint8_t TMapCorrsValueVariable::ValueTypeValueToRaw(int TypeByte, double Value) {
    return CellValueToRaw(CellType(TypeByte), Value);
}

void TMapCorrsValueVariable::ValueTypeMinMax(int TypeByte, double& Min, double& Max) {
    const TCellType& row = CellType(TypeByte);
    Min = row.Min;
    Max = row.Max;
}

QString TMapCorrsValueVariable::ValueTypeFormat(int TypeByte) {
    return QString::fromLatin1(CellType(TypeByte).Format);
}

double TMapCorrsValueVariable::ValueTypeEditStep(int TypeByte) {
    return CellType(TypeByte).EditStep;
}

double TMapCorrsValueVariable::CorrsValueTypeDoubleValue(std::uint8_t RawByte) const {
    return ValueTypeRawToValue(RequireValueType("CorrsValueTypeDoubleValue"), RawByte);
}

std::uint8_t TMapCorrsValueVariable::CorrsValueTypeRawByte(double Value) const {
    return ValueTypeValueToRaw(RequireValueType("CorrsValueTypeRWRawByte"), Value);
}

// Overrides replace the table limit outright, e.g. PercentSigned -99..99 with a maximum override
// of 20 becomes -99..20.
void TMapCorrsValueVariable::GetValidValuesMinMax(double& Min, double& Max) const {
    ValueTypeMinMax(RequireValueType("CorrsValueTypeRWValidValues"), Min, Max);
    if (FMinOverrideVar) {
        Min = FMinOverrideVar->DoubleValue();
    }
    if (FMaxOverrideVar) {
        Max = FMaxOverrideVar->DoubleValue();
    }
}

QString TMapCorrsValueVariable::CorrsValueTypeFormatString() const {
    return ValueTypeFormat(RequireValueType("CorrsValueTypeFormatString"));
}

void TMapCorrsValueVariable::CorrsValueToString(TVariable* Variable, QString& Formatted) {
    const double value = Variable->DoubleValue();
    // Zero is always printed as "0", e.g. a PercentSignedHalf cell at 0 shows "0" rather than
    // "0.0".
    Formatted =
        value == 0 ? Format(QStringLiteral("%.0f"), {value}) : Format(CorrsValueTypeFormatString(), {value});
}

void TMapCorrsValueVariable::SetNewValue(double Value) {
    // Nothing is written when the value is unchanged; otherwise the value goes through its byte,
    // so the result lands on the type's grid.
    if (!ValueDiffers(Value)) {
        return;
    }
    // Stores the encoded byte as the raw data, e.g. PercentSignedHalf 1.3 is scaled to 2.6 and
    // NearestRaw picks the byte.
    SetRawData(TRawData{CorrsValueTypeRawByte(Value)}, true);
}

void TMapCorrsValueVariable::UpdateInvalidValueFlag() {
    double min = 0;
    double max = 0;
    GetValidValuesMinMax(min, max);
    const double value = FDoubleValue;
    // Uses the stored double with KCellTolerance on both sides: with limits 0..63, 63.0005 stays
    // valid while 63.5 is invalid.
    FIsInvalidValue = value < min - KCellTolerance || value > max + KCellTolerance;
}

// ------------------------------------------------------------------------------------------------
// Correction maps

TMapCorrsRange TMapCorrs::MapCorrsRange(int RangeType) {
    const TMapRangeRow* row = MapRangeRow(RangeType);
    // Unknown range types give a default-constructed range rather than throwing.
    return row ? row->Range : TMapCorrsRange{};
}

const std::array<double, KMapCorrsPoints>* TMapCorrs::MapCorrsRangeDefaults(int RangeType) {
    const TMapRangeRow* row = MapRangeRow(RangeType);
    return row ? row->Defaults : nullptr;
}

QString TMapCorrs::GetMapCorrsRangeDisplayFormat(int MapRange) {
    const auto& rows = MapRangeRows();
    // Compares the argument directly, without TypeIndex, so 0x82 gets "%f" although MapRangeRow
    // would treat it as type 2.
    if (MapRange < 0 || MapRange >= static_cast<int>(rows.size())) {
        return QStringLiteral("%f");
    }
    return QString::fromLatin1(rows[static_cast<std::size_t>(MapRange)].Format);
}

TMapCorrs::TAxis TMapCorrs::Rows() {
    // Rows use the X arrays and columns the Y arrays; both axes share one set of axis methods
    // through this bundle.
    return {FCorrsRangeRows, &FRangeX, &FLocalRangeX, FRangeXStep, &FSignedRangeRows};
}

TMapCorrs::TAxis TMapCorrs::Cols() {
    return {FCorrsRangeCols, &FRangeY, &FLocalRangeY, FRangeYStep, &FSignedRangeCols};
}

TMapCorrs::TMapCorrs(TBaseDevState* AOwner, TMapCorrsNumber ACorrNum, TSectionName AConfigSection,
                     TSectionName AValuesSection, TMapCorrsValueVariable* AActualValue,
                     TByteVariable* AActualRange)
    : QObject(AOwner), FCorrNum(ACorrNum), FActualValue(AActualValue), FActualRange(AActualRange) {
    // Maps are numbered from 1 in names, so the first enum value is named MapCorrs1.
    const int number = static_cast<int>(ACorrNum) + 1;
    FName = Format(QStringLiteral("MapCorrs%d"), {number});
    auto name = [this, AOwner](const char* Member) {
        return AOwner->VarNameF(QStringLiteral("%s_") + QString::fromLatin1(Member), {FName});
    };
    auto indexed = [this, AOwner](const char* Member, int Index) {
        return AOwner->VarNameF(QStringLiteral("%s_") + QString::fromLatin1(Member) + QStringLiteral("_%d"),
                                {FName, Index});
    };

    // Configuration variables are created in AConfigSection and the cells below in AValuesSection;
    // the switch must come before each group.
    AOwner->VariableSection(AConfigSection);
    FCorrsRangeType = TByteVariable::CreateParam(AOwner, name("CorrsRangeType"), 0);
    FCorrsBank = TByteVariable::CreateParam(AOwner, name("CorrsBank"), 0);
    FCorrsBitOptions = TBoolByteVariable::CreateParam(AOwner, name("CorrsBitOptions"), 0);
    // Enabled and read-only are bits 0x01 and 0x02 of the bit-options byte.
    FCorrsEnabled =
        TBoolByteVariable::CreateMasked(AOwner, name("CorrsEnabled"), QString(), FCorrsBitOptions, 0x01);
    FCorrsReadOnly =
        TBoolByteVariable::CreateMasked(AOwner, name("CorrsReadOnly"), QString(), FCorrsBitOptions, 0x02);
    for (int i = 0; i < KMapCorrsPoints; ++i) {
        FRangeX[static_cast<std::size_t>(i)] = TByteVariable::CreateParam(AOwner, indexed("RangeX", i), 0);
    }
    for (int i = 0; i < KMapCorrsPoints; ++i) {
        FRangeY[static_cast<std::size_t>(i)] = TByteVariable::CreateParam(AOwner, indexed("RangeY", i), 0);
    }
    FCorrsFunction = TByteVariable::CreateParam(AOwner, name("CorrsFunction"), 0);
    FCorrsValuesTypeRW = TByteVariable::CreateParam(AOwner, name("CorrsValuesTypeRW"), 0);
    FCorrsRangeRows = TByteVariable::CreateParam(AOwner, name("CorrsRangeRows"), 0);
    FCorrsRangeCols = TByteVariable::CreateParam(AOwner, name("CorrsRangeCols"), 0);
    auto local = [AOwner](const QString& Name, const QString& Fmt) {
        TDoubleVariable* v = TDoubleVariable::CreateLocal(AOwner, Name, QString(), 8);
        v->UseStandardConversion();
        v->PutDisplayFormat(Fmt);
        return v;
    };
    for (int i = 0; i < KMapCorrsPoints; ++i) {
        // Rows show one decimal and columns none until a range type sets each axis's own format.
        FLocalRangeX[static_cast<std::size_t>(i)] = local(indexed("LocalRangeX", i), QStringLiteral("%.01f"));
    }
    for (int i = 0; i < KMapCorrsPoints; ++i) {
        FLocalRangeY[static_cast<std::size_t>(i)] = local(indexed("LocalRangeY", i), QStringLiteral("%.0f"));
    }
    FLocalSpreadXMin = TIntVariable::CreateLocal(AOwner, name("LocalSpreadXMin"));
    FLocalSpreadXMax = TIntVariable::CreateLocal(AOwner, name("LocalSpreadXMax"));
    FLocalSpreadYMin = TIntVariable::CreateLocal(AOwner, name("LocalSpreadYMin"));
    FLocalSpreadYMax = TIntVariable::CreateLocal(AOwner, name("LocalSpreadYMax"));
    // Until a range type is chosen the axes read as injection time (rows) and engine speed (columns).
    FRangeXStep = local(name("MapRangeXStep"), QStringLiteral("%f"));
    // 0.1 and 25 match the Tb and Rpm steps in KMapRangeRows.
    FRangeXStep->SetDoubleValue(0.1);
    FRangeYStep = local(name("MapRangeYStep"), QStringLiteral("%f"));
    FRangeYStep->SetDoubleValue(25);

    AOwner->VariableSection(AValuesSection);
    // The cells are most of the program's variables: their names are put together directly.
    const QString cellPrefix = FName + QStringLiteral("_CorrValue_");
    for (int a = 0; a < KMapCorrsPoints; ++a) {
        // Row a, column b is named like MapCorrs1_CorrValue_3_7 and stored at a * KMapCorrsPoints
        // + b.
        const QString rowPrefix = cellPrefix + QString::number(a) + QLatin1Char('_');
        for (int b = 0; b < KMapCorrsPoints; ++b) {
            auto* cell = TMapCorrsValueVariable::CreateParam(AOwner, QString(), 0,
                                                             AOwner->VarName(rowPrefix + QString::number(b)));
            // Every cell decodes through the map's value-type byte.
            cell->Init(FCorrsValuesTypeRW);
            FCorrValue[static_cast<std::size_t>(a * KMapCorrsPoints + b)] = cell;
        }
    }
    FLocalDefaultCorrValue = TMapCorrsValueVariable::Create(AOwner, QString(), name("LocalDefaultCorrValue"));
    FLocalDefaultCorrValue->SetLocalVariable(true);
    // The default value and the actual value share the same selector, so they are read exactly
    // like the cells.
    FLocalDefaultCorrValue->Init(FCorrsValuesTypeRW);
    if (FActualValue) {
        FActualValue->Init(FCorrsValuesTypeRW);
    }
    FLocalRangeRow = TByteVariable::CreateLocal(AOwner, name("LocalRangeRow"));
    FLocalRangeCol = TByteVariable::CreateLocal(AOwner, name("LocalRangeCol"));
    FLocalRangeRowDebug = TByteVariable::CreateLocal(AOwner, name("LocalRangeRowDebug"));
    FLocalRangeColDebug = TByteVariable::CreateLocal(AOwner, name("LocalRangeColDebug"));
    FLocalRangeRowDebug->PutVarDesc(Format(QStringLiteral("MC_%d_Row"), {number}));
    FLocalRangeColDebug->PutVarDesc(Format(QStringLiteral("MC_%d_Col"), {number}));
    FLocalProblemsWithFuncOrValueRW =
        TBoolByteVariable::CreateLocal(AOwner, name("LocalProblemsWithFuncOrValueRW"));

    // Change handlers.
    FCorrsRangeRows->SetOnAfterChange([this](TVariable*) { AxisRangeTypeChanged(Rows()); });
    // Rows() and Cols() are rebuilt on every call; the bundles hold pointers into this object's
    // own members.
    FCorrsRangeCols->SetOnAfterChange([this](TVariable*) { AxisRangeTypeChanged(Cols()); });
    for (int i = 0; i < KMapCorrsPoints; ++i) {
        const auto index = static_cast<std::size_t>(i);
        // A raw change only recomputes its local; a local edit writes the raw byte back unless a
        // recompute is running.
        FRangeX[index]->SetOnAfterChange([this, i](TVariable*) { AxisRawChanged(Rows(), i); });
        FRangeY[index]->SetOnAfterChange([this, i](TVariable*) { AxisRawChanged(Cols(), i); });
        FLocalRangeX[index]->SetOnAfterChange([this, i](TVariable*) { AxisLocalChanged(Rows(), i); });
        FLocalRangeY[index]->SetOnAfterChange([this, i](TVariable*) { AxisLocalChanged(Cols(), i); });
    }
    for (TMapCorrsValueVariable* cell : FCorrValue) {
        // Every cell change updates FInvalidValueLevel through CellChanged.
        cell->SetOnAfterChange([this](TVariable* v) { CellChanged(v); });
    }
    if (FActualRange) {
        FActualRange->SetOnAfterChange([this](TVariable* v) {
            // The byte packs the row in the high nibble and the column in the low nibble, e.g.
            // 0x3A gives row 3, column 10.
            const int cell = v->IntValue();
            FLocalRangeRowDebug->SetIntValue(cell >> 4);
            FLocalRangeColDebug->SetIntValue(cell & 0x0F);
        });
    }
}

double TMapCorrs::AxisDoubleValue(const TAxis& Axis, int Raw) {
    // Only signedness and step matter to BreakPointValue and BreakPointRaw; the zero limits are
    // never read.
    return BreakPointValue({*Axis.Signed, Axis.Step->DoubleValue(), 0, 0, 0}, Raw);
}

int TMapCorrs::AxisRawValue(const TAxis& Axis, double Value) {
    return BreakPointRaw({*Axis.Signed, Axis.Step->DoubleValue(), 0, 0, 0}, Value);
}

TMapCorrsRange TMapCorrs::CorrsRangeX() const {
    return MapCorrsRange(FCorrsRangeRows->IntValue());
}

TMapCorrsRange TMapCorrs::CorrsRangeY() const {
    return MapCorrsRange(FCorrsRangeCols->IntValue());
}

double TMapCorrs::RangeXDoubleValue(int Raw) const {
    // The same conversion as AxisDoubleValue, but from the stored signedness and step of the row
    // axis.
    return BreakPointValue({FSignedRangeRows, FRangeXStep->DoubleValue(), 0, 0, 0}, Raw);
}

double TMapCorrs::RangeYDoubleValue(int Raw) const {
    return BreakPointValue({FSignedRangeCols, FRangeYStep->DoubleValue(), 0, 0, 0}, Raw);
}

int TMapCorrs::RangeXRawValue(double Value) const {
    return BreakPointRaw({FSignedRangeRows, FRangeXStep->DoubleValue(), 0, 0, 0}, Value);
}

int TMapCorrs::RangeYRawValue(double Value) const {
    return BreakPointRaw({FSignedRangeCols, FRangeYStep->DoubleValue(), 0, 0, 0}, Value);
}

void TMapCorrs::RecomputeLocal(const TAxis& Axis, int Index) {
    const auto i = static_cast<std::size_t>(Index);
    // Raised while the local is written, so the AxisLocalChanged hook on that local returns at
    // once instead of writing the raw byte back; the scope guard lowers it again even if the write
    // throws.
    ++FRecomputing;
    const auto guard = qScopeGuard([this] { --FRecomputing; });
    (*Axis.Local)[i]->SetDoubleValue(AxisDoubleValue(Axis, (*Axis.Raw)[i]->IntValue()));
}

void TMapCorrs::RecomputeAllLocals() {
    for (const TAxis& axis : {Rows(), Cols()}) {
        for (int i = 0; i < KMapCorrsPoints; ++i) {
            RecomputeLocal(axis, i);
        }
    }
}

void TMapCorrs::AxisRangeTypeChanged(const TAxis& Axis) {
    // Both signedness and step follow the new type. The step variable is written only when it
    // differs.
    const int type = Axis.RangeType->IntValue();
    const TMapCorrsRange range = MapCorrsRange(type);
    *Axis.Signed = range.Signed;
    if (Axis.Step->DoubleValue() != range.RangeStep) {
        Axis.Step->SetDoubleValue(range.RangeStep);
    }
    const QString format = GetMapCorrsRangeDisplayFormat(type);
    // Worked case: columns switched from Rpm to Teng change the step from 25 to 1 and make the
    // axis signed, so raw 0xF6 now shows as -10.
    for (int i = 0; i < KMapCorrsPoints; ++i) {
        (*Axis.Local)[static_cast<std::size_t>(i)]->PutDisplayFormat(format);
        RecomputeLocal(Axis, i);
    }
    // Recomputes both axes, not just this one, after this axis's format and values are updated.
    RecomputeAllLocals();
}

void TMapCorrs::AxisRawChanged(const TAxis& Axis, int Index) {
    RecomputeLocal(Axis, Index);
}

void TMapCorrs::AxisLocalChanged(const TAxis& Axis, int Index) {
    // During RecomputeLocal the local only mirrors the raw byte, so it must not be snapped and
    // written back.
    if (FRecomputing > 0) {
        return;
    }
    // An edited break-point snaps to the raw grid, also when its raw byte stays the same.
    const auto i = static_cast<std::size_t>(Index);
    (*Axis.Raw)[i]->SetIntValue(ToByte(AxisRawValue(Axis, (*Axis.Local)[i]->DoubleValue())));
    RecomputeLocal(Axis, Index);
}

void TMapCorrs::LoadDefaultBreakPoints(const TAxis& Axis) {
    // Defaults come from the selector's current type, and are converted with the step currently in
    // Axis.Step.
    const auto* defaults = MapCorrsRangeDefaults(Axis.RangeType->IntValue());
    if (!defaults) {
        return;
    }
    // Each local write also snaps its raw byte through AxisLocalChanged; the second pass below
    // writes every raw byte again from the final locals.
    for (std::size_t i = 0; i < defaults->size(); ++i) {
        (*Axis.Local)[i]->SetDoubleValue((*defaults)[i]);
    }
    for (std::size_t i = 0; i < defaults->size(); ++i) {
        (*Axis.Raw)[i]->SetIntValue(ToByte(AxisRawValue(Axis, (*Axis.Local)[i]->DoubleValue())));
    }
}

void TMapCorrs::ChangeRange(const TAxis& Axis, int NewMapRange) {
    // NewMapRange only picks the display format; the defaults come from the selector's value.
    LoadDefaultBreakPoints(Axis);
    const QString format = GetMapCorrsRangeDisplayFormat(NewMapRange);
    for (int i = 0; i < KMapCorrsPoints; ++i) {
        (*Axis.Local)[static_cast<std::size_t>(i)]->PutDisplayFormat(format);
        RecomputeLocal(Axis, i);
    }
    RecomputeAllLocals();
}

void TMapCorrs::ChangeMapCorrsRangeRows(int NewMapRange) {
    ChangeRange(Rows(), NewMapRange);
}

void TMapCorrs::ChangeMapCorrsRangeCols(int NewMapRange) {
    ChangeRange(Cols(), NewMapRange);
}

void TMapCorrs::SetStandardMapCorrs(int ARangeRows, int ARangeCols, int ABank, int ABitOptions, int AFunction,
                                    int AValueType) {
    // The old single range-type byte is cleared, since the rows and columns selectors replace it.
    FCorrsRangeType->SetIntValue(0);
    // Selectors are written before the defaults, so AxisRangeTypeChanged has set each axis's step
    // and signedness before LoadDefaultBreakPoints converts with them.
    FCorrsRangeRows->SetIntValue(ARangeRows);
    FCorrsRangeCols->SetIntValue(ARangeCols);
    FCorrsBank->SetIntValue(ABank);
    FCorrsBitOptions->SetIntValue(ABitOptions);
    FCorrsFunction->SetIntValue(AFunction);
    FCorrsValuesTypeRW->SetIntValue(AValueType);
    LoadDefaultBreakPoints(Rows());
    LoadDefaultBreakPoints(Cols());
}

void TMapCorrs::CopyMapCorrs(TMapCorrs* Source, bool CopyRanges, bool CopyValues, bool CopyOptions) {
    if (CopyRanges) {
        FCorrsRangeType->SetIntValue(Source->FCorrsRangeType->IntValue());
        FCorrsRangeRows->SetIntValue(Source->FCorrsRangeRows->IntValue());
        FCorrsRangeCols->SetIntValue(Source->FCorrsRangeCols->IntValue());
        for (int i = 0; i < KMapCorrsPoints; ++i) {
            const auto index = static_cast<std::size_t>(i);
            // Break-points and cells are copied as raw bytes, so nothing is re-rounded.
            CopyVariableRawData(Source->FRangeX[index], FRangeX[index]);
            CopyVariableRawData(Source->FRangeY[index], FRangeY[index]);
        }
    }
    if (CopyOptions) {
        FCorrsBitOptions->SetIntValue(Source->FCorrsBitOptions->IntValue());
        FCorrsFunction->SetIntValue(Source->FCorrsFunction->IntValue());
        // Options come before the values, so copied cells are read with the source's value type.
        FCorrsValuesTypeRW->SetIntValue(Source->FCorrsValuesTypeRW->IntValue());
    }
    if (CopyValues) {
        for (std::size_t i = 0; i < FCorrValue.size(); ++i) {
            CopyVariableRawData(Source->FCorrValue[i], FCorrValue[i]);
        }
    }
    // Rebuilds every local from the copied raw bytes and steps.
    RecomputeAllLocals();
}

void TMapCorrs::ResetCorrValues() {
    const double value = FLocalDefaultCorrValue->DoubleValue();
    for (TMapCorrsValueVariable* cell : FCorrValue) {
        // Each cell encodes the same double through its own type byte.
        cell->SetDoubleValue(value);
    }
}

bool TMapCorrs::HasCorrValues() const {
    for (TMapCorrsValueVariable* cell : FCorrValue) {
        // A cell counts as set only when it is further than KCellTolerance from zero.
        if (std::fabs(cell->DoubleValue()) > KCellTolerance) {
            return true;
        }
    }
    return false;
}

bool TMapCorrs::CheckAxis(const TAxis& Axis, const char* RangeTitle, const char* OrderTitle,
                          const QString& RangeName, QString& Msg) const {
    // Range types past CalcedPcolWide are not checked and report success.
    if (Axis.RangeType->IntValue() > static_cast<int>(MapCorrs_Range_CalcedPcolWide)) {
        return true;
    }
    const TMapCorrsRange range = MapCorrsRange(Axis.RangeType->IntValue());
    auto fail = [&](const char* Title, const char* Fmt, int Index) {
        if (!Msg.isEmpty()) {
            Msg += QStringLiteral("\r\n");
        }
        Msg += Format(QString::fromLatin1(Fmt), {Translate(Title), Index, RangeName,
                                                 Translate("REQUIRED RESTORATION OF DEFAULT VALUES")});
        return false;
    };
    for (int i = 0; i < KMapCorrsPoints; ++i) {
        const double v = (*Axis.Local)[static_cast<std::size_t>(i)]->DoubleValue();
        // The negated form also rejects a NaN local. Each axis reports only its first fault,
        // appended as one message line with a CRLF separator.
        if (!(v >= range.RangeMin)) {
            return fail(RangeTitle, "  %s(-) [%d] %s\r\n     --> %s", i);
        }
        if (v > range.RangeMax) {
            return fail(RangeTitle, "  %s(+) [%d] %s\r\n     --> %s", i);
        }
        // Break-points must rise strictly: equal neighbours fail the order check.
        if (i > 0 && !((*Axis.Local)[static_cast<std::size_t>(i - 1)]->DoubleValue() < v)) {
            return fail(OrderTitle, "  %s [%d] %s\r\n     --> %s", i);
        }
    }
    return true;
}

void TMapCorrs::CheckLoadedMapCorrs(bool bRepair, QString& Msg) {
    // Msg is cleared first, so it holds only this load's faults.
    Msg.clear();
    const bool rowsOk =
        CheckAxis(Rows(), "Invalid corrections map rows ranges",
                  "Corrections map ranges for rows are set in wrong order", GetMapRangeRows(), Msg);
    // Repair loads defaults for the failing axis only; a failing axis does not stop the other
    // being checked.
    if (bRepair && !rowsOk) {
        LoadDefaultBreakPoints(Rows());
    }
    const bool colsOk =
        CheckAxis(Cols(), "Invalid corrections map columns ranges",
                  "Corrections map ranges for columns are set in wrong order", GetMapRangeCols(), Msg);
    if (bRepair && !colsOk) {
        LoadDefaultBreakPoints(Cols());
    }
    // The legacy mapping runs only when both axes passed. The old byte 1..6 picks a pair, e.g. 3
    // gives rows Pcol and columns Rpm.
    if (rowsOk && colsOk) {
        // The axis pair of older settings files.
        struct TPair {
            TMapCorrsRangeType Rows, Cols;
        };
        static constexpr std::array<TPair, 6> pairs = {{
            {MapCorrs_Range_Tb, MapCorrs_Range_Rpm},
            {MapCorrs_Range_Tb, MapCorrs_Range_Pcol},
            {MapCorrs_Range_Pcol, MapCorrs_Range_Rpm},
            {MapCorrs_Range_Pcol, MapCorrs_Range_Tb},
            {MapCorrs_Range_Rpm, MapCorrs_Range_Tb},
            {MapCorrs_Range_Rpm, MapCorrs_Range_Pcol},
        }};
        // TypeIndex is applied first, so 0x83 maps like 3.
        const int old = TypeIndex(FCorrsRangeType->IntValue());
        if (old >= 1 && old <= static_cast<int>(pairs.size())) {
            FCorrsRangeRows->SetIntValue(pairs[static_cast<std::size_t>(old - 1)].Rows);
            FCorrsRangeCols->SetIntValue(pairs[static_cast<std::size_t>(old - 1)].Cols);
        }
    }
    // Cleared whether or not it was mapped, so a later load does not map it again.
    FCorrsRangeType->SetIntValue(0);
}

double TMapCorrs::GetMapCorrsValueStepFromValuesTypeRW() const {
    // The step comes from the cell-type table of the map's value type; unknown types use the
    // catch-all row's step of 1.
    return TMapCorrsValueVariable::ValueTypeEditStep(FCorrsValuesTypeRW->IntValue());
}

QString TMapCorrs::GetMapCorrsRangeName(int MapRange) const {
    if (!FOnGetRangeName) {
        throw EProgrammingError(QStringLiteral("GetMapCorrsRangeName - OnGetRangeName not assigned"));
    }
    // The range byte is masked to 8 bits before it is cast to the enum for the callback.
    return FOnGetRangeName(static_cast<TMapCorrsRangeType>(MapRange & 0xFF));
}

QString TMapCorrs::GetMapRangeRows() const {
    return GetMapCorrsRangeName(FCorrsRangeRows->IntValue());
}

QString TMapCorrs::GetMapRangeCols() const {
    return GetMapCorrsRangeName(FCorrsRangeCols->IntValue());
}

QString TMapCorrs::FormatMapCorrsName(TMapCorrsFormatOption Option) const {
    struct TNameRow {
        const char* FullDesc;
        const char* ShortCaption;
        // Positions follow TMapCorrsNumber: position 4 gives "Adding petrol map 1", position 7
        // gives "Gas angle offset map" with no number.
        int Number;  // 0: the text alone
    };
    // clang-format off
    static constexpr std::array<TNameRow, EnumCount<TMapCorrsNumber>()> names = {{
        {"Corrections map", "M", 1}, {"Corrections map", "M", 2}, {"Corrections map", "M", 3},
        {"Corrections map", "M", 4}, {"Adding petrol map", "Add.", 1}, {"Adding petrol map", "Add.", 2},
        {"Adding petrol map", "Add.", 3}, {"Gas angle offset map", ".Ang. offset", 0},
        {"Adding petrol map", "Add.", 4}, {"Corrections map", "M", 5}, {"..Analog map", "..An.", 1},
        {"..Analog map", "..An.", 2},
    }};
    // clang-format on
    const int n = static_cast<int>(FCorrNum);
    // A number outside the table gives an empty name.
    if (n < 0 || n >= static_cast<int>(names.size())) {
        return QString();
    }
    const TNameRow& row = names[static_cast<std::size_t>(n)];
    const QString text = Translate(Option == cfoFullDesc ? row.FullDesc : row.ShortCaption);
    return row.Number == 0 ? text : Format(QStringLiteral("%s %d"), {text, row.Number});
}

QString TMapCorrs::FormatMapCorrsCaption() const {
    const QString caption = FormatMapCorrsName(cfoShortCaption);
    // Both banks and no bank show the caption alone; any other bank value is shown with "(?)".
    switch (FCorrsBank->IntValue()) {
        case MapCorrs_BANK_1:
            return Format(QStringLiteral("%s: %s"), {caption, Translate("B1")});
        case MapCorrs_BANK_2:
            return Format(QStringLiteral("%s: %s"), {caption, Translate("B2")});
        case MapCorrs_BANK_1_AND_2:
        case MapCorrs_BANK_None:
            return Format(QStringLiteral("%s"), {caption});
        default:
            return Format(QStringLiteral("%s: %s"), {caption, QStringLiteral("(?)")});
    }
}

QString TMapCorrs::FormatBankAssignment() const {
    static constexpr std::array<const char*, EnumCount<TMapCorrsBank>()> banks = {"Unknown", "B1", "B2",
                                                                                  "B1+B2", "B1+B2"};
    const int bank = FCorrsBank->IntValue();
    // Values past the table are shown as translated "Unknown" with the number, e.g. "Unknown [7]".
    if (bank < static_cast<int>(banks.size())) {
        return Translate(banks[static_cast<std::size_t>(bank)]);
    }
    return Format(QStringLiteral("%s [%d]"), {Translate("Unknown"), bank});
}

void TMapCorrs::Transform() {
    // Transposes the map: the selectors and break-points of rows and columns are swapped.
    SwapVariableValues(FCorrsRangeRows, FCorrsRangeCols);
    for (int i = 0; i < KMapCorrsPoints; ++i) {
        const auto index = static_cast<std::size_t>(i);
        SwapVariableValues(FRangeX[index], FRangeY[index]);
        // Only pairs with j < i are touched, so each off-diagonal pair swaps once and the diagonal
        // stays in place.
        for (int j = 0; j < i; ++j) {
            // Raw bytes, so no cell is re-rounded on the way.
            TMapCorrsValueVariable* a = Cell(i, j);
            TMapCorrsValueVariable* b = Cell(j, i);
            const TRawData raw = a->RawData();
            a->SetRawData(b->RawData(), true);
            b->SetRawData(raw, true);
        }
    }
}

bool TMapCorrs::IsCorrActiveAndUsingTeng() const {
    // True only when the enabled bit is set and either axis uses engine temperature.
    return FCorrsEnabled->Enabled() && (FCorrsRangeRows->IntValue() == MapCorrs_Range_Teng ||
                                        FCorrsRangeCols->IntValue() == MapCorrs_Range_Teng);
}

bool TMapCorrs::IsCorrActiveAndUsingObdLoad() const {
    // The same enabled test as above, with the axis compared against the OBD load type.
    return FCorrsEnabled->Enabled() && (FCorrsRangeRows->IntValue() == MapCorrs_Range_LoadObd ||
                                        FCorrsRangeCols->IntValue() == MapCorrs_Range_LoadObd);
}

bool TMapCorrs::IsCorrActiveAndUsingSpeed() const {
    // The same enabled test as above, with the axis compared against the OBD speed type.
    return FCorrsEnabled->Enabled() && (FCorrsRangeRows->IntValue() == MapCorrs_Range_SpeedObd ||
                                        FCorrsRangeCols->IntValue() == MapCorrs_Range_SpeedObd);
}

void TMapCorrs::CellChanged(TVariable* Variable) {
    auto* cell = AsCell(Variable);
    const bool wasInvalid = cell->IsInvalidValue();
    cell->UpdateInvalidValueFlag();
    if (cell->IsInvalidValue() != wasInvalid) {
        // The level moves only when the flag flips: a valid cell turning invalid adds 1, and
        // turning valid again subtracts 1.
        FInvalidValueLevel += cell->IsInvalidValue() ? 1 : -1;
    }
}
