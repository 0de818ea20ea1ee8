/*
 * Builds, once and on first use, a row table from fifteen firing orders. For each order of n
 * cylinder channels and each offset k from 1 to n, a row maps every channel to the channel k
 * places later in the order. Sequence values number these rows from 1, family after family, with 0
 * reserved for the unknown row. The public functions look a value up and fall back to the unknown
 * row, "Unknown", all-unused positions or 0 outside 1..94. A separate fixed table gives one row
 * per cylinder-pair value.
 */
#include "Modules.DI.Sequences.h"

#include "Lib.Types.h"

#include <QStringList>
#include <algorithm>
#include <vector>

namespace {

// Fills every entry of a row or position table that has no channel.
constexpr std::uint8_t KUnused = 7;

struct TFamily {
    std::vector<std::uint8_t> Order;  // the firing order: cylinder channels
    bool Dx2;
};

// The fifteen firing orders in value order; offsets k = 1 .. n follow each other.
const TFamily KFamilies[] = {
    {{1, 3, 4, 2}, false},
    {{1, 2, 4, 3}, false},
    {{1, 2, 3}, false},
    {{1, 3, 2}, false},
    {{1, 4, 3, 6, 2, 5}, false},
    {{1, 2, 5, 6, 3, 4}, false},
    {{1, 3, 8, 4, 2, 5}, true},
    {{1, 2, 5, 4, 3, 8}, true},
    {{1, 5, 4, 8, 6, 3, 7, 2}, false},
    {{1, 8, 7, 2, 6, 5, 4, 3}, false},
    {{1, 5, 4, 2, 6, 3, 7, 8}, false},
    {{1, 3, 7, 2, 6, 5, 4, 8}, false},
    {{1, 8, 4, 3, 6, 5, 7, 2}, false},
    {{1, 5, 6, 3, 4, 8, 7, 2}, true},
    {{1, 8, 7, 2, 4, 5, 6, 3}, true},
};
constexpr int KFamilyCount = static_cast<int>(std::size(KFamilies));
// Family 8 (index 7) numbers its offsets apart from the others.
constexpr int KSeparateFamily = 7;

// Value 0 keeps Family -1 and Shift 0; Value never hands it out, so callers use their own
// fallbacks.
struct TValue {
    TDIGasTabRow Row;
    int Family = -1;
    int Shift = 0;
};

struct TTables {
    // 95 = value 0 plus 4 + 4 + 3 + 3 + four families of 6 and seven families of 8 rows.
    std::array<TValue, 95> Values{};
    std::array<TInjectorNumberSimpleByteArray, KFamilyCount> Positions{};
    TInjectorNumberSimpleByteArray Unused{};
};

[[noreturn]] void TableFault(int Value, const char* What) {
    throw EProgrammingError(QStringLiteral("DI gas table %d: %s"), {Value, What});
}

// Ordinary offsets take ids 1..74, full turns (k = n) take 75..88, and every offset of the
// separate family takes 89..94; the checks below hold the builder to exactly these ranges.
TTables Build() {
    TTables t;
    t.Unused.fill(KUnused);
    t.Values[0].Row = {t.Unused, 0};
    int value = 1;
    int nextId = 1;
    int nextFullTurnId = 75;
    int nextSeparateId = 89;
    for (int f = 0; f < KFamilyCount; ++f) {
        const std::vector<std::uint8_t>& order = KFamilies[f].Order;
        const int n = static_cast<int>(order.size());
        TInjectorNumberSimpleByteArray& positions = t.Positions[static_cast<std::size_t>(f)];
        positions.fill(KUnused);
        for (int p = 0; p < n; ++p) {
            // Each channel maps to its 1-based place in the firing order: {1, 3, 4, 2} gives 1, 4,
            // 2, 3 for channels 1..4, and 7 for the rest.
            positions[order[static_cast<std::size_t>(p)] - 1U] = static_cast<std::uint8_t>(p + 1);
        }
        for (int k = 1; k <= n; ++k, ++value) {
            TValue& v = t.Values[static_cast<std::size_t>(value)];
            v.Family = f;
            v.Shift = k;
            v.Row.Entries.fill(KUnused);
            for (int p = 0; p < n; ++p) {
                // For {1, 3, 4, 2} with k = 1, channels 1..4 map to 3, 1, 4, 2. With k = n, every
                // channel maps to itself.
                v.Row.Entries[order[static_cast<std::size_t>(p)] - 1U] =
                    order[static_cast<std::size_t>((p + k) % n)];
            }
            if (f == KSeparateFamily) {
                v.Row.Id = static_cast<std::uint8_t>(nextSeparateId++);
            } else if (k == n) {
                v.Row.Id = static_cast<std::uint8_t>(nextFullTurnId++);
            } else {
                v.Row.Id = static_cast<std::uint8_t>(nextId++);
            }
        }
    }
    // Checked once: every value of the enumeration has its row, and the ids are the controller's.
    if (value != EnumCount<TDIIgnitionSequence>()) {
        TableFault(value, "the families do not cover the enumeration");
    }
    if (nextId != 75 || nextFullTurnId != 89 || nextSeparateId != 95) {
        TableFault(value, "ids out of their ranges");
    }
    // Each name must contain "_minus<k>_" for its offset and end in "_dx2" exactly when its family
    // is flagged.
    for (int s = 1; s < value; ++s) {
        const TValue& v = t.Values[static_cast<std::size_t>(s)];
        const QString name = EnumName(static_cast<TDIIgnitionSequence>(s));
        if (!name.contains(QStringLiteral("_minus%1_").arg(v.Shift)) ||
            name.endsWith(QLatin1String("_dx2")) != KFamilies[v.Family].Dx2) {
            TableFault(s, "the name does not fit its family and offset");
        }
    }
    return t;
}

const TTables& Tables() {
    // Built on first call; if Build throws, the language retries initialisation on the next call.
    static const TTables tables = Build();
    return tables;
}

// Only 1..count-1 are found; 0 and anything outside give nullptr.
const TValue* Value(int Sequence) {
    if (Sequence < 1 || Sequence >= EnumCount<TDIIgnitionSequence>()) {
        return nullptr;
    }
    return &Tables().Values[static_cast<std::size_t>(Sequence)];
}

// Family 0 gives "1 - 3 - 4 - 2".
QString FamilyCaption(int Family) {
    QStringList parts;
    for (std::uint8_t c : KFamilies[Family].Order) {
        parts << QString::number(c);
    }
    return parts.join(QStringLiteral(" - "));
}

const TDIPairRow KPairs[] = {
    {{7, 7, 7, 7, 7, 7, 7, 7}, "Unknown", 0, false, false},
    {{4, 3, 2, 1, 7, 7, 7, 7}, "1-4,  2-3", 4, true, true},
    {{2, 3, 1, 7, 7, 7, 7, 7}, "1-2,  2-3,  3-1", 3, true, false},
    {{3, 1, 2, 7, 7, 7, 7, 7}, "1-3,  2-1,  3-2", 3, true, false},
    {{4, 5, 6, 1, 2, 3, 7, 7}, "1-4,  2-5,  3-6", 6, true, false},
    {{5, 6, 4, 3, 1, 2, 7, 7}, "1-5,  2-6,  3-4", 6, true, false},
    {{6, 3, 2, 5, 4, 1, 7, 7}, "1-6,  2-3,  4-5", 6, true, false},
    {{6, 4, 5, 2, 3, 1, 7, 7}, "1-6,  2-4,  3-5", 6, true, false},
    {{4, 3, 2, 1, 8, 7, 7, 5}, "1-4,  2-3,  5-8", 6, false, true},
    {{6, 8, 5, 7, 3, 1, 4, 2}, "1-6,  2-8,  5-3,  4-7", 8, true, false},
    {{6, 3, 2, 7, 8, 1, 4, 5}, "1-6,  2-3,  5-8,  4-7", 8, true, false},
    {{4, 3, 2, 1, 8, 7, 6, 5}, "1-4,  2-3,  5-8,  6-7", 8, false, true},
};
// Ties the pair rows to the enumeration, one row per value, with row 0 as the fallback.
static_assert(std::size(KPairs) == static_cast<std::size_t>(EnumCount<TDICylinderPair>()));

}  // namespace

const TDIGasTabRow& DIGasTabRow(int Sequence) {
    const TValue* v = Value(Sequence);
    return v ? v->Row : Tables().Values[0].Row;
}

QString DIGasTabCaption(int Sequence) {
    const TValue* v = Value(Sequence);
    return v ? FamilyCaption(v->Family) : QStringLiteral("Unknown");
}

const TInjectorNumberSimpleByteArray& DIFiringPositions(int Sequence) {
    const TValue* v = Value(Sequence);
    return v ? Tables().Positions[static_cast<std::size_t>(v->Family)] : Tables().Unused;
}

int DIGasTabShift(int Sequence) {
    const TValue* v = Value(Sequence);
    return v ? v->Shift : 0;
}

int DIGasTabCylinders(int Sequence) {
    // Fixed ranges that follow the family order: values 1..8 are families 0 and 1, 9..14 are 2 and
    // 3, 15..38 are the four six-channel families, and 39..94 are the rest. Anything else gives 0.
    if (Sequence >= 1 && Sequence <= 8) {
        return 4;
    }
    if (Sequence >= 9 && Sequence <= 14) {
        return 3;
    }
    if (Sequence >= 15 && Sequence <= 38) {
        return 6;
    }
    if (Sequence >= 39 && Sequence <= 94) {
        return 8;
    }
    return 0;
}

bool DIGasTabIsLastOffset(int Sequence) {
    const TValue* v = Value(Sequence);
    // The last offset of a family is its full turn, the row that maps every channel to itself.
    return v && v->Shift == static_cast<int>(KFamilies[v->Family].Order.size());
}

bool DIGasTabIsDx2(int Sequence) {
    const TValue* v = Value(Sequence);
    return v && KFamilies[v->Family].Dx2;
}

bool DIGasTabAllowed(int Sequence, bool Pcb0) {
    if (!Value(Sequence)) {
        return false;
    }
    if (Pcb0) {
        // Values 1..6 are family 0 and offsets 1 and 2 of family 1; dx2 values are allowed only in
        // this case.
        return (Sequence >= 1 && Sequence <= 6) || DIGasTabIsDx2(Sequence);
    }
    return !DIGasTabIsDx2(Sequence);
}

int DIFiringFamilyCount() {
    return KFamilyCount;
}

const TInjectorNumberSimpleByteArray& DIFamilyFiringPositions(int Family) {
    // Unlike the lookups above, an out-of-range family throws std::out_of_range instead of falling
    // back.
    return Tables().Positions.at(static_cast<std::size_t>(Family));
}

const TDIPairRow& DIPairRow(int Pair) {
    return Pair >= 0 && Pair < static_cast<int>(std::size(KPairs)) ? KPairs[Pair] : KPairs[0];
}
