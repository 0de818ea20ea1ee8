#pragma once
// Text pasted from the clipboard into a grid of numbers (the correction maps): lines split at
// line feeds or CR LF (empty lines dropped), cells at tabs, as spreadsheets copy a block. Pure, so that any
// clipboard text can be tried without a widget.

#include <QString>

#include <vector>

struct TPastedCell {
    int Col = 0;
    int Row = 0;
    QString Text;           // as pasted, for the grid's own check and its messages
    bool IsNumber = false;  // the trimmed text read as a number; an empty cell reads as 0
    double Value = 0;
};

// The cells of Text placed from (FirstCol, FirstRow) on; those that fall outside a grid of Cols x Rows
// are left out (a paste never adds rows or columns). Numbers are read with the program's decimal
// separator.
std::vector<TPastedCell> ParsePastedCells(const QString& Text, int FirstCol, int FirstRow, int Cols,
                                          int Rows);
