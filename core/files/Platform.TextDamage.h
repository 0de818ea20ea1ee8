#pragma once
// Signs that a text file the program wrote has been damaged since (cut short, bytes written over
// it): every writer ends each line with a line break and never writes a NUL character. The loaders
// name what they find, so the user knows that part of the file was not read. Safe from any thread.

#include <QString>
#include <QStringList>

struct TTextDamage {
    int CutLine = 0;       // the last line, cut by the file's end (1-based); 0 when it is whole
    qsizetype Nuls = 0;    // NUL characters anywhere
    int FirstNulLine = 0;  // the line of the first one
    bool Any() const { return CutLine > 0 || Nuls > 0; }
    // One translated sentence per sign, in the order above.
    QStringList Reasons() const;
};

// Lines: the file's lines in order (line n at n - 1); LastLineCut: no line break follows the last.
TTextDamage FindTextDamage(const QStringList& Lines, bool LastLineCut);

// The beginning of a line (or of a value or name from a file) for a message: at most its first
// Length characters, and "?" for every one that cannot be shown, so a line of binary junk or
// megabytes cannot flood a message box.
QString QuoteLine(const QString& Line, qsizetype Length = 40);
