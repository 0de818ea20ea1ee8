#pragma once
// The direct-injection gas and pair tables the program offers: the 94 predefined gas tables (a
// firing order shifted by k places, one value of TDIIgnitionSequence each) and the 11 predefined
// pairings of the petrol injectors (TDICylinderPair). The gas tables are generated once from the
// fifteen firing orders and checked then; entries are 1-based channel numbers, 7 for a channel the
// table does not use. Pure data, safe from any thread.

#include "Modules.Types.h"

#include <QString>
#include <array>
#include <cstdint>

using TInjectorNumberSimpleByteArray = std::array<std::uint8_t, 8>;

inline constexpr int KDIOffsetNone = 2147483647;  // a table without an offset

struct TDIGasTabRow {
    TInjectorNumberSimpleByteArray Entries;  // for channels 1..8
    std::uint8_t Id;
};

// The row of a value; value 0 (and any value outside the table) has all entries 7 and id 0.
const TDIGasTabRow& DIGasTabRow(int Sequence);
// The caption of the value's firing order ("1 - 3 - 4 - 2"); "Unknown" for 0 and values outside.
QString DIGasTabCaption(int Sequence);
// For each channel its 1-based place in the value's firing order, 7 for unused channels.
const TInjectorNumberSimpleByteArray& DIFiringPositions(int Sequence);
// The offset k of a value (1..8); 0 for 0 and values outside.
int DIGasTabShift(int Sequence);
// 4, 3, 6 or 8 by the cylinder sets; 0 otherwise.
int DIGasTabCylinders(int Sequence);
bool DIGasTabIsLastOffset(int Sequence);
// Whether a board of the kind may use the value (PCB 0: family 1, offsets 1 and 2 of family 2, and
// the dx2 layouts; other boards: everything but the dx2 layouts).
bool DIGasTabAllowed(int Sequence, bool Pcb0);
bool DIGasTabIsDx2(int Sequence);
// The fifteen firing orders, in family order, as rows of firing positions.
int DIFiringFamilyCount();
const TInjectorNumberSimpleByteArray& DIFamilyFiringPositions(int Family);

struct TDIPairRow {
    TInjectorNumberSimpleByteArray Entries;
    const char* Caption;
    int Cylinders;  // 0 for dcp_UserDefined
    bool OnPcbNot0;
    bool OnPcb0;
};
// The row of a pairing; dcp_UserDefined (and any value outside) has all entries 7.
const TDIPairRow& DIPairRow(int Pair);
