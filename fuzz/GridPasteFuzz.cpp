// Clipboard text pasted into a correction map: never a crash, every cell lands inside the grid and
// at most once, and a cell taken as a number holds a finite value (the range check of the map
// refuses nothing else). Byte 0 picks the selected cell (or one just outside the grid) and the
// decimal separator; the rest is the clipboard text as UTF-8.

#include "Lib.GridPaste.h"
#include "Lib.Rtl.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size == 0) {
        return 0;
    }
    constexpr int kPoints = 15;
    const int first = (Data[0] & 0x3F) % (kPoints + 2) - 1;
    TFormatSettings settings = TFormatSettings::Invariant();
    settings.DecimalSeparator = (Data[0] & 0x80) != 0 ? QLatin1Char(',') : QLatin1Char('.');
    SetProcessFormatSettings(settings);
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(Data + 1), static_cast<qsizetype>(Size - 1));
    const bool byRow = (Data[0] & 0x40) != 0;
    std::set<std::pair<int, int>> seen;
    for (const TPastedCell& cell :
         ParsePastedCells(text, byRow ? 0 : first, byRow ? first : 0, kPoints, kPoints)) {
        const bool inside = cell.Col >= 0 && cell.Col < kPoints && cell.Row >= 0 && cell.Row < kPoints;
        const bool once = seen.emplace(cell.Col, cell.Row).second;
        const bool oneCell = !cell.Text.contains(QLatin1Char('\n')) && !cell.Text.contains(QLatin1Char('\t'));
        if (!inside || !once || !oneCell || (cell.IsNumber && !std::isfinite(cell.Value))) {
            __builtin_trap();
        }
    }
    return 0;
}
