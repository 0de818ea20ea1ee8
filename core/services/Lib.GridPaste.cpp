/*
 * Splits clipboard text into grid cells: CR LF is folded to LF, lines become rows (blank lines
 * dropped) and tabs split each row into cells. The cell at line r, piece c lands at (FirstCol + c,
 * FirstRow + r), and any cell outside the Cols x Rows grid is dropped. Each kept cell carries its
 * raw text and whether its trimmed text parses as a number.
 */
#include "Lib.GridPaste.h"

#include "Lib.Common.h"

#include <QStringList>

std::vector<TPastedCell> ParsePastedCells(const QString& Text, int FirstCol, int FirstRow, int Cols,
                                          int Rows) {
    std::vector<TPastedCell> cells;
    // Spreadsheets end their lines with CR LF: a blank line between two rows is still empty.
    QString text = Text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Because empty parts are skipped, a blank line takes no row: "a\n\nb" pasted at row 0 puts b
    // in row 1.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype r = 0; r < lines.size(); ++r) {
        const qsizetype row = FirstRow + r;
        if (row >= Rows) {
            break;
        }
        if (row < 0) {
            continue;
        }
        const QStringList texts = lines[r].split(QLatin1Char('\t'));
        for (qsizetype c = 0; c < texts.size(); ++c) {
            const qsizetype col = FirstCol + c;
            // Same rule for columns: break once past the right edge, skip while still left of
            // column 0.
            if (col >= Cols) {
                break;
            }
            if (col < 0) {
                continue;
            }
            TPastedCell cell;
            cell.Col = static_cast<int>(col);
            cell.Row = static_cast<int>(row);
            cell.Text = texts[c];
            cell.IsNumber = TCommon::TryStringToFloat(cell.Text.trimmed(), cell.Value);
            cells.push_back(std::move(cell));
        }
    }
    return cells;
}
